// Scanning and line edits of the sale window.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "cashdesk/sale/cashdesk_window.h"
#include "cashdesk/sale/sale_codes.h"
#include "common/core/shop/ean_codes.h"
#include "gui/grid/data_grid.h"
#include "gui/app/prompter.h"

namespace cashdesk {
namespace {

// Null and empty text both count as not filled in. Number fields are judged by their text as well,
// so a zero counts as set.
bool IsSet(const data::Field& field) {
  return !field.IsNull() && !field.AsString().empty();
}

}  // namespace

// Opens a new check, in strict mode under the person who logs in. A refused login leaves no new
// check and gives no result, so callers look at CheckIsOpen or CheckID afterwards.
void TfrmCashdesk::CreateNewCheck() {
  std::optional<TLogin> login;
  if (behaviour_.strict_new_check) {
    login = services_.login ? services_.login() : std::nullopt;
    if (!login) {
      return;
    }
    MainForm()->SetUser(login->user_id, login->rights);
  }
  // The line being edited belongs to the check left behind, so it is settled before the head moves
  // on.
  PostOrCancelEditedLine();
  fdsHeaders().FullRefresh();
  fdsHeaders().Append();
  if (login) {
    fdsHeaders().FieldByName("OPERATOR").SetAsInteger(login->user_id);
  }
  fdsHeaders().Post();
  // The emptying is marked as the program's own change in the same way as in ShowSummary.
  showing_summary_ = true;
  edt_reduce_->setText(QStringLiteral("0,00"));
  edt_payed_->clear();
  lbl_rest_->clear();
  ede_perc_reduce_->setValue(0);
  showing_summary_ = false;
  edbContents()->setFocus();
}

// Posts a line only when it has both an amount and a goods code; an incomplete one stays in
// editing. Callers that need the edit ended follow with Cancel or use PostOrCancelEditedLine.
void TfrmCashdesk::PostEditedLine() {
  if (Editing(fdsContents()) && IsSet(fdsContents().FieldByName("AMOUNT")) &&
      IsSet(fdsContents().FieldByName("TOVAR_CODE"))) {
    fdsContents().Post();
  }
}

void TfrmCashdesk::PostOrCancelEditedLine() {
  PostEditedLine();
  fdsContents().Cancel();
}

// Puts scanned goods on the check, opening one if needed. Either the existing line goes up by one
// or a new line is added. There is no Post here: setting AMOUNT sets off the amount rule in
// AmountChanged, which posts the line or cancels it.
void TfrmCashdesk::ScanBarcode(const QString& scanned) {
  const std::string code = scanned.toStdString();
  // A filter could hide the very line that Locate looks for below.
  fdsContents().SetFiltered(false);
  PostOrCancelEditedLine();
  // Settles whether the check is still open by its stored state and not by what the window last
  // showed.
  RefreshHead();
  if (!CheckIsOpen()) {
    CreateNewCheck();
  }
  // Tested again because CreateNewCheck gives up without a result when the login is refused.
  if (!CheckIsOpen()) {
    return;
  }
  // Locate makes the found line current, so a second scan of goods with amount 2 turns that line
  // into 3 instead of adding another.
  if (behaviour_.accumulate_amounts && fdsContents().Locate("TOVAR_CODE", code)) {
    fdsContents().Edit();
    data::Field& amount = fdsContents().FieldByName("AMOUNT");
    amount.SetAsCurrency(amount.AsCurrency() + base::Currency(1));
    return;
  }
  fdsContents().Append();
  fdsContents().FieldByName("CHECK_ID").SetAsInteger(CheckID());
  // A weight code brings the goods id and the amount with it; any other code is stored as it is
  // with an amount of one. The goods must be set before the amount, since the amount rule looks at
  // the goods and posts at once.
  if (const std::optional<TWeightCode> weight = ParseWeightCode(code)) {
    fdsContents().FieldByName("TOVAR_ID").SetAsInteger(weight->tovar_id);
    fdsContents().FieldByName("AMOUNT").SetAsCurrency(weight->amount);
  } else {
    fdsContents().FieldByName("TOVAR_CODE").SetAsString(code);
    fdsContents().FieldByName("AMOUNT").SetAsCurrency(base::Currency(1));
  }
  if (Editing(fdsContents())) {
    return;  // the amount rule refused it
  }
  // A line without TOVAR_ID after the post means that no goods were found for the code. Waiting
  // events are processed once and the test repeated before the line is given up.
  if (fdsContents().IsEmpty() || fdsContents().FieldByName("TOVAR_ID").IsNull()) {
    QCoreApplication::processEvents();
    if (!fdsContents().IsEmpty() && !fdsContents().FieldByName("TOVAR_ID").IsNull()) {
      return;
    }
    if (!fdsContents().IsEmpty()) {
      // The unknown code must not stay on the check as a line without goods, and AfterLineDelete
      // brings the head and summary back in step.
      fdsContents().Delete();
      AfterLineDelete();
    }
    gui::CurrentPrompter().Inform(QStringLiteral("Код ") + scanned +
                                  QStringLiteral(" в базі даних не зареєстрований."));
    return;
  }
  // Weighing needs the goods, because their measure decides whether to weigh at all. The stock
  // line comes after it, since the new amount may be posted in between.
  WeighLine();
  ShowStockLine();
  edbContents()->setFocus();
}

// The amount rule for a line being edited: a fraction of indivisible goods, such as 1.5 pieces,
// cancels the edit, and any other amount is posted at once. ScanBarcode and AddSerial count on
// this post.
void TfrmCashdesk::AmountChanged() {
  if (!Editing(fdsContents())) {
    return;
  }
  const bool divisible = Lookups().Divisible(fdsContents().FieldByName("TOVAR_ID").Value());
  const data::Field& amount = fdsContents().FieldByName("AMOUNT");
  if (!divisible && !amount.IsNull() && !IsWholeAmount(amount.AsFloat())) {
    fdsContents().Cancel();
    ShowSummary();
    return;
  }
  fdsContents().Post();
}

// The last gate before a line is written: a new line needs an amount, and every line must name its
// goods by id, code or serial number. Each refusal cancels the edit first, so the rejected line
// does not stay open.
void TfrmCashdesk::BeforeLinePost() {
  const bool inserting = fdsContents().State() == data::DataSetState::kInsert;
  const data::Field& amount = fdsContents().FieldByName("AMOUNT");
  // The absolute value lets negative amounts through: -1 passes, while 0.0005 is refused. Only new
  // lines are tested.
  if (inserting && (amount.IsNull() || std::abs(amount.AsFloat()) < 0.001)) {
    fdsContents().Cancel();
    Refuse(QStringLiteral("Ви повинні вказати кількість товару."));
  }
  if (!IsSet(fdsContents().FieldByName("TOVAR_ID")) && !IsSet(fdsContents().FieldByName("TOVAR_CODE")) &&
      !IsSet(fdsContents().FieldByName("SER_NUMB"))) {
    fdsContents().Cancel();
    Refuse(QStringLiteral("Ви не вибрали ніякий товар"));
  }
  if (fdsContents().FieldByName("CHECK_ID").IsNull()) {
    fdsContents().FieldByName("CHECK_ID").SetAsInteger(CheckID());
  }
}

// A posted line can change the totals of the check, so the head is read again before the summary
// is drawn.
void TfrmCashdesk::AfterLinePost() {
  RefreshHead();
  ShowSummary();
  // Both keys are saved before the full refresh, which does not keep the current row; one of them
  // then finds the line again, depending on the accounting method.
  const fb::Value position = fdsContents().FieldByName("PAPER_POS").Value();
  const fb::Value id = fdsContents().FieldByName("ID").Value();
  fdsContents().FullRefresh();
  if (MainForm()->AccountingMethod() == 1) {
    fdsContents().Locate("PAPER_POS", position);
  } else {
    fdsContents().Locate("ID", id);
  }
  // A posted line ends a series of serial numbers. AddSerial and AddSerialRange therefore set the
  // previous number again after their own posts.
  prev_serial_.clear();
}

void TfrmCashdesk::DeleteLine() {
  if (!fdsContents().Active() || fdsContents().IsEmpty() || !CheckIsOpen()) {
    return;
  }
  fdsContents().Delete();
  AfterLineDelete();
}

void TfrmCashdesk::AfterLineDelete() {
  RefreshHead();
  ShowSummary();
  // Once the last line is gone the data set is closed and opened afresh. Saving the settings
  // before and loading them after carries them over the reopening.
  if (fdsContents().IsEmpty()) {
    SaveSettings();
    fdsContents().Close();
    fdsContents().Open();
    LoadSettings();
  }
}

// Turns what was typed into a cell into its value. The present value is handed to the evaluation
// too, with null counted as zero, and the result is stored as Currency.
void TfrmCashdesk::CellExpression(data::Field& field, const std::string& text) {
  const double current = field.IsNull() ? 0.0 : field.AsFloat();
  double value = 0;
  try {
    value = EvaluateCellText(text, current);
  } catch (const std::exception&) {
    // Malformed: the cell keeps its value. A line being edited goes back as it was; a new line stays,
    // with whatever else the cashier typed into it.
    if (field.dataset().State() == data::DataSetState::kEdit) {
      field.dataset().Cancel();
    }
    // This relies on Refuse not returning: falling through would write 0 into the cell.
    Refuse(QStringLiteral("Не вдалося обчислити \"%1\": вкажіть число або вираз на кшталт 2*3.")
               .arg(QString::fromStdString(text)));
  }
  field.SetAsCurrency(base::Currency::FromDouble(value));
}

void TfrmCashdesk::TypedCode(const std::string& text) {
  if (behaviour_.accumulate_amounts) {
    fdsContents().Cancel();
  }
  // Text of 13 characters is taken as a full code and passed on unchanged; any other length is
  // padded to an internal code.
  const std::string code = text.size() == 13 ? text : common::PadInternalCode(text);
  fdsContents().Cancel();
  // The scan changes the lines the grid is editing: it runs once the edit has ended.
  QMetaObject::invokeMethod(
      this, [this, code] { ScanBarcode(QString::fromStdString(code)); }, Qt::QueuedConnection);
}

void TfrmCashdesk::TypedTovarID(const std::string& text) {
  if (behaviour_.accumulate_amounts) {
    fdsContents().Cancel();
  }
  bool ok = false;
  // A typed goods id is translated into the first code of the goods and then treated like a scan.
  // Text that is no number, or goods without a code, starts no scan.
  const int id = QString::fromStdString(text).trimmed().toInt(&ok);
  if (!ok) {
    return;
  }
  const std::optional<std::string> code = Lookups().FirstCodeOf(id);
  if (!code) {
    return;
  }
  fdsContents().Cancel();
  QMetaObject::invokeMethod(
      this, [this, value = *code] { ScanBarcode(QString::fromStdString(value)); }, Qt::QueuedConnection);
}

// --- serial numbers --------------------------------------------------------------------------

void TfrmCashdesk::ScanOtherCode(const QString& scanned) {
  TfrmParentChild::ScanOtherCode(scanned);
  const std::string code = scanned.toStdString();
  // The range is offered only when SerialRangeOf accepts the previous and the new number as its
  // ends. If the cashier declines, just the scanned number is added.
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

void TfrmCashdesk::AddSerialRange(const std::string& code) {
  // Copied because the posts in the loop clear prev_serial_ through AfterLinePost.
  const std::string previous = prev_serial_;
  // The result is used below without a test, so callers must have found a range for the same pair
  // first, as ScanOtherCode does.
  const std::optional<TSerialRange> range = SerialRangeOf(previous, code);
  PostEditedLine();
  // Read once before the loop, because each scan moves the current line.
  const std::string tovar_code = fdsContents().FieldByName("TOVAR_CODE").AsString();
  for (const std::string& serial : range->ToAdd(previous)) {
    // One number that fails is skipped; the others still go on the check.
    try {
      // The scan leaves a line of the same goods current, and the serial number is then written to
      // that line in a second post.
      ScanBarcode(QString::fromStdString(tovar_code));
      if (!fdsContents().IsEditing()) {
        fdsContents().Edit();
      }
      fdsContents().FieldByName("SER_NUMB").SetAsString(serial);
      fdsContents().Post();
    } catch (const std::exception& error) {
      fdsContents().Cancel();
      WriteToLog("Serial number " + serial + " was not added: " + error.what(), common::LogLevel::kNormal);
    }
  }
  // The next range starts from the number just scanned, even if some numbers in between were
  // skipped.
  prev_serial_ = code;
  prev_serial_line_ = fdsContents().FieldByName("ID").Value();
}

// Records a single serial number. It gets a line of its own when the check is empty or the current
// line already has a number; otherwise the current line takes it.
void TfrmCashdesk::AddSerial(const std::string& code) {
  PostEditedLine();
  RefreshHead();
  if (!CheckIsOpen()) {
    CreateNewCheck();
    if (!CheckIsOpen()) {
      return;
    }
  }
  // Ends an incomplete edit that PostEditedLine left open, so the test below looks at a stored
  // line.
  fdsContents().Cancel();
  if (fdsContents().IsEmpty() || IsSet(fdsContents().FieldByName("SER_NUMB"))) {
    fdsContents().Append();
    fdsContents().FieldByName("CHECK_ID").SetAsInteger(CheckID());
    // Has to be set before the amount, which posts the line: the number is what names the goods
    // here.
    fdsContents().FieldByName("SER_NUMB").SetAsString(code);
    // A serial number stands for one piece of goods; the amount rule posts the line.
    fdsContents().FieldByName("AMOUNT").SetAsCurrency(base::Currency(1));
  } else {
    // A code typed by hand that no goods came in with is more likely a wrong code than a serial
    // number of the current line: the cashier decides.
    if (!Lookups().SerialKnown(code) &&
        !gui::CurrentPrompter().ConfirmYesNo(
            QStringLiteral("Код %1 не зареєстрований ні як товар, ні як серійний номер. Записати його "
                           "серійним номером товару \"%2\"?")
                .arg(QString::fromStdString(code), TovarName()))) {
      return;
    }
    fdsContents().Edit();
    fdsContents().FieldByName("SER_NUMB").SetAsString(code);
    fdsContents().Post();
  }
  // A line still in editing, or none at all, means the number was not stored, so it must not
  // become the start of a range.
  if (Editing(fdsContents()) || fdsContents().IsEmpty()) {
    return;
  }
  // The number led to no goods: the line is removed and reported just as for an unknown barcode.
  if (fdsContents().FieldByName("TOVAR_ID").IsNull()) {
    fdsContents().Delete();
    AfterLineDelete();
    gui::CurrentPrompter().Inform(QStringLiteral("Код ") + QString::fromStdString(code) +
                                  QStringLiteral(" в базі даних не зареєстрований."));
    return;
  }
  ShowStockLine();
  // Set only after the posts above, which clear it. The next serial scan takes this number as the
  // possible start of a range.
  prev_serial_ = code;
  prev_serial_line_ = fdsContents().FieldByName("ID").Value();
}

// --- internal codes --------------------------------------------------------------------------

void TfrmCashdesk::OpenScannedDocument(int doc_type, int doc_id) {
  // The document type in an internal code decides what the id stands for: a check to open, a
  // buyer's card, a worker who closes the check, or a market agent to link to it.
  switch (doc_type) {
    case kDocumentType:
      MainForm()->ShowDocument(doc_id, kDocumentType, 0, 0, 0);
      return;
    case common::CodeOf(common::DocType::kCounterparty): {
      // The id here is a card number and not a counterparty id, so it is translated before
      // SetClientID can use it.
      const std::optional<int> buyer = Lookups().BuyerByCard(std::to_string(doc_id));
      if (!buyer) {
        Refuse(QStringLiteral("Код картки ") + QString::number(doc_id) +
               QStringLiteral(" не зареєстровано у базі даних."));
      }
      // Reading the value without another test relies on Refuse not returning when the card is
      // unknown.
      SetClientID(*buyer);
      return;
    }
    case common::CodeOf(common::DocType::kWorker):
      // A worker's code closes the current check in that worker's name.
      CloseCheckAsUser(doc_id);
      return;
    case common::CodeOf(common::DocType::kMarketAgent):
      if (CheckIsOpen()) {
        Checks().LinkMarketAgent(doc_id, CheckID());
      }
      return;
    default:
      return;
  }
}

// --- weighing --------------------------------------------------------------------------------

void TfrmCashdesk::WeighLine() {
  if (!fdsContents().Active() || fdsContents().IsEmpty()) {
    return;
  }
  const std::string name = fdsContents().FieldByName("TOVAR_NAME").AsString();
  const int measure_id = Lookups().MeasureOf(fdsContents().FieldByName("TOVAR_ID").Value());
  // Goods with other measures are logged and keep the amount they have.
  if (measure_id != 2 && measure_id != 5 && measure_id != 6) {
    WriteToLog("Ігноруєтсья спроба зважити товар " + name + " з типом мірності " + std::to_string(measure_id),
               common::LogLevel::kNormal);
    return;
  }
  // The button is shown only while the service's scales are enabled.
  if (btn_refresh_weight_->isHidden()) {
    return;
  }
  WriteToLog("Зважуємо товар '" + name + "'", common::LogLevel::kDetail);
  // A reader supplied through services_ takes the place of the service's scales.
  const std::optional<int> grams = services_.read_scales ? services_.read_scales() : ReadServiceScales();
  if (!grams) {
    // No weight means no change: the line keeps the amount it was given.
    return;
  }
  if (!fdsContents().IsEditing()) {
    fdsContents().Edit();
  }
  // Raw units are ten-thousandths and the amount is in kilograms, so one gram is 10 units: 1250 g
  // gives 12500, which is 1.25. The product is formed in 64 bits.
  fdsContents().FieldByName("AMOUNT").SetAsCurrency(base::Currency::FromRaw(std::int64_t{*grams} * 10));
}

// Returns no value, and not zero, when there is no client or the call fails, so WeighLine leaves
// the amount alone. Only a failed call is reported to the cashier.
std::optional<int> TfrmCashdesk::ReadServiceScales() {
  CreateFiscal();
  if (!kelvarn_client_) {
    return std::nullopt;
  }
  const std::string scales = MainForm()->Kelvarn().ScalesName;
  nlohmann::json reply;
  try {
    RunServiceCall(QStringLiteral("Зважування…"), [&] { reply = kelvarn_client_->GetScalesWeight(scales); });
  } catch (const std::exception& error) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалося отримати дані з ваги: ") +
                                     QString::fromStdString(error.what()));
    return std::nullopt;
  }
  WriteToLog("Processing scales response: " + reply.dump(), common::LogLevel::kNormal);
  return ScalesGrams(reply);
}

}  // namespace cashdesk
