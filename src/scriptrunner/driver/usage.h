/*
 * Declares the banner and usage texts of the command-line runner.
 */
#pragma once

#include <string>
#include <vector>

namespace qvs {

std::string BannerLine(const std::string& version);
const std::vector<std::string>& UsageLines();

}  // namespace qvs
