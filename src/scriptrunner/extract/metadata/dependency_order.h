#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qvs {

// The names reordered so that each follows the names of the list it uses; otherwise the order stays
// as given. Members of a cycle keep their given order.
std::vector<std::string> OrderByDependencies(
    const std::vector<std::string>& names,
    const std::function<std::vector<std::string>(const std::string&)>& uses);

}  // namespace qvs
