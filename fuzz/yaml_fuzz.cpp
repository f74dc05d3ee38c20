// Parses arbitrary text as YAML; a document that parses must write out as YAML that parses to the
// same tree, and writing that tree again gives the same text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/core/settings/yaml_document.h"
#include "fuzz_check.h"

namespace {

bool SameTree(const common::YamlNode& a, const common::YamlNode& b) {
  if (a.kind != b.kind || a.text != b.text || a.tag != b.tag || a.items.size() != b.items.size() ||
      a.pairs.size() != b.pairs.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (!SameTree(*a.items[i], *b.items[i])) {
      return false;
    }
  }
  for (std::size_t i = 0; i < a.pairs.size(); ++i) {
    if (!SameTree(*a.pairs[i].key, *b.pairs[i].key) || !SameTree(*a.pairs[i].value, *b.pairs[i].value)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) {
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<common::YamlNode> root;
  try {
    root = common::ParseYaml(text);
  } catch (const common::YamlError&) {
    return 0;
  }
  FUZZ_CHECK(root != nullptr);
  const std::string written = common::EmitYaml(*root);
  const std::unique_ptr<common::YamlNode> again = common::ParseYaml(written);
  FUZZ_CHECK(SameTree(*root, *again));
  FUZZ_CHECK(common::EmitYaml(*again) == written);
  return 0;
}
