#pragma once

#ifdef QT_NO_KEYWORDS
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscilexercustom.h>
#undef signals
#undef slots
#else
#include <Qsci/qscilexercustom.h>
#endif

namespace common {

// Colours YAML text line by line: comments, keys, values, quoted strings, numbers, reserved words,
// anchors, directives, symbols and blanks, each with a style of its own.
class TSynYAMLSyn : public QsciLexerCustom {
  Q_OBJECT
 public:
  // The styles, in the order of the token kinds.
  enum Style { kComment, kKey, kValue, kString, kNumber, kBoolNull, kAnchor, kDirective, kSymbol, kSpace };

  explicit TSynYAMLSyn(QObject* parent = nullptr);

  const char* language() const override;
  QString description(int style) const override;
  QColor defaultColor(int style) const override;
  QFont defaultFont(int style) const override;
  void styleText(int start, int end) override;

  // Twelve lines that show every style.
  static QString SampleSource();
};

}  // namespace common
