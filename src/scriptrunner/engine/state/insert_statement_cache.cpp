#include "scriptrunner/engine/state/insert_statement_cache.h"

#include <algorithm>
#include <optional>

#include "fb/charsets.h"
#include "fb/error.h"
#include "scriptrunner/engine/state/literal_insert.h"

namespace qvs {
namespace {

constexpr std::size_t kKeptShapes = 32;
constexpr std::size_t kLongestText = 32765;  // bytes a text parameter carries

// The marker of a literal, typed as the literal is. The server then takes the parameter as it is
// and reads it into the column the way it reads the literal, with the same conversions, where a
// parameter of another type would be converted, and fail, while being taken.
// Texts go in the connection's set, as the statement text does, in a length rounded up to a power
// of two so that rows of one table share a few shapes; nullopt for a text too long for it.
std::optional<std::string> TypedMarker(const fb::Value& value, const fb::CharsetInfo& charset) {
  const fb::Value::Storage& storage = value.storage();
  if (std::holds_alternative<std::int32_t>(storage)) {
    return "CAST(? AS INTEGER)";
  }
  if (std::holds_alternative<std::int64_t>(storage)) {
    return "CAST(? AS BIGINT)";
  }
  if (const auto* number = std::get_if<fb::Numeric>(&storage)) {
    return "CAST(? AS NUMERIC(18, " + std::to_string(-number->scale) + "))";
  }
  if (const auto* text = std::get_if<std::string>(&storage)) {
    std::size_t length = 32;  // characters; the UTF-8 bytes are never fewer
    while (length < text->size()) {
      length *= 2;
    }
    if (length * static_cast<std::size_t>(charset.bytes_per_char) > kLongestText) {
      return std::nullopt;
    }
    return "CAST(? AS VARCHAR(" + std::to_string(length) + ") CHARACTER SET " + std::string(charset.name) +
           ")";
  }
  return "?";  // NULL takes the column's type
}

// The server's codes of a value that does not fit its column. The server reads the values into the
// row before any trigger runs, and a parameter can differ from the literal in the words of such an
// error (a length it quotes), so the text runs again to give the server's own error.
constexpr std::int64_t kConversionFailures[] = {
    335544321,  // arithmetic exception, numeric overflow, or string truncation
    335544334,  // conversion error from string
    335544565,  // cannot transliterate character between character sets
    335544810,  // value exceeds the range for valid dates
    335544849,  // malformed string
    335544913,  // value exceeds the range for a valid timestamp
    335544914,  // string right truncation
    335544916,  // numeric value is out of range
};

bool IsConversionFailure(const fb::Error& error) {
  return std::find(std::begin(kConversionFailures), std::end(kConversionFailures), error.GdsCode()) !=
         std::end(kConversionFailures);
}

std::optional<std::string> TypedStatement(const LiteralInsert& insert, const fb::CharsetInfo& charset) {
  std::string sql = insert.pieces.front();
  for (std::size_t i = 0; i < insert.values.size(); ++i) {
    const std::optional<std::string> marker = TypedMarker(insert.values[i], charset);
    if (!marker) {
      return std::nullopt;
    }
    sql.append(*marker).append(insert.pieces[i + 1]);
  }
  return sql;
}

}  // namespace

fb::Statement* InsertStatementCache::Find(const std::string& shape) {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&shape](const Entry& entry) { return entry.shape == shape; });
  if (found == entries_.end()) {
    return nullptr;
  }
  std::rotate(found, found + 1, entries_.end());
  return &entries_.back().statement;
}

bool InsertStatementCache::TryExecute(fb::Attachment& attachment, fb::Transaction& transaction,
                                      std::string_view sql) {
  // Dialect 1 reads double quotes and decimal points otherwise.
  const fb::CharsetInfo* charset = fb::FindCharset(attachment.CharsetId());
  if (attachment.SqlDialect() != 3 || charset == nullptr) {
    return false;
  }
  std::optional<LiteralInsert> insert = SplitLiteralInsert(sql);
  if (!insert) {
    return false;
  }
  std::optional<std::string> shape = TypedStatement(*insert, *charset);
  if (!shape) {
    return false;
  }
  if (attachment_.lock() != attachment.core()) {
    entries_.clear();
    attachment_ = attachment.core();
  }
  fb::Statement* statement = Find(*shape);
  if (statement == nullptr) {
    try {
      fb::Statement prepared(transaction, *shape, fb::StatementOptions{false});
      if (prepared.ParamCount() != insert->values.size() || prepared.Type() != fb::StatementType::kInsert) {
        return false;
      }
      if (entries_.size() == kKeptShapes) {
        entries_.erase(entries_.begin());
      }
      entries_.push_back({std::move(*shape), std::move(prepared)});
      statement = &entries_.back().statement;
    } catch (const fb::Error&) {
      return false;  // the text itself gets the server's own error
    }
  }
  for (std::size_t i = 0; i < insert->values.size(); ++i) {
    statement->SetParam(i, std::move(insert->values[i]));
  }
  try {
    statement->Execute(transaction);
  } catch (const fb::Error& error) {
    if (IsConversionFailure(error)) {
      return false;
    }
    throw;
  }
  return true;
}

}  // namespace qvs
