#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fb {
class Value;
}

namespace base {
struct FormatSettings;
}

namespace qvs {

class TpFIBExtract;

// The data section of an extraction: each selected table's rows as INSERT statements, referenced
// tables first, with their BLOBs as literals or in the BLOB file.
class DataExtraction {
 public:
  explicit DataExtraction(TpFIBExtract& extractor) : extractor_(extractor) {}

  void ExtractData();
  void CloseBlobFile() { blob_file_.reset(); }

 private:
  struct DataField;
  std::vector<DataField> DataFields(const std::string& table);
  std::vector<std::string> OrderedDataTables();
  void ExtractTableData(const std::string& table);
  void FinishTableData();
  void OpenBlobFile(std::uint64_t row_bytes, const std::string& table);
  std::string DataValueText(const DataField& field, const fb::Value& value);
  std::string BlobValueText(const DataField& field, const fb::Value& value);
  bool BlobAsLiteral(std::size_t size) const;
  std::string MatchingClause(const std::string& table, const std::vector<DataField>& fields);
  static const base::FormatSettings& DataFormat();

  TpFIBExtract& extractor_;
  std::unique_ptr<std::ofstream> blob_file_;
  bool row_uses_blob_file_ = false;
};

}  // namespace qvs
