#pragma once

// The editor's headers spell the Qt keywords that this library switches off.
#ifdef QT_NO_KEYWORDS
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots
#else
#include <Qsci/qsciscintilla.h>
#endif
#include <QStringList>
#include <memory>

class QsciAPIs;
class QsciLexer;

namespace gui {

// Source editor with syntax colouring, line numbers and word completion.
class CodeEditor : public QsciScintilla {
  Q_OBJECT
 public:
  enum class Language { kPlain, kYaml, kSql, kJson, kPascal, kXml };

  explicit CodeEditor(QWidget* parent = nullptr);
  ~CodeEditor() override;

  void SetLanguage(Language language);
  Language language() const { return language_; }
  // Words offered while typing (after two characters) besides those of the text; plain text
  // offers only its own words.
  void SetCompletionWords(const QStringList& words);

 private:
  Language language_ = Language::kPlain;
  QsciLexer* lexer_ = nullptr;  // owned by this widget (Qt parent)
  QsciAPIs* apis_ = nullptr;    // owned by the lexer
  QStringList words_;
};

}  // namespace gui
