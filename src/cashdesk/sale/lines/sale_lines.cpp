/*
 * Carries out the cashier's work on the lines of a check: scanning codes and serial numbers,
 * checking typed cells, weighing, deleting and showing the stock. The rules hang on the dataset: a
 * change of AMOUNT posts the line, BeforePost vets it, and AfterPost reads the head again and
 * redraws the totals. Code that fills a new line therefore sets AMOUNT last. The fields
 * prev_serial_ and prev_serial_line_ tie one serial scan to the next, and a post or a move to
 * another line breaks that tie.
 */
#include "cashdesk/sale/lines/sale_lines.h"

#include <QCoreApplication>
#include <QLabel>
#include <cmath>

#include "base/numbers/format.h"
#include "cashdesk/sale/check/cashdesk_behaviour.h"
#include "cashdesk/sale/check/check_bottom_panel.h"
#include "cashdesk/sale/check/check_totals.h"
#include "cashdesk/sale/check/sale_state.h"
#include "cashdesk/sale/check/sale_stores.h"
#include "cashdesk/sale/lines/code_choice_dialog.h"
#include "cashdesk/sale/lines/sale_codes.h"
#include "cashdesk/sale/lines/sale_lines_sql.h"
#include "common/core/program/main_services.h"
#include "common/core/shop/ean_codes.h"
#include "common/ui/host/main_host.h"
#include "common/ui/mdi/head_lines_window.h"
#include "fb/error.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"

namespace cashdesk {
namespace {

bool IsSet(const data::Field& field) {
  return !field.IsNull() && !field.AsString().empty();
}

void EditIfNot(data::SqlDataSet& lines) {
  if (!lines.IsEditing()) {
    lines.Edit();
  }
}

common::TMainHost& Main() {
  return common::MainHost();
}

}  // namespace

void TSaleLines::ConfigureDataset() {
  ConfigureCheckLines(lines_);
  lines_.on_new_record = [](data::DataSet& record) { record.FieldByName("DELETED").SetAsInteger(0); };
  lines_.before_post = [this](data::DataSet&) { BeforePost(); };
  lines_.after_post = [this](data::DataSet&) { AfterPost(); };
  // A serial range makes sense only while the cashier is still on the line that took the last
  // serial, so leaving that line forgets it.
  lines_.after_scroll = [this](data::DataSet& record) {
    if (record.IsEmpty() || record.FieldByName("ID").Value() != prev_serial_line_) {
      prev_serial_.clear();
    }
  };
}

void TSaleLines::AttachFieldRules() {
  // What the database fills in is not typed.
  for (const char* filled : {"TOVAR_NAME", "TOVAR_SECNAME", "INC_SUMM", "OUT_SUMM", "SLL_SUMM", "PDV_SUMM",
                             "RDC_SUMM", "OUT_PRICE", "INC_PRICE"}) {
    lines_.FieldByName(filled).set_read_only(true);
  }
  data::Field& amount = lines_.FieldByName("AMOUNT");
  // The operators and E are let through because the cell takes expressions, which CellExpression
  // works out.
  amount.set_valid_chars("0123456789+-*/Ee" + amount.format_settings().decimal_separator);
  amount.on_set_text = [this](data::Field& field, const std::string& text) { CellExpression(field, text); };
  amount.on_change = [this](data::Field&) { AmountChanged(); };
  data::Field& price = lines_.FieldByName("SLL_PRICE");
  price.on_set_text = [this](data::Field& field, const std::string& text) { CellExpression(field, text); };
  // With a read-only price the whole edit of the line is dropped; otherwise the new price is
  // posted at once, without waiting for the cashier to leave the line.
  price.on_change = [this](data::Field&) {
    if (behaviour_.readonly_price) {
      lines_.Cancel();
    } else {
      lines_.Post();
    }
  };
  lines_.FieldByName("PERCREDUCE").on_change = [this](data::Field&) { lines_.Post(); };
  // Typed text is not stored in this field: TypedCode turns it into a scan. The goods id below
  // works the same way.
  lines_.FieldByName("TOVAR_CODE").on_set_text = [this](data::Field&, const std::string& text) {
    TypedCode(text);
  };
  lines_.FieldByName("TOVAR_ID").on_set_text = [this](data::Field&, const std::string& text) {
    TypedTovarID(text);
  };
}

int TSaleLines::TovarID() const {
  return common::TfrmHeadLines::IntField(lines_, "TOVAR_ID");
}

QString TSaleLines::TovarName() const {
  return lines_.Active() && !lines_.IsEmpty()
             ? QString::fromStdString(lines_.FieldByName("TOVAR_NAME").AsString())
             : QString();
}

QString TSaleLines::TovarSerial() const {
  return lines_.Active() && !lines_.IsEmpty()
             ? QString::fromStdString(lines_.FieldByName("SER_NUMB").AsString())
             : QString();
}

bool TSaleLines::Editing() const {
  return lines_.Active() && lines_.IsEditing();
}

// --- goods codes -----------------------------------------------------------------------------

void TSaleLines::PostEdited() {
  // A line that lacks its amount or its code is left in edit, and the caller decides what becomes
  // of it.
  if (Editing() && IsSet(lines_.FieldByName("AMOUNT")) && IsSet(lines_.FieldByName("TOVAR_CODE"))) {
    lines_.Post();
  }
}

// Saves the edited line if it is complete and throws away whatever could not be posted, so that
// the next step starts with no open edit.
void TSaleLines::PostOrCancelEdited() {
  PostEdited();
  lines_.Cancel();
}

void TSaleLines::ScanBarcode(const QString& scanned) {
  const std::string code = scanned.toStdString();
  // With the filter off, the search below can find a line that the filter would hide.
  lines_.SetFiltered(false);
  // The open edit is settled before the check is looked at, so that its amount is stored before a
  // repeated scan adds to it.
  PostOrCancelEdited();
  check_.Refresh();
  if (!check_.IsOpen()) {
    steps_.new_check();
  }
  // A new check may fail to open; the scan is then dropped without a line.
  if (!check_.IsOpen()) {
    return;
  }
  // When amounts are accumulated, a second scan of the same code raises the amount on its line,
  // from 2 to 3 for example. Setting the amount posts the line, so nothing more is needed here.
  if (behaviour_.accumulate_amounts && lines_.Locate("TOVAR_CODE", code)) {
    lines_.Edit();
    data::Field& amount = lines_.FieldByName("AMOUNT");
    amount.SetAsCurrency(amount.AsCurrency() + base::Currency(1));
    return;
  }
  lines_.Append();
  lines_.FieldByName("CHECK_ID").SetAsInteger(check_.CheckID());
  // A scales label carries the goods id and not a goods code, so TOVAR_ID is set instead of
  // TOVAR_CODE. In both branches the amount comes last because it posts the line.
  if (const std::optional<TWeightCode> weight = ParseWeightCode(code)) {
    lines_.FieldByName("TOVAR_ID").SetAsInteger(weight->tovar_id);
    lines_.FieldByName("AMOUNT").SetAsCurrency(weight->amount);
  } else {
    lines_.FieldByName("TOVAR_CODE").SetAsString(code);
    lines_.FieldByName("AMOUNT").SetAsCurrency(base::Currency(1));
  }
  if (Editing()) {
    return;  // the amount rule refused it
  }
  // The line is posted by now, and a goods id still missing from it means that the code is
  // unknown. Pending events are handled and the line looked at once more before it is dropped.
  if (lines_.IsEmpty() || lines_.FieldByName("TOVAR_ID").IsNull()) {
    QCoreApplication::processEvents();
    if (!lines_.IsEmpty() && !lines_.FieldByName("TOVAR_ID").IsNull()) {
      return;
    }
    DropUnknown(scanned);
    return;
  }
  // Weighing needs the posted line, from which it takes the goods and their name; it then replaces
  // the amount of 1 set above.
  Weigh();
  ShowStockLine();
  grid_.setFocus();
}

// The line is already posted, so it is deleted rather than cancelled. This happens before the
// message, so that the totals behind it no longer count the line.
void TSaleLines::DropUnknown(const QString& code) {
  if (!lines_.IsEmpty()) {
    lines_.Delete();
    AfterDelete();
  }
  gui::CurrentPrompter().Inform(QStringLiteral("Код ") + code +
                                QStringLiteral(" в базі даних не зареєстрований."));
}

void TSaleLines::AmountChanged() {
  if (!Editing()) {
    return;
  }
  const bool divisible = stores_.Lookups().Divisible(lines_.FieldByName("TOVAR_ID").Value());
  const data::Field& amount = lines_.FieldByName("AMOUNT");
  if (!divisible && !amount.IsNull() && !IsWholeAmount(amount.AsFloat())) {
    // Said, not only undone: a scanned weight label of such goods would vanish without a word.
    const QString refused = QString::number(amount.AsFloat(), 'f', 3).replace('.', ',');
    // The edit is undone and the totals redrawn before the refusal, so the cashier does not see a
    // total with the refused amount. An amount of 0.5 reads "0,500" in the message.
    lines_.Cancel();
    totals_.Show();
    common::TfrmHeadLines::Refuse(
        QStringLiteral("Цей товар продається лише цілими одиницями: кількість %1 не прийнято.").arg(refused));
  }
  try {
    lines_.Post();
  } catch (const fb::Error& error) {
    // Refused by the database (a return beyond its sale, a closed check): the line stays as it was.
    lines_.Cancel();
    totals_.Show();
    common::TfrmHeadLines::Refuse(QString::fromStdString(common::DatabaseErrorText(error.what())));
  }
}

// Vets a line just before it is written and gives it its check. The amount is demanded of new
// lines only, so changing an existing line does not go through that test.
void TSaleLines::BeforePost() {
  const bool inserting = lines_.State() == data::DataSetState::kInsert;
  const data::Field& amount = lines_.FieldByName("AMOUNT");
  // The sign is ignored: -2 passes, while 0 and 0.0005 are refused, being less than a thousandth.
  if (inserting && (amount.IsNull() || std::abs(amount.AsFloat()) < 0.001)) {
    lines_.Cancel();
    common::TfrmHeadLines::Refuse(QStringLiteral("Ви повинні вказати кількість товару."));
  }
  // One of the three is enough, which is how a line with only a serial number gets through from
  // AddSerial.
  if (!IsSet(lines_.FieldByName("TOVAR_ID")) && !IsSet(lines_.FieldByName("TOVAR_CODE")) &&
      !IsSet(lines_.FieldByName("SER_NUMB"))) {
    lines_.Cancel();
    common::TfrmHeadLines::Refuse(QStringLiteral("Ви не вибрали ніякий товар"));
  }
  // The scans set the check themselves; a line begun in the grid gets it here.
  if (lines_.FieldByName("CHECK_ID").IsNull()) {
    lines_.FieldByName("CHECK_ID").SetAsInteger(check_.CheckID());
  }
}

void TSaleLines::AfterPost() {
  const bool others_changed = check_.Refresh();
  totals_.Show();
  // The post read its own line back; the others are read again only when the database changed them
  // too, as the head's stamp tells, or a long check would cost more with every line.
  if (others_changed) {
    // Both are read before the refresh, which loads the lines anew and may lose the cashier's
    // place. The accounting method then decides which of them leads back to the line.
    const fb::Value position = lines_.FieldByName("PAPER_POS").Value();
    const fb::Value id = lines_.FieldByName("ID").Value();
    lines_.FullRefresh();
    if (Main().AccountingMethod() == 1) {
      lines_.Locate("PAPER_POS", position);
    } else {
      lines_.Locate("ID", id);
    }
  }
  steps_.read_list_changes(check_.CheckID());
  // Every post ends the series of serials. The serial methods set prev_serial_ again after their
  // own posts, so only serial scans in a row form a range.
  prev_serial_.clear();
}

// Lines are deleted only from an open check; in any other state the call does nothing.
void TSaleLines::Delete() {
  if (!lines_.Active() || lines_.IsEmpty() || !check_.IsOpen()) {
    return;
  }
  lines_.Delete();
  AfterDelete();
}

void TSaleLines::AfterDelete() {
  check_.Refresh();
  steps_.read_list_changes(check_.CheckID());
  totals_.Show();
  // When the last line is gone the dataset is opened afresh, and the layout is saved before the
  // close and loaded after the open so that it survives.
  if (lines_.IsEmpty()) {
    steps_.save_layout();
    lines_.Close();
    lines_.Open();
    steps_.load_layout();
  }
}

// Works out what was typed into an amount or price cell: "2*3" stores 6. The present value, or 0
// for an empty cell, goes to the evaluator along with the text.
void TSaleLines::CellExpression(data::Field& field, const std::string& text) {
  const double current = field.IsNull() ? 0.0 : field.AsFloat();
  base::Currency value;
  QString refusal;
  try {
    value = base::Currency::FromDouble(EvaluateCellText(text, current));
  } catch (const base::CurrencyError&) {
    // Handlers are tried in order, so this narrower one stays ahead of the general one to keep its
    // own wording.
    refusal = QStringLiteral("Не вдалося обчислити \"%1\": число завелике.");
  } catch (const std::exception&) {
    refusal = QStringLiteral("Не вдалося обчислити \"%1\": вкажіть число або вираз на кшталт 2*3.");
  }
  if (!refusal.isEmpty()) {
    // Malformed: the cell keeps its value. A line being edited goes back as it was; a new line stays,
    // with whatever else the cashier typed into it.
    if (field.dataset().State() == data::DataSetState::kEdit) {
      field.dataset().Cancel();
    }
    common::TfrmHeadLines::Refuse(refusal.arg(QString::fromStdString(text)));
  }
  // Setting the value fires the field's change rule, so a valid entry also posts the line or, for
  // a read-only price, cancels it.
  field.SetAsCurrency(value);
}

// Queues a scan on the window's event loop. The code is captured by value because the caller's
// string is gone by then, and Qt drops the call if the window is destroyed first.
void TSaleLines::ScanLater(const std::string& code) {
  // The scan changes the lines the grid is editing: it runs once the edit has ended.
  QMetaObject::invokeMethod(
      &window_, [this, code] { steps_.scan(QString::fromStdString(code)); }, Qt::QueuedConnection);
}

void TSaleLines::TypedCode(const std::string& text) {
  if (behaviour_.accumulate_amounts) {
    lines_.Cancel();
  }
  // 13 characters are taken as a full barcode; any other length goes through the padding of
  // internal codes.
  const std::string code = text.size() == 13 ? text : common::PadInternalCode(text);
  // The edited line goes back as it was: the typed code becomes a scan of its own and does not
  // change the goods of this line.
  lines_.Cancel();
  ScanLater(code);
}

// Turns a typed goods id into a scan of that goods' first code. Text that is no whole number, or
// goods without a code, starts no scan.
void TSaleLines::TypedTovarID(const std::string& text) {
  if (behaviour_.accumulate_amounts) {
    lines_.Cancel();
  }
  bool ok = false;
  const int id = QString::fromStdString(text).trimmed().toInt(&ok);
  if (!ok) {
    return;
  }
  const std::optional<std::string> code = stores_.Lookups().FirstCodeOf(id);
  if (!code) {
    return;
  }
  lines_.Cancel();
  ScanLater(*code);
}

// Lets the cashier swap the code of the current line for another code of the same goods. It does
// nothing without a dialog, a goods id or a way to run the dialog.
void TSaleLines::ChooseCode() {
  const int tovar = TovarID();
  if (code_dialog_ == nullptr || tovar <= 0 || !steps_.run_modal) {
    return;
  }
  code_dialog_->SetTovarID(tovar);
  // An accepted dialog with no current row gives an empty code and counts as a cancel.
  if (!steps_.run_modal(*code_dialog_) || code_dialog_->TovarCode().isEmpty()) {
    return;
  }
  EditIfNot(lines_);
  lines_.FieldByName("TOVAR_CODE").SetAsString(code_dialog_->TovarCode().toStdString());
  lines_.Post();
}

// --- serial numbers --------------------------------------------------------------------------

void TSaleLines::ScanSerial(const QString& scanned) {
  const std::string code = scanned.toStdString();
  // After "AB00012" a scan of "AB00015" brings up the question; a yes adds 13, 14 and 15, and a no
  // adds only the number just scanned.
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

void TSaleLines::AddSerialRange(const std::string& code) {
  // A copy is needed because the posts below clear prev_serial_. The range surely exists, as
  // ScanSerial has just tested the same pair.
  const std::string previous = prev_serial_;
  const std::optional<TSerialRange> range = SerialRangeOf(previous, code);
  PostEdited();
  // Read before the loop, since each scan moves to another line.
  const std::string tovar_code = lines_.FieldByName("TOVAR_CODE").AsString();
  for (const std::string& serial : range->ToAdd(previous)) {
    // One number that fails is skipped; the others still go on the check.
    try {
      // The scan posts a line for the goods first; the serial number is then written to that line
      // with a second post.
      ScanBarcode(QString::fromStdString(tovar_code));
      EditIfNot(lines_);
      lines_.FieldByName("SER_NUMB").SetAsString(serial);
      lines_.Post();
    } catch (const std::exception& error) {
      lines_.Cancel();
      Main().WriteToLog("Serial number " + serial + " was not added: " + error.what(),
                        common::LogLevel::kNormal);
    }
  }
  // Set after the loop, whose posts have cleared it, so that the next scan can continue from this
  // number.
  prev_serial_ = code;
  prev_serial_line_ = lines_.FieldByName("ID").Value();
}

void TSaleLines::AddSerial(const std::string& code) {
  PostEdited();
  check_.Refresh();
  if (!check_.IsOpen()) {
    steps_.new_check();
    if (!check_.IsOpen()) {
      return;
    }
  }
  // Drops an edit that PostEdited found incomplete, so the test below looks at a stored line.
  lines_.Cancel();
  // A current line without a serial takes this one; an empty check or a line that has its serial
  // already calls for a new line.
  if (lines_.IsEmpty() || IsSet(lines_.FieldByName("SER_NUMB"))) {
    lines_.Append();
    lines_.FieldByName("CHECK_ID").SetAsInteger(check_.CheckID());
    // Goes in before the amount, or the line would be posted with neither goods nor serial and be
    // refused.
    lines_.FieldByName("SER_NUMB").SetAsString(code);
    // A serial number stands for one piece of goods; the amount rule posts the line.
    lines_.FieldByName("AMOUNT").SetAsCurrency(base::Currency(1));
  } else {
    // A code typed by hand that no goods came in with is more likely a wrong code than a serial
    // number of the current line: the cashier decides.
    if (!stores_.Lookups().SerialKnown(code) &&
        !gui::CurrentPrompter().ConfirmYesNo(
            QStringLiteral("Код %1 не зареєстрований ні як товар, ні як серійний номер. Записати його "
                           "серійним номером товару \"%2\"?")
                .arg(QString::fromStdString(code), TovarName()))) {
      return;
    }
    lines_.Edit();
    lines_.FieldByName("SER_NUMB").SetAsString(code);
    lines_.Post();
  }
  if (Editing() || lines_.IsEmpty()) {
    return;
  }
  // The post brought back no goods for this serial number, so the line goes the way of an unknown
  // code.
  if (lines_.FieldByName("TOVAR_ID").IsNull()) {
    DropUnknown(QString::fromStdString(code));
    return;
  }
  ShowStockLine();
  // Must follow the posts above, which clear it; the line's ID lets after_scroll tell when the
  // cashier has moved on.
  prev_serial_ = code;
  prev_serial_line_ = lines_.FieldByName("ID").Value();
}

// --- weighing and stock ----------------------------------------------------------------------

void TSaleLines::Weigh() {
  if (!lines_.Active() || lines_.IsEmpty()) {
    return;
  }
  const std::string name = lines_.FieldByName("TOVAR_NAME").AsString();
  const int measure_id = stores_.Lookups().MeasureOf(lines_.FieldByName("TOVAR_ID").Value());
  // Goods with any other measure id are not weighed: the attempt is logged and the amount stays as
  // it was.
  if (measure_id != 2 && measure_id != 5 && measure_id != 6) {
    Main().WriteToLog(
        "Ігноруєтсья спроба зважити товар " + name + " з типом мірності " + std::to_string(measure_id),
        common::LogLevel::kNormal);
    return;
  }
  // The button is shown only while the service's scales are enabled.
  if (!panel_.ScalesShown()) {
    return;
  }
  Main().WriteToLog("Зважуємо товар '" + name + "'", common::LogLevel::kDetail);
  const std::optional<int> grams = steps_.read_scales();
  // No reading from the scales leaves the amount the line already has.
  if (!grams) {
    return;
  }
  EditIfNot(lines_);
  // 1250 grams become raw 12500, which is 1.25 kg. Setting the amount posts the line again.
  lines_.FieldByName("AMOUNT").SetAsCurrency(base::Currency::FromRaw(std::int64_t{*grams} * 10));
}

void TSaleLines::ShowStockLine() {
  // isVisibleTo asks whether the label would show together with the window, so it holds even while
  // the window itself is hidden. With the label off, the stock is not looked up at all.
  if (!panel_.lblRestNow()->isVisibleTo(&window_) || !lines_.Active() || lines_.IsEmpty()) {
    return;
  }
  const fb::Value tovar = lines_.FieldByName("TOVAR_ID").Value();
  if (tovar.IsNull()) {
    return;
  }
  TSaleLookups lookups = stores_.Lookups();
  const double stock = lookups.StockAt(tovar, Main().StorageID());
  const std::optional<TGoodsStockRule> rule = lookups.StockRule(tovar);
  if (!rule) {
    return;
  }
  const std::string name = lines_.FieldByName("TOVAR_NAME").AsString();
  if (rule->kind == 1) {
    // A stock within a hundredth of a whole number reads as that number.
    const double rounded = std::round(stock);
    // 4.992 is 0.008 from 5 and reads as 5, while 4.98 is printed as a fraction.
    const std::string text =
        std::fabs(stock - rounded) <= 0.01
            ? base::Format("Залишилось %d одиниць товару %s ", static_cast<long long>(rounded), name)
            : base::Format("Залишилось %f одиниць товару %s ", stock, name);
    // The colour goes by the unrounded stock, and reaching the minimum is enough: with a minimum
    // of 3 a stock of 3 is red.
    panel_.ShowRestMessage(QString::fromStdString(text),
                           rule->min_amount >= stock ? QColor(Qt::red) : QColor(Qt::black));
  } else if (rule->kind == 2) {
    // The count of a service is shown without its sign, so a stock of -7 reads as 7 times. A rule
    // of any other kind shows no message.
    panel_.ShowRestMessage(
        QString::fromStdString(base::Format("Послуга %s надавалась %f разів", name, std::fabs(stock))),
        Qt::black);
  }
}

}  // namespace cashdesk
