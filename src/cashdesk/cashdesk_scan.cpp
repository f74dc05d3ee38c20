// Scanning and line edits of the sale window.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "cashdesk/cashdesk_window.h"
#include "cashdesk/sale_codes.h"
#include "common/core/ean_codes.h"
#include "gui/data_grid.h"
#include "gui/prompter.h"

namespace cashdesk {
namespace {

// Document types that OpenScannedDocument tells apart; 3 is also the doc_type stored with a check
// in its SQL.
constexpr int kCheckDocType = 3;
constexpr int kClientCardType = 7;
constexpr int kStaffCardType = 13;
constexpr int kMarketAgentType = 22;

// An empty string counts as not set, just like null.
bool IsSet(const data::Field& field) {
  return !field.IsNull() && !field.AsString().empty();
}

int IntOf(const fb::Value& value, int fallback = 0) {
  return value.IsNull() ? fallback : static_cast<int>(value.AsInt64());
}

}  // namespace

void TfrmCashdesk::CreateNewCheck() {
  std::optional<TLogin> login;
  if (behaviour_.strict_new_check) {
    // In strict mode a check needs a login. A cancelled login, or no login service, ends here
    // without a check, so callers test CheckIsOpen again afterwards.
    login = services_.login ? services_.login() : std::nullopt;
    if (!login) {
      return;
    }
    MainForm()->SetUser(login->user_id, login->rights);
  }
  // The line being edited belongs to the current check and has to be settled before the header
  // moves to a new one.
  PostOrCancelEditedLine();
  fds_headers_.FullRefresh();
  fds_headers_.Append();
  if (login) {
    fds_headers_.FieldByName("OPERATOR").SetAsInteger(login->user_id);
  }
  fds_headers_.Post();
  // Raised while the fields are reset by code, as in ShowSummary, so the change signals are not
  // taken for typing.
  showing_summary_ = true;
  edt_reduce_->setText(QStringLiteral("0,00"));
  edt_payed_->clear();
  lbl_rest_->clear();
  ede_perc_reduce_->setValue(0);
  showing_summary_ = false;
  edb_contents_->setFocus();
}

// Posts only a line that has both an amount and a goods code. An incomplete line stays in edit
// state, and the caller decides whether to keep it.
void TfrmCashdesk::PostEditedLine() {
  if (Editing(fds_contents_) && IsSet(fds_contents_.FieldByName("AMOUNT")) &&
      IsSet(fds_contents_.FieldByName("TOVAR_CODE"))) {
    fds_contents_.Post();
  }
}

void TfrmCashdesk::PostOrCancelEditedLine() {
  PostEditedLine();
  fds_contents_.Cancel();
}

// Settles the current line, makes sure a check is open, then adds the code as a line. The result
// is judged after the amount has posted it: a line still without TOVAR_ID was not recognised and
// is removed.
void TfrmCashdesk::ScanBarcode(const QString& scanned) {
  const std::string code = scanned.toStdString();
  fds_contents_.SetFiltered(false);
  PostOrCancelEditedLine();
  RefreshHead();
  if (!CheckIsOpen()) {
    CreateNewCheck();
  }
  // The second test catches a check that could not be created, for example after a cancelled
  // login.
  if (!CheckIsOpen()) {
    return;
  }
  // In accumulating mode a code already on the check raises that line by 1, from 2 to 3 for
  // instance, and no line is added. The amount rule in AmountChanged posts the change.
  if (behaviour_.accumulate_amounts && fds_contents_.Locate("TOVAR_CODE", code)) {
    fds_contents_.Edit();
    data::Field& amount = fds_contents_.FieldByName("AMOUNT");
    amount.SetAsCurrency(amount.AsCurrency() + base::Currency(1));
    return;
  }
  fds_contents_.Append();
  fds_contents_.FieldByName("CHECK_ID").SetAsInteger(CheckID());
  // A weight code carries the goods id and the amount itself, so TOVAR_ID is set in place of
  // TOVAR_CODE. In both branches AMOUNT comes last, because setting it posts the line and the
  // goods must be known by then.
  if (const std::optional<TWeightCode> weight = ParseWeightCode(code)) {
    fds_contents_.FieldByName("TOVAR_ID").SetAsInteger(weight->tovar_id);
    fds_contents_.FieldByName("AMOUNT").SetAsCurrency(weight->amount);
  } else {
    fds_contents_.FieldByName("TOVAR_CODE").SetAsString(code);
    fds_contents_.FieldByName("AMOUNT").SetAsCurrency(base::Currency(1));
  }
  if (Editing(fds_contents_)) {
    return;  // the amount rule refused it
  }
  if (fds_contents_.IsEmpty() || fds_contents_.FieldByName("TOVAR_ID").IsNull()) {
    // Pending events get a chance to run and the goods are looked at once more before the code is
    // declared unknown.
    QCoreApplication::processEvents();
    if (!fds_contents_.IsEmpty() && !fds_contents_.FieldByName("TOVAR_ID").IsNull()) {
      return;
    }
    if (!fds_contents_.IsEmpty()) {
      fds_contents_.Delete();
      AfterLineDelete();
    }
    gui::CurrentPrompter().Inform(QStringLiteral("Код ") + scanned +
                                  QStringLiteral(" в базі даних не зареєстрований."));
    return;
  }
  // Weighing can replace the amount of 1 and post the line again, so the stock text is worked out
  // after it.
  WeighLine();
  ShowStockLine();
  edb_contents_->setFocus();
}

void TfrmCashdesk::AmountChanged() {
  if (!Editing(fds_contents_)) {
    return;
  }
  const fb::Value& tovar = fds_contents_.FieldByName("TOVAR_ID").Value();
  const fb::Value divisible = tovar.IsNull()
                                  ? fb::Value()
                                  : QueryValue("select divisible from r_tovar where id = :p", {{"p", tovar}});
  const data::Field& amount = fds_contents_.FieldByName("AMOUNT");
  // Goods with divisible 0 are sold in whole amounts: 1.5 cancels the edit, 2 is posted. When the
  // goods, the flag or the amount is null the test does not apply, and BeforeLinePost judges the
  // line.
  if (!divisible.IsNull() && divisible.AsInt64() == 0 && !amount.IsNull() &&
      !IsWholeAmount(amount.AsFloat())) {
    fds_contents_.Cancel();
    ShowSummary();
    return;
  }
  fds_contents_.Post();
}

void TfrmCashdesk::BeforeLinePost() {
  const bool inserting = fds_contents_.State() == data::DataSetState::kInsert;
  const data::Field& amount = fds_contents_.FieldByName("AMOUNT");
  // Only new lines need an amount. Anything nearer to zero than 0.001 counts as none, so 0.0005 is
  // refused, while -1 passes because the size is compared without its sign.
  if (inserting && (amount.IsNull() || std::abs(amount.AsFloat()) < 0.001)) {
    fds_contents_.Cancel();
    Refuse(QStringLiteral("Ви повинні вказати кількість товару."));
  }
  // Any one of goods id, code or serial number is enough to name the goods.
  if (!IsSet(fds_contents_.FieldByName("TOVAR_ID")) && !IsSet(fds_contents_.FieldByName("TOVAR_CODE")) &&
      !IsSet(fds_contents_.FieldByName("SER_NUMB"))) {
    fds_contents_.Cancel();
    Refuse(QStringLiteral("Ви не вибрали ніякий товар"));
  }
  // Fills in the open check for lines that did not get their CHECK_ID from the scanning methods.
  if (fds_contents_.FieldByName("CHECK_ID").IsNull()) {
    fds_contents_.FieldByName("CHECK_ID").SetAsInteger(CheckID());
  }
}

void TfrmCashdesk::AfterLinePost() {
  RefreshHead();
  ShowSummary();
  // Both keys are taken before the refresh, which reads the lines again; afterwards one of them,
  // chosen by the accounting method, brings the cursor back to the posted line.
  const fb::Value position = fds_contents_.FieldByName("PAPER_POS").Value();
  const fb::Value id = fds_contents_.FieldByName("ID").Value();
  fds_contents_.FullRefresh();
  if (MainForm()->AccountingMethod() == 1) {
    fds_contents_.Locate("PAPER_POS", position);
  } else {
    fds_contents_.Locate("ID", id);
  }
  // A post forgets the previous serial number. AddSerial and AddSerialRange set it again after
  // their own posts, so a range can only start from a serial number with no other line posted
  // since.
  prev_serial_.clear();
}

void TfrmCashdesk::DeleteLine() {
  if (!fds_contents_.Active() || fds_contents_.IsEmpty() || !CheckIsOpen()) {
    return;
  }
  fds_contents_.Delete();
  AfterLineDelete();
}

void TfrmCashdesk::AfterLineDelete() {
  RefreshHead();
  ShowSummary();
  if (fds_contents_.IsEmpty()) {
    // Once the last line is gone the dataset is closed and reopened; saving the settings before
    // and loading them after carries them across.
    SaveSettings();
    fds_contents_.Close();
    fds_contents_.Open();
    LoadSettings();
  }
}

void TfrmCashdesk::CellExpression(data::Field& field, const std::string& text) {
  const double current = field.IsNull() ? 0.0 : field.AsFloat();
  double value = 0;
  try {
    value = EvaluateCellText(text, current);
  } catch (const std::exception& error) {
    // Malformed: the cell keeps its value.
    field.dataset().Cancel();
    // The assignment below must not run after a malformed text, since value is still 0 then; this
    // depends on Refuse not returning.
    Refuse(QString::fromStdString(error.what()));
  }
  field.SetAsCurrency(base::Currency::FromDouble(value));
}

void TfrmCashdesk::TypedCode(const std::string& text) {
  if (behaviour_.accumulate_amounts) {
    fds_contents_.Cancel();
  }
  // Thirteen characters are taken as a full code; text of another length goes through
  // PadInternalCode first.
  const std::string code = text.size() == 13 ? text : common::PadInternalCode(text);
  fds_contents_.Cancel();
  // The scan changes the lines the grid is editing: it runs once the edit has ended.
  QMetaObject::invokeMethod(
      this, [this, code] { ScanBarcode(QString::fromStdString(code)); }, Qt::QueuedConnection);
}

void TfrmCashdesk::TypedTovarID(const std::string& text) {
  if (behaviour_.accumulate_amounts) {
    fds_contents_.Cancel();
  }
  bool ok = false;
  const int id = QString::fromStdString(text).trimmed().toInt(&ok);
  if (!ok) {
    return;
  }
  // Typed ids are turned into a goods code, so they take the same path as a scan. The code comes
  // from the goods' row with the lowest id in m_tovar; goods without rows there are ignored.
  const fb::Value code =
      QueryValue("select first 1 tovar_code from m_tovar where tovar_id = :ID order by id", {{"ID", id}});
  if (code.IsNull()) {
    return;
  }
  fds_contents_.Cancel();
  // The code is copied into the lambda, because the call is queued and runs after this method has
  // returned.
  QMetaObject::invokeMethod(
      this, [this, value = code.AsString()] { ScanBarcode(QString::fromStdString(value)); },
      Qt::QueuedConnection);
}

// --- serial numbers --------------------------------------------------------------------------

void TfrmCashdesk::ScanOtherCode(const QString& scanned) {
  TfrmParentChild::ScanOtherCode(scanned);
  const std::string code = scanned.toStdString();
  // Two serial numbers that form a range lead to a question. Answering no adds just the one
  // scanned now.
  if (SerialRangeOf(prev_serial_, code)) {
    const QString question = QStringLiteral("Попередній відсканований серійний номер '") +
                             QString::fromStdString(prev_serial_) +
                             QStringLiteral("'\r\nЩойно відсканований серійний номер '") + scanned +
                             QStringLiteral("'\r\nВи хочете занести в базу всі проміжні серійні номери?");
    if (gui::CurrentPrompter().ConfirmYesNo(question)) {
      AddSerialRange(code);
      return;
    }
  }
  AddSerial(code);
}

// The caller must already know that prev_serial_ and code form a range, since the result is used
// here without a test.
void TfrmCashdesk::AddSerialRange(const std::string& code) {
  // The copy is needed because posts inside the loop clear prev_serial_ through AfterLinePost.
  const std::string previous = prev_serial_;
  const std::optional<TSerialRange> range = SerialRangeOf(previous, code);
  PostEditedLine();
  // The goods of the current line are used for the whole range, so the code is read before the
  // loop moves to other lines.
  const std::string tovar_code = fds_contents_.FieldByName("TOVAR_CODE").AsString();
  for (const std::string& serial : range->ToAdd(previous)) {
    // One number that fails is skipped; the others still go on the check.
    try {
      // The scan makes or finds a line for the goods and may already have posted it, so the line
      // is reopened to receive its serial number.
      ScanBarcode(QString::fromStdString(tovar_code));
      if (!fds_contents_.IsEditing()) {
        fds_contents_.Edit();
      }
      fds_contents_.FieldByName("SER_NUMB").SetAsString(serial);
      fds_contents_.Post();
    } catch (const std::exception& error) {
      fds_contents_.Cancel();
      WriteToLog("Serial number " + serial + " was not added: " + error.what(), 1);
    }
  }
  // Set after the loop, whose posts would clear it, so that the next scan can continue the range
  // from here.
  prev_serial_ = code;
  prev_serial_line_ = fds_contents_.FieldByName("ID").Value();
}

void TfrmCashdesk::AddSerial(const std::string& code) {
  PostEditedLine();
  RefreshHead();
  if (!CheckIsOpen()) {
    CreateNewCheck();
    if (!CheckIsOpen()) {
      return;
    }
  }
  fds_contents_.Cancel();
  // A current line without a serial number takes this one; otherwise a new line is added, so no
  // number already entered is overwritten.
  if (fds_contents_.IsEmpty() || IsSet(fds_contents_.FieldByName("SER_NUMB"))) {
    fds_contents_.Append();
    fds_contents_.FieldByName("CHECK_ID").SetAsInteger(CheckID());
    fds_contents_.FieldByName("SER_NUMB").SetAsString(code);
    // A serial number stands for one piece of goods; the amount rule posts the line.
    fds_contents_.FieldByName("AMOUNT").SetAsCurrency(base::Currency(1));
  } else {
    fds_contents_.Edit();
    fds_contents_.FieldByName("SER_NUMB").SetAsString(code);
    fds_contents_.Post();
  }
  if (Editing(fds_contents_) || fds_contents_.IsEmpty()) {
    return;
  }
  // No goods after the post means the serial number was not recognised, and the line is taken off
  // the check again.
  if (fds_contents_.FieldByName("TOVAR_ID").IsNull()) {
    fds_contents_.Delete();
    AfterLineDelete();
    gui::CurrentPrompter().Inform(QStringLiteral("Код ") + QString::fromStdString(code) +
                                  QStringLiteral(" в базі даних не зареєстрований."));
    return;
  }
  ShowStockLine();
  prev_serial_ = code;
  prev_serial_line_ = fds_contents_.FieldByName("ID").Value();
}

// --- internal codes --------------------------------------------------------------------------

void TfrmCashdesk::OpenScannedDocument(int doc_type, int doc_id) {
  switch (doc_type) {
    case kCheckDocType:
      MainForm()->ShowDocument(doc_id, kCheckDocType, 0, 0, 0);
      return;
    case kClientCardType: {
      // Here doc_id is the number on the card, not a contragent id: it is looked up in code_ean8
      // among contragents not deleted, and the id found goes to SetClientID.
      const fb::Value id = QueryValue("select id from r_contragents where deleted = 0 and code_ean8 = :CODE",
                                      {{"CODE", std::to_string(doc_id)}});
      if (id.IsNull()) {
        Refuse(QStringLiteral("Код картки ") + QString::number(doc_id) +
               QStringLiteral(" не зареєстровано у базі даних."));
      }
      SetClientID(IntOf(id));
      return;
    }
    case kStaffCardType:
      CloseCheckAsUser(doc_id);
      return;
    case kMarketAgentType:
      if (CheckIsOpen()) {
        // A check keeps one such row, so scanning another card replaces the earlier one.
        ExecuteSql(
            "update or insert into c_netmarket(cagent_id,doc_id,doc_type)values(:CAGENT, :DOC, 3) matching "
            "(doc_id, doc_type)",
            {{"CAGENT", doc_id}, {"DOC", CheckID()}});
      }
      return;
    default:
      return;
  }
}

// --- weighing --------------------------------------------------------------------------------

void TfrmCashdesk::WeighLine() {
  if (!fds_contents_.Active() || fds_contents_.IsEmpty()) {
    return;
  }
  const std::string name = fds_contents_.FieldByName("TOVAR_NAME").AsString();
  const fb::Value measure = QueryValue("select measure_id from r_tovar where id = :p",
                                       {{"p", fds_contents_.FieldByName("TOVAR_ID").Value()}});
  const int measure_id = IntOf(measure);
  // Only measures 2, 5 and 6 are weighed. A null measure reads as 0 and is skipped with the
  // others.
  if (measure_id != 2 && measure_id != 5 && measure_id != 6) {
    WriteToLog("Ігноруєтсья спроба зважити товар " + name + " з типом мірності " + std::to_string(measure_id),
               1);
    return;
  }
  // Weighing needs both a scales service and a visible weight button.
  if (!services_.read_scales || !btn_refresh_weight_->isVisible()) {
    return;
  }
  WriteToLog("Зважуємо товар '" + name + "'", 2);
  const std::optional<int> grams = services_.read_scales();
  if (!grams) {
    return;
  }
  if (!fds_contents_.IsEditing()) {
    fds_contents_.Edit();
  }
  // Money values keep four decimals, so grams times 10 is the raw value in thousands of grams:
  // 1234 g gives 12340, an amount of 1.234. Setting the field also triggers the amount rule, which
  // posts the line.
  fds_contents_.FieldByName("AMOUNT").SetAsCurrency(base::Currency::FromRaw(std::int64_t{*grams} * 10));
}

}  // namespace cashdesk
