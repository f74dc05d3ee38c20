/*
 * Sets up a QScintilla editor for plain or highlighted text and feeds its completion. SetLanguage
 * swaps the lexer and then runs SetCompletionWords again with the kept words_, because the word
 * list in apis_ belongs to the lexer and is deleted with it. A swap has a fixed order: stop the
 * list's preparation, give the editor its new lexer, delete the old one, build the new list.
 */
#include "gui/widgets/code_editor.h"

#ifdef QT_NO_KEYWORDS
#define signals Q_SIGNALS
#define slots Q_SLOTS
#endif
#include <Qsci/qsciapis.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qscilexeryaml.h>
#ifdef QT_NO_KEYWORDS
#undef signals
#undef slots
#endif
#include <QFontDatabase>

namespace gui {

CodeEditor::CodeEditor(QWidget* parent) : QsciScintilla(parent) {
  setUtf8(true);
  const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  setFont(mono);
  setMarginsFont(mono);
  setMarginType(0, QsciScintilla::NumberMargin);
  setMarginWidth(0, QStringLiteral("00000"));
  setAutoIndent(true);
  setIndentationsUseTabs(false);
  setTabWidth(2);
  setBraceMatching(QsciScintilla::SloppyBraceMatch);
  setAutoCompletionThreshold(2);
  setAutoCompletionCaseSensitivity(false);
  setAutoCompletionSource(QsciScintilla::AcsDocument);
}

// apis_ is deleted with the lexer, a child widget data that Qt frees only after this body, so the
// pointer is still good here for stopping the preparation.
CodeEditor::~CodeEditor() {
  if (apis_ != nullptr) {
    apis_->cancelPreparation();
  }
}

void CodeEditor::SetLanguage(Language language) {
  language_ = language;
  QsciLexer* lexer = nullptr;
  switch (language) {
    case Language::kPlain:
      break;
    case Language::kYaml:
      lexer = new QsciLexerYAML(this);
      break;
    case Language::kSql:
      lexer = new QsciLexerSQL(this);
      break;
    case Language::kJson:
      lexer = new QsciLexerJSON(this);
      break;
    case Language::kPascal:
      lexer = new QsciLexerPascal(this);
      break;
    case Language::kXml:
      lexer = new QsciLexerXML(this);
      break;
  }
  if (lexer != nullptr) {
    lexer->setDefaultFont(font());
    lexer->setFont(font());
  }
  // The word list is prepared on a worker thread that must stop before its lexer goes.
  if (apis_ != nullptr) {
    apis_->cancelPreparation();
  }
  // Null for plain text. The editor lets go of the old lexer here, before the delete below.
  setLexer(lexer);
  delete lexer_;
  lexer_ = lexer;
  // The old list went with lexer_, its parent; null makes SetCompletionWords build a new one.
  apis_ = nullptr;
  SetCompletionWords(words_);
}

void CodeEditor::SetCompletionWords(const QStringList& words) {
  words_ = words;
  // A list needs a lexer as its parent. The words stay in words_ until SetLanguage brings one.
  if (lexer_ == nullptr) {
    setAutoCompletionSource(QsciScintilla::AcsDocument);
    return;
  }
  if (apis_ == nullptr) {
    apis_ = new QsciAPIs(lexer_);
  }
  apis_->cancelPreparation();
  apis_->clear();
  for (const QString& w : words) {
    apis_->add(w);
  }
  apis_->prepare();
  setAutoCompletionSource(QsciScintilla::AcsAll);
}

}  // namespace gui
