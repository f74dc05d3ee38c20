#pragma once

#include <optional>
#include <string>
#include <vector>

namespace net {

// Archive kinds that no library here reads, each extracted by its Debian program.
enum class ProgramArchive { kAce, kArc, kArj, kZoo };

// The kind of `archive_name` by its first bytes, or none for every other kind.
std::optional<ProgramArchive> DetectProgramArchive(const std::string& archive_name);

// The stored names of the files the archive holds (folders and links left out), as lsar reads
// them, so that each is checked before anything is extracted.
std::vector<std::string> ListProgramArchive(const std::string& archive_name);

// Extracts every entry with its folders into `folder`, which should be new and private:
// unace, nomarch, arj and unar write where they run.
void ExtractProgramArchive(ProgramArchive kind, const std::string& archive_name, const std::string& folder);

}  // namespace net
