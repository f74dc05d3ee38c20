#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// A YAML text that does not parse or a tree that cannot be written.
class YamlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class YamlKind { kScalar, kSequence, kMapping };

// How a node was written; kept so that a document reads back the way it was written.
enum class YamlStyle { kAny, kPlain, kSingleQuoted, kDoubleQuoted, kLiteral, kFolded, kBlock, kFlow };

struct YamlPair;

// One node of an ordered YAML tree. Scalars keep their text as written; tags are kept in their
// resolved form ("tag:yaml.org,2002:str"), anchors by name. A node owns its children.
struct YamlNode {
  // Defined below YamlPair: the member vectors need it complete.
  explicit YamlNode(YamlKind node_kind);

  static std::unique_ptr<YamlNode> Scalar(std::string text);
  static std::unique_ptr<YamlNode> Sequence();
  static std::unique_ptr<YamlNode> Mapping();

  // Copy of the subtree; anchors of the copy are dropped so a document never names two nodes alike.
  std::unique_ptr<YamlNode> Clone() const;

  const YamlKind kind;
  std::string text;  // scalars only
  std::string tag;
  std::string anchor;
  YamlStyle style = YamlStyle::kAny;
  std::vector<std::unique_ptr<YamlNode>> items;  // sequences only
  std::vector<YamlPair> pairs;                   // mappings only, in document order
};

struct YamlPair {
  std::unique_ptr<YamlNode> key;
  std::unique_ptr<YamlNode> value;
};

inline YamlNode::YamlNode(YamlKind node_kind) : kind(node_kind) {}
inline std::unique_ptr<YamlNode> YamlNode::Sequence() { return std::make_unique<YamlNode>(YamlKind::kSequence); }
inline std::unique_ptr<YamlNode> YamlNode::Mapping() { return std::make_unique<YamlNode>(YamlKind::kMapping); }

// Parses one YAML document. An empty text (or one holding only comments) gives an empty mapping.
// Aliases are resolved to copies of their anchored node. Nesting deeper than kMaxDepth, more
// than one document, or aliases that expand beyond a fixed budget raise YamlError.
std::unique_ptr<YamlNode> ParseYaml(std::string_view text);

// Writes the tree as a block-style YAML document (UTF-8, no line folding).
std::string EmitYaml(const YamlNode& root);

inline constexpr int kMaxYamlDepth = 512;

}  // namespace common
