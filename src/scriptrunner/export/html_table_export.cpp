/*
 * Writes the dataset as one or more HTML pages, each a complete document with its own caption row
 * and table. Execute lets the base class prepare the columns, then opens a page with BeginPage,
 * adds a table row per record and closes the page when it is full, when a stop is requested or
 * when the data ends. Values pass through CellText, which formats first and escapes last, and Page
 * converts finished lines to the charset. The style sheet is built once and either repeated inside
 * each page or written to a separate file along with the first.
 */
#include "scriptrunner/export/html_table_export.h"

#include <filesystem>

#include "base/text/ascii_case.h"
#include "base/text/codepage.h"
#include "data/dataset.h"
#include "data/field.h"
#include "scriptrunner/export/export_file.h"
#include "scriptrunner/export/markup_escape.h"
#include "scriptrunner/export/value_text.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

// The values index the kAlign table in Execute, so the order here and there must match.
enum Alignment { kNone, kLeft, kRight, kCenter };

// Accepts a letter, a word or the "AL" form in any case and with blanks around it. Anything else
// gives kNone, which Alignments treats as no instruction.
Alignment AlignmentOf(const std::string& value) {
  const std::string word = base::AsciiUpper(base::Trim(value));
  if (word == "L" || word == "LEFT" || word == "ALLEFT") {
    return kLeft;
  }
  if (word == "R" || word == "RIGHT" || word == "ALRIGHT") {
    return kRight;
  }
  if (word == "C" || word == "CENTER" || word == "ALCENTER") {
    return kCenter;
  }
  return kNone;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

}  // namespace

// One page file: lines end with CR LF and go out in the page's charset.
class TVHTMLExport::Page {
 public:
  // An empty charset_ means that lines go out unchanged, which covers both a missing charset and
  // UTF-8.
  Page(const std::string& path, const std::string& charset)
      : out_(path),
        charset_(charset.empty() || base::IsUtf8CodePageName(charset) ? std::string() : charset) {}

  void Line(const std::string& text) { out_.Line(charset_.empty() ? text : base::FromUtf8(text, charset_)); }
  void Close() { out_.Close(); }

 private:
  ExportFile out_;
  std::string charset_;
};

// The template call at the end takes effect because template_ starts as htCustom; with htClassic
// as its initial value the call would return early and leave the colours at 0.
TVHTMLExport::TVHTMLExport() {
  header.Add("<br>");
  footer.Add("<br>");
  formats.currency_format = "00.00";
  formats.integer_format = "0";
  formats.float_format = "00.00";
  // date_time_format empty: the short date form of the dataset's settings (see CellText).
  SetHTMLTemplate(THTMLTemplate::htClassic);
}

void TVHTMLExport::SetHTMLTemplate(THTMLTemplate value) {
  if (value == template_) {
    return;
  }
  template_ = value;
  // htCustom has no record, so choosing it keeps the current colours as a starting point for
  // changes.
  if (const auto record = TemplateColors(value)) {
    ApplyTemplate(*record, colors);
  }
}

std::string TVHTMLExport::EncodeText(std::string_view text) {
  static constexpr CharEntity kEntities[] = {{'"', "&quot;"}, {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}};
  return ReplaceByEntities(text, kEntities);
}

// A user format for the field's name goes before the format of its kind. Kinds without a case of
// their own, such as dates and strings, use the plain text form.
std::string TVHTMLExport::CellText(const data::Field& field) const {
  const base::FormatSettings& settings = Settings();
  std::string text;
  std::string pattern;
  if (field.IsNull()) {
    text.clear();
  } else if (FindUserFormat(field.name(), pattern)) {
    text = PatternedText(field, pattern, settings);
  } else {
    switch (field.kind()) {
      case data::FieldKind::kSmallInt:
      case data::FieldKind::kInteger:
        text = PatternedText(field, formats.integer_format, settings);
        break;
      case data::FieldKind::kFloat:
        text = PatternedText(field, formats.float_format, settings);
        break;
      case data::FieldKind::kTimestamp:
        text = PatternedText(
            field, formats.date_time_format.empty() ? settings.short_date_format : formats.date_time_format,
            settings);
        break;
      default:
        text = PlainText(field, settings);
    }
  }
  // Null fields and values that format to nothing both get the placeholder. It is returned before
  // EncodeText, which would escape its ampersand.
  if (text.empty()) {
    return "&nbsp";
  }
  return EncodeText(convert_to_utf8 ? EnsureUTF8(text) : text);
}

// Gives one entry per exported column, kNone where no line applies. Lines are matched by the
// field's display label, not by a caption that replaced it. The last recognised alignment wins,
// and an unknown word leaves the earlier one in place.
std::vector<int> TVHTMLExport::Alignments() const {
  const auto& fields = ExportedFields();
  std::vector<int> alignments(fields.size(), kNone);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    for (int line = 0; line < columns_align.Count(); ++line) {
      const std::string& text = columns_align.Strings(line);
      const std::size_t equals = text.find('=');
      if (equals == std::string::npos ||
          !base::AsciiSameText(base::Trim(text.substr(0, equals)), fields[i]->display_label())) {
        continue;
      }
      if (const Alignment alignment = AlignmentOf(text.substr(equals + 1)); alignment != kNone) {
        alignments[i] = alignment;
      }
    }
  }
  return alignments;
}

// With paging on, the number goes between name and extension: page 2 of "report.html" is
// "report2.html". The first page is numbered as well.
std::string TVHTMLExport::PageFileName(int page) const {
  if (max_records <= 0) {
    return file_name;
  }
  std::filesystem::path path(file_name);
  const std::string extension = path.extension().string();
  path.replace_extension();
  return path.string() + std::to_string(page) + extension;
}

// Writes everything up to and including the caption row and leaves the table open; end_page in
// Execute closes it. Header lines go out as they are, so they may contain markup, while title and
// captions are escaped.
std::unique_ptr<TVHTMLExport::Page> TVHTMLExport::BeginPage(int number,
                                                            const std::vector<std::string>& style_sheet) {
  auto page = std::make_unique<Page>(PageFileName(number), charset);
  page->Line("<HTML>");
  page->Line("<HEAD>");
  if (!charset.empty()) {
    page->Line("<META content=" + Quoted("text/html; charset=" + charset) +
               " http-equiv=" + Quoted("Content-Type") + ">");
  }
  page->Line(" <Title>" + EncodeText(title) + "</Title>");
  if (using_css == TUsingCSS::usInternal) {
    page->Line(" <Style type=" + Quoted("text/css") + ">");
    for (const std::string& line : style_sheet) {
      page->Line(line);
    }
    page->Line(" </Style>");
  } else {
    // The default name comes from file_name and not from the numbered page, so all pages link to
    // one sheet: "report1.html" and "report2.html" both use "report.css".
    const std::string css = css_file_name.empty()
                                ? std::filesystem::path(file_name).replace_extension(".css").string()
                                : css_file_name;
    page->Line(" <link rel=" + Quoted("stylesheet") + " type=" + Quoted("text/css") +
               " href=" + Quoted(EncodeText(css)) + ">");
    // Written with the first page only, as the later ones link to the same file. The empty charset
    // means its lines are not converted.
    if (number == 1) {
      Page sheet(css, {});
      for (const std::string& line : style_sheet) {
        sheet.Line(line);
      }
      sheet.Close();
    }
  }
  page->Line("</HEAD>");
  page->Line("<BODY>");
  for (int i = 0; i < header.Count(); ++i) {
    page->Line(header.Strings(i));
  }
  page->Line("<Table Border=" + Quoted(std::to_string(table_options.border)) +
             " Cellpadding=" + Quoted(std::to_string(table_options.cell_padding)) +
             " Cellspacing=" + Quoted(std::to_string(table_options.cell_spacing)) + ">");
  page->Line("  <tr>");
  for (const std::string& caption : ExportedCaptions()) {
    page->Line("    <td class=" + Quoted("ThRows") + ">" +
               EncodeText(convert_to_utf8 ? EnsureUTF8(caption) : caption) + "</td>");
  }
  page->Line("  </tr>");
  return page;
}

bool TVHTMLExport::Execute() {
  TVExport::Execute();
  // The begin handler runs before the page size, alignments and colours are read, so changes it
  // makes to them still count.
  BeginExport();
  max_records = std::max(0, max_records);
  const std::vector<int> alignments = Alignments();
  const std::vector<std::string> style_sheet = StyleSheetLines(colors);
  const auto& fields = ExportedFields();
  const auto end_page = [&](Page& page) {
    page.Line("</Table>");
    for (int i = 0; i < footer.Count(); ++i) {
      page.Line(footer.Strings(i));
    }
    page.Line("</BODY>");
    page.Line("</HTML>");
    page.Close();
  };
  int page_number = 1;
  std::unique_ptr<Page> page = BeginPage(page_number, style_sheet);
  bool odd = true;
  int written = 0;
  for (data::DataSet& source = *dataset; !source.Eof(); source.Next()) {
    // A new page is opened only when another row exists. With max_records 10, 20 rows give two
    // pages and no empty third; row 21 would open page 3. An empty dataset still gets its first
    // page, with captions only.
    if (page == nullptr) {
      page = BeginPage(++page_number, style_sheet);
      odd = true;  // every page starts with an odd row
    }
    page->Line("  <tr>");
    for (std::size_t i = 0; i < fields.size(); ++i) {
      static constexpr const char* kAlign[] = {"", " align=\"Left\"", " align=\"Right\"",
                                               " align=\"Center\""};
      page->Line("    <td class=" + Quoted(odd ? "TrOdd" : "TrRows") + kAlign[alignments[i]] + ">" +
                 CellText(*fields[i]) + "</td>");
    }
    page->Line("  </tr>");
    odd = !odd;
    ++written;
    if (RowDone(written)) {
      end_page(*page);  // a stopped page is still a whole page
      // Leaves without EndExport, as on_end_export is kept for complete exports; RowDone has
      // already fired the stop handler.
      return true;
    }
    // The count runs on across pages, so a page is full at each multiple of max_records. The stop
    // check comes first and returns, which keeps a page from being closed twice.
    if (max_records > 0 && written % max_records == 0) {
      end_page(*page);
      page.reset();
    }
  }
  if (page != nullptr) {
    end_page(*page);
  }
  EndExport();
  return true;
}

}  // namespace qvs
