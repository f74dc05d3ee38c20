#pragma once

#include <QString>
#include <optional>
#include <string>

namespace data {
class Field;
}

namespace fb {
class Value;
}

namespace common {

class TfrmParentDoc;

// What the typed cells of a document window do: a goods code, a goods id or a supplier's article
// finds the goods as a scan would, and a number cell takes arithmetic ("+3" adds to what it holds).
// Nothing happens while the window's IgnorePostChanges is set.
class TDocCellInput {
 public:
  explicit TDocCellInput(TfrmParentDoc& window) : window_(window) {}

  // Hooks the cells that the window's lines (and its header's currency) have; the number cells also
  // go through the window's CheckFieldValue.
  void Hook();

 private:
  void EvaluateExpression(data::Field& field, const std::string& text);
  void CodeEntered(const std::string& text);
  void TovarIdEntered(const std::string& text);
  void ArticleEntered(data::Field& field, const std::string& text);
  static std::optional<QString> QueryCodeOf(const std::string& sql, const fb::Value& key);

  TfrmParentDoc& window_;
};

}  // namespace common
