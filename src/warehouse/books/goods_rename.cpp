#include "warehouse/books/goods_rename.h"

#include <array>
#include <fstream>
#include <stdexcept>

namespace warehouse {

std::string ReplaceEvery(std::string_view text, std::string_view find, std::string_view replacement) {
  if (find.empty()) {
    return std::string(text);
  }
  std::string result;
  std::size_t from = 0;
  for (std::size_t at = text.find(find); at != std::string_view::npos; at = text.find(find, from)) {
    result.append(text.substr(from, at - from)).append(replacement);
    from = at + find.size();
  }
  result.append(text.substr(from));
  return result;
}

namespace {

// A string literal of SQL on one line: quotes doubled, a line break joined in as ascii_char(13) or
// ascii_char(10), so that no part of the text ever stands on a line of its own.
std::string OneLineLiteral(std::string_view text) {
  std::string literal = "'";
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      // The script is read line by line: a line break of a name goes in as a character.
      literal += "' || ascii_char(" + std::to_string(static_cast<int>(c)) + ") || '";
    } else {
      literal += c;
      if (c == '\'') {
        literal += c;
      }
    }
  }
  return literal + "'";
}

}  // namespace

std::vector<std::string> UndoRenameLines(int tovar_id, std::string_view old_name, std::string_view new_name) {
  return {"-- " + OneLineLiteral(new_name), "update r_tovar set name = " + OneLineLiteral(old_name) +
                                                " where id = " + std::to_string(tovar_id) + ";"};
}

std::filesystem::path UndoRenameFile(const std::filesystem::path& folder, const std::tm& local_time) {
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%Y%m%d_%H%M%S", &local_time);
  return folder / ("undorename_" + std::string(stamp.data()) + ".sql");
}

void WriteUndoScript(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) {
    out << line << "\r\n";
  }
  out.flush();
  if (!out) {
    throw std::runtime_error("Не вдалося записати файл " + file.string());
  }
}

}  // namespace warehouse
