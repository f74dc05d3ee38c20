/*
 * Sorts views by their links so that their create or drop statements can run one after another. It
 * repeatedly moves one misplaced view in front of the earliest view that has to follow it, until
 * no view is misplaced or the number of moves exceeds the number of views. In the latter case it
 * records warnings for pairs that use each other and leaves the list as it then stands.
 */
#include "dbcomparer/compare/view_order.h"

#include <algorithm>

#include "dbcomparer/model/view.h"

namespace dbc {
namespace {

// The position of the first related view standing before position i; npos when none.
std::size_t EarlierRelated(const std::vector<TViwData*>& views, std::size_t i, ViewOrder order) {
  // Related views are those that must come after view i: its users when creating, the views it
  // uses when dropping.
  const auto& related = order == ViewOrder::Create ? views[i]->Dependants : views[i]->Dependencies;
  std::size_t earliest = std::string::npos;
  for (const TDependObj& link : related) {
    if (!link.Target->IsView()) {
      continue;
    }
    // Only positions before i are searched, so reaching the end of that range means the related
    // view is already placed correctly or is not in the list.
    const auto at = std::find(views.begin(), views.begin() + static_cast<std::ptrdiff_t>(i), link.Target);
    if (at != views.begin() + static_cast<std::ptrdiff_t>(i)) {
      earliest = std::min(earliest, static_cast<std::size_t>(at - views.begin()));
    }
  }
  return earliest;
}

// Stops after one move, since the positions found so far no longer hold. For creation, with A, B
// in the list and A using B, B at 1 has its user at 0 and moves there, giving B, A.
bool MoveOne(std::vector<TViwData*>& views, ViewOrder order) {
  for (std::size_t i = 0; i < views.size(); ++i) {
    const std::size_t j = EarlierRelated(views, i, order);
    if (j != std::string::npos) {
      // The pointer is saved before the erase. As j is smaller than i, erasing at i does not shift
      // the place to insert at.
      TViwData* const view = views[i];
      views.erase(views.begin() + static_cast<std::ptrdiff_t>(i));
      views.insert(views.begin() + static_cast<std::ptrdiff_t>(j), view);
      return true;
    }
  }
  return false;
}

std::string StatementOf(const TViwData& view, ViewOrder order) {
  return order == ViewOrder::Create ? view.Ddl().GetCompareCreateSQL() : view.Ddl().GetDropSQL();
}

}  // namespace

void OrderViews(std::vector<TViwData*>& views, ViewOrder order, TStepContext& context) {
  std::size_t passes = 0;
  while (MoveOne(views, order)) {
    // Two views that use each other swap on every pass, so the third move exceeds 2 and ends the
    // loop.
    if (++passes <= views.size()) {
      continue;
    }
    for (TViwData* const view : views) {
      for (const TDependObj& link : view->Dependants) {
        const TDbObj* const other = link.Target;
        // The name test leaves out a view that refers to itself.
        if (other->IsView() && other->Name != view->Name && view->DependsOn(other->Name, other->Kind)) {
          const auto& other_view = static_cast<const TViwData&>(*other);
          context.AddWarning(warning::kViewCycle, view,
                             StatementOf(*view, order) + ";\r\n\r\n" + StatementOf(other_view, order), other);
        }
      }
    }
    return;
  }
}

}  // namespace dbc
