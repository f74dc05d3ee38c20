/*
 * Loads and saves text blocks in the s_blockyaml table, each found by type, name and an optional
 * parameter. Both directions use the same query and key binding, so a block is looked up the same
 * way whether it is read or written. Every call runs in its own transaction. Load lets database
 * errors reach the caller, while Save catches and logs them.
 */
#include "common/core/settings/settings_blocks.h"

#include <exception>
#include <optional>

#include "base/settings/log_level.h"
#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "fb/value.h"

namespace common {
namespace {

// In SQL a comparison with null is never true, so blocks without a parameter need the separate "is
// null" branch. The cast gives the bare parameter a type there.
constexpr const char* kFindSql =
    "select id, block_content from s_blockyaml where block_type = :BT and block_name = :BN and "
    "((block_param is null and cast(:BP as varchar(64)) is null) or block_param = :BP)";

// An empty parameter is bound as null, which is also how Save inserts it.
fb::Value ParamValue(std::string_view param) {
  return param.empty() ? fb::Value() : fb::Value(param);
}

void BindKey(fb::Statement& statement, std::string_view type, std::string_view name, std::string_view param) {
  statement.SetParam("BT", type);
  statement.SetParam("BN", name);
  statement.SetParam("BP", ParamValue(param));
}

}  // namespace

TSettingsBlocks::TSettingsBlocks(fb::Attachment& attachment, LogFn log)
    : attachment_(&attachment), log_(std::move(log)) {}

std::string TSettingsBlocks::Load(std::string_view type, std::string_view name,
                                  std::string_view param) const {
  fb::Transaction transaction(*attachment_, fb::TransactionParams::ReadCommitted());
  fb::Statement statement(transaction, kFindSql);
  BindKey(statement, type, name, param);
  statement.Execute();
  std::string content;
  // A missing row and a null content both come back as an empty string.
  if (statement.Fetch() && !statement.IsNull(1)) {
    content = statement.Get(1).AsString();
  }
  statement.Close();
  transaction.Commit();
  return content;
}

void TSettingsBlocks::Save(std::string_view type, std::string_view name, std::string_view param,
                           std::string_view content) const {
  // Empty content is ignored, so saving it leaves an existing block as it was.
  if (content.empty()) {
    return;
  }
  try {
    fb::Transaction transaction(*attachment_, fb::TransactionParams::WriteReadCommitted());
    std::optional<std::int64_t> id;
    {
      fb::Statement find(transaction, kFindSql);
      BindKey(find, type, name, param);
      find.Execute();
      if (find.Fetch()) {
        id = find.Get(0).AsInt64();
      }
    }
    // A found id means the row is updated in place and keeps its id; otherwise a new id is drawn
    // from the generator.
    if (id) {
      fb::Statement update(transaction, "update s_blockyaml set block_content = :BC where id = :ID");
      update.SetParam("BC", content);
      update.SetParam("ID", *id);
      update.Execute();
    } else {
      fb::Statement insert(transaction,
                           "insert into s_blockyaml (id, block_type, block_name, block_param, block_content) "
                           "values (gen_id(GEN_S_BLOCKYAML_ID, 1), :BT, :BN, :BP, :BC)");
      BindKey(insert, type, name, param);
      insert.SetParam("BC", content);
      insert.Execute();
    }
    transaction.Commit();
  } catch (const std::exception& error) {
    // The caller gets no sign of the failure beyond this log line, and none at all when no log
    // function was given.
    if (log_) {
      log_(std::string("General error happened while saving settings: ") + error.what() +
               ". #13#10 Stack trace: ",
           base::LevelNumber(base::LogLevel::kNormal));
    }
  }
}

}  // namespace common
