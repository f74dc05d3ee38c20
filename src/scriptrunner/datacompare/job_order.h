#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qvs {

// Positions of the tables in comparison order: every table after the tables it references, so that
// rows are inserted parents first and, read backwards, deleted children first. Otherwise the given
// order stays. A table that references itself keeps its place; a cycle is cut where it was entered.
std::vector<std::size_t> ReferenceOrder(const std::vector<std::string>& tables,
                                        const std::vector<std::pair<std::string, std::string>>& references);

}  // namespace qvs
