#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace warehouse {

// Every occurrence of `find` in `text` replaced, letter case exact; the text itself when `find` is
// empty.
std::string ReplaceEvery(std::string_view text, std::string_view find, std::string_view replacement);

// The two undo lines of one renamed goods item: a comment with the new name and the update that
// puts the old name back, both names as one-line literals.
std::vector<std::string> UndoRenameLines(int tovar_id, std::string_view old_name, std::string_view new_name);

// "undorename_yyyymmdd_hhnnss.sql" in the folder.
std::filesystem::path UndoRenameFile(const std::filesystem::path& folder, const std::tm& local_time);

// Writes the lines; std::runtime_error when the file cannot be written whole.
void WriteUndoScript(const std::filesystem::path& file, const std::vector<std::string>& lines);

}  // namespace warehouse
