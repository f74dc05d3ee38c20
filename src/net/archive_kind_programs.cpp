/*
 * Handles four archive formats through external programs. A file is recognised by signatures
 * within its first 32 bytes, its entries are listed from the JSON that lsar prints, and extraction
 * runs one program chosen by the kind. The three functions share no state, so a caller passes the
 * detected kind on to the extraction itself.
 */
#include "net/archive_kind_programs.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

#include "net/archive_programs.h"

namespace net {
namespace {

// A head too short to hold the bytes at that offset is simply no match, so short files need no
// check of their own.
bool At(std::string_view head, std::size_t offset, std::string_view bytes) {
  return head.size() >= offset + bytes.size() && head.substr(offset, bytes.size()) == bytes;
}

}  // namespace

std::optional<ProgramArchive> DetectProgramArchive(const std::string& archive_name) {
  std::array<char, 32> buffer{};
  std::ifstream in(archive_name, std::ios::binary);
  // A file under 32 bytes makes the read fail, yet gcount still tells how much arrived. A file
  // that did not open gives 0, an empty head and so no kind.
  in.read(buffer.data(), buffer.size());
  const std::string_view head(buffer.data(), static_cast<std::size_t>(in.gcount()));
  if (At(head, 0, "\x60\xEA")) {
    return ProgramArchive::kArj;
  }
  if (At(head, 7, "**ACE**")) {
    return ProgramArchive::kAce;
  }
  if (At(head, 20, "\xDC\xA7\xC4\xFD")) {
    return ProgramArchive::kZoo;
  }
  // ARC: a marker byte, then a method code and a file name of at most 12 characters plus its end.
  if (head.size() >= 15 && head[0] == '\x1A' && head[1] >= 1 && head[1] <= 20 &&
      head.substr(2, 13).find('\0') != std::string_view::npos) {
    return ProgramArchive::kArc;
  }
  return std::nullopt;
}

std::vector<std::string> ListProgramArchive(const std::string& archive_name) {
  const std::string listing =
      RunArchiveProgram({"lsar", "-j", std::filesystem::absolute(archive_name).string()});
  // With false as the last argument, broken JSON comes back as a discarded value instead of an
  // exception, and the check below turns it into the error that names the archive.
  const nlohmann::json parsed = nlohmann::json::parse(listing, nullptr, false);
  if (parsed.is_discarded() || !parsed.contains("lsarContents")) {
    throw std::runtime_error("Cannot read the list of entries of \"" + archive_name + "\"");
  }
  std::vector<std::string> names;
  for (const nlohmann::json& entry : parsed["lsarContents"]) {
    if (entry.value("XADIsDirectory", false) || entry.value("XADIsLink", false)) {
      continue;
    }
    names.push_back(entry.value("XADFileName", std::string()));
  }
  return names;
}

void ExtractProgramArchive(ProgramArchive kind, const std::string& archive_name, const std::string& folder) {
  // The programs run inside the target folder, where a relative archive name would point to a
  // different place.
  const std::string archive = std::filesystem::absolute(archive_name).string();
  switch (kind) {
    case ProgramArchive::kAce:
      RunArchiveProgram({"unace", "x", "-y", archive}, folder);
      return;
    case ProgramArchive::kArc:
      RunArchiveProgram({"nomarch", archive}, folder);
      return;
    case ProgramArchive::kArj:
      RunArchiveProgram({"arj", "x", "-y", archive}, folder);
      return;
    case ProgramArchive::kZoo:
      RunArchiveProgram({"unar", "-q", "-D", "-o", folder, archive}, folder);
      return;
  }
}

}  // namespace net
