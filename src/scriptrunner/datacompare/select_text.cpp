#include "scriptrunner/datacompare/select_text.h"

#include <algorithm>

#include "fb/charsets.h"

namespace qvs {
namespace {

const TableField* FindField(const std::vector<TableField>& fields, const std::string& name) {
  const auto found =
      std::find_if(fields.begin(), fields.end(), [&](const TableField& f) { return f.name == name; });
  return found == fields.end() ? nullptr : &*found;
}

std::string OrderExpression(const std::string& formatted, const TableField* field) {
  // Bytes without a character set are ordered as bytes already.
  if (field == nullptr || !field->IsText() || field->charset_id == fb::kCharsetNone ||
      field->charset_id == fb::kCharsetOctets || field->char_length <= 0) {
    return formatted;
  }
  return "CAST(" + formatted + " AS VARCHAR(" + std::to_string(field->char_length) + ") CHARACTER SET UTF8)";
}

}  // namespace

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
    if (field.type == fb::field_types::kBlob && hash != nullptr) {
      list += hash->HashExpression(name) + " as " + std::string(kHashColumnPrefix) + std::to_string(i) + ", ";
    }
    list += name;
  }
  if (job.MasterFields.empty()) {
    list += "1 AS " + std::string(kDummyColumn);
  }
  const std::vector<TableField>& side_keys = master ? job.MasterKeyFields : job.TargetKeyFields;
  const std::vector<TableField>& side_fields = master ? job.MasterFields : job.TargetFields;
  std::string order;
  for (const TableField& key : job.MasterKeyFields) {
    const TableField* field = FindField(side_keys, key.name);
    if (field == nullptr) {
      field = FindField(side_fields, key.name);
    }
    order += (order.empty() ? "" : ", ") + OrderExpression(format_name(key.name), field);
  }
  const std::string& table = master ? job.MasterTable : job.TargetTable;
  return "SELECT " + list + " FROM " + format_name(table) + "\r\n" +
         (job.WhereClause.empty() ? std::string() : job.WhereClause + "\r\n") + "ORDER BY " + order;
}

}  // namespace qvs
