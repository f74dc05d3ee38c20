// Parses arbitrary bytes as a block's JSON text. Whatever parses without an error must write
// back to text that parses to the same tree, and every node must read as a value and as XML.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "scriptrunner/builtins/json/json_parser.h"

namespace {

void ReadEveryNode(qvs::TJsonItem& node) {
  node.GetValue();
  node.GetValueText(true);
  for (int i = 0; i < node.ChildCount(); ++i) {
    ReadEveryNode(*node.GetChild(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto root = qvs::ParseJson(text);
  ReadEveryNode(*root);
  root->ToXml();
  const qvs::TJsonFormatOptions compact{2, true};
  const std::string written = root->ToJson(compact);
  if (root->HasError()) {
    return 0;
  }
  const auto reread = qvs::ParseJson(written);
  FUZZ_CHECK(!reread->HasError());
  FUZZ_CHECK(reread->ToJson(compact) == written);
  FUZZ_CHECK(qvs::ParseJson(root->ToJson())->ToJson(compact) == written);
  return 0;
}
