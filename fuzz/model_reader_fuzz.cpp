// Reads arbitrary bytes as a model file (or, when they start with "<", as the model's XML form).
// Only the reader's own errors may come out; a model that reads writes and reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbmodel/file/model_stream.h"
#include "dbmodel/model/document.h"
#include "dbmodel/model/model_file.h"
#include "dbmodel/xml/xml_reader.h"
#include "dbmodel/xml/xml_tree.h"
#include "fuzz_check.h"

namespace {

void ReadXml(std::string_view text) {
  dbm::TDocument doc;
  try {
    doc.LoadFromXML(*dbm::ParseXmlTree(text));
  } catch (const dbm::XmlSyntaxError&) {
    return;
  } catch (const dbm::XmlImportError&) {
    return;
  }
  const std::string bytes = dbm::WriteModel(doc);
  dbm::TDocument again;
  dbm::ReadModel(bytes, again);
}

void ReadBinary(std::string_view bytes) {
  dbm::TDocument doc;
  try {
    dbm::ReadModel(bytes, doc);
  } catch (const dbm::ModelFileError&) {
    return;
  }
  const std::string written = dbm::WriteModel(doc);
  dbm::TDocument again;
  dbm::ReadModel(written, again);
  again.SetNextNameNumber(doc.NextNameNumber());
  again.SetFirstFreeHandle(doc.FirstFreeHandle());
  FUZZ_CHECK(dbm::WriteModel(again) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16384) {
    return 0;
  }
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!input.empty() && input.front() == '<') {
    ReadXml(input);
  } else {
    ReadBinary(input);
  }
  return 0;
}
