/*
 * Shows the stock movements of one goods item in a read-only grid, optionally narrowed to one
 * serial number. Every change of item or serial goes through Reopen, which sets both query
 * parameters, opens the dataset again and moves to the last row. A code picked or scanned is first
 * resolved to an item through the delivery lines. From a row the user can go on to its document,
 * which accepts the dialog and asks the host to show it.
 */
#include "common/ui/goods/goods_history_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/text/string_list.h"
#include "common/core/shop/field_labels.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/goods/serial_rests_dialog.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"
#include "fb/statement.h"
#include "gui/app/screens.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"

namespace common {
namespace {

// Used twice: for the labels of the open dataset and for the defaults in the settings, so the two
// agree. The names must match the columns of the select statement in the constructor.
constexpr TFieldLabel kColumns[] = {
    {"DOC_ID", "ІД документу", false},
    {"DOC_TYPE", "ІД типу", false},
    {"DOC_NAME", "Тип документу", true},
    {"DOC_DATE", "Дата документу", true},
    {"TOVAR_CODE", "Код товару", true},
    {"TOVAR_AMOUNT", "Кількість товару", true},
    {"PRICE_INC", "Прихід.ціна", true},
    {"PRICE_SLL", "Продаж.ціна", true},
    {"PRICE_OUT", "Відпуск.ціна", true},
    {"CAGENT_INT", "Вн. контрагент", false},
    {"CAGENT_EXT", "Зовн. контрагент", false},
    {"SEND_STORAGE", "Відправник", true},
    {"RECEIVE_STORAGE", "Одержувач", true},
    {"CURRENT_AMOUNT", "Залишок", true},
    {"NOTE", "Примітка", false},
    {"SERIAL_NUMB", "Серійний номер", false},
    {"OPERATOR_NAME", "Оператор", false},
};

QPushButton* AddButton(QWidget* owner, QHBoxLayout* bar, const char* name, const char* hint,
                       const char* text) {
  auto* button = new QPushButton(QString::fromUtf8(text), owner);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(QString::fromUtf8(hint));
  bar->addWidget(button);
  return button;
}

}  // namespace

TdlgTovarHistory::TdlgTovarHistory(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgTovarHistory), QStringLiteral("dlgTovarHistory"),
                    parent),
      model_(std::make_unique<gui::DataSetModel>(fds_tovar_history_)),
      egr_tovar_history_(std::make_unique<gui::DataGrid>(this)) {
  setWindowTitle(QStringLiteral("Історія руху товару"));
  egr_tovar_history_->setObjectName(QStringLiteral("egrTovarHistory"));
  ContentLayout()->addWidget(egr_tovar_history_.get(), 1);
  auto* bar = new QHBoxLayout;
  QPushButton* goto_doc =
      AddButton(this, bar, "btnGotoDoc", "Перейти до виділеного документу", "До документу");
  QPushButton* select = AddButton(this, bar, "btnSelectTovar", "Вибрати товар зі списку", "Вибрати товар");
  QPushButton* reset =
      AddButton(this, bar, "btnResetSerial", "Скинути фільтр по серійному номеру", "Усі серійні номери");
  QPushButton* rests =
      AddButton(this, bar, "btnShowRestSerial", "Залишок по серійних номерах", "Серійні номери");
  bar->addStretch(1);
  ContentLayout()->addLayout(bar);
  fds_tovar_history_.SetSelectSql(
      "select doc_id, doc_type, doc_name, doc_date, tovar_code, tovar_amount, price_inc, price_sll, "
      "price_out, cagent_int, cagent_ext, send_storage, receive_storage, current_amount, note, "
      "serial_numb, operator_name from get_tovarhistory(:TOVAR_ID, :TOVAR_SERIAL)");
  // Placeholders only: the dataset is not opened here but by the first Reopen, and a null serial
  // means no filter.
  fds_tovar_history_.SetParam("TOVAR_ID", 0);
  fds_tovar_history_.SetParam("TOVAR_SERIAL", fb::Value());
  RegisterDataSet(fds_tovar_history_);
  FormCreate();
  if (const TMainHost* main = Host()) {
    gui::SizeToScreen(this, main->MonitorNumber(), 80);
  }
  egr_tovar_history_->SetReadOnly(true);
  connect(goto_doc, &QPushButton::clicked, this, [this] { GotoDocument(); });
  connect(select, &QPushButton::clicked, this, [this] { SelectTovar(); });
  connect(reset, &QPushButton::clicked, this, [this] { ResetSerial(); });
  connect(rests, &QPushButton::clicked, this, [this] { ShowRestSerial(); });
}

// Defaulted here because the unique_ptr members need the complete grid and model types. The grid
// also has a Qt parent, but members are destroyed before the QWidget base, and a deleted child
// leaves its parent, so it is deleted once.
TdlgTovarHistory::~TdlgTovarHistory() = default;

// Reads the history again for the current item and the given serial number; an empty serial is
// passed as null. tovar_serial_ is left to the callers.
void TdlgTovarHistory::Reopen(const QString& serial) {
  if (fds_tovar_history_.Active()) {
    // Settings are saved while the dataset is still open and loaded again after it reopens, so
    // changes to the view carry over to the next item. On the first call there is nothing to save.
    SaveSettings();
    fds_tovar_history_.Close();
  }
  fds_tovar_history_.SetParam("TOVAR_ID", tovar_id_);
  fds_tovar_history_.SetParam("TOVAR_SERIAL",
                              serial.isEmpty() ? fb::Value() : fb::Value(serial.toStdString()));
  fds_tovar_history_.Open();
  ApplyFieldLabels(fds_tovar_history_, kColumns);
  // The model is attached once, at the first opening; later calls reuse it over the same dataset.
  if (egr_tovar_history_->source_model() == nullptr) {
    egr_tovar_history_->SetModel(model_.get());
  }
  // The newest movement is the last row.
  fds_tovar_history_.Last();
  LoadSettings();
}

void TdlgTovarHistory::SetTovarID(int id) {
  tovar_id_ = id;
  // Keeps the serial filter in force, so another item is shown under the same serial number until
  // ResetSerial clears it.
  Reopen(tovar_serial_);
}

void TdlgTovarHistory::SetTovarName(const QString& name) {
  tovar_name_ = name;
  setWindowTitle(QStringLiteral("Історія руху товару ") +
                 QString::fromStdString(base::QuotedStr(name.toStdString(), '\'')));
}

void TdlgTovarHistory::GotoDocument() {
  if (!fds_tovar_history_.Active() || fds_tovar_history_.IsEmpty()) {
    return;
  }
  // Both ids are copied from the current row before the dialog is accepted, so showing the
  // document no longer depends on the dataset.
  const int doc_id = static_cast<int>(fds_tovar_history_.FieldByName("DOC_ID").AsInteger());
  const int doc_type = static_cast<int>(fds_tovar_history_.FieldByName("DOC_TYPE").AsInteger());
  AcceptWithOk();
  if (TMainHost* main = Host()) {
    main->ShowDocument(doc_id, doc_type, 0, 0, 0);
  }
}

void TdlgTovarHistory::SelectTovar() {
  auto& picker = SharedDialog<TdlgSelTovar>(this);
  picker.SetAllowEdits(true);
  // The picker returns a code, not an id, so a choice from the list takes the same path as a
  // scanned code.
  if (picker.exec() == QDialog::Accepted) {
    ScanBarcode(picker.TovarCode());
  }
}

void TdlgTovarHistory::ScanBarcode(const QString& code) {
  TMainHost* main = Host();
  if (main == nullptr) {
    return;
  }
  // A code that no delivery brought finds nothing, and the history stays as it is.
  fb::Statement goods(main->ftrRead(),
                      "select first 1 b.tovar_id, t.name from inc_deliverybody b "
                      "join r_tovar t on t.id = b.tovar_id where b.int_ean13 = :CODE order by b.id");
  goods.SetParam("CODE", code.toStdString());
  goods.Execute();
  if (!goods.Fetch() || goods.IsNull(0)) {
    return;
  }
  const int id = static_cast<int>(goods.Get(0).AsInt64());
  const QString name = QString::fromStdString(goods.Get(1).AsString());
  // The id goes first because it reopens the dataset: if that throws, the title still names the
  // former item.
  SetTovarID(id);
  SetTovarName(name);
}

void TdlgTovarHistory::ScanOtherCode(const QString& code) {
  // The filter is remembered only after the query has succeeded; if Reopen throws, tovar_serial_
  // keeps its former value.
  Reopen(code);
  tovar_serial_ = code;
}

void TdlgTovarHistory::ResetSerial() {
  tovar_serial_.clear();
  Reopen(QString());
  SetTovarName(tovar_name_);
}

void TdlgTovarHistory::ShowRestSerial() {
  auto& rests = SharedDialog<TdlgRestSerial>(this);
  if (rests.exec() == QDialog::Accepted) {
    ScanOtherCode(rests.TovarSerial());
  }
}

// Supplies the default labels under the grid's object name, so "egrTovarHistory" must match the
// name set in the constructor.
void TdlgTovarHistory::AddOwnDefaults(const TSettingsNode& form_node) const {
  AddFieldLabelDefaults(form_node, "egrTovarHistory", kColumns);
}

}  // namespace common
