/*
 * Places the texts of each page, and on request its lines and frames, on a grid of characters and
 * joins the rows into one string. Each page gets a new grid. Frames are drawn before texts, so a
 * text replaces the frame characters under it, while a text that meets an earlier text moves
 * right. The string is built as UTF-8 and converted to the code page once at the end, before a
 * file is written.
 */
#include "report/export/text_layout_export.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/files/replacing_file.h"
#include "base/text/utf8.h"
#include "report/report_value.h"

namespace report {
namespace {

constexpr double kCharMm = 25.4 / 10;
constexpr double kLineMm = 25.4 / 6;
// Frames snap to the grid; a line that moves less than this across is straight.
constexpr double kStraightMm = 0.5;

// Rounds to the nearest column: 12 mm is 4.72 columns and gives 5. Positions left of the page give
// 0, as the grid has no negative index.
int Column(double mm) {
  return std::max(0, static_cast<int>(std::lround(mm / kCharMm)));
}

// Rounds down, as a row covers the whole band below its top: 10 mm is 2.36 lines and lies in row
// 2.
int Row(double mm) {
  return std::max(0, static_cast<int>(std::floor(mm / kLineMm)));
}

// One page as a grid of characters; cells a text took are not written over by another text.
class Grid {
 public:
  void Put(int row, int column, char32_t c, bool text) {
    Cell& cell = At(row, column);
    if (!cell.text) {
      // Where two frame lines cross, a corner.
      const bool crossing = !text && ((cell.c == U'-' && c == U'|') || (cell.c == U'|' && c == U'-'));
      cell.c = crossing ? U'+' : c;
      cell.text = text;
    }
  }

  // Looks without growing the grid: whatever lies outside the stored rows, which differ in length,
  // is free.
  bool TakenByText(int row, int column) {
    return row < static_cast<int>(rows_.size()) && column < static_cast<int>(rows_[row].size()) &&
           rows_[row][column].text;
  }

  // Places a text at `column`, or further right past the texts already on the line.
  void PutText(int row, int column, const std::u32string& text) {
    // The whole run must be free, so a gap too narrow for the text is passed over. The lambda is
    // made anew for each try, which starts i at 0 again. A text of two characters meant for column
    // 3, with 3 and 4 taken, lands on 5.
    while (std::any_of(text.begin(), text.end(),
                       [&, i = 0](char32_t) mutable { return TakenByText(row, column + i++); })) {
      ++column;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      Put(row, column + static_cast<int>(i), text[i], true);
    }
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const auto& row : rows_) {
      std::u32string line;
      for (const Cell& cell : row) {
        line += cell.c;
      }
      while (!line.empty() && line.back() == U' ') {
        line.pop_back();
      }
      lines.push_back(base::EncodeUtf8(line));
    }
    return lines;
  }

 private:
  struct Cell {
    char32_t c = U' ';
    bool text = false;
  };

  // Grows the grid with blanks to hold the cell. The reference holds only until the next call,
  // which may move the cells.
  Cell& At(int row, int column) {
    if (static_cast<std::size_t>(row) >= rows_.size()) {
      rows_.resize(static_cast<std::size_t>(row) + 1);
    }
    auto& line = rows_[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) >= line.size()) {
      line.resize(static_cast<std::size_t>(column) + 1);
    }
    return line[static_cast<std::size_t>(column)];
  }

  std::vector<std::vector<Cell>> rows_;
};

void DrawLine(Grid& grid, double x1, double y1, double x2, double y2) {
  // A line short in both directions counts as horizontal; a slanting one is not drawn at all.
  if (std::abs(y1 - y2) < kStraightMm) {
    const int row = Row(y1);
    for (int c = Column(std::min(x1, x2)); c <= Column(std::max(x1, x2)); ++c) {
      grid.Put(row, c, U'-', false);
    }
  } else if (std::abs(x1 - x2) < kStraightMm) {
    const int column = Column(x1);
    for (int r = Row(std::min(y1, y2)); r <= Row(std::max(y1, y2)); ++r) {
      grid.Put(r, column, U'|', false);
    }
  }
}

void DrawFrames(Grid& grid, const PreparedPage& page) {
  for (const PageItem& item : page.items) {
    if (const auto* line = std::get_if<LineItem>(&item)) {
      DrawLine(grid, line->x1, line->y1, line->x2, line->y2);
    } else if (const auto* rect = std::get_if<RectItem>(&item); rect && rect->thickness > 0) {
      const Rect& b = rect->bounds;
      // Horizontal edges come first, so on a blank grid the vertical ones meet a '-' at each
      // corner and make it '+'.
      DrawLine(grid, b.left, b.top, b.left + b.width, b.top);
      DrawLine(grid, b.left, b.top + b.height, b.left + b.width, b.top + b.height);
      DrawLine(grid, b.left, b.top, b.left, b.top + b.height);
      DrawLine(grid, b.left + b.width, b.top, b.left + b.width, b.top + b.height);
    }
  }
}

void DrawTexts(Grid& grid, const PreparedPage& page) {
  for (const PageItem& item : page.items) {
    const auto* text = std::get_if<TextItem>(&item);
    if (text == nullptr || text->text.empty()) {
      continue;
    }
    std::u32string chars = base::DecodeUtf8(text->text);
    // One blank for each control character keeps the length, and a tab or line break cannot shift
    // the row.
    std::replace_if(
        chars.begin(), chars.end(), [](char32_t c) { return c < 0x20; }, U' ');
    const int length = static_cast<int>(chars.size());
    int column = Column(text->left);
    if (text->align == HAlign::kRight) {
      // With the right edge at column 20, six characters start at 14. A text wider than its box
      // starts at the left edge instead.
      column = std::max(column, Column(text->left + text->width) - length);
    } else if (text->align == HAlign::kCenter) {
      column = std::max(column, Column(text->left + text->width / 2) - length / 2);
    }
    // The middle decides the row: a text 5 mm high with its top at 8 mm has it at 10.5 mm, thus
    // row 2, though its top lies in row 1.
    grid.PutText(Row(text->top + text->height / 2), column, chars);
  }
}

}  // namespace

std::string TextLayout(const PreparedReport& report, const TextLayoutSettings& settings) {
  std::string utf8;
  for (std::size_t p = 0; p < report.pages.size(); ++p) {
    if (p > 0 && settings.page_breaks) {
      utf8 += '\f';
    }
    Grid grid;
    if (settings.frames) {
      DrawFrames(grid, report.pages[p]);
    }
    DrawTexts(grid, report.pages[p]);
    for (const std::string& line : grid.Lines()) {
      if (!line.empty() || settings.empty_lines) {
        utf8 += line + "\r\n";
      }
    }
  }
  try {
    return base::FromUtf8(utf8, settings.code_page);
  } catch (const base::CodePageError&) {
    throw ReportError("the report holds characters that code page " + settings.code_page + " cannot show");
  }
}

void WriteTextLayout(const PreparedReport& report, const std::filesystem::path& file,
                     const TextLayoutSettings& settings) {
  base::WriteFileWhole(file, TextLayout(report, settings));
}

}  // namespace report
