#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace data {
class DataSet;
}  // namespace data

namespace common {

// One line of a document as it travels in a document file.
class TDocumentItem {
 public:
  int TovarID = -1;
  std::string TovarName;
  std::string TovarCode;
  std::string TovarNote;
  double TovarQty = 0;
  double TovarIncPrice = 0;
  double TovarOutPrice = 0;
  double TovarSllPrice = 0;

  // Missing or null members take their defaults.
  void Repopulate(const nlohmann::ordered_json& item);
  // From the current row: each value from the first column present and not null.
  void Repopulate(const data::DataSet& lines);
  // Appends and posts a line with the columns the dataset has.
  void AppendTo(data::DataSet& lines) const;
  nlohmann::ordered_json ToJSON() const;
};

// The file's bytes: the compact JSON text in the ANSI code page and CR LF. Characters the code page
// cannot hold are written as JSON escapes, so nothing is lost.
std::string EncodeDocumentFile(const nlohmann::ordered_json& root);
// The text of a document file as UTF-8: a byte-order mark (UTF-8 or UTF-16) names the encoding,
// else the ANSI code page.
std::string DecodeDocumentFile(std::string_view bytes);

}  // namespace common
