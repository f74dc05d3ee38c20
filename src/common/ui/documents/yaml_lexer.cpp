/*
 * Feeds Scintilla with YAML colours. When the editor asks for a stretch of text, styleText widens
 * it to whole lines, splits each line into tokens with YamlLineTokens and hands every token's
 * length and kind to the editor. The kind doubles as the style number, and that number indexes one
 * table from which the names, colours and fonts are answered. The order of the table and of the
 * token kinds must therefore stay the same.
 */
#include "common/ui/documents/yaml_lexer.h"

#ifdef QT_NO_KEYWORDS
#define signals Q_SIGNALS
#define slots Q_SLOTS
#endif
#include <Qsci/qsciscintilla.h>
#ifdef QT_NO_KEYWORDS
#undef signals
#undef slots
#endif
#include <QByteArray>
#include <QColor>
#include <QFont>

#include "common/core/text/yaml_highlight.h"

namespace common {
namespace {

struct TStyleLook {
  const char* name;
  bool bold;
  bool italic;
  int red;  // -1: the editor's default colour
  int green;
  int blue;
};
constexpr TStyleLook kLooks[] = {
    {"Comment", false, true, 128, 128, 128},  {"Key", true, false, 0, 0, 128},
    {"Value", false, false, -1, -1, -1},      {"String", false, false, 0, 128, 0},
    {"Number", false, false, 0, 0, 255},      {"Reserved Word", true, false, 128, 0, 128},
    {"Attribute", false, false, 0, 128, 128}, {"Directive", true, false, 128, 128, 128},
    {"Symbol", false, false, 128, 128, 128},  {"Space", false, false, -1, -1, -1},
};
constexpr int kStyleCount = static_cast<int>(sizeof kLooks / sizeof kLooks[0]);
// Stops the build when a token kind is added before kNull without a row here. It checks the count
// only, so a swapped pair of rows would compile and show wrong colours.
static_assert(kStyleCount == static_cast<int>(TYamlTokenKind::kNull));

}  // namespace

TSynYAMLSyn::TSynYAMLSyn(QObject* parent) : QsciLexerCustom(parent) {}

const char* TSynYAMLSyn::language() const {
  return "YAML";
}

QString TSynYAMLSyn::description(int style) const {
  return style >= 0 && style < kStyleCount ? QString::fromLatin1(kLooks[style].name) : QString();
}

QColor TSynYAMLSyn::defaultColor(int style) const {
  // A negative red marks a row without a colour of its own, such as Value, so the base class
  // answers for it as it does for unknown styles.
  if (style < 0 || style >= kStyleCount || kLooks[style].red < 0) {
    return QsciLexerCustom::defaultColor(style);
  }
  return QColor(kLooks[style].red, kLooks[style].green, kLooks[style].blue);
}

QFont TSynYAMLSyn::defaultFont(int style) const {
  QFont font = QsciLexerCustom::defaultFont(style);
  if (style >= 0 && style < kStyleCount) {
    font.setBold(kLooks[style].bold);
    font.setItalic(kLooks[style].italic);
  }
  return font;
}

void TSynYAMLSyn::styleText(int start, int end) {
  QsciScintilla* scintilla = editor();
  if (scintilla == nullptr || end <= start) {
    return;
  }
  // Whole lines: a line's colours depend on its key colon.
  const long first_line = scintilla->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start);
  const long last_line = scintilla->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, end);
  const long from = scintilla->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, first_line);
  // Called once, so the styling position then moves on only by the setStyling calls. The token
  // lengths of a line must add up to its bytes, line ending included, or the colours of later
  // lines shift.
  startStyling(static_cast<int>(from));
  for (long line = first_line; line <= last_line; ++line) {
    const long line_start = scintilla->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
    const long line_end = scintilla->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
    const long next = line + 1 < scintilla->lines()
                          ? scintilla->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line + 1)
                          : line_end;
    // Scintilla also writes a closing zero after the range; it lands on the terminator QByteArray
    // keeps behind its data.
    QByteArray bytes(static_cast<int>(next - line_start), '\0');
    if (!bytes.isEmpty()) {
      scintilla->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, line_start, next, bytes.data());
    }
    for (const TYamlToken& token : YamlLineTokens(std::string_view(bytes.constData(), bytes.size()))) {
      setStyling(static_cast<int>(token.length), static_cast<int>(token.kind));
    }
  }
}

QString TSynYAMLSyn::SampleSource() {
  return QStringLiteral(
      "# Import configuration\r\n---\r\nhierarchy_rules:\r\n  - group_field: category\r\n"
      "    detect_column: 1\r\n    detect_method: merged_cells\r\n    bg_color: FFE670\r\n"
      "  - group_field: brand\r\n    detect_method: background_color\r\n    bg_color: 92D050\r\n"
      "enabled: true\r\nmax_rows: null");
}

}  // namespace common
