#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fb/attachment.h"
#include "fb/value.h"

namespace warehouse {

// The current prices of a recipe's product, from its newest price change.
struct TRecipePrices {
  double cost = 0;
  double price = 0;
};

// The text over the recipe book's grids: the product's current prices ("н/д." when it never came
// in) and the sums of its direct components, with two decimals.
std::string RecipeCostText(const std::optional<TRecipePrices>& current, double components_cost,
                           double components_price);
// A component's name indented by its depth in the recipe: four blanks a level from the second to
// the third.
std::string IndentedComponentName(const std::string& name, int level);
// The row colour of a component type (0xRRGGBB); none for the grid's own colour.
std::optional<std::uint32_t> ComponentTypeColour(int component_type);
// The refusal of a production sheet's product that is not exactly one recipe.
std::string NotARecipeText(const std::string& goods_name);

// The café's data the back office changes apart from its grids: recipes, the menu, the day's close.
// Every operation is one transaction of its own.
class TCafeStore {
 public:
  explicit TCafeStore(fb::Attachment& attachment) : attachment_(attachment) {}

  // Live recipes of a goods item.
  int RecipeCount(int tovar_id);
  std::optional<TRecipePrices> CurrentPrices(int tovar_id);
  // A copy of the recipe and its components; the copy's id.
  int CloneRecipe(int recipe_id);

  // A goods item put on the menu, or taken off it (under the group it was shown in).
  void AddToMenu(int tovar_id, const std::string& tovar_code);
  void RemoveFromMenu(int tovar_id, const fb::Value& group_id, const std::string& tovar_code);
  // The goods groups the menu is made of, in the menu's order.
  std::vector<int> MenuGroups();
  // Replaces them; with positions each row keeps its place in the menu's order.
  void SetMenuGroups(const std::vector<int>& groups, bool with_positions);
  // A new menu of today from the menu groups: all their goods, or those in stock.
  void MakeMenu(bool in_stock_only);

  // A hand-over with an amount stored for the storage's day.
  bool DayHandedOver(int storage_id, const fb::Date& day);
  // Orders of the day that were printed dearer than they were sold.
  int UnderpricedOrders(const fb::Date& day);
  // Books the day's paid orders out of stock; how many it booked.
  int CloseDay(const fb::Value& day, int storage_id);

 private:
  fb::Attachment& attachment_;
};

}  // namespace warehouse
