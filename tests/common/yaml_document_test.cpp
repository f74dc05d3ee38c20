/*
 * Parses short YAML texts, writes the trees back and parses the result, comparing both trees with
 * the expected one in the one-line form that Shape builds.
 */
#include "common/core/settings/yaml_document.h"

#include <gtest/gtest.h>

#include <string>

namespace common {
namespace {

// The tree in one line: kinds, texts and tags, children in order.
std::string Shape(const YamlNode& node) {
  std::string out = node.tag.empty() ? "" : "<" + node.tag + ">";
  switch (node.kind) {
    case YamlKind::kScalar:
      return out + "'" + node.text + "'";
    case YamlKind::kSequence:
      out += "[";
      for (const auto& item : node.items) {
        out += Shape(*item) + ",";
      }
      return out + "]";
    case YamlKind::kMapping:
      out += "{";
      for (const auto& pair : node.pairs) {
        // An alias shows as the full node it points to, so the string cannot tell a shared node
        // from a copy.
        out += Shape(*pair.key) + ":" + Shape(*pair.value) + ",";
      }
      return out + "}";
  }
  return out;
}

TEST(YamlDocument, WrittenDocumentsReadBackAsTheSameTree) {
  const struct {
    const char* text;
    const char* shape;
  } cases[] = {
      {"---", "''"},  // an empty scalar, not an empty mapping
      {"--- ''", "''"},
      {"", "{}"},
      {"a: 1\nb: [x, 'y z']\n", "{'a':'1','b':['x','y z',],}"},
      {"? [k]\n: !!str 5\n", "{['k',]:<tag:yaml.org,2002:str>'5',}"},
      {"base: &b {x: 1}\ncopy: *b\n", "{'base':{'x':'1',},'copy':{'x':'1',},}"},
  };
  for (const auto& c : cases) {
    const auto root = ParseYaml(c.text);
    EXPECT_EQ(Shape(*root), c.shape) << c.text;
    // The written text is not compared, so the emitter may change quoting or layout as long as
    // kinds, texts and tags survive.
    const std::string written = EmitYaml(*root);
    EXPECT_EQ(Shape(*ParseYaml(written)), c.shape) << c.text << " -> " << written;
  }
}

}  // namespace
}  // namespace common
