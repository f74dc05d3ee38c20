#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvs {

// Writes compact JSON text in the order members are added. Objects and arrays are opened and
// closed explicitly; the writer inserts the separators.
class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The member name of the next value inside an object.
  void Key(std::string_view name);
  void String(std::string_view text);
  void Integer(std::int64_t value);
  void Boolean(bool value);
  // A value written by another writer.
  void Raw(std::string_view json);

  const std::string& Text() const { return text_; }

 private:
  void BeforeValue();
  void Quote(std::string_view text);

  std::string text_;
  std::vector<bool> first_;  // per open container: nothing written yet
  bool after_key_ = false;
};

}  // namespace qvs
