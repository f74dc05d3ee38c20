#pragma once

#include <map>
#include <string>
#include <vector>

namespace fb {
class Attachment;
class Transaction;
}  // namespace fb

namespace common {

// Kinds of goods parameters (TAG_NAMES.TTYPE).
enum class TTagType { kList = 1, kInteger = 2, kTree = 3, kTable = 4 };

// The id of the tree's root, "Всі товари", in the shop's numbering.
constexpr int kShopRootCategory = 2;

// One choice of a parameter: the text shown and the value stored for the goods item (a value id,
// or for a tree the shop's category id).
struct TTagChoice {
  std::string value;
  std::string text;
  bool is_default = false;
};

// A parameter that applies to a goods item, with the choices its control offers.
struct TGoodsTag {
  int id = 0;
  std::string name;
  TTagType type = TTagType::kList;
  std::vector<TTagChoice> choices;  // in the order shown
};

// The parameters attached to the group, to one of its ancestors or to every group, ordered by id,
// each with its choices: list values by text; table values by TAG_PARAM1 in columns; the tree from
// the shop's root down, indented by depth.
std::vector<TGoodsTag> ReadGoodsTags(fb::Transaction& transaction, int group_id);
// How a table value reads: TAG_PARAM1 in 4 columns, TAG_PARAM3 in 10, then the value.
std::string TableChoiceText(const std::string& param1, const std::string& param3, const std::string& value);

// The goods item's stored values by parameter id.
std::map<int, std::string> ReadGoodsTagValues(fb::Transaction& transaction, int tovar_id);
// Stores the item's value of the parameter, replacing the one it had; committed at once.
void SaveGoodsTagValue(fb::Attachment& attachment, int tovar_id, int tag_id, const std::string& value);
// Removes the parameter with its values, its group links and the values goods hold, all or nothing.
void DeleteGoodsTag(fb::Attachment& attachment, int tag_id);

// A category of the online shop.
struct TShopCategory {
  int id = 0;
  int parent_id = 0;
  std::string name;
  int level = 0;  // 0: the shop's top level, which is not imported
};

// Writes every category below the top level as a value of the tree parameter, matched by its id, so a
// second import updates the values. Each category is stored on its own; the statements that failed
// are returned as "Error executing " and the statement, and the others still go in.
std::vector<std::string> ImportShopCategories(fb::Attachment& attachment, int tag_id,
                                              const std::vector<TShopCategory>& categories);

}  // namespace common
