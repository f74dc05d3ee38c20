#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace net {

// Writes a cabinet holding `files` (the name each gets, and where its bytes are) in one folder,
// MSZIP-compressed unless `store` asks for the bytes as they are. Raises with libgcab's reason.
void WriteCabinet(const std::string& cabinet_name,
                  const std::vector<std::pair<std::string, std::filesystem::path>>& files, bool store);

}  // namespace net
