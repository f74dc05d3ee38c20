/*
 * Orders tables by a depth-first walk so that each follows the ones it references; in a cycle, one
 * reference stays unmet.
 */
#include "scriptrunner/datacompare/job_order.h"

#include <functional>

namespace qvs {

std::vector<std::size_t> ReferenceOrder(const std::vector<std::string>& tables,
                                        const std::vector<std::pair<std::string, std::string>>& references) {
  enum class Mark { kNone, kVisiting, kDone };
  std::vector<Mark> marks(tables.size(), Mark::kNone);
  std::vector<std::size_t> order;
  order.reserve(tables.size());
  std::function<void(std::size_t)> visit = [&](std::size_t i) {
    if (marks[i] != Mark::kNone) {
      return;  // placed already, or on the path of a cycle
    }
    marks[i] = Mark::kVisiting;
    for (const auto& [referencing, referenced] : references) {
      // A reference of a table to itself has no say in the order.
      if (referencing != tables[i] || referenced == referencing) {
        continue;
      }
      // The scan goes on after a match, since one table may stand in several pairs.
      for (std::size_t j = 0; j < tables.size(); ++j) {
        if (tables[j] == referenced) {
          visit(j);
        }
      }
    }
    marks[i] = Mark::kDone;
    // Placed after its references: for LINES, ORDERS with LINES referencing ORDERS the order is 1,
    // 0.
    order.push_back(i);
  };
  for (std::size_t i = 0; i < tables.size(); ++i) {
    visit(i);
  }
  return order;
}

}  // namespace qvs
