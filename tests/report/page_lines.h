/*
 * Turns a laid-out page back into plain strings and builds small report XML strings, so that tests
 * can feed a report in and compare what comes out as text.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "report/prepared.h"

namespace report::testing {

// Texts of a prepared page, top to bottom, pieces on one line joined by " | ".
inline std::vector<std::string> PageLines(const PreparedPage& page) {
  std::vector<const TextItem*> texts;
  for (const PageItem& item : page.items) {
    if (const auto* text = std::get_if<TextItem>(&item)) {
      texts.push_back(text);
    }
  }
  std::stable_sort(texts.begin(), texts.end(), [](const TextItem* a, const TextItem* b) {
    // Tops within 1e-6 of each other count as one line, so rounding cannot put a right-hand piece
    // first: tops 10 and 10.0000000001 are ordered by left alone.
    return a->top + 1e-6 < b->top || (std::abs(a->top - b->top) <= 1e-6 && a->left < b->left);
  });
  std::vector<std::string> lines;
  double last_top = -1;
  for (const TextItem* text : texts) {
    // The empty check lets the first text open a line whatever its top is, even -1.
    if (!lines.empty() && std::abs(text->top - last_top) <= 1e-6) {
      lines.back() += " | " + text->text;
    } else {
      lines.push_back(text->text);
    }
    last_top = text->top;
  }
  return lines;
}

inline std::string Wrap(const std::string& page_attributes, const std::string& bands) {
  return "<report version=\"1\"><page " + page_attributes + ">" + bands + "</page></report>";
}

// A band with one text across the page.
inline std::string TextBand(const std::string& attributes, const std::string& text, double height = 6) {
  return "<band " + attributes + " height=\"" + std::to_string(height) +
         "\"><text left=\"0\" top=\"0\" width=\"190\" height=\"" + std::to_string(height) + "\">" + text +
         "</text></band>";
}

}  // namespace report::testing
