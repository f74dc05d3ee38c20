/*
 * Keeps the café's database work that does not go through the grids, together with the small text
 * and colour rules of the recipe book. Each TCafeStore method runs its SQL inside InOwnTransaction
 * on the attachment it was given and binds its values by name. The store holds nothing but that
 * reference, so one can be made for a single call, but the attachment must outlive it. Copying a
 * recipe, building the menu and closing the day are left to stored procedures.
 */
#include "warehouse/cafe/cafe_store.h"

#include "base/numbers/format.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/sql/bound_sql.h"
#include "common/core/sql/own_transaction.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace warehouse {
namespace {

using common::ExecuteBound;
using common::QueryBoundInt;
using common::RunBound;

// One s_settings row under this key stands for one menu group. MenuGroups and SetMenuGroups must
// share the key, or a saved list would not be read back.
constexpr const char* kMenuGroupKey = "CBR_MENU_GROUP";

}  // namespace

// Missing prices show as "н/д.", while a known price of zero shows as a number, so the two cases
// can be told apart.
std::string RecipeCostText(const std::optional<TRecipePrices>& current, double components_cost,
                           double components_price) {
  const std::string first =
      current ? base::Format("Поточна собівартість: %f Поточна ціна: %f", current->cost, current->price)
              : std::string("Поточна собівартість: н/д. Поточна ціна: н/д.");
  return first + "\r\n" +
         base::Format("Собівартість компонентів: %f Ціна компонентів: %f", components_cost, components_price);
}

// Level 2 gets four blanks and level 3 gets eight. Other levels, 1 and 4 alike, return the name
// unchanged.
std::string IndentedComponentName(const std::string& name, int level) {
  if (level == 2) {
    return "    " + name;
  }
  if (level == 3) {
    return "        " + name;
  }
  return name;
}

// Types outside 1 to 4 have no colour, among them type 5, which the recipe book offers in its pick
// list.
std::optional<std::uint32_t> ComponentTypeColour(int component_type) {
  switch (component_type) {
    case 1:
      return 0xA6CAF0;  // sky blue
    case 2:
      return 0x00E0E0;
    case 3:
      return 0xC0C0C0;  // silver
    case 4:
      return 0xC0DCC0;  // money green
    default:
      return std::nullopt;
  }
}

// Quotes inside the name are doubled, so Торт 'Київ' comes out as 'Торт ''Київ'''. Going byte by
// byte is fine for UTF-8, where the quote's byte never occurs inside a longer character.
std::string NotARecipeText(const std::string& goods_name) {
  std::string quoted;
  for (const char c : goods_name) {
    quoted += c;
    if (c == '\'') {
      quoted += '\'';
    }
  }
  return "Товар '" + quoted + "' не є рецептом.";
}

int TCafeStore::RecipeCount(int tovar_id) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(t, "select count(*) from cbr_receipt_head where tovar_id = :T and deleted = 0",
                         {{"T", tovar_id}});
  });
}

// Prices are stored by barcode, so the goods item is first turned into the barcodes of its
// delivery lines; the newest change among them wins. No delivery or no price row gives nullopt,
// while a null price in a found row gives 0.
std::optional<TRecipePrices> TCafeStore::CurrentPrices(int tovar_id) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) -> std::optional<TRecipePrices> {
    fb::Statement newest = RunBound(t,
                                    "select first 1 coalesce(p.tovar_price, 0), coalesce(p.sell_price, 0) "
                                    "from r_prices p where p.tovar_code in "
                                    "(select b.int_ean13 from inc_deliverybody b where b.tovar_id = :T) "
                                    "order by p.date_change desc",
                                    {{"T", tovar_id}});
    if (!newest.Fetch()) {
      return std::nullopt;
    }
    return TRecipePrices{newest.Get(0).AsDouble(), newest.Get(1).AsDouble()};
  });
}

int TCafeStore::CloneRecipe(int recipe_id) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(t, "select new_id from cbr_clone_receipt(:ID)", {{"ID", recipe_id}});
  });
}

void TCafeStore::AddToMenu(int tovar_id, const std::string& tovar_code) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(
        t, "insert into cbr_menus (item_state, group_id, tovar_id, tovar_code) values (2, null, :T, :C)",
        {{"T", tovar_id}, {"C", tovar_code.empty() ? fb::Value() : fb::Value(tovar_code)}});
  });
}

// Taking an item off is also an insert, not a delete: item_state 0 marks the removal, where
// AddToMenu writes 2. An empty code is stored as null in both.
void TCafeStore::RemoveFromMenu(int tovar_id, const fb::Value& group_id, const std::string& tovar_code) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(
        t, "insert into cbr_menus (item_state, group_id, tovar_id, tovar_code) values (0, :G, :T, :C)",
        {{"G", group_id}, {"T", tovar_id}, {"C", tovar_code.empty() ? fb::Value() : fb::Value(tovar_code)}});
  });
}

// The position is kept as text in key_comment and cast to a number, so 10 sorts after 9. Rows
// without a position count as 0 and follow their id.
std::vector<int> TCafeStore::MenuGroups() {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    std::vector<int> groups;
    fb::Statement rows = RunBound(t,
                                  "select key_value from s_settings where key_name = :K "
                                  "order by cast(coalesce(key_comment, '0') as integer), id",
                                  {{"K", std::string(kMenuGroupKey)}});
    while (rows.Fetch()) {
      if (!rows.IsNull(0)) {
        // std::stoi throws when the text does not start with a number, so key_value must hold a
        // group id.
        groups.push_back(std::stoi(rows.Get(0).AsString()));
      }
    }
    return groups;
  });
}

// The delete and the inserts share one transaction. With positions, {7, 3} is stored as 7 at 0 and
// 3 at 1; without them key_comment is not written. An empty list leaves no groups.
void TCafeStore::SetMenuGroups(const std::vector<int>& groups, bool with_positions) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "delete from s_settings where key_name = :K", {{"K", std::string(kMenuGroupKey)}});
    for (std::size_t position = 0; position < groups.size(); ++position) {
      const std::string group = std::to_string(groups[position]);
      if (with_positions) {
        ExecuteBound(t, "insert into s_settings (key_name, key_value, key_comment) values (:K, :V, :P)",
                     {{"K", std::string(kMenuGroupKey)}, {"V", group}, {"P", std::to_string(position)}});
      } else {
        ExecuteBound(t, "insert into s_settings (key_name, key_value) values (:K, :V)",
                     {{"K", std::string(kMenuGroupKey)}, {"V", group}});
      }
    }
  });
}

void TCafeStore::MakeMenu(bool in_stock_only) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "execute procedure cbr_makemenu(null, :S)", {{"S", in_stock_only ? 1 : 0}});
  });
}

// A cash row whose pass_summ is still null does not count as a hand-over.
bool TCafeStore::DayHandedOver(int storage_id, const fb::Date& day) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(
               t, "select count(*) from s_cash where storage = :S and p_date = :D and pass_summ is not null",
               {{"S", storage_id}, {"D", day}}) > 0;
  });
}

// The exists test counts an order once, however many of its check rows are dearer. A check of 105
// against an order of 100 counts; equal sums do not.
int TCafeStore::UnderpricedOrders(const fb::Date& day) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(
        t,
        "select count(*) as wcount from cbr_order_head o where o.shift_date = :PDATE "
        "and exists (select 1 from h_docum h where h.doc_type = :CHECK_ORDER and h.doc_id = o.id "
        "and h.doc_outprice > o.out_summ)",
        {{"PDATE", day}, {"CHECK_ORDER", common::CodeOf(common::DocType::kCheckOrder)}});
  });
}

int TCafeStore::CloseDay(const fb::Value& day, int storage_id) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(t, "select orders_closed from cbr_close_day(:D, :S)",
                         {{"D", day}, {"S", storage_id}});
  });
}

}  // namespace warehouse
