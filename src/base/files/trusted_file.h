#pragma once

#include <filesystem>
#include <string>

namespace base {

// Why a file must not be trusted with settings or code, in words for a warning; empty when it is
// owned by this user or root and nobody else can write to it (the rule ssh applies to its
// configuration), and when it cannot be examined (the reader reports that in its own way). Its folder
// is held to the same rule: whoever can write there can put another file in its place.
std::string UntrustedFileProblem(const std::filesystem::path& file);

}  // namespace base
