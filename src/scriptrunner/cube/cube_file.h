#pragma once

#include <filesystem>
#include <string>

#include "scriptrunner/cube/pivot_cube.h"

namespace qvs::cube {

// The cube as the XML document docs/cube-file.md describes: its dimensions with their members, its
// measures and every cell, under a root element named "PivotCube." and the cube's name.
std::string CubeXml(const PivotCube& cube, const std::string& name = {});

// Writes the cube: a workbook with its pivot sheet for a name ending in .xlsx, the XML document for
// any other name.
void SaveCube(const PivotCube& cube, const std::filesystem::path& file);

}  // namespace qvs::cube
