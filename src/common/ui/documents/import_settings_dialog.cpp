/*
 * Shows one configuration text in a YAML editor and helps to fill in its values. Ctrl+J or a typed
 * blank leads to CompletionExecute, which finds the key at the caret and either shows a list of
 * known values or opens the colour picker. Both ways end in ReplaceCaretLineValue, which rewrites
 * the caret's line in the editor. The text goes in and comes out with CR LF line ends, whatever
 * the editor holds in between.
 */
#include "common/ui/documents/import_settings_dialog.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "base/text/line_ends.h"
#include "common/core/text/yaml_highlight.h"
#include "common/ui/documents/yaml_lexer.h"
#include "common/ui/windows/window_classes.h"
#include "gui/app/prompter.h"
#include "gui/widgets/code_editor.h"

namespace common {
namespace {

constexpr int kProposalList = 1;
constexpr int kProposalDelayMs = 400;
constexpr int kWidth = 720;
constexpr int kHeight = 520;

}  // namespace

TdlgImportSettings::TdlgImportSettings(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgImportSettings), QStringLiteral("dlgImportSettings"),
                    parent),
      edt_config_(new gui::CodeEditor(this)),
      syn_yaml_(new TSynYAMLSyn(edt_config_)) {
  setWindowTitle(QStringLiteral("Налаштування імпорту"));
  edt_config_->setObjectName(QStringLiteral("edtConfig"));
  // Applies to line ends typed from now on; text already in the editor is not converted by it.
  edt_config_->setEolMode(QsciScintilla::EolWindows);
  syn_yaml_->setDefaultFont(edt_config_->font());
  syn_yaml_->setFont(edt_config_->font());
  edt_config_->setLexer(syn_yaml_);
  // The editor's own word completion would compete with the proposals.
  edt_config_->setAutoCompletionSource(QsciScintilla::AcsNone);
  ContentLayout()->addWidget(edt_config_, 1);
  // Keys are in lower case because CompletionExecute lowers the key before the lookup, and the map
  // compares exactly.
  completion_values_ = {
      {QStringLiteral("detect_method"),
       {QStringLiteral("merged_cells"), QStringLiteral("background_color"), QStringLiteral("first_column"),
        QStringLiteral("row_number")}},
      {QStringLiteral("group_field"),
       {QStringLiteral("category"), QStringLiteral("brand"), QStringLiteral("subcategory"),
        QStringLiteral("supplier")}},
  };
  auto* proposal = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_J), edt_config_);
  proposal->setContext(Qt::WidgetShortcut);
  connect(proposal, &QShortcut::activated, this, [this] { CompletionExecute(); });
  // A blank typed after a key asks for the proposals a moment later.
  connect(edt_config_, &QsciScintilla::SCN_CHARADDED, this, [this](int character) {
    if (character == ' ') {
      // The caret may have moved by the time this fires, so the key is looked up then and not now.
      // Two quick blanks start two timers; the test for an active list keeps the second from
      // opening the list again.
      QTimer::singleShot(kProposalDelayMs, this, [this] {
        if (isVisible() && !edt_config_->isListActive()) {
          CompletionExecute();
        }
      });
    }
  });
  // Scintilla inserts nothing itself for a user list, so the chosen text has to be written here.
  // The id is the one given to showUserList.
  connect(edt_config_, &QsciScintilla::userListActivated, this, [this](int id, const QString& text) {
    if (id == kProposalList) {
      ChooseProposal(text);
    }
  });
  resize(kWidth, kHeight);
  FormCreate();
}

void TdlgImportSettings::SetConfigString(const QString& text) {
  // Escapes are decoded first, so that line breaks they produce become CR LF too.
  edt_config_->setText(QString::fromStdString(base::WithCrLf(DecodeConfigEscapes(text.toStdString()))));
}

QString TdlgImportSettings::ConfigString() const {
  return QString::fromStdString(base::WithCrLf(edt_config_->text().toStdString()));
}

QString TdlgImportSettings::CaretLine() const {
  int line = 0;
  int index = 0;
  edt_config_->getCursorPosition(&line, &index);
  QString text = edt_config_->text(line);
  // The editor returns a line with its line end. ReplaceCaretLineValue uses the length of this
  // text as the end of its selection, so the line end must not count.
  while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) {
    text.chop(1);
  }
  return text;
}

QStringList TdlgImportSettings::CompletionValues(const QString& key) const {
  const auto found = completion_values_.find(key);
  return found == completion_values_.end() ? QStringList() : found->second;
}

bool TdlgImportSettings::CompletionExecute() {
  int line = 0;
  int index = 0;
  edt_config_->getCursorPosition(&line, &index);
  // The editor counts the caret in characters; the key is found by bytes of the line's UTF-8.
  const QString text = CaretLine();
  // With the caret after the four letters of "ціна", index is 4 but caret_bytes is 8.
  const std::size_t caret_bytes = text.left(index).toUtf8().size();
  const QString key = QString::fromStdString(YamlCaretKey(text.toStdString(), caret_bytes));
  if (key.isEmpty()) {
    return false;
  }
  // Left at the previous key when the caret's line gives none, as that case has already returned.
  current_key_ = key.toLower();
  if (current_key_ == QStringLiteral("bg_color")) {
    PickColor();
    return false;
  }
  const QStringList values = CompletionValues(current_key_);
  if (values.isEmpty()) {
    return false;
  }
  edt_config_->showUserList(kProposalList, values);
  return true;
}

void TdlgImportSettings::PickColor() {
  // Stays an invalid QColor when the line holds no readable colour.
  QColor start;
  if (const auto colour = YamlLineColour(CaretLine().toStdString())) {
    start = QColor(colour->red, colour->green, colour->blue);
  }
  const std::optional<QColor> chosen = gui::CurrentPrompter().ChooseColor(start);
  if (!chosen) {
    return;
  }
  // Red 16, green 32 and blue 48 are written as 102030.
  const QColor rgb = chosen->toRgb();
  ReplaceCaretLineValue(QString::fromStdString(HexColour({rgb.red(), rgb.green(), rgb.blue()})));
}

void TdlgImportSettings::ChooseProposal(const QString& value) {
  ReplaceCaretLineValue(value);
}

void TdlgImportSettings::ReplaceCaretLineValue(const QString& value) {
  const QString line = CaretLine();
  const QString replaced = QString::fromStdString(ReplaceYamlValue(line.toStdString(), value.toStdString()));
  // An unchanged line is left alone, so the undo history gets no empty step and the caret stays
  // put.
  if (replaced == line) {
    return;
  }
  int line_number = 0;
  int index = 0;
  edt_config_->getCursorPosition(&line_number, &index);
  edt_config_->setSelection(line_number, 0, line_number, static_cast<int>(line.size()));
  edt_config_->replaceSelectedText(replaced);
  edt_config_->setCursorPosition(line_number, static_cast<int>(replaced.size()));
}

}  // namespace common
