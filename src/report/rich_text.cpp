/*
 * Splits marked-up text into runs of a single style, escapes plain values for use in such markup,
 * and lays a run's style over a base font. The parser reads the markup once from left to right,
 * gathering characters in a buffer and emitting them as a run when a tag or line break interrupts.
 * An opening tag saves the current style and its closing tag brings it back, so tags must nest
 * properly. Malformed markup ends the parse with a ReportError and no partial result.
 */
#include "report/rich_text.h"

#include <charconv>

#include "report/report_value.h"

namespace report {
namespace {

// The style in force at the parser's position. An unset colour or size means that no open tag has
// set one, and RunFont then keeps the base size.
struct Style {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::optional<std::uint32_t> color;
  std::optional<double> size;
};

// The value of attribute `name` in a tag's attribute text: name="value".
std::optional<std::string> Attribute(std::string_view attributes, std::string_view name) {
  std::size_t at = 0;
  while ((at = attributes.find(name, at)) != std::string_view::npos) {
    // The name must stand at the start or after a space, so that a search for "size" does not
    // match the tail of a longer name such as "minsize".
    const bool starts = at == 0 || attributes[at - 1] == ' ';
    const std::size_t eq = at + name.size();
    if (starts && eq + 1 < attributes.size() && attributes[eq] == '=' && attributes[eq + 1] == '"') {
      const std::size_t end = attributes.find('"', eq + 2);
      if (end == std::string_view::npos) {
        break;
      }
      return std::string(attributes.substr(eq + 2, end - eq - 2));
    }
    at = eq;
  }
  return std::nullopt;
}

std::uint32_t ParseColor(const std::string& text) {
  std::uint32_t color = 0;
  // The length test comes first because it keeps the fixed offsets in bounds. Parsing must then
  // reach the end, so all six characters are hex digits: "#FF8000" gives 0xFF8000.
  if (text.size() != 7 || text[0] != '#' ||
      std::from_chars(text.data() + 1, text.data() + 7, color, 16).ptr != text.data() + 7) {
    throw ReportError("rich text: colour '" + text + "' is not #RRGGBB");
  }
  return color;
}

double ParseSize(const std::string& text) {
  double size = 0;
  // Trailing characters are refused, so "12" is accepted and "12pt" is not.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (error != std::errc() || end != text.data() + text.size() || size <= 0 || size > 500) {
    throw ReportError("rich text: font size '" + text + "' is out of range");
  }
  return size;
}

class Parser {
 public:
  explicit Parser(std::string_view markup) : markup_(markup) {}

  // Can be used once per parser, since the runs are moved out at the end. Tag and Entity advance
  // pos_ themselves; the other branches do it here.
  std::vector<RichRun> Run() {
    while (pos_ < markup_.size()) {
      const char c = markup_[pos_];
      if (c == '<') {
        Tag();
      } else if (c == '&') {
        Entity();
      } else if (c == '\n') {
        Break();
        ++pos_;
      } else {
        text_ += c;
        ++pos_;
      }
    }
    if (!open_.empty()) {
      throw ReportError("rich text: <" + open_.back() + "> is not closed");
    }
    Flush();
    return std::move(runs_);
  }

 private:
  void Flush() {
    // An element without text leaves no run behind.
    if (text_.empty()) {
      return;
    }
    runs_.push_back(
        {std::move(text_), style_.bold, style_.italic, style_.underline, style_.color, style_.size});
    // A moved-from string has unspecified content, so it is cleared before more text is gathered.
    text_.clear();
  }

  // The text before the break goes out first, so "a", a break and "b" become three runs in that
  // order.
  void Break() {
    Flush();
    runs_.push_back({"\n", style_.bold, style_.italic, style_.underline, style_.color, style_.size});
  }

  void Tag() {
    const std::size_t end = markup_.find('>', pos_);
    if (end == std::string_view::npos) {
      throw ReportError("rich text: a tag is not closed with '>'");
    }
    std::string_view tag = markup_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    const bool closing = !tag.empty() && tag.front() == '/';
    if (closing) {
      tag.remove_prefix(1);
    }
    // Asked after the prefix is gone: "</>" is one slash, not a closing and an empty element.
    const bool empty_element = !tag.empty() && tag.back() == '/';
    if (empty_element) {
      tag.remove_suffix(1);
    }
    const std::size_t space = tag.find(' ');
    const std::string name(tag.substr(0, space));
    const std::string_view attributes =
        space == std::string_view::npos ? std::string_view() : tag.substr(space + 1);
    // With the slash and any attributes split off, the br forms with and without a closing slash
    // both arrive here. A br written as a closing tag goes on to the unknown-tag error.
    if (name == "br" && !closing) {
      Break();
      return;
    }
    if (name != "b" && name != "i" && name != "u" && name != "font") {
      throw ReportError("rich text: unknown tag <" + std::string(tag) + ">");
    }
    // The gathered text belongs to the old style, so it must be emitted before style_ changes
    // below.
    Flush();
    if (closing) {
      // Only the innermost open tag may be closed: closing b while an i inside it is still open
      // raises.
      if (open_.empty() || open_.back() != name) {
        throw ReportError("rich text: </" + name + "> closes nothing open");
      }
      open_.pop_back();
      // The whole earlier style returns instead of one flag being cleared, so text after an inner
      // b stays bold while an outer b is open.
      style_ = saved_.back();
      saved_.pop_back();
      return;
    }
    // saved_ and open_ grow and shrink together; closing relies on this when it takes
    // saved_.back() after checking only open_.
    saved_.push_back(style_);
    open_.push_back(name);
    if (name == "b") {
      style_.bold = true;
    } else if (name == "i") {
      style_.italic = true;
    } else if (name == "u") {
      style_.underline = true;
    } else {
      // A missing attribute leaves the surrounding value: a font tag with just a size keeps the
      // colour of the font tag around it.
      if (const auto color = Attribute(attributes, "color")) {
        style_.color = ParseColor(*color);
      }
      if (const auto size = Attribute(attributes, "size")) {
        style_.size = ParseSize(*size);
      }
    }
  }

  void Entity() {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [entity, c] : kEntities) {
      if (markup_.substr(pos_, entity.size()) == entity) {
        text_ += c;
        pos_ += entity.size();
        return;
      }
    }
    // A bare ampersand ends here too, so plain text has to pass through EscapeRichText first.
    throw ReportError("rich text: unknown entity at '" + std::string(markup_.substr(pos_, 8)) + "'");
  }

  std::string_view markup_;
  std::size_t pos_ = 0;
  std::string text_;
  Style style_;
  std::vector<Style> saved_;
  std::vector<std::string> open_;
  std::vector<RichRun> runs_;
};

}  // namespace

std::vector<RichRun> ParseRichText(std::string_view markup) {
  return Parser(markup).Run();
}

// Works in one pass, so the ampersands it writes are not escaped again. Quotes stay as they are,
// which suits text between tags but not an attribute value. Line feeds also stay and are parsed as
// breaks.
std::string EscapeRichText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

Font RunFont(const Font& base, const RichRun& run) {
  Font font = base;
  // A run can add bold, italic or underline but not take away what the base has. Font holds no
  // colour, so the caller must read that from the run.
  font.bold = base.bold || run.bold;
  font.italic = base.italic || run.italic;
  font.underline = base.underline || run.underline;
  if (run.size) {
    font.size = *run.size;
  }
  return font;
}

}  // namespace report
