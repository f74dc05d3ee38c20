/*
 * Lets a user edit configuration texts kept in the database, with a tree of items on the left and
 * a code editor on the right. BuildTree fills two roots, and a leaf carries its kind and row id as
 * item data; loading, saving and deleting choose the table and row from that pair. Reads go
 * through the host's shared read transaction, while each write runs in a transaction of its own.
 * The save button's enabled state doubles as the permission that SaveToDB checks. Searches share
 * the last options and a flag that says whether to go on from the caret.
 */
#include "warehouse/settings/config_editor.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/core/settings/yaml_document.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/documents/yaml_lexer.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/widgets/align_container.h"
#include "gui/widgets/code_editor.h"
#include "warehouse/settings/config_item_dialog.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kTreeWidth = 300;
// Set on leaves only. A root has no such data, which reads as 0, the same number as kSettings, so
// a root must be told apart by its null parent before these roles are read.
constexpr int kSyntaxRole = Qt::UserRole;
constexpr int kIdRole = Qt::UserRole + 1;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

std::string Utf8(const QString& text) {
  return text.toStdString();
}

// An empty field goes to the database as NULL, not as an empty string.
fb::Value TextOrNull(const QString& text) {
  return text.isEmpty() ? fb::Value() : fb::Value(Utf8(text));
}

// The tree of a settings block as the editor shows it: the library's block form between the document
// markers, so that sequences and quoted scalars come back as they went.
QString DocumentText(const common::YamlNode& root) {
  std::string body = common::EmitYaml(root);
  // rfind with position 0 only tests the start of the text. The emitter's own first line is cut
  // when it is a marker, so that the marker added below is not doubled: "---\na: 1\n" becomes "a:
  // 1\n" here and "---\na: 1\n..." in the end.
  if (body.rfind("---", 0) == 0) {
    body.erase(0, body.find('\n') == std::string::npos ? body.size() : body.find('\n') + 1);
  }
  // The closing marker must stand on a line of its own. An empty body needs no break and gives
  // "---\n...".
  if (!body.empty() && body.back() != '\n') {
    body += '\n';
  }
  return Q("---\n" + body + "...");
}

}  // namespace

TfrmConfEditor::TfrmConfEditor(TDialogs dialogs, TModalRunner run_modal, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmConfEditor), QStringLiteral("frmConfEditor"),
                              parent),
      dialogs_(dialogs),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Редактор конфігурації"));
  trv_config_ = new QTreeWidget;
  trv_config_->setObjectName(QStringLiteral("trvConfig"));
  trv_config_->setHeaderHidden(true);
  // The signal also passes the previous item, which the lambda leaves out: unsaved edits of the
  // leaf being left are dropped without a question.
  connect(trv_config_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { SelectItem(item); });
  edt_config_ = new gui::CodeEditor;
  edt_config_->setObjectName(QStringLiteral("edtConfig"));
  // Change marks beside the line numbers.
  edt_config_->setMarginType(1, QsciScintilla::SymbolMargin);
  edt_config_->setMarginWidth(1, 8);
  syn_yaml_ = new common::TSynYAMLSyn(edt_config_);
  syn_yaml_->setDefaultFont(edt_config_->font());
  syn_yaml_->setFont(edt_config_->font());
  lbl_info_ = new QLabel;
  lbl_info_->setObjectName(QStringLiteral("lblInfo"));
  QWidget* buttons = NewButtonRow({
      {"btnLoadFromFile", QStringLiteral("Відкрити з файлу"), [this] { LoadFromFile(); }},
      {"btnSaveToFile", QStringLiteral("Зберегти у файл"), [this] { SaveToFile(); }},
      {"btnNewHost", QStringLiteral("Додати елемент конфігурації"), [this] { NewItem(); }},
      {"btnCancel", QStringLiteral("Відхилити всі зміни"), [this] { CancelChanges(); }},
      {"btnDelete", QStringLiteral("Видалити з бази даних"), [this] { DeleteItem(); }},
      {"btnSaveToDB", QStringLiteral("Зберегти зміни в базі даних"), [this] { SaveToDB(); }},
  });
  // Looked up by the object name given in the row above. The two strings must stay equal, or the
  // pointer is null and the loaders, which enable the button, would go through it.
  btn_save_to_db_ = buttons->findChild<QPushButton*>(QStringLiteral("btnSaveToDB"));
  auto* right = new QWidget;
  auto* layout = new QVBoxLayout(right);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lbl_info_);
  layout->addWidget(edt_config_, 1);
  MainPanel()->AddChild(buttons, gui::Align::kBottom, buttons->sizeHint().height());
  MainPanel()->AddChild(trv_config_, gui::Align::kLeft, kTreeWidth);
  MainPanel()->AddSplitter(gui::Align::kLeft);
  MainPanel()->AddChild(right, gui::Align::kClient);
  const auto shortcut = [this](const QKeySequence& keys, std::function<void()> action) {
    auto* key = new QShortcut(keys, this);
    // The keys act while the focus is in this window or one of its children, such as the editor,
    // and not elsewhere in the program.
    key->setContext(Qt::WidgetWithChildrenShortcut);
    connect(key, &QShortcut::activated, this, std::move(action));
  };
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { ShowSearch(false); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { ShowSearch(true); });
  shortcut(QKeySequence(Qt::Key_F3), [this] { SearchAgain(); });
  FormCreate();
}

TfrmConfEditor::~TfrmConfEditor() = default;

void TfrmConfEditor::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  // The period, counterparty and group tree of the other windows mean nothing here.
  if (pnlOptions() != nullptr) {
    pnlOptions()->hide();
  }
  // The constructor leaves the tree empty; the rows are first read here.
  BuildTree();
}

void TfrmConfEditor::BuildTree() {
  // Stays in force to the end of the method, so neither clearing and filling the tree nor
  // setCurrentItem below triggers SelectItem through the signal. That is why SelectItem is called
  // directly at the end.
  const QSignalBlocker quiet(trv_config_);
  trv_config_->clear();
  auto* settings = new QTreeWidgetItem(trv_config_, {QStringLiteral("Параметри")});
  auto* blocks = new QTreeWidgetItem(trv_config_, {QStringLiteral("Процедурні блоки")});
  fb::Transaction& read = Host()->ftrRead();
  // Runs a query that must give the caption in column 0 and the row id in column 1, and hangs one
  // leaf per row under the root. A null caption makes a leaf with empty text.
  const auto leaves = [&read](QTreeWidgetItem* root, TItemSyntax syntax, const char* sql) {
    fb::Statement rows(read, sql);
    rows.Execute();
    while (rows.Fetch()) {
      auto* leaf =
          new QTreeWidgetItem(root, {Q(rows.Get(0).IsNull() ? std::string() : rows.Get(0).AsString())});
      leaf->setData(0, kSyntaxRole, static_cast<int>(syntax));
      leaf->setData(0, kIdRole, static_cast<int>(rows.Get(1).AsInt64()));
    }
  };
  leaves(settings, TItemSyntax::kSettings, "select set_desc, set_id from get_yamlsettings");
  // A block without a name is listed under its id: row 12 with a null name appears as "12".
  leaves(blocks, TItemSyntax::kSqlBlock,
         "select coalesce(block_name, cast(id as varchar(16))), id from s_blockexecs order by id");
  trv_config_->expandAll();
  // The first settings leaf, else the first SQL block, else null when both roots are empty;
  // SelectItem takes null and just empties the label.
  QTreeWidgetItem* first = settings->childCount() > 0 ? settings->child(0)
                           : blocks->childCount() > 0 ? blocks->child(0)
                                                      : nullptr;
  trv_config_->setCurrentItem(first);
  SelectItem(first);
}

// A chosen root counts as no item, so saving and deleting do nothing there.
QTreeWidgetItem* TfrmConfEditor::CurrentItem() const {
  QTreeWidgetItem* item = trv_config_->currentItem();
  return item != nullptr && item->parent() != nullptr ? item : nullptr;
}

// Both parts of the key are compared because the ids come from two tables and the same number may
// occur in each.
QTreeWidgetItem* TfrmConfEditor::FindItem(TItemSyntax syntax, int id) const {
  for (int r = 0; r < trv_config_->topLevelItemCount(); ++r) {
    QTreeWidgetItem* root = trv_config_->topLevelItem(r);
    for (int c = 0; c < root->childCount(); ++c) {
      QTreeWidgetItem* leaf = root->child(c);
      if (leaf->data(0, kSyntaxRole).toInt() == static_cast<int>(syntax) &&
          leaf->data(0, kIdRole).toInt() == id) {
        return leaf;
      }
    }
  }
  return nullptr;
}

// For a root or null only the label changes and the editor keeps its text. That text can't be
// stored by mistake, as CurrentItem gives null in the same cases and SaveToDB then returns false.
void TfrmConfEditor::SelectItem(QTreeWidgetItem* item) {
  if (item == nullptr || item->parent() == nullptr) {
    lbl_info_->setText(item != nullptr ? item->text(0) : QString());
    return;
  }
  lbl_info_->setText(item->text(0));
  const int id = item->data(0, kIdRole).toInt();
  if (static_cast<TItemSyntax>(item->data(0, kSyntaxRole).toInt()) == TItemSyntax::kSettings) {
    edt_config_->SetLanguage(gui::CodeEditor::Language::kPlain);
    edt_config_->setLexer(syn_yaml_);
    LoadSettingsBlock(id);
  } else {
    edt_config_->SetLanguage(gui::CodeEditor::Language::kSql);
    LoadSqlBlock(id);
  }
}

void TfrmConfEditor::LoadSettingsBlock(int id) {
  fb::Statement block(
      Host()->ftrRead(),
      "select block_type, block_name, block_param, block_content from s_blockyaml where id = :ID");
  block.SetParam("ID", id);
  block.Execute();
  if (!block.Fetch()) {
    edt_config_->clear();
    return;
  }
  // The block named "default" can be looked at but not changed: the editor becomes read-only and
  // the save button is disabled.
  const bool fixed = block.Get(1).AsString() == "default";
  const std::string content = block.IsNull(3) ? std::string() : block.Get(3).AsString();
  QString text;
  try {
    text = DocumentText(*common::ParseYaml(content));
  } catch (const common::YamlError&) {
    // A block stored by hand that does not parse is shown as it is, to be mended.
    text = Q(content);
  }
  // The block shown before may have left the editor read-only, so the flag is lifted for loading
  // and then set again from this row.
  edt_config_->setReadOnly(false);
  edt_config_->setText(text);
  edt_config_->setReadOnly(fixed);
  btn_save_to_db_->setEnabled(!fixed);
}

// SQL blocks have no protected row, so the read-only state and disabled button left by a "default"
// settings block are undone here. A missing row or a null text shows as an empty editor.
void TfrmConfEditor::LoadSqlBlock(int id) {
  fb::Statement block(Host()->ftrRead(), "select block_sql from s_blockexecs where id = :ID");
  block.SetParam("ID", id);
  block.Execute();
  edt_config_->setReadOnly(false);
  edt_config_->setText(block.Fetch() && !block.IsNull(0) ? Q(block.Get(0).AsString()) : QString());
  btn_save_to_db_->setEnabled(true);
}

bool TfrmConfEditor::SaveToDB() {
  QTreeWidgetItem* item = CurrentItem();
  // The button is tested here as well because the method is public and can be called without a
  // click; a "default" block is refused this way.
  if (item == nullptr || !btn_save_to_db_->isEnabled()) {
    return false;
  }
  const int id = item->data(0, kIdRole).toInt();
  if (static_cast<TItemSyntax>(item->data(0, kSyntaxRole).toInt()) == TItemSyntax::kSettings) {
    return SaveSettingsBlock(id);
  }
  SaveSqlBlock(id);
  return true;
}

bool TfrmConfEditor::SaveSettingsBlock(int id) {
  std::string stored;
  try {
    // Parsing comes before the transaction, so a text with an error leaves the row untouched and
    // the edits in the editor. What gets stored is the parsed tree written out again, not the
    // characters typed.
    stored = common::EmitYaml(*common::ParseYaml(Utf8(edt_config_->text())));
  } catch (const common::YamlError& error) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Помилка %1 при зберіганні конфігурації: %2")
                                         .arg(QStringLiteral("YamlError"), Q(error.what())));
    return false;
  }
  common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement update(transaction, "update s_blockyaml set block_content = :BLOCK_YAML where id = :ID");
    update.SetParam("BLOCK_YAML", stored);
    update.SetParam("ID", id);
    update.Execute();
  });
  // Reloading replaces the typed text with the form the library gave it, so the editor shows what
  // the row now holds.
  LoadSettingsBlock(id);
  return true;
}

// Stored exactly as typed, with no syntax check, so nothing has to be reloaded afterwards.
void TfrmConfEditor::SaveSqlBlock(int id) {
  common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement update(transaction, "update s_blockexecs set block_sql = :BLOCK_SQL where id = :ID");
    update.SetParam("BLOCK_SQL", Utf8(edt_config_->text()));
    update.SetParam("ID", id);
    update.Execute();
  });
}

void TfrmConfEditor::CancelChanges() {
  SelectItem(CurrentItem());
}

void TfrmConfEditor::DeleteItem() {
  QTreeWidgetItem* item = CurrentItem();
  if (item == nullptr) {
    return;
  }
  gui::Question question;
  question.kind = gui::MessageKind::kWarning;
  question.buttons = gui::Buttons::kYesNo;
  question.text = QStringLiteral("Ви справді хочете видалити елемент?");
  if (gui::CurrentPrompter().Ask(question) != gui::Answer::kYes) {
    return;
  }
  const bool settings =
      static_cast<TItemSyntax>(item->data(0, kSyntaxRole).toInt()) == TItemSyntax::kSettings;
  // The row goes first and the leaf after it: if the database refuses and an exception leaves this
  // call, the tree still shows the item.
  common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement remove(transaction, settings ? "delete from s_blockyaml where id = :ID"
                                               : "delete from s_blockexecs where id = :ID");
    remove.SetParam("ID", item->data(0, kIdRole).toInt());
    remove.Execute();
  });
  // Deleting a QTreeWidgetItem also takes it out of its tree, which may make another item current.
  // SelectItem then loads whatever is current now, be it a leaf, a root or nothing.
  delete item;
  SelectItem(trv_config_->currentItem());
}

void TfrmConfEditor::NewItem() {
  if (!run_modal_(*dialogs_.new_item)) {
    return;
  }
  const TdlgNewConfigItem& dialog = *dialogs_.new_item;
  // The id made by the insert comes back through "returning" and leaves the transaction as the
  // result of the call, so that the new leaf can be found after the tree is rebuilt.
  const int id = common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement insert(transaction,
                         "insert into s_blockyaml (block_type, block_name, block_param, block_content) "
                         "values (:T, :N, :P, :C) returning id");
    insert.SetParam("T", TextOrNull(dialog.ConfType()));
    insert.SetParam("N", TextOrNull(dialog.ConfName()));
    insert.SetParam("P", TextOrNull(dialog.ConfParam()));
    // An empty YAML document, ready to be filled in the editor.
    insert.SetParam("C", std::string("---\r\n..."));
    insert.Execute();
    return static_cast<int>(insert.Get(0).AsInt64());
  });
  BuildTree();
  // BuildTree has released its signal blocker by now, so setCurrentItem loads the new block
  // through the signal. When the tree's query does not list the new row, the first leaf stays
  // chosen.
  if (QTreeWidgetItem* added = FindItem(TItemSyntax::kSettings, id)) {
    trv_config_->setCurrentItem(added);
  }
}

// With no leaf chosen the YAML filter is offered. The string holds pairs of caption and patterns,
// parted by "|".
QString TfrmConfEditor::FileFilter() const {
  QTreeWidgetItem* item = CurrentItem();
  const bool settings = item == nullptr || static_cast<TItemSyntax>(item->data(0, kSyntaxRole).toInt()) ==
                                               TItemSyntax::kSettings;
  return settings ? QStringLiteral("YAML (*.yaml;*.yml)|*.yaml;*.yml|Усі файли (*.*)|*.*")
                  : QStringLiteral("SQL (*.sql)|*.sql|Усі файли (*.*)|*.*");
}

void TfrmConfEditor::LoadFromFile() {
  gui::FileQuestion question;
  question.filter = FileFilter();
  const std::optional<QString> path = gui::CurrentPrompter().OpenFile(question);
  if (!path) {
    return;
  }
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly)) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалося прочитати файл ") + *path);
    return;
  }
  // Only the editor changes; the chosen row keeps its old content until SaveToDB. The bytes are
  // read as UTF-8, the encoding SaveToFile writes.
  edt_config_->setText(QString::fromUtf8(file.readAll()));
}

void TfrmConfEditor::SaveToFile() {
  gui::FileQuestion question;
  question.filter = FileFilter();
  const std::optional<QString> path = gui::CurrentPrompter().SaveFile(question);
  if (!path) {
    return;
  }
  QFile file(*path);
  // QFile buffers its writes, so flush is part of the test: a full disk may show up only there.
  // The text written is the one in the editor, with edits not yet in the database.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(edt_config_->text().toUtf8()) < 0 || !file.flush()) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалося записати файл ") + *path);
  }
}

void TfrmConfEditor::ShowSearch(bool replace) {
  TdlgTextSearch& dialog = replace ? *dialogs_.replace : *dialogs_.search;
  dialog.SetOptions(search_);
  if (replace) {
    dialogs_.replace->SetReplaceText(search_.replace);
  }
  if (!run_modal_(dialog)) {
    return;
  }
  // The plain search dialog has no replacement field, and the next line overwrites all the
  // options. The old replacement is put aside so that the replace dialog can offer it again after
  // a plain search.
  const QString replacement = search_.replace;
  search_ = dialog.Options();
  search_.replace = replace ? dialogs_.replace->ReplaceText() : replacement;
  search_from_caret_ = search_.from_cursor;
  if (!search_.text.isEmpty()) {
    RunSearch(search_, replace);
    // The user's choice of starting point counts for the first run only. With "from cursor" off,
    // that run starts at the edge of the text, and F3 then goes on from the match instead of
    // finding the same one again.
    search_from_caret_ = true;
  }
}

// Only finds, even when the last run was a replace, and does nothing before a text has been
// searched for.
void TfrmConfEditor::SearchAgain() {
  if (!search_.text.isEmpty()) {
    RunSearch(search_, false);
    search_from_caret_ = true;
  }
}

// Turns the caret's place into screen coordinates so that the dialog can be positioned relative to
// the found text. With the viewport's top at 100, the caret line at 40 and a line height of 16,
// the dialog is given 140 and 156 as the line's top and bottom.
TReplaceAnswer TfrmConfEditor::ConfirmWithDialog(const QString& found) {
  TdlgConfirmReplace& confirm = common::SharedDialog<TdlgConfirmReplace>(this);
  confirm.SetFoundText(found);
  int line = 0;
  int index = 0;
  edt_config_->getCursorPosition(&line, &index);
  const long position = edt_config_->positionFromLineIndex(line, index);
  const int x =
      static_cast<int>(edt_config_->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0, position));
  const int y =
      static_cast<int>(edt_config_->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0, position));
  const int height = static_cast<int>(edt_config_->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, line));
  const QPoint origin = edt_config_->viewport()->mapToGlobal(QPoint(0, 0));
  confirm.PrepareShow(QRect(origin, edt_config_->viewport()->size()), origin.x() + x, origin.y() + y,
                      origin.y() + y + height);
  run_modal_(confirm);
  return confirm.Answer();
}

bool TfrmConfEditor::RunSearch(const TSearchOptions& wanted, bool replace) {
  // A copy, so that falling back to the whole text below holds for this run and leaves the
  // caller's options as they were.
  TSearchOptions options = wanted;
  if (options.selection_only) {
    const QString selected = edt_config_->selectedText();
    // A selection equal to the sought text is usually the previous match, which the editor leaves
    // selected, so it counts as no selection. The case is ignored: "Abc" selected while searching
    // for "abc" also brings the question.
    if (selected.isEmpty() || selected.compare(options.text, Qt::CaseInsensitive) == 0) {
      gui::Question question;
      question.kind = gui::MessageKind::kWarning;
      question.buttons = gui::Buttons::kYesNo;
      question.text = QStringLiteral("The is no selection available, search whole text?");
      if (gui::CurrentPrompter().Ask(question) != gui::Answer::kYes) {
        return false;
      }
      options.selection_only = false;
    }
  }
  const bool forward = !options.backwards;
  bool found = false;
  if (options.selection_only) {
    found = edt_config_->findFirstInSelection(options.text, options.regular_expression,
                                              options.case_sensitive, options.whole_words, forward);
  } else {
    int line = -1;
    int index = -1;
    if (!search_from_caret_) {
      line = forward ? 0 : std::max(edt_config_->lines() - 1, 0);
      index = forward ? 0 : edt_config_->lineLength(line);
    }
    // The false before the direction turns wrapping off. The replace loop below depends on it:
    // with wrapping, replacing "a" by "aa" would keep finding its own output and not end.
    found = edt_config_->findFirst(options.text, options.regular_expression, options.case_sensitive,
                                   options.whole_words, false, forward, line, index);
  }
  if (!found) {
    QApplication::beep();
    int from_line = 0;
    int from_index = 0;
    int to_line = 0;
    int to_index = 0;
    edt_config_->getSelection(&from_line, &from_index, &to_line, &to_index);
    // getSelection gives -1 when nothing is selected. Otherwise the selection is collapsed to its
    // edge in the search direction: one from index 4 to 7 leaves the caret at 7 going forward and
    // at 4 going backwards.
    if (from_line >= 0) {
      const int line = forward ? to_line : from_line;
      const int index = forward ? to_index : from_index;
      edt_config_->setCursorPosition(line, index);
    }
    return false;
  }
  if (!replace) {
    return true;
  }
  const TConfirmReplace confirm =
      confirm_ ? confirm_ : TConfirmReplace([this](const QString& text) { return ConfirmWithDialog(text); });
  bool all = false;
  // Each turn handles the match now selected. "No" skips it, "yes to all" replaces it and the rest
  // without asking, and "cancel" stops but keeps the replacements already made; the result is true
  // in each case, as a match was found.
  while (found) {
    const TReplaceAnswer answer = all ? TReplaceAnswer::kYes : confirm(edt_config_->selectedText());
    if (answer == TReplaceAnswer::kCancel) {
      break;
    }
    if (answer == TReplaceAnswer::kYesToAll) {
      all = true;
    }
    if (answer != TReplaceAnswer::kNo) {
      // QScintilla replaces the match of the latest findFirst or findNext, so no other search may
      // come between finding and replacing.
      edt_config_->replace(options.replace);
    }
    found = edt_config_->findNext();
  }
  return true;
}

}  // namespace warehouse
