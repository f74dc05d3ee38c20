/*
 * A form that lists goods with more than one distinct code and runs the replace_code procedure for
 * a chosen product. The editor is filled from the current row of the duplicates grid, from the
 * goods dialog or, for the code alone, from a scanned barcode. ReplaceCode takes its input from
 * the editor fields, not from the grid, so goods outside the list can be handled too. A second
 * grid shows the log in h_replace_code, and both lists are read again after a successful
 * replacement.
 */
#include "warehouse/books/code_change.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/core/sql/own_transaction.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kDuplicatesHeight = 260;
constexpr int kEditorWidth = 420;

// Used twice, by LoadSettings for the columns and by AddOwnDefaults for the default settings; the
// field names must match the aliases in the select. The same holds for kHistoryLabels.
constexpr common::TFieldLabel kDuplicateLabels[] = {
    {"TOVAR_ID", "ІД товару", true, 100},
    {"TOVAR_NAME", "Назва товару", true, 320},
    {"CNT_CODE", "Дублів", true, 90},
    {"MAXCODE", "Найбільший код", true, 170},
};

constexpr common::TFieldLabel kHistoryLabels[] = {
    {"ID", "ІД", false, 50},
    {"USER_ID", "ІД оператора", false, 60},
    {"OPERATOR", "Оператор", true, 180},
    {"TOVAR_ID", "ІД товару", false, 70},
    {"TOVAR_NAME", "Назва товару", true, 280},
    {"TOVAR_CODE", "Код товару", true, 140},
    {"CHANGED_ROWS", "Замінено рядків", true, 160},
    {"CHANGE_TIMESTAMP", "Момент зміни", true, 150},
};

}  // namespace

TfrmCodeChange::TfrmCodeChange(TDialogs dialogs, TModalRunner run_modal, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmCodeChange), QStringLiteral("frmCodeChange"),
                              parent),
      dialogs_(dialogs),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Заміна коду"));
  // Codes are counted as distinct values, so a code repeated in many m_tovar rows counts once.
  // Goods with the codes 111 and 222 appear with CNT_CODE 2 and MAXCODE 222.
  fds_duplicates_.SetSelectSql(
      "select m.tovar_id, t.name as tovar_name, count(distinct m.tovar_code) as cnt_code, "
      "max(m.tovar_code) as maxcode from m_tovar m join r_tovar t on t.id = m.tovar_id "
      "group by m.tovar_id, t.name having count(distinct m.tovar_code) > 1 order by t.name, m.tovar_id");
  // The query groups by the product, so TOVAR_ID identifies a row of the result.
  fds_duplicates_.set_key_fields({"TOVAR_ID"});
  RegisterDataSet(fds_duplicates_);
  // The left joins keep a log entry whose worker or product no longer exists. Without coalesce a
  // missing surname would make the whole operator name null; trim removes the blank left over.
  // Entries with the same time are ordered by id, newest first.
  fds_history_.SetSelectSql(
      "select h.id, h.user_id, trim(coalesce(w.name, '') || ' ' || coalesce(w.surname, '')) as operator, "
      "h.tovar_id, t.name as tovar_name, h.tovar_code, h.changed_rows, h.change_timestamp "
      "from h_replace_code h left join r_workers w on w.id = h.user_id left join r_tovar t on t.id = "
      "h.tovar_id "
      "order by h.change_timestamp desc, h.id desc");
  RegisterDataSet(fds_history_);
  // Moving to another row copies it into the editor. The callback captures this, which is why the
  // destructor removes the listener.
  listener_ = fds_duplicates_.AddListener([this](const data::DataEvent& event) {
    if (event.kind == data::DataEvent::Kind::kCurrentChanged) {
      ShowDuplicate();
    }
  });
  connect(duplicates_.grid.get(), &gui::DataGrid::EllipsisClicked, this, [this] { ShowGoodsHistory(); });

  auto* top = new QWidget;
  auto* top_layout = new QHBoxLayout(top);
  top_layout->setContentsMargins(0, 0, 0, 0);
  top_layout->addWidget(duplicates_.grid.get(), 1);
  top_layout->addWidget(BuildEditor());
  MainPanel()->AddChild(top, gui::Align::kTop, kDuplicatesHeight);
  MainPanel()->AddSplitter(gui::Align::kTop);
  MainPanel()->AddChild(history_.grid.get(), gui::Align::kClient);
  FormCreate();
}

TfrmCodeChange::~TfrmCodeChange() {
  fds_duplicates_.RemoveListener(listener_);
}

// Builds the replacement panel and returns it without a parent; the layout in the constructor
// takes it over. The fields it creates are kept in members because ShowDuplicate, PickGoods and
// ReplaceCode work on them.
QWidget* TfrmCodeChange::BuildEditor() {
  auto* panel = new QGroupBox(QStringLiteral("Заміна коду товару"));
  panel->setObjectName(QStringLiteral("pnlEditor"));
  panel->setFixedWidth(kEditorWidth);
  edt_tovar_id_ = new QLineEdit(panel);
  edt_tovar_id_->setObjectName(QStringLiteral("edtTovarID"));
  // The id cannot be typed, so it changes together with the name shown below it.
  edt_tovar_id_->setReadOnly(true);
  auto* pick = new QToolButton(panel);
  pick->setObjectName(QStringLiteral("btnSelectTovar"));
  pick->setText(QStringLiteral("..."));
  pick->setToolTip(QStringLiteral("Вибрати товар зі списку"));
  connect(pick, &QToolButton::clicked, this, [this] { PickGoods(); });
  auto* id_row = new QHBoxLayout;
  id_row->addWidget(edt_tovar_id_, 1);
  id_row->addWidget(pick);
  lbl_tovar_name_ = new QLabel(panel);
  lbl_tovar_name_->setObjectName(QStringLiteral("lblTovarName"));
  lbl_tovar_name_->setWordWrap(true);
  edt_new_code_ = new QLineEdit(panel);
  edt_new_code_->setObjectName(QStringLiteral("edtNewCode"));
  // QLineEdit applies this limit to setText as well, so it also holds for codes filled in by the
  // form.
  edt_new_code_->setMaxLength(13);
  btn_replace_ = new QPushButton(QStringLiteral("Замінити код для товару"), panel);
  btn_replace_->setObjectName(QStringLiteral("btnReplace"));
  connect(btn_replace_, &QPushButton::clicked, this, [this] { ReplaceCode(); });
  lbl_result_ = new QLabel(panel);
  lbl_result_->setObjectName(QStringLiteral("lblResult"));
  lbl_result_->setWordWrap(true);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("ІД товару"), id_row);
  form->addRow(QString(), lbl_tovar_name_);
  form->addRow(QStringLiteral("Новий код"), edt_new_code_);
  auto* layout = new QVBoxLayout(panel);
  layout->addLayout(form);
  layout->addWidget(btn_replace_);
  layout->addWidget(lbl_result_);
  layout->addStretch(1);
  return panel;
}

// The duplicates are opened here and the history in LoadSettings. ShowDuplicate comes last, so the
// editor starts with the current row.
void TfrmCodeChange::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  fds_duplicates_.Open();
  PrintingDS = &fds_duplicates_;
  LoadSettings();
  ShowDuplicate();
}

void TfrmCodeChange::LoadSettings() {
  TfrmParentChild::LoadSettings();
  // Covers both the first call from InitChild, when the history is still closed, and later calls,
  // when it is read again.
  if (fds_history_.Active()) {
    fds_history_.FullRefresh();
  } else {
    fds_history_.Open();
  }
  ApplyMoneyColumns(duplicates_, fds_duplicates_, kDuplicateLabels, FormSettings());
  ApplyMoneyColumns(history_, fds_history_, kHistoryLabels, FormSettings());
  // The ellipsis button that leads to ShowGoodsHistory is set after ApplyMoneyColumns has dealt
  // with the columns. A negative index means that the grid has no such column.
  const int duplicates = duplicates_.grid->ColumnIndex(QStringLiteral("CNT_CODE"));
  if (duplicates >= 0) {
    duplicates_.grid->UpdateColumn(duplicates, [](gui::GridColumn& c) { c.ellipsis = true; });
  }
}

void TfrmCodeChange::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrDuplicates", kDuplicateLabels);
  common::AddFieldLabelDefaults(form_node, "egrHistory", kHistoryLabels);
}

// Offers the largest code as the new one. With no current row the editor is left as it is, so
// goods picked by hand stay in place.
void TfrmCodeChange::ShowDuplicate() {
  if (!fds_duplicates_.Active() || fds_duplicates_.IsEmpty()) {
    return;
  }
  edt_tovar_id_->setText(QString::fromStdString(fds_duplicates_.FieldByName("TOVAR_ID").AsString()));
  lbl_tovar_name_->setText(QString::fromStdString(fds_duplicates_.FieldByName("TOVAR_NAME").AsString()));
  edt_new_code_->setText(QString::fromStdString(fds_duplicates_.FieldByName("MAXCODE").AsString()));
}

void TfrmCodeChange::PickGoods() {
  // Set before each run, because the dialog is handed in from outside and may have been left in
  // another state.
  dialogs_.goods->SetAllowEdits(false);
  // An id of 0 or below counts as no choice, and the editor keeps its contents.
  if (!run_modal_(*dialogs_.goods) || dialogs_.goods->TovarID() <= 0) {
    return;
  }
  edt_tovar_id_->setText(QString::number(dialogs_.goods->TovarID()));
  lbl_tovar_name_->setText(dialogs_.goods->TovarName());
  edt_new_code_->setText(dialogs_.goods->TovarCode());
}

// Works on the current row of the duplicates grid, not on the product in the editor, which may
// have been picked from the dialog. The result of the run is ignored because nothing is taken
// back.
void TfrmCodeChange::ShowGoodsHistory() {
  if (!fds_duplicates_.Active() || fds_duplicates_.IsEmpty()) {
    return;
  }
  dialogs_.history->SetTovarName(
      QString::fromStdString(fds_duplicates_.FieldByName("TOVAR_NAME").AsString()));
  dialogs_.history->SetTovarID(static_cast<int>(fds_duplicates_.FieldByName("TOVAR_ID").AsInteger()));
  run_modal_(*dialogs_.history);
}

void TfrmCodeChange::ScanBarcode(const QString& code) {
  TfrmParentChild::ScanBarcode(code);
  // A scan replaces the proposed code and leaves the chosen product alone.
  edt_new_code_->setText(code);
}

// Variables in USER_SESSION last as long as the connection and do not end with a transaction. The
// value therefore reaches statements in other transactions of the same connection, and has to be
// set back explicitly.
void TfrmCodeChange::SetSkipTriggers(bool skip) {
  fb::Statement context(Host()->ftrWrite(),
                        "select rdb$set_context('USER_SESSION', 'SKIP_TRIGGERS', :VALUE) from rdb$database");
  context.SetParam("VALUE", std::string(skip ? "1" : "0"));
  context.Execute();
  // The function runs as part of a select, so the row is fetched to have it evaluated.
  context.Fetch();
}

void TfrmCodeChange::ReplaceCode() {
  bool ok = false;
  // Text that is not a number, an empty field included, leaves ok false, and the procedure then
  // receives NULL instead of 0.
  const int tovar_id = edt_tovar_id_->text().trimmed().toInt(&ok);
  const std::string new_code = edt_new_code_->text().trimmed().toStdString();
  // Shared by the success and failure paths. Override cursors form a stack in Qt, so the one set
  // below needs exactly one restore.
  const auto finish = [this](const QString& result) {
    QApplication::restoreOverrideCursor();
    btn_replace_->setEnabled(true);
    lbl_result_->setText(result);
  };
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    SetSkipTriggers(true);
    lbl_result_->setText(QStringLiteral("Зачекайте; для товару ") + Quoted(lbl_tovar_name_->text()) +
                         QStringLiteral(" міняється штрих-код."));
    btn_replace_->setEnabled(false);
    // The database call blocks the event loop, so the waiting text and the disabled button are
    // painted now. User input stays queued meanwhile, so a click cannot enter ReplaceCode again
    // from here.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
      fb::Statement replace(transaction, "execute procedure replace_code(:USERID, :TOVARID, :TOVARCODE)");
      replace.SetParam("USERID", Host()->UserID());
      replace.SetParam("TOVARID", ok ? fb::Value(tovar_id) : fb::Value());
      replace.SetParam("TOVARCODE", new_code);
      replace.Execute();
    });
  } catch (...) {
    // The switch is set back here too, or the connection would go on with SKIP_TRIGGERS at 1 after
    // a failed replacement.
    try {
      SetSkipTriggers(false);
    } catch (...) {
      // The replacement's own error is the one to show.
    }
    finish(QStringLiteral("Код замінити не вдалось."));
    // Passed on once the cursor, button and result text are restored, so the caller still receives
    // the original error.
    throw;
  }
  SetSkipTriggers(false);
  finish(QStringLiteral("Код успішно змінено."));
  fds_history_.FullRefresh();
  // Goods left with a single code no longer meet the having clause and drop out of the list.
  fds_duplicates_.FullRefresh();
}

}  // namespace warehouse
