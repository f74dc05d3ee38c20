#pragma once

#include <filesystem>

#include "scriptrunner/cube/pivot_cube.h"

namespace qvs::cube {

// The cube as a pivot sheet in an .xlsx workbook: the last dimension across (its members, a forecast
// column when it forecasts, and the total), the other dimensions down (each combination of members
// with data, a subtotal after each member of the first when there are several, and the total), one
// column per measure under each column heading, numbers in the measures' formats.
void WritePivotSheet(const PivotCube& cube, const std::filesystem::path& file);

}  // namespace qvs::cube
