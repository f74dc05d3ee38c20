/*
 * Writes a report as RTF text, each page becoming a run of paragraphs. AppendPage sorts a page's
 * texts and pictures from top to bottom, groups texts of nearly equal height into rows, and has
 * Paragraph and Picture format them. Fonts and colours are registered in a shared Tables object on
 * the way, so RtfDocument builds the body first and puts the header made from the tables in front
 * of it.
 */
#include "report/export/rtf_export.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

#include "base/files/replacing_file.h"
#include "base/text/codepage.h"
#include "base/text/utf8.h"
#include "report/export/page_style.h"

namespace report {
namespace {

// What a reader without Unicode support shows instead: the ANSI byte, or "?" when there is none.
std::string AnsiFallback(char32_t code) {
  std::string utf8;
  base::AppendUtf8(utf8, code);
  try {
    const std::string ansi = base::FromUtf8(utf8, base::kAnsiCodePage);
    static constexpr char kDigits[] = "0123456789abcdef";
    // The byte must be unsigned before it is shifted, or values from 0x80 up could give a negative
    // index. Byte 0xE9 becomes \'e9.
    const auto byte = static_cast<unsigned char>(ansi.at(0));
    return std::string("\\'") + kDigits[byte >> 4] + kDigits[byte & 0xF];
  } catch (const base::CodePageError&) {
    return "?";
  }
}

// There are 1440 twips to an inch of 25.4 mm, so a width of 210 mm becomes 11906.
constexpr double kTwipsPerMm = 1440 / 25.4;
constexpr double kSameRowMm = 0.5;

long Twips(double mm) {
  return std::lround(mm * kTwipsPerMm);
}

// Collects the fonts and colours the document uses; RTF refers to them by index.
class Tables {
 public:
  int FontIndex(const std::string& family) { return Index(fonts_, family); }
  // Header opens the colour table with an empty entry, so the first registered colour is \cf1.
  int ColorIndex(std::uint32_t rgb) { return Index(colors_, rgb) + 1; }  // 0 is the default colour

  // Call this after the last text has been formatted: a font or colour registered later would be
  // missing from the tables.
  std::string Header() const {
    std::string header = "{\\fonttbl";
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
      header += "{\\f" + std::to_string(i) + "\\fnil\\fcharset204 " + Text(fonts_[i]) + ";}";
    }
    header += "}\n{\\colortbl;";
    for (std::uint32_t rgb : colors_) {
      header += "\\red" + std::to_string((rgb >> 16) & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) +
                "\\blue" + std::to_string(rgb & 0xFF) + ";";
    }
    return header + "}\n";
  }

  static std::string Text(std::string_view utf8) {
    std::string out;
    for (char32_t code : base::DecodeUtf8(utf8)) {
      if (code == '\\' || code == '{' || code == '}') {
        out += '\\';
        out += static_cast<char>(code);
      } else if (code == '\t') {
        out += "\\tab ";
      } else if (code >= 0x20 && code < 0x80) {
        out += static_cast<char>(code);
      } else if (code < 0x20) {
        out += ' ';
      } else if (code <= 0xFFFF) {
        out += "\\u" + std::to_string(static_cast<std::int16_t>(code)) + AnsiFallback(code);
      } else {
        const char32_t v = code - 0x10000;
        out += "\\u" + std::to_string(static_cast<std::int16_t>(0xD800 + (v >> 10))) + "?";
        out += "\\u" + std::to_string(static_cast<std::int16_t>(0xDC00 + (v & 0x3FF))) + "?";
      }
    }
    return out;
  }

 private:
  // Entries are only appended, so an index already written into the body stays valid.
  template <typename T>
  static int Index(std::vector<T>& list, const T& value) {
    const auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) {
      return static_cast<int>(it - list.begin());
    }
    list.push_back(value);
    return static_cast<int>(list.size() - 1);
  }

  std::vector<std::string> fonts_;
  std::vector<std::uint32_t> colors_;
};

std::string HexBytes(std::string_view data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(data.size() * 2 + data.size() / 64);
  for (std::size_t i = 0; i < data.size(); ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
    // A line break follows every 64 bytes, that is 128 digits; readers ignore it within picture
    // data.
    if (i % 64 == 63) {
      hex += '\n';
    }
  }
  return hex;
}

std::string Paragraph(std::vector<const TextItem*> row, Tables& tables) {
  // Each text adds one stop and one \tab, so the n-th tab must meet the n-th stop; sorting by left
  // edge puts both in printed order.
  std::sort(row.begin(), row.end(), [](const TextItem* a, const TextItem* b) { return a->left < b->left; });
  std::string stops;
  std::string text;
  for (const TextItem* item : row) {
    switch (item->align) {
      case HAlign::kRight:
        stops += "\\tqr\\tx" + std::to_string(Twips(item->left + item->width));
        break;
      case HAlign::kCenter:
        // A centre stop lies at the middle of the box: left 20 and width 40 give 40 mm, or 2268
        // twips.
        stops += "\\tqc\\tx" + std::to_string(Twips(item->left + item->width / 2));
        break;
      case HAlign::kLeft:
        stops += "\\tx" + std::to_string(Twips(item->left));
        break;
    }
    // The braces confine the formatting to this text, and the blank ends the last control word.
    // \fs counts half points, so 9.5 pt is written as 19.
    text += "\\tab{\\f" + std::to_string(tables.FontIndex(item->font.family)) + "\\fs" +
            std::to_string(std::lround(item->font.size * 2)) + "\\cf" +
            std::to_string(tables.ColorIndex(item->color)) + (item->font.bold ? "\\b" : "") +
            (item->font.italic ? "\\i" : "") + (item->font.underline ? "\\ul" : "") + " " +
            Tables::Text(item->text) + "}";
  }
  return "\\pard\\plain" + stops + text + "\\par\n";
}

std::string Picture(const ImageItem& image) {
  const std::string_view type = PictureMimeType(image.data);
  const char* blip = type == "image/png" ? "\\pngblip" : type == "image/jpeg" ? "\\jpegblip" : nullptr;
  if (blip == nullptr) {
    return {};  // RTF readers take only PNG and JPEG here; other pictures stay in the other formats
  }
  return "\\pard\\plain\\li" + std::to_string(Twips(image.bounds.left)) + "{\\pict" + blip + "\\picwgoal" +
         std::to_string(Twips(image.bounds.width)) + "\\pichgoal" +
         std::to_string(Twips(image.bounds.height)) + "\n" + HexBytes(image.data) + "}\\par\n";
}

void AppendPage(const PreparedPage& page, const RtfSettings& settings, Tables& tables, std::string& body) {
  // Rows of text and pictures in the order they stand on the page.
  std::vector<const TextItem*> texts;
  std::vector<const ImageItem*> images;
  for (const PageItem& item : page.items) {
    if (const auto* text = std::get_if<TextItem>(&item); text && !text->text.empty()) {
      texts.push_back(text);
    } else if (const auto* image = std::get_if<ImageItem>(&item); image && settings.pictures) {
      images.push_back(image);
    }
  }
  // The stable sort leaves texts of equal height in the order of the page's items.
  std::stable_sort(texts.begin(), texts.end(),
                   [](const TextItem* a, const TextItem* b) { return a->top < b->top; });
  std::stable_sort(images.begin(), images.end(),
                   [](const ImageItem* a, const ImageItem* b) { return a->bounds.top < b->bounds.top; });
  auto next_image = images.begin();
  for (std::size_t i = 0; i < texts.size();) {
    const double top = texts[i]->top;
    // Pictures that start at or above the row's top are written before it.
    for (; next_image != images.end() && (*next_image)->bounds.top <= top; ++next_image) {
      body += Picture(**next_image);
    }
    std::vector<const TextItem*> row;
    // The distance is measured from the row's first text, not from the previous one: with tops
    // 10.0, 10.4 and 10.8 the third starts a new row. The first text is at distance 0, so each
    // pass takes at least one and the outer loop advances.
    for (; i < texts.size() && texts[i]->top - top <= kSameRowMm; ++i) {
      row.push_back(texts[i]);
    }
    body += Paragraph(std::move(row), tables);
  }
  // Pictures below the last row, or on a page without text, are still waiting here.
  for (; next_image != images.end(); ++next_image) {
    body += Picture(**next_image);
  }
}

}  // namespace

std::string RtfDocument(const PreparedReport& report, const RtfSettings& settings) {
  Tables tables;
  tables.FontIndex(Font{}.family);  // \deff0 must name a font even when no text is printed
  std::string body;
  for (std::size_t i = 0; i < report.pages.size(); ++i) {
    if (i > 0 && settings.page_breaks) {
      body += "\\pard\\plain\\page\n";
    }
    AppendPage(report.pages[i], settings, tables, body);
  }
  const PreparedPage paper = report.pages.empty() ? PreparedPage{} : report.pages.front();
  // The margins are zero because tab stops and indents are measured from the paper's left edge.
  return "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n" + tables.Header() + "\\paperw" +
         std::to_string(Twips(paper.width)) + "\\paperh" + std::to_string(Twips(paper.height)) +
         "\\margl0\\margr0\\margt0\\margb0\n" + body + "}\n";
}

void WriteRtf(const PreparedReport& report, const std::filesystem::path& file, const RtfSettings& settings) {
  base::WriteFileWhole(file, RtfDocument(report, settings));
}

}  // namespace report
