/*
 * Lets the user browse and edit the payments of one internal counterparty over a period, with the
 * details of the current payment's external counterparty above. One parameterised select feeds the
 * grid, and a change of counterparty, period or the deleted switch goes through SetParams and a
 * reopen. Edits run through the same data set: put the row in edit, set a field, post. Links to
 * deliveries are the exception and are inserted by a separate statement. A listener on the
 * payments copies the current row into the hardware's last payment parameters as the cursor moves.
 */
#include "warehouse/money/payments_journal.h"

#include <QLabel>
#include <QVBoxLayout>

#include "common/core/program/abort.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/counterparties/account_choice_dialog.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/documents/documents_list_dialog.h"
#include "common/ui/host/main_hardware.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/values_list_dialog.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

// Does not return, so a caller can test a condition, call this and go on as if the condition held.
// The text is shown through the current prompter.
[[noreturn]] void Refuse(const std::string& text) {
  common::ShowErrorAndAbort(
      [](const std::string& shown) { gui::CurrentPrompter().ShowError(QString::fromStdString(shown)); },
      text);
}

constexpr int kCagentHeight = 70;
// Stored as parent_type in c_docum when a payment is linked to a delivery.
constexpr int kOutgoingDelivery = 2;

// Shared by the select and the refresh statement, so a row read again has the same columns as when
// the list was opened. It ends before the where clause, which each statement adds for itself.
constexpr const char* kPaymentColumns =
    "select id, doc_id, pay_date, pay_number, pay_form, pay_summ, int_contragent, int_name, ext_contragent, "
    "ext_name, destination, incoming, commited, operator, currency, cource, pay_type, bank_id, ext_bank_id, "
    "ext_bank_name, storage, cachedesk, last_change from vw_m_money";

// Used both for the default settings and for laying out the grid, so the names must be those of
// the columns in kPaymentColumns.
constexpr common::TFieldLabel kPaymentLabels[] = {
    {"ID", "Ідентифікатор", false, 60},
    {"DOC_ID", "Документи", false, 90},
    {"PAY_DATE", "Дата оплати", true, 150},
    {"PAY_NUMBER", "Номер оплати", true, 120},
    {"PAY_FORM", "Форма оплати", true, 130},
    {"PAY_SUMM", "Сума оплати", true, 120},
    {"INT_CONTRAGENT", "Вн.контрагент", false, 60},
    {"INT_NAME", "Внутрішній контрагент", true, 170},
    {"EXT_CONTRAGENT", "Зовн.контрагент", false, 60},
    {"EXT_NAME", "Зовнішній контрагент", true, 190},
    {"DESTINATION", "Призначення", true, 260},
    {"INCOMING", "Прихід", true, 70},
    {"COMMITED", "Оплачено", false, 70},
    {"OPERATOR", "ІД оператора", false, 60},
    {"CURRENCY", "ІД валюти", false, 60},
    {"COURCE", "Курс", false, 80},
    {"PAY_TYPE", "Тип оплати", true, 160},
    {"BANK_ID", "Рахунок платника", true, 260},
    {"EXT_BANK_ID", "ІД рахунку одержувача", true, 90},
    {"EXT_BANK_NAME", "Рахунок одержувача", false, 260},
    {"STORAGE", "Склад", true, 60},
    {"CACHEDESK", "Каса", true, 60},
    {"LAST_CHANGE", "Востаннє змінено", false, 150},
};

constexpr common::TFieldLabel kCagentLabels[] = {
    {"ID", "ІД", false, 50},
    {"NAME", "Назва", true, 260},
    {"ALIAS", "Скорочена назва", true, 160},
    {"ADRESS", "Адреса", true, 220},
    {"PHONE", "Телефон", true, 130},
    {"PHAX", "Факс", false},
    {"EMAIL", "E-mail", true, 160},
    {"IPN", "ІПН", false},
    {"EDRPOU", "ЄДРПОУ", true},
    {"CERTIFICATE", "Свідоцтво", false},
    {"LICENSE", "Ліцензія", false},
    {"CTYPE", "Тип", false},
    {"PDV_PERCENT", "ПДВ", false},
};

// Computed by the view: never written.
constexpr const char* kReadOnlyFields[] = {"DOC_ID", "INT_NAME", "EXT_NAME", "EXT_BANK_NAME", "LAST_CHANGE"};

}  // namespace

TfrmDAPayments::TfrmDAPayments(TPaymentsDialogs dialogs, TModalRunner run_modal, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmDAPayments), QStringLiteral("frmDAPayments"),
                              parent),
      dialogs_(dialogs),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Платіжні документи"));
  // The date is cast to a day before it is compared, so a payment made at 18:00 on the last day of
  // the period still falls inside it. With SHOWDEL = 1 the deleted condition is true for every
  // row. The id breaks ties between payments of the same moment, newest first.
  fds_payments_.SetSelectSql(
      std::string(kPaymentColumns) +
      " where int_contragent = :INT_CA and cast(pay_date as date) between :START_DATE and "
      ":STOP_DATE and (deleted = 0 or :SHOWDEL = 1) order by pay_date desc, id desc");
  // Looks a row up by ID alone, without the period or deleted conditions, so a payment can still
  // be read again after an edit moves it out of the list's range.
  fds_payments_.SetRefreshSql(std::string(kPaymentColumns) + " where id = :ID");
  const std::string columns =
      "int_contragent, ext_contragent, pay_summ, pay_form, pay_type, pay_date, pay_number, destination, "
      "incoming, "
      "commited, operator, currency, cource, bank_id, ext_bank_id, storage, cachedesk";
  // The values must stand in the same order as the names in columns, after the leading id. Sum,
  // direction and posted flag fall back to 0 and the date to the server's current time when they
  // are left empty.
  fds_payments_.SetInsertSql(
      "insert into m_money (id, " + columns +
      ") values (:ID, :INT_CONTRAGENT, :EXT_CONTRAGENT, coalesce(:PAY_SUMM, 0), :PAY_FORM, "
      ":PAY_TYPE, coalesce(:PAY_DATE, current_timestamp), :PAY_NUMBER, :DESTINATION, "
      "coalesce(:INCOMING, 0), coalesce(:COMMITED, 0), :OPERATOR, :CURRENCY, :COURCE, :BANK_ID, "
      ":EXT_BANK_ID, :STORAGE, :CACHEDESK)");
  // The row is found by OLD_ID, the key before the edit. An empty sum or flag is stored as 0, but
  // an empty date is stored as null, unlike in the insert.
  fds_payments_.SetUpdateSql(
      "update m_money set int_contragent = :INT_CONTRAGENT, ext_contragent = :EXT_CONTRAGENT, "
      "pay_summ = coalesce(:PAY_SUMM, 0), pay_form = :PAY_FORM, pay_type = :PAY_TYPE, pay_date = :PAY_DATE, "
      "pay_number = :PAY_NUMBER, destination = :DESTINATION, incoming = coalesce(:INCOMING, 0), "
      "commited = coalesce(:COMMITED, 0), operator = :OPERATOR, currency = :CURRENCY, cource = :COURCE, "
      "bank_id = :BANK_ID, ext_bank_id = :EXT_BANK_ID, storage = :STORAGE, cachedesk = :CACHEDESK "
      "where id = :OLD_ID");
  // A payment is marked deleted, never removed: the settlements and the log keep it.
  fds_payments_.SetDeleteSql("update m_money set deleted = 1 where id = :OLD_ID");
  // The ID is drawn when the record is appended, not when it is posted, so it is known while the
  // user is still typing.
  fds_payments_.SetGenerator("ID", "GEN_M_MONEY_ID", data::GeneratorApply::kOnNewRecord);
  fds_payments_.set_key_fields({"ID"});
  fds_payments_.set_refresh_deleted_rows(true);
  fds_payments_.set_auto_commit(true);
  // What the database refuses is taken back at once, with its message.
  fds_payments_.set_cancel_refused_posts(true);
  // Fills a fresh row before the user sees it: today's date, transfer (2), payment order (1),
  // outgoing, not posted, currency 1 at rate 1. The values must suit the keys in FillPickLists,
  // otherwise the grid has no text for them.
  fds_payments_.on_new_record = [this](data::DataSet& payments) {
    const common::TMainHost& main = *Host();
    payments.FieldByName("INT_CONTRAGENT").SetAsInteger(IntCagent());
    // The date is given as days since 30 December 1899, so 1 January 1900 would be 2. The number
    // is whole, which leaves the time at midnight.
    payments.FieldByName("PAY_DATE")
        .SetAsDateTime(base::TDateTime(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
    payments.FieldByName("PAY_FORM").SetAsInteger(2);
    payments.FieldByName("PAY_TYPE").SetAsInteger(1);
    payments.FieldByName("INCOMING").SetAsInteger(0);
    payments.FieldByName("COMMITED").SetAsInteger(0);
    payments.FieldByName("CURRENCY").SetAsInteger(1);
    payments.FieldByName("COURCE").SetAsInteger(1);
    payments.FieldByName("OPERATOR").SetAsInteger(main.UserID());
    // Without a storage or cash desk in the main window the field stays null instead of holding an
    // ID that is zero or below.
    if (main.StorageID() > 0) {
      payments.FieldByName("STORAGE").SetAsInteger(main.StorageID());
    }
    if (main.CachedeskID() > 0) {
      payments.FieldByName("CACHEDESK").SetAsInteger(main.CachedeskID());
    }
  };
  RegisterDataSet(fds_payments_);
  // :EXT_CONTRAGENT is the current payment's.
  fds_cagent_.SetSelectSql(
      "select id, name, alias, adress, phone, phax, email, ipn, edrpou, certificate, license, ctype, "
      "pdv_percent "
      "from r_contragents where id = :EXT_CONTRAGENT");
  fds_cagent_.SetMaster(&fds_payments_);
  RegisterDataSet(fds_cagent_);
  // The handle is kept because the destructor has to take the listener off again; the callback
  // holds this.
  listener_ = fds_payments_.AddListener([this](const data::DataEvent&) { PaymentScrolled(); });

  payments_.grid->SetReadOnly(false);
  // Paints the text of unposted payments red, counting a null flag as unposted. The value is read
  // by row number and not from the current record, because the grid paints rows the cursor is not
  // on.
  payments_.grid->SetCellStyler([this](int row, int) {
    gui::CellStyle style;
    const data::Field* posted = fds_payments_.FindField("COMMITED");
    if (posted != nullptr && row >= 0 && row < fds_payments_.RecordCount()) {
      const fb::Value& value = fds_payments_.ValueAt(row, posted->index());
      if (value.IsNull() || value.AsInt64() == 0) {
        style.foreground = QColor(Qt::red);
      }
    }
    return style;
  });
  connect(payments_.grid.get(), &gui::DataGrid::EllipsisClicked, this,
          [this](int, int column) { ColumnButton(payments_.grid->Column(column).field_name); });

  // The counterparty and delivery buttons call ColumnButton with a fixed field name, so they act
  // just like the ellipsis in that column.
  QWidget* buttons =
      NewButtonRow({{"btnNewPayment", QStringLiteral("Новий платіж"), [this] { NewPayment(); }},
                    {"btnCommitDoc", QStringLiteral("Провести документ"), [this] { SetCommitted(true); }},
                    {"btnRollbackDoc", QStringLiteral("Відкотити документ"), [this] { SetCommitted(false); }},
                    {"btnSelReason", QStringLiteral("Задати причину витрат"), [this] { SelectReason(); }},
                    {"btnSelCagent", QStringLiteral("Змінити контрагента"),
                     [this] { ColumnButton(QStringLiteral("EXT_NAME")); }},
                    {"btnLinkDoc", QStringLiteral("Прив'язати накладну"),
                     [this] { ColumnButton(QStringLiteral("DOC_ID")); }},
                    {"btnShowDeleted", QStringLiteral("Показати видалені"), [this] {
                       // Flipping the flag alone changes nothing on screen: SetParams reads it, so
                       // the set has to be opened again.
                       show_deleted_ = !show_deleted_;
                       Reopen();
                     }}});
  auto* top = new QWidget;
  auto* top_layout = new QVBoxLayout(top);
  top_layout->setContentsMargins(0, 0, 0, 0);
  top_layout->addWidget(cagent_.grid.get());
  MainPanel()->AddChild(top, gui::Align::kTop, kCagentHeight);
  MainPanel()->AddChild(buttons, gui::Align::kTop, 36);
  MainPanel()->AddChild(payments_.grid.get(), gui::Align::kClient);
  FormCreate();
}

// The payments tell of their closing while they are destroyed: the last payment must not follow then.
TfrmDAPayments::~TfrmDAPayments() {
  fds_payments_.RemoveListener(listener_);
}

// Takes the window's counterparty, period and deleted switch into the select. It has to run before
// Open; both InitChild and Reopen keep that order.
void TfrmDAPayments::SetParams() {
  fds_payments_.SetParam("INT_CA", IntCagent());
  fds_payments_.SetParam("START_DATE", DateParam(StartDate()));
  fds_payments_.SetParam("STOP_DATE", DateParam(StopDate()));
  fds_payments_.SetParam("SHOWDEL", show_deleted_ ? 1 : 0);
}

// The parameters are set before the payments are opened, and the settings are loaded after, when
// the fields they refer to are there. The counterparty set is not opened here, as it hangs on the
// payments as its master.
void TfrmDAPayments::InitChild() {
  DocumentType = kDocumentType;
  DocumentName = "Платіжне доручення";
  TfrmParentChild::InitChild();
  PrintingDS = &fds_payments_;
  HeaderDS = &fds_payments_;
  ExtCAgentDS = &fds_cagent_;
  IntCAgentDS = &fdsIntCagent();
  SetParams();
  fds_payments_.Open();
  LoadSettings();
}

// Runs again after each reopening, so the column layout, the read-only marks and the pick lists
// are all set anew. The pick lists come last because they change columns that the layout has just
// put in place.
void TfrmDAPayments::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(payments_, fds_payments_, kPaymentLabels, FormSettings());
  ApplyMoneyColumns(cagent_, fds_cagent_, kCagentLabels, FormSettings());
  for (const char* name : kReadOnlyFields) {
    // A name that is not in the set is skipped.
    if (data::Field* field = fds_payments_.FindField(name)) {
      field->set_read_only(true);
    }
  }
  FillPickLists();
}

void TfrmDAPayments::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrPayments", kPaymentLabels);
  common::AddFieldLabelDefaults(form_node, "egrCagent", kCagentLabels);
}

// Gives coded columns readable choices, two columns their check boxes and three their ellipsis
// buttons. Columns the grid does not have are passed over. The bank accounts belong to the
// internal counterparty, so this must run again when that changes, which Reopen does through
// LoadSettings.
void TfrmDAPayments::FillPickLists() {
  gui::DataGrid& grid = *payments_.grid;
  // Keys and items are matched by position: in PAY_FORM the key 2 is shown as "Перерахунок". Both
  // lists must be of the same length and order.
  const auto set = [&grid](const char* field, QStringList keys, QStringList items) {
    const int column = grid.ColumnIndex(QString::fromLatin1(field));
    if (column >= 0) {
      grid.UpdateColumn(column, [&](gui::GridColumn& c) {
        c.pick_keys = keys;
        c.pick_items = items;
      });
    }
  };
  set("PAY_FORM", {"1", "2"}, {QStringLiteral("Готівка"), QStringLiteral("Перерахунок")});
  set("PAY_TYPE", {"1", "2", "3", "4"},
      {QStringLiteral("Платіжне доручення"), QStringLiteral("Витрати готівки"),
       QStringLiteral("Прихід готівки"), QStringLiteral("Боргові зобов'язання")});
  QStringList keys;
  QStringList items;
  // The default account comes first in the list, the others follow by id.
  fb::Statement banks(
      Host()->ftrRead(),
      "select id, name, account from r_banks where cagent = :CAGENT order by is_default desc, id");
  banks.SetParam("CAGENT", IntCagent());
  banks.Execute();
  while (banks.Fetch()) {
    keys << QString::number(banks.Get(0).AsInt64());
    items << QString::fromStdString(banks.Get(1).AsString()) + QStringLiteral(", рах. ") +
                 QString::fromStdString(banks.Get(2).AsString());
  }
  set("BANK_ID", keys, items);
  for (const char* field : {"INCOMING", "COMMITED"}) {
    const int column = grid.ColumnIndex(QString::fromLatin1(field));
    if (column >= 0) {
      grid.UpdateColumn(column, [](gui::GridColumn& c) { c.check_box = true; });
    }
  }
  // These names must match the branches of ColumnButton, which receives the field name of the
  // clicked column.
  for (const char* field : {"EXT_NAME", "DOC_ID", "EXT_BANK_NAME"}) {
    const int column = grid.ColumnIndex(QString::fromLatin1(field));
    if (column >= 0) {
      grid.UpdateColumn(column, [](gui::GridColumn& c) { c.ellipsis = true; });
    }
  }
}

// Reads the list again under the current parameters and returns to the same payment if it is still
// listed. An open edit is posted first, since closing comes next. The settings are saved before
// the closing because LoadSettings applies the stored ones at the end.
void TfrmDAPayments::Reopen() {
  if (fds_payments_.IsEditing()) {
    fds_payments_.Post();
  }
  SaveSettings();
  // Remembers the payment by its key, as its row number may differ after the reopening. A closed
  // or empty set gives -1 and no search is made.
  const int current = fds_payments_.Active() && !fds_payments_.IsEmpty()
                          ? static_cast<int>(fds_payments_.FieldByName("ID").AsInteger())
                          : -1;
  fds_payments_.Close();
  SetParams();
  fds_payments_.Open();
  if (current > 0) {
    fds_payments_.Locate("ID", current);
  }
  LoadSettings();
}

void TfrmDAPayments::PeriodChanged() {
  TfrmParentChild::PeriodChanged();
  // The period can change before InitChild has opened the payments; then there is nothing to
  // reload, and InitChild will pick up the new dates itself.
  if (fds_payments_.Active()) {
    Reopen();
  }
}

void TfrmDAPayments::IntCagentChanged() {
  TfrmParentChild::IntCagentChanged();
  if (fds_payments_.Active()) {
    Reopen();
  }
}

void TfrmDAPayments::ReloadForm() {
  TfrmParentChild::ReloadForm();
  Reopen();
}

// Moves the cursor to the payment with this ID. If it is not in the list, its counterparty and day
// are read from the table, the window is adjusted to them and the list is reopened. An unknown ID
// leaves the window as it was.
void TfrmDAPayments::SetDocumentID(int id) {
  if (!fds_payments_.Active() || fds_payments_.Locate("ID", id)) {
    return;
  }
  // A payment outside the window's period or of another internal counterparty: the window follows it.
  fb::Statement found(Host()->ftrRead(),
                      "select int_contragent, cast(pay_date as date) from m_money where id = :ID");
  found.SetParam("ID", id);
  found.Execute();
  if (!found.Fetch()) {
    return;
  }
  const fb::Date day = found.Get(1).Get<fb::Date>();
  const QDate date(day.year, day.month, day.day);
  if (!found.Get(0).IsNull()) {
    SetIntCagent(static_cast<int>(found.Get(0).AsInt64()));
  }
  // The period is only widened, never moved. With 1 to 31 March shown and a payment of 15
  // February, the start becomes 15 February and the stop stays 31 March.
  SetStartDate(std::min(StartDate(), date));
  SetStopDate(std::max(StopDate(), date));
  Reopen();
  fds_payments_.Locate("ID", id);
}

// A row still being edited is posted before the new one is appended, so its changes are kept.
void TfrmDAPayments::NewPayment() {
  if (fds_payments_.IsEditing()) {
    fds_payments_.Post();
  }
  // Not posted at once: the user types the sum first.
  fds_payments_.Append();
  const int column = payments_.grid->ColumnIndex(QStringLiteral("PAY_SUMM"));
  if (column >= 0) {
    payments_.grid->setFocus();
  }
}

// Null, an empty list or a flag other than 1 all count as not posted.
bool TfrmDAPayments::Posted() const {
  const data::Field* posted = fds_payments_.FindField("COMMITED");
  return posted != nullptr && !fds_payments_.IsEmpty() && !posted->IsNull() && posted->AsInteger() == 1;
}

// Leaves a row already in edit alone, so values typed but not yet posted stay in place. Callers
// set their field next and then post.
void TfrmDAPayments::EditPayment() {
  if (!fds_payments_.IsEditing()) {
    fds_payments_.Edit();
  }
}

// Only posting is checked; taking a payment back works whatever its sum or counterparty. The check
// comes before the edit starts, so a refused payment keeps its old flag.
void TfrmDAPayments::SetCommitted(bool committed) {
  if (!fds_payments_.Active() || fds_payments_.IsEmpty()) {
    return;
  }
  if (committed) {
    RefuseUnpayable();
  }
  EditPayment();
  fds_payments_.FieldByName("COMMITED").SetAsInteger(committed ? 1 : 0);
  fds_payments_.Post();
}

void TfrmDAPayments::RefuseUnpayable() {
  // Typed values are posted first, so a refusal leaves them saved and the user only has to correct
  // what is missing.
  if (fds_payments_.IsEditing()) {
    fds_payments_.Post();
  }
  const data::Field& counterparty = fds_payments_.FieldByName("EXT_CONTRAGENT");
  if (counterparty.Value().IsNull() || counterparty.AsInteger() <= 0) {
    Refuse("Платіж без контрагента: виберіть, кому він, і проведіть його знову.");
  }
  const data::Field& sum = fds_payments_.FieldByName("PAY_SUMM");
  // A sum of 0 or -50 is refused, 0.01 passes. The direction is held in INCOMING, so a sign on the
  // sum would state it twice.
  if (sum.Value().IsNull() || sum.AsFloat() <= 0) {
    Refuse("Сума платежу має бути більшою за нуль: прихід чи видаток задає тип платежу, а не знак суми.");
  }
}

void TfrmDAPayments::SelectReason() {
  if (!fds_payments_.Active() || fds_payments_.IsEmpty()) {
    return;
  }
  // Checked before the dialog opens, so the user does not choose a reason in vain.
  if (Posted()) {
    gui::Question refusal;
    refusal.kind = gui::MessageKind::kError;
    refusal.text = QStringLiteral("Не можна редагувати проведений документ");
    gui::CurrentPrompter().Ask(refusal);
    return;
  }
  dialogs_.reasons->SetValueType(QStringLiteral("TAKEMONEY_REASONS"));
  if (!run_modal_(*dialogs_.reasons)) {
    return;
  }
  EditPayment();
  // The text of the reason is stored, not a key, so later changes to the list do not alter this
  // payment.
  fds_payments_.FieldByName("DESTINATION").SetAsString(dialogs_.reasons->CurrentValue().toStdString());
  fds_payments_.Post();
}

// Runs the dialog that belongs to the column and writes the choice to the current payment. Other
// field names do nothing, and so does a dismissed dialog or an ID that is not above zero.
void TfrmDAPayments::ColumnButton(const QString& field) {
  if (!fds_payments_.Active() || fds_payments_.IsEmpty()) {
    return;
  }
  const data::Field& outside = fds_payments_.FieldByName("EXT_CONTRAGENT");
  // 0 stands for a payment that has no external counterparty yet.
  const int cagent = outside.IsNull() ? 0 : static_cast<int>(outside.AsInteger());
  if (field == QLatin1String("EXT_NAME")) {
    common::TdlgSelCAgent& picker = *dialogs_.counterparty_picker;
    picker.SetCType(QString());
    picker.SetCID(cagent);
    if (run_modal_(picker) && picker.CID() > 0) {
      EditPayment();
      fds_payments_.FieldByName("EXT_CONTRAGENT").SetAsInteger(picker.CID());
      fds_payments_.Post();
    }
  } else if (field == QLatin1String("DOC_ID")) {
    common::TdlgDocsList& documents = *dialogs_.documents;
    documents.SetShowUncommited(true);
    documents.SetExtCagentID(cagent);
    // The list offers the posted outgoing deliveries of the payment's counterparty.
    if (!run_modal_(documents) || documents.DocumentID() <= 0) {
      return;
    }
    // The payment must be stored before a link can point to it: a new row already has its ID but
    // is not in the table until it is posted.
    if (fds_payments_.IsEditing()) {
      fds_payments_.Post();
    }
    const int payment = static_cast<int>(fds_payments_.FieldByName("ID").AsInteger());
    // The delivery is the parent and the payment the child. The link is a row of c_docum, not a
    // field of the payment, so it is written past the data set in a transaction of its own.
    common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
      fb::Statement link(transaction,
                         "insert into c_docum (parent_id, parent_type, child_type, child_id) "
                         "values (:PARENT_ID, :PARENT_TYPE, 8, :CHILD_ID)");
      link.SetParam("PARENT_ID", documents.DocumentID());
      link.SetParam("PARENT_TYPE", kOutgoingDelivery);
      link.SetParam("CHILD_ID", payment);
      link.Execute();
    });
    // DOC_ID comes from the view, so the new link shows only once the row is read again.
    fds_payments_.Refresh();
  } else if (field == QLatin1String("EXT_BANK_NAME")) {
    common::TdlgSelAccount& accounts = *dialogs_.accounts;
    accounts.SetCAgentID(cagent);
    if (run_modal_(accounts) && accounts.AccountID() > 0) {
      EditPayment();
      fds_payments_.FieldByName("EXT_BANK_ID").SetAsInteger(accounts.AccountID());
      fds_payments_.Post();
    }
  }
}

// Called on every event of the payments, not just cursor moves, hence the checks. Rows in edit are
// passed over, so half-typed values do not reach the hardware parameters.
void TfrmDAPayments::PaymentScrolled() {
  if (!fds_payments_.Active() || fds_payments_.IsEmpty() || fds_payments_.IsEditing()) {
    return;
  }
  const data::Field& id = fds_payments_.FieldByName("ID");
  if (id.IsNull()) {
    return;
  }
  // A null field is passed on as 0.
  const auto number = [this](const char* name) {
    const data::Field& field = fds_payments_.FieldByName(name);
    return field.IsNull() ? 0 : static_cast<int>(field.AsInteger());
  };
  // Starts from the parameters already held, so those not set below keep their values.
  kelvarn::TPaymentParams last = Host()->Hardware().LastPaymentParams();
  last.PaymentID = static_cast<int>(id.AsInteger());
  last.ContragentID = number("EXT_CONTRAGENT");
  last.StorageID = number("STORAGE");
  last.CashdeskID = number("CACHEDESK");
  last.PaySumm =
      fds_payments_.FieldByName("PAY_SUMM").IsNull() ? 0 : fds_payments_.FieldByName("PAY_SUMM").AsFloat();
  last.PayDate =
      fds_payments_.FieldByName("PAY_DATE").IsNull() ? 0 : fds_payments_.FieldByName("PAY_DATE").AsDateTime();
  last.PayType = number("PAY_TYPE");
  last.Incoming = number("INCOMING") == 1;
  last.PayReason = fds_payments_.FieldByName("DESTINATION").AsString();
  last.OperatorID = number("OPERATOR");
  Host()->Hardware().SetLastPaymentParams(last);
}

}  // namespace warehouse
