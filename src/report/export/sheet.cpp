#include "report/export/sheet.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace report {
namespace {

// Positions closer than this are the same row or column: layout arithmetic leaves small differences.
constexpr double kSnapMm = 0.5;

std::vector<double> DistinctPositions(std::vector<double> positions) {
  std::sort(positions.begin(), positions.end());
  std::vector<double> distinct;
  for (double p : positions) {
    if (distinct.empty() || p - distinct.back() > kSnapMm) {
      distinct.push_back(p);
    }
  }
  return distinct;
}

std::size_t IndexOf(const std::vector<double>& distinct, double position) {
  const auto it = std::upper_bound(distinct.begin(), distinct.end(), position + kSnapMm);
  return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, (it - distinct.begin()) - 1));
}

// A text the sheet keeps: the first line of a text box with the box's later lines joined to it.
struct KeptText {
  const TextItem* first;
  std::string text;
  bool joined = false;
};

// The texts of a page the sheet keeps: the page header only on the first page, the footer only on
// the last.
std::vector<KeptText> KeptTexts(const PreparedReport& report, std::size_t page) {
  std::vector<KeptText> texts;
  const TextItem* previous = nullptr;  // the text item before, kept or not
  for (const PageItem& item : report.pages[page].items) {
    const auto* text = std::get_if<TextItem>(&item);
    if (text == nullptr) {
      continue;
    }
    const bool follows = text->continued && previous != nullptr;
    const bool previous_kept =
        !texts.empty() && previous != nullptr && (texts.back().first == previous || texts.back().joined);
    previous = text;
    if (follows) {
      if (previous_kept && !text->text.empty()) {
        // the line breaks of a wrapped text were blanks
        texts.back().text += ' ' + text->text;
        texts.back().joined = true;
      }
      continue;
    }
    if (text->text.empty() || (text->role == BandRole::kPageHeader && page > 0) ||
        (text->role == BandRole::kPageFooter && page + 1 < report.pages.size())) {
      continue;
    }
    texts.push_back({text, text->text});
  }
  return texts;
}

void AppendPage(const std::vector<KeptText>& texts, const std::vector<double>& columns, Sheet& sheet) {
  std::vector<double> tops;
  for (const KeptText& kept : texts) {
    tops.push_back(kept.first->top);
  }
  const std::vector<double> rows = DistinctPositions(std::move(tops));
  std::vector<std::map<std::size_t, SheetCell>> page_rows(rows.size());
  for (const KeptText& kept : texts) {
    const TextItem& text = *kept.first;
    const std::size_t column = IndexOf(columns, text.left);
    auto& row = page_rows[IndexOf(rows, text.top)];
    auto [it, inserted] = row.try_emplace(
        column, SheetCell{column, kept.text, text.font, text.align, kept.joined ? std::nullopt : text.typed});
    if (!inserted) {
      // Two lines starting in one column of one row: keep both, in reading order.
      it->second.text += ' ' + kept.text;
      it->second.typed.reset();
    }
  }
  for (auto& cells : page_rows) {
    SheetRow row;
    for (auto& [column, cell] : cells) {
      row.cells.push_back(std::move(cell));
    }
    sheet.rows.push_back(std::move(row));
  }
}

}  // namespace

Sheet ReadAsSheet(const PreparedReport& report) {
  std::vector<std::vector<KeptText>> pages;
  std::vector<double> lefts;
  for (std::size_t page = 0; page < report.pages.size(); ++page) {
    pages.push_back(KeptTexts(report, page));
    for (const KeptText& kept : pages.back()) {
      lefts.push_back(kept.first->left);
    }
  }
  Sheet sheet;
  sheet.column_lefts = DistinctPositions(std::move(lefts));
  for (std::size_t page = 0; page < pages.size(); ++page) {
    if (page > 0) {
      sheet.page_first_rows.push_back(sheet.rows.size());
    }
    AppendPage(pages[page], sheet.column_lefts, sheet);
  }
  return sheet;
}

}  // namespace report
