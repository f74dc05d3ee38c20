/*
 * Lists the maintenance commands of s_dbservice and runs the current one. A move in the list
 * reaches ShowCommand through the dataset listener, which fills the description and the editor; a
 * change of the editor's text rebuilds the parameter labels. Running branches on the command's
 * code: either the editor's text goes out as SQL in the host's write transaction, or a
 * service-manager task runs on the main database and reports line by line. The SQL path takes the
 * text from the editor, so an edit made there counts without being stored.
 */
#include "warehouse/settings/db_service_window.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "gui/widgets/code_editor.h"
#include "warehouse/settings/db_service_tasks.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kListWidth = 320;
constexpr int kDescriptionHeight = 90;
constexpr int kParamsHeight = 28;
constexpr int kProgressHeight = 150;
// The labels stand at fixed steps whatever the length of their names: the first at x = 5, the
// third at 5 + 75 * 2 = 155.
constexpr int kParamTop = 4;
constexpr int kParamLeft = 5;
constexpr int kParamStep = 75;

constexpr common::TFieldLabel kCommandLabels[] = {
    {"ID", "ІД", false, 50},
    {"ITEM_NAME", "Назва операції", true, 290},
    {"ITEM_CODE", "Код операції", false, 120},
    {"ITEM_DESC", "Опис", false, 200},
    {"ITEM_SQLBLOCK", "Блок SQL", false, 200},
};

// A null column comes out as an empty string, so the panes need no null checks of their own.
QString Text(const data::DataSet& dataset, const char* field) {
  const data::Field& f = dataset.FieldByName(field);
  return f.IsNull() ? QString() : QString::fromStdString(f.AsString());
}

}  // namespace

TfrmService::TfrmService(QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmService), QStringLiteral("frmService"),
                              parent) {
  setWindowTitle(QStringLiteral("Обслуговування бази даних"));
  fds_commands_.SetSelectSql(
      "select id, item_name, item_code, item_desc, item_sqlblock from s_dbservice order by item_name, id");
  RegisterDataSet(fds_commands_);
  // The returned handle is kept because the destructor needs it to take the listener off again.
  listener_ = fds_commands_.AddListener([this](const data::DataEvent& event) {
    if (event.kind == data::DataEvent::Kind::kCurrentChanged || event.kind == data::DataEvent::Kind::kReset) {
      ShowCommand();
    }
  });

  mmo_description_ = new QPlainTextEdit;
  mmo_description_->setObjectName(QStringLiteral("mmoDescription"));
  mmo_description_->setReadOnly(true);
  pnl_params_ = new QWidget;
  pnl_params_->setObjectName(QStringLiteral("pnlParams"));
  // The labels are placed by hand and not by a layout, so the panel has no height of its own to
  // offer and could be squeezed flat without this minimum.
  pnl_params_->setMinimumHeight(kParamsHeight);
  edt_block_ = new gui::CodeEditor;
  edt_block_->setObjectName(QStringLiteral("edtSqlBlock"));
  edt_block_->SetLanguage(gui::CodeEditor::Language::kSql);
  connect(edt_block_, &QsciScintilla::textChanged, this, [this] { RebuildParamLabels(); });
  mmo_progress_ = new QPlainTextEdit;
  mmo_progress_->setObjectName(QStringLiteral("mmoProgress"));
  mmo_progress_->setReadOnly(true);
  mmo_progress_->setMaximumHeight(kProgressHeight);

  auto* right = new QWidget;
  auto* layout = new QVBoxLayout(right);
  layout->setContentsMargins(0, 0, 0, 0);
  mmo_description_->setMaximumHeight(kDescriptionHeight);
  layout->addWidget(mmo_description_);
  layout->addWidget(pnl_params_);
  layout->addWidget(edt_block_, 1);
  layout->addWidget(NewButtonRow(
      {{"btnExecute", QStringLiteral("Виконати команду"), [this] { ExecuteCommand(); }}}, right));
  layout->addWidget(mmo_progress_);
  MainPanel()->AddChild(commands_.grid.get(), gui::Align::kLeft, kListWidth);
  MainPanel()->AddSplitter(gui::Align::kLeft);
  MainPanel()->AddChild(right, gui::Align::kClient);
  FormCreate();
}

TfrmService::~TfrmService() {
  // The listener captures this, so it goes before the members it works on are destroyed.
  fds_commands_.RemoveListener(listener_);
}

void TfrmService::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  fds_commands_.Open();
  PrintingDS = &fds_commands_;
  LoadSettings();
  // Covers an Open that brought no event the listener reacts to; when the command is already
  // shown, the call returns at once.
  ShowCommand();
}

void TfrmService::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(commands_, fds_commands_, kCommandLabels, FormSettings());
}

void TfrmService::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrCommands", kCommandLabels);
}

// Fills the panes from the current row; an id of -1 stands for no row. An event that leaves the
// same id current changes nothing, so the user's edits in the editor and the progress text survive
// it.
void TfrmService::ShowCommand() {
  const bool any = fds_commands_.Active() && !fds_commands_.IsEmpty();
  const int id = any ? static_cast<int>(fds_commands_.FieldByName("ID").AsInteger()) : -1;
  if (id == shown_id_) {
    return;
  }
  shown_id_ = id;
  mmo_description_->setPlainText(any ? Text(fds_commands_, "ITEM_DESC") : QString());
  edt_block_->setText(any ? Text(fds_commands_, "ITEM_SQLBLOCK") : QString());
  mmo_progress_->clear();
  RebuildParamLabels();
}

void TfrmService::RebuildParamLabels() {
  // The labels are deleted here and now, which also takes them out of the panel; the vector holds
  // dangling pointers until it is cleared below.
  for (QLabel* label : param_labels_) {
    delete label;
  }
  param_labels_.clear();
  const std::vector<std::string> names = BlockParameterNames(edt_block_->text().toStdString());
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto* label = new QLabel(QString::fromStdString(names[i]).toUpper(), pnl_params_);
    label->setObjectName(QStringLiteral("lblParam%1").arg(i));
    label->move(kParamLeft + kParamStep * static_cast<int>(i), kParamTop);
    // A child added to a parent that is already visible stays hidden until it is shown.
    label->show();
    param_labels_.push_back(label);
  }
}

void TfrmService::ExecuteCommand() {
  if (!fds_commands_.Active() || fds_commands_.IsEmpty()) {
    return;
  }
  // A null code is handed to TaskOfCode as an empty string.
  if (TaskOfCode(fds_commands_.FieldByName("ITEM_CODE").IsNull()
                     ? std::string()
                     : fds_commands_.FieldByName("ITEM_CODE").AsString()) == TServiceTask::kSqlBlock) {
    RunSqlBlock();
  } else {
    RunTask();
  }
}

// Runs the trimmed text of the editor; a blank one ends here without a message. The retaining
// commit and rollback close the work but leave the host's transaction usable afterwards.
void TfrmService::RunSqlBlock() {
  const std::string text = edt_block_->text().trimmed().toStdString();
  if (text.empty()) {
    return;
  }
  fb::Transaction& write = Host()->ftrWrite();
  TSqlWaitCursor wait;
  try {
    // The text runs as the user wrote it: a colon in it is not turned into a parameter.
    fb::StatementOptions options;
    options.named_params = false;
    options.typed_by_hand = true;
    fb::Statement command(write, text, options);
    command.Execute();
    write.CommitRetaining();
  } catch (...) {
    write.RollbackRetaining();
    throw;
  }
  mmo_progress_->setPlainText(QStringLiteral("Команду виконано."));
}

void TfrmService::RunTask() {
  const TServiceTask task = TaskOfCode(fds_commands_.FieldByName("ITEM_CODE").AsString());
  mmo_progress_->clear();
  mmo_progress_->appendPlainText(Text(fds_commands_, "ITEM_NAME") + QStringLiteral("..."));
  TSqlWaitCursor wait;
  try {
    RunServiceTask(Host()->fdbMain(), task, [this](const std::string& line) {
      mmo_progress_->appendPlainText(QString::fromStdString(line));
      // Lets the window repaint between the service's lines. User input is held back, so a second
      // click on the button cannot start another run inside this one.
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
  } catch (...) {
    // The failure is noted after the lines already received, then passed on to the caller.
    mmo_progress_->appendPlainText(QStringLiteral("Команду не виконано."));
    throw;
  }
  mmo_progress_->appendPlainText(QStringLiteral("Команду виконано."));
}

}  // namespace warehouse
