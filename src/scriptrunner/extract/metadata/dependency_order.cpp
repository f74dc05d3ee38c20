/*
 * Walks the names depth first and places each one after the names it uses; a mark per name stops
 * repeats and endless recursion.
 */
#include "scriptrunner/extract/metadata/dependency_order.h"

#include <map>

namespace qvs {

std::vector<std::string> OrderByDependencies(
    const std::vector<std::string>& names,
    const std::function<std::vector<std::string>(const std::string&)>& uses) {
  enum class Mark { None, Visiting, Done };
  std::map<std::string, Mark> marks;
  for (const std::string& name : names) {
    marks.emplace(name, Mark::None);
  }
  std::vector<std::string> ordered;
  std::function<void(const std::string&)> visit = [&](const std::string& name) {
    const auto found = marks.find(name);
    if (found == marks.end() || found->second != Mark::None) {
      return;  // not in the list, placed already, or part of a cycle
    }
    // Set before the recursion, so that a cycle leading back here returns at once.
    found->second = Mark::Visiting;
    for (const std::string& used : uses(name)) {
      visit(used);
    }
    found->second = Mark::Done;
    // If A uses B, B is appended during A's loop, hence before A.
    ordered.push_back(name);
  };
  for (const std::string& name : names) {
    visit(name);
  }
  return ordered;
}

}  // namespace qvs
