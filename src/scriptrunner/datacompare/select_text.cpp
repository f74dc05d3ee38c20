#include "scriptrunner/datacompare/select_text.h"

#include <algorithm>

#include "fb/charsets.h"

namespace qvs {
namespace {

// How a key column is ordered on a side: as the comparison reads the keys. A key the target
// collates is ordered under the target's collation on both sides (the server compares such keys);
// any other text by its UTF-8 bytes.
std::string OrderExpression(const std::string& formatted, const TableField* field, const TableField* target,
                            const NameFormatter& format_name) {
  if (target != nullptr && target->Collated()) {
    if (field != nullptr && field->SameCollation(*target)) {
      return formatted;
    }
    return UnderTargetCollation(formatted, *target, field, format_name);
  }
  // Bytes without a character set are ordered as bytes already.
  if (field == nullptr || !field->IsText() || field->charset_id == fb::kCharsetNone ||
      field->charset_id == fb::kCharsetOctets || field->char_length <= 0) {
    return formatted;
  }
  return "CAST(" + formatted + " AS VARCHAR(" + std::to_string(field->char_length) + ") CHARACTER SET UTF8)";
}

}  // namespace

std::string UnderTargetCollation(const std::string& operand, const TableField& target,
                                 const TableField* master, const NameFormatter& format_name) {
  const int length = std::max({target.char_length, master != nullptr ? master->char_length : 0, 1});
  return "CAST(" + operand + " AS VARCHAR(" + std::to_string(length) + ") CHARACTER SET " +
         format_name(target.charset_name) + ") COLLATE " + format_name(target.collation_name);
}

std::string PairSelect(const TxQVSDataComparerJob& job, bool master, const NameFormatter& format_name,
                       const TxQVSDataComparerOptions* hash) {
  std::string list;
  for (const TableField& key : job.MasterKeyFields) {
    list += format_name(key.name) + ", ";
  }
  for (std::size_t i = 0; i < job.MasterFields.size(); ++i) {
    const TableField& field = job.MasterFields[i];
    const std::string name = format_name(field.name);
    if (i > 0) {
      list += ", ";
    }
    if (field.type == fb::FieldTypeCode::kBlob && hash != nullptr) {
      list += hash->HashExpression(name) + " as " + std::string(kHashColumnPrefix) + std::to_string(i) + ", ";
    }
    list += name;
  }
  if (job.MasterFields.empty()) {
    list += "1 AS " + std::string(kDummyColumn);
  }
  std::string order;
  for (const TableField& key : job.MasterKeyFields) {
    order += (order.empty() ? "" : ", ") + OrderExpression(format_name(key.name), job.Field(master, key.name),
                                                           job.Field(false, key.name), format_name);
  }
  const std::string& table = master ? job.MasterTable : job.TargetTable;
  return "SELECT " + list + " FROM " + format_name(table) + "\r\n" +
         (job.WhereClause.empty() ? std::string() : job.WhereClause + "\r\n") + "ORDER BY " + order;
}

}  // namespace qvs
