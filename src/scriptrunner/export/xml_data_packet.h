#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace data {
class DataSet;
}

namespace qvs {

enum class TXMLOption { xmloStringFieldsAsText = 1, xmloMemoFieldsAsText = 2, xmloDateTimeFieldsAsText = 4 };

// A whole dataset with the definitions of all its fields as an XML data packet: a datapacket
// element with the save time, metadata with one fielddef per field and recorddata with one row
// per record. Texts go out as escaped attributes where asked and possible, else as Base64.
class TXMLDataset {
 public:
  std::string table_name;
  data::DataSet* dataset = nullptr;  // not owned
  float file_version = 2.0f;
  std::string
      encoding;     // declared when not empty; a charset other than UTF-8 is what attributes are written in
  int options = 0;  // TXMLOption bits
  bool convert_to_utf8 = false;

  int RecordsSaved() const { return records_saved_; }

  // A dataset that reads its records once is saved to a file only: its records wait beside the
  // file until their count is written.
  void SaveToFile(const std::string& file_name);
  void SaveToStream(std::ostream& out);

 private:
  // With `records_aside`, the records are written there first and copied after their count.
  void Save(std::ostream& out, const std::filesystem::path* records_aside);
  bool HasOption(TXMLOption option) const { return (options & static_cast<int>(option)) != 0; }

  int records_saved_ = 0;
};

}  // namespace qvs
