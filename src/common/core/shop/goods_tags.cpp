/*
 * Supplies the parameters of goods items, the choices their controls offer and the values items
 * hold, and imports online shop categories as choices of a tree parameter. Reading first finds the
 * parameters for a group and then fills the choices of each according to its type. All the choice
 * builders start from the same row query and differ in order, text and stored value. The import
 * writes a category's id and its parent's id into the two columns from which the tree is later
 * built, so both sides must agree on them.
 */
#include "common/core/shop/goods_tags.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <set>

#include "base/text/collation.h"
#include "common/core/shop/goods_groups.h"
#include "common/core/sql/own_transaction.h"
#include "fb/statement.h"

namespace common {
namespace {

constexpr int kTreeIndentPerLevel = 3;
// The indent stops growing at depth 5: depth 2 gives 6 spaces, while depth 7 gives 15 and not 21.
constexpr int kTreeDeepestIndent = 15;
constexpr const char* kShopRootName = "Всі товари";

std::string TextOf(const fb::Statement& statement, int column) {
  return statement.IsNull(column) ? std::string() : statement.Get(column).AsString();
}

struct TValueRow {
  std::string id;
  std::string value;
  bool is_default = false;
  std::string param1;
  std::string param2;
  std::string param3;
};

// The order is pasted into the SQL, since a column name cannot be a parameter. Pass fixed column
// names here, as the callers in this file do.
std::vector<TValueRow> ReadValues(fb::Transaction& transaction, int tag_id, const char* order) {
  fb::Statement statement(transaction,
                          std::string("select id, tag_value, is_default, tag_param1, tag_param2, "
                                      "tag_param3 from tag_values where tag_id = :tag_id order by ") +
                              order);
  statement.SetParam("tag_id", tag_id);
  statement.Execute();
  std::vector<TValueRow> rows;
  while (statement.Fetch()) {
    rows.push_back({TextOf(statement, 0), TextOf(statement, 1),
                    !statement.IsNull(2) && statement.Get(2).AsInt64() != 0, TextOf(statement, 3),
                    TextOf(statement, 4), TextOf(statement, 5)});
  }
  return rows;
}

std::vector<TTagChoice> ListChoices(fb::Transaction& transaction, int tag_id) {
  std::vector<TTagChoice> choices;
  // Rows come by id and the sort below is stable, so values with equal text stay in id order.
  for (const TValueRow& row : ReadValues(transaction, tag_id, "id")) {
    choices.push_back({row.id, row.value, row.is_default});
  }
  // The list is offered in alphabetical order.
  std::stable_sort(choices.begin(), choices.end(), [](const TTagChoice& a, const TTagChoice& b) {
    return base::AnsiCompareText(a.text, b.text) < 0;
  });
  return choices;
}

std::vector<TTagChoice> TableChoices(fb::Transaction& transaction, int tag_id) {
  std::vector<TTagChoice> choices;
  for (const TValueRow& row : ReadValues(transaction, tag_id, "tag_param1")) {
    choices.push_back({row.id, TableChoiceText(row.param1, row.param3, row.value), row.is_default});
  }
  return choices;
}

// The shop's categories as a tree from its root: a value hangs under the value whose TAG_PARAM1 (its
// category id) is its TAG_PARAM2; siblings by name. A value whose parent is not in the tree is left
// out, and a loop of parents is walked once.
std::vector<TTagChoice> TreeChoices(fb::Transaction& transaction, int tag_id) {
  const std::vector<TValueRow> rows = ReadValues(transaction, tag_id, "tag_value");
  // Maps a parent's category id to the rows below it. The pointers refer into rows, which must
  // therefore stay unchanged while the tree is built.
  std::multimap<std::string, const TValueRow*> children;
  for (const TValueRow& row : rows) {
    children.emplace(row.param2, &row);
  }
  std::vector<TTagChoice> choices;
  // Category ids already in the tree; an id that occurs in several rows is placed once, where the
  // walk meets it first.
  std::set<std::string> placed;
  const auto add = [&choices](const std::string& id, const std::string& name, int depth) {
    const int indent = std::min(depth * kTreeIndentPerLevel, kTreeDeepestIndent);
    // A tree choice stores the category id, not the row's id, and is not offered as a default.
    choices.push_back({id, std::string(static_cast<std::size_t>(indent), ' ') + name, false});
  };
  // A std::function, because the lambda has to call itself by name.
  std::function<void(const std::string&, int)> walk = [&](const std::string& parent, int depth) {
    const auto [first, last] = children.equal_range(parent);
    std::vector<const TValueRow*> below;
    for (auto it = first; it != last; ++it) {
      below.push_back(it->second);
    }
    std::stable_sort(below.begin(), below.end(), [](const TValueRow* a, const TValueRow* b) {
      return base::AnsiCompareText(a->value, b->value) < 0;
    });
    for (const TValueRow* row : below) {
      // The id is recorded before going deeper, which ends loops. With 5 under 2, 7 under 5 and a
      // second row 5 under 7, the walk goes 2, 5, 7 and skips the second 5 instead of running on
      // forever.
      if (!placed.insert(row->param1).second) {
        continue;
      }
      add(row->param1, row->value, depth);
      walk(row->param1, depth + 1);
    }
  };
  const std::string root = std::to_string(kShopRootCategory);
  // The root is marked as placed so that a row carrying its id cannot hang it again further down.
  placed.insert(root);
  add(root, kShopRootName, 0);
  walk(root, 1);
  return choices;
}

std::string PadRight(std::string text, std::size_t width) {
  // Columns count characters, not bytes.
  std::size_t length = 0;
  for (const char c : text) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. "Тара" is 8 bytes
    // but 4 characters, so a width of 10 adds 6 spaces.
    length += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  }
  // Longer text is kept whole, which pushes the following columns to the right.
  if (length < width) {
    text.append(width - length, ' ');
  }
  return text;
}

}  // namespace

std::string TableChoiceText(const std::string& param1, const std::string& param3, const std::string& value) {
  int number = 0;
  const auto [end, error] = std::from_chars(param1.data(), param1.data() + param1.size(), number);
  // A number is rewritten without leading zeros, so "007" shows as "7" and three spaces. Text that
  // is not entirely a number, such as "12a", or one too large for int stays as it is.
  const std::string first =
      error == std::errc() && end == param1.data() + param1.size() ? std::to_string(number) : param1;
  return PadRight(first, 4) + " " + PadRight(param3, 10) + " " + value;
}

std::vector<TGoodsTag> ReadGoodsTags(fb::Transaction& transaction, int group_id) {
  std::vector<TGoodsTag> tags;
  {
    // The inner block ends this statement before the choice queries start on the same transaction.
    fb::Statement statement(transaction, kGroupTagsSql);
    statement.SetParam("group_id", group_id);
    statement.Execute();
    while (statement.Fetch()) {
      TGoodsTag tag;
      tag.id = static_cast<int>(statement.Get(0).AsInt64());
      tag.name = TextOf(statement, 1);
      // A null type is read as 1, a list.
      tag.type = static_cast<TTagType>(statement.IsNull(2) ? 1 : statement.Get(2).AsInt64());
      tags.push_back(std::move(tag));
    }
  }
  // An integer parameter, or one of a type unknown to the switch, keeps an empty choice list.
  for (TGoodsTag& tag : tags) {
    switch (tag.type) {
      case TTagType::kList:
        tag.choices = ListChoices(transaction, tag.id);
        break;
      case TTagType::kTable:
        tag.choices = TableChoices(transaction, tag.id);
        break;
      case TTagType::kTree:
        tag.choices = TreeChoices(transaction, tag.id);
        break;
      case TTagType::kInteger:
        break;
    }
  }
  return tags;
}

std::map<int, std::string> ReadGoodsTagValues(fb::Transaction& transaction, int tovar_id) {
  fb::Statement statement(
      transaction,
      "select tag_id, tag_value from cr_tovar_tags where tovar_id = :tovar_id order by tag_value");
  statement.SetParam("tovar_id", tovar_id);
  statement.Execute();
  std::map<int, std::string> values;
  while (statement.Fetch()) {
    // If an item has several rows for one parameter, the last in tag_value order wins.
    values[static_cast<int>(statement.Get(0).AsInt64())] = TextOf(statement, 1);
  }
  return values;
}

void SaveGoodsTagValue(fb::Attachment& attachment, int tovar_id, int tag_id, const std::string& value) {
  InOwnTransaction(attachment, [&](fb::Transaction& transaction) {
    // Matching on item and parameter makes the database update an existing row or insert a new
    // one, so no lookup is needed first. An empty value is stored as an empty string and does not
    // remove the row.
    fb::Statement statement(transaction,
                            "update or insert into cr_tovar_tags(tovar_id, tag_id, tag_value) "
                            "values (:tovar_id, :tag_id, :tag_value) matching (tovar_id, tag_id)");
    statement.SetParam("tovar_id", tovar_id);
    statement.SetParam("tag_id", tag_id);
    statement.SetParam("tag_value", value);
    statement.Execute();
  });
}

void DeleteGoodsTag(fb::Attachment& attachment, int tag_id) {
  InOwnTransaction(attachment, [&](fb::Transaction& transaction) {
    // The rows that refer to the parameter go first and its name last, so no step leaves rows
    // pointing to a name that is gone.
    for (const char* sql :
         {"delete from cr_tovar_tags where tag_id = :tag_id",
          "delete from cr_group_tags where tag_id = :tag_id", "delete from tag_values where tag_id = :tag_id",
          "delete from tag_names where id = :tag_id"}) {
      fb::Statement statement(transaction, sql);
      statement.SetParam("tag_id", tag_id);
      statement.Execute();
    }
  });
}

std::vector<std::string> ImportShopCategories(fb::Attachment& attachment, int tag_id,
                                              const std::vector<TShopCategory>& categories) {
  static constexpr const char* kSql =
      "update or insert into tag_values(tag_id, tag_value, tag_param1, tag_param2) "
      "values (:tag_id, :tag_value, :tag_param1, :tag_param2) matching (tag_id, tag_param1)";
  std::vector<std::string> errors;
  for (const TShopCategory& category : categories) {
    if (category.level == 0) {
      continue;
    }
    try {
      // A transaction for each category keeps a failure from undoing the ones stored before it.
      // The import as a whole is therefore not atomic.
      InOwnTransaction(attachment, [&](fb::Transaction& transaction) {
        fb::Statement statement(transaction, kSql);
        statement.SetParam("tag_id", tag_id);
        statement.SetParam("tag_value", category.name);
        // TreeChoices matches these two texts exactly: a category with parent_id 2 appears
        // directly under the root, and one whose parent was neither imported nor is the root does
        // not show.
        statement.SetParam("tag_param1", std::to_string(category.id));
        statement.SetParam("tag_param2", std::to_string(category.parent_id));
        statement.Execute();
      });
    } catch (const std::exception&) {
      // Each failed category adds one entry with the same text, so the size of the list is the
      // number of failures.
      errors.push_back(std::string("Error executing ") + kSql);
    }
  }
  return errors;
}

}  // namespace common
