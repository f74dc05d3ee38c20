/*
 * Turns what a cashier scans, types or weighs into lines of the current check, all through the
 * window's one lines dataset. Assigning a field can do more than store a value: the rules attached
 * to AMOUNT, SLL_PRICE and PERCREDUCE post or cancel the line from inside the assignment. New
 * lines therefore get their goods first and their amount last, and the code then looks at the
 * dataset's state to learn how the post went. After a post or a delete, the head, the check list
 * and the summary are brought up to date. The last serial number is shared state that posts and
 * moves clear.
 */
#include "cashdesk/sale/sale_lines.h"

#include <QCoreApplication>
#include <QLabel>
#include <cmath>

#include "base/numbers/format.h"
#include "cashdesk/sale/cashdesk_window.h"
#include "cashdesk/sale/check_bottom_panel.h"
#include "cashdesk/sale/check_refresh.h"
#include "cashdesk/sale/code_choice_dialog.h"
#include "cashdesk/sale/sale_codes.h"
#include "common/core/program/main_services.h"
#include "common/core/shop/ean_codes.h"
#include "common/ui/shell/main_window_base.h"
#include "fb/error.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"

namespace cashdesk {
namespace {

bool IsSet(const data::Field& field) {
  return !field.IsNull() && !field.AsString().empty();
}

// Counts a newly appended line as well as one being edited; AmountChanged relies on this to post
// the lines ScanBarcode appends.
bool Editing(const data::SqlDataSet& dataset) {
  return dataset.Active() && dataset.IsEditing();
}

// Callers need not know whether an earlier step left an edit open or its post has already closed
// it.
void EditIfNot(data::SqlDataSet& lines) {
  if (!lines.IsEditing()) {
    lines.Edit();
  }
}

// The pointer is not tested, so the main form must exist before a line is posted, weighed or
// logged.
common::TfrmParentMain& Main() {
  return *common::ParentMainForm();
}

}  // namespace

void TSaleLines::ConfigureDataset() {
  data::SqlDataSet& lines = window_.fdsContents();
  lines.on_new_record = [](data::DataSet& record) { record.FieldByName("DELETED").SetAsInteger(0); };
  lines.before_post = [this](data::DataSet&) { BeforePost(); };
  lines.after_post = [this](data::DataSet&) { AfterPost(); };
  lines.after_scroll = [this](data::DataSet& record) {
    if (record.IsEmpty() || record.FieldByName("ID").Value() != prev_serial_line_) {
      prev_serial_.clear();
    }
  };
}

// Two hooks work together: on_set_text receives typed text and decides what is stored, on_change
// acts once the value has changed. For AMOUNT and SLL_PRICE they chain, since CellExpression
// assigns the computed number and that assignment sets off the change rule.
void TSaleLines::AttachFieldRules() {
  data::SqlDataSet& lines = window_.fdsContents();
  // What the database fills in is not typed.
  for (const char* filled : {"TOVAR_NAME", "TOVAR_SECNAME", "INC_SUMM", "OUT_SUMM", "SLL_SUMM", "PDV_SUMM",
                             "RDC_SUMM", "OUT_PRICE", "INC_PRICE"}) {
    lines.FieldByName(filled).set_read_only(true);
  }
  data::Field& amount = lines.FieldByName("AMOUNT");
  // The operators and the exponent let a sum such as 2*3 be typed as an amount. The decimal
  // separator comes from the field's own format settings, so it follows them.
  amount.set_valid_chars("0123456789+-*/Ee" + amount.format_settings().decimal_separator);
  amount.on_set_text = [this](data::Field& field, const std::string& text) { CellExpression(field, text); };
  amount.on_change = [this](data::Field&) { AmountChanged(); };
  data::Field& price = lines.FieldByName("SLL_PRICE");
  price.on_set_text = [this](data::Field& field, const std::string& text) { CellExpression(field, text); };
  // With a read-only price the whole edit is cancelled, other unsaved changes of the line
  // included; otherwise the new price is posted at once.
  price.on_change = [this, &lines](data::Field&) {
    if (window_.Behaviour().readonly_price) {
      lines.Cancel();
    } else {
      lines.Post();
    }
  };
  lines.FieldByName("PERCREDUCE").on_change = [&lines](data::Field&) { lines.Post(); };
  // The typed text is not stored in the cell: TypedCode and TypedTovarID turn it into a scan, so
  // typed goods go the same way as scanned ones.
  lines.FieldByName("TOVAR_CODE").on_set_text = [this](data::Field&, const std::string& text) {
    TypedCode(text);
  };
  lines.FieldByName("TOVAR_ID").on_set_text = [this](data::Field&, const std::string& text) {
    TypedTovarID(text);
  };
}

// --- goods codes -----------------------------------------------------------------------------

void TSaleLines::PostEdited() {
  data::SqlDataSet& lines = window_.fdsContents();
  // Stricter than BeforePost, which also accepts goods known by TOVAR_ID or SER_NUMB alone. An
  // edit that fails this test stays open.
  if (Editing(lines) && IsSet(lines.FieldByName("AMOUNT")) && IsSet(lines.FieldByName("TOVAR_CODE"))) {
    lines.Post();
  }
}

void TSaleLines::PostOrCancelEdited() {
  PostEdited();
  // Runs after a successful post too, when no edit is left to undo; its work is to drop the line
  // PostEdited passed over.
  window_.fdsContents().Cancel();
}

// Settles the open edit, makes sure a check is open, then raises the amount of an existing line or
// appends a new one, and ends with weighing and the stock line. AddSerialRange also uses it to
// make one line per serial number.
void TSaleLines::ScanBarcode(const QString& scanned) {
  data::SqlDataSet& lines = window_.fdsContents();
  const std::string code = scanned.toStdString();
  // A filter left on could hide the line that Locate has to find below.
  lines.SetFiltered(false);
  PostOrCancelEdited();
  // The head is read again before the test, so that the decision to create a check rests on its
  // present state.
  window_.RefreshHead();
  if (!window_.CheckIsOpen()) {
    window_.CreateNewCheck();
  }
  // Creating a check can leave none open; the scan is then dropped before a line is added.
  if (!window_.CheckIsOpen()) {
    return;
  }
  // A second scan of the same code takes the line from 1 to 2. The assignment sets off
  // AmountChanged, which posts, so there is no Post here, and neither weighing nor the stock line
  // follows.
  if (window_.Behaviour().accumulate_amounts && lines.Locate("TOVAR_CODE", code)) {
    lines.Edit();
    data::Field& amount = lines.FieldByName("AMOUNT");
    amount.SetAsCurrency(amount.AsCurrency() + base::Currency(1));
    return;
  }
  lines.Append();
  lines.FieldByName("CHECK_ID").SetAsInteger(window_.CheckID());
  // A weight code carries its own goods id and amount, so the line is known by TOVAR_ID instead of
  // a code. In both branches the amount comes last: setting it posts the line, and BeforePost
  // wants the goods named by then.
  if (const std::optional<TWeightCode> weight = ParseWeightCode(code)) {
    lines.FieldByName("TOVAR_ID").SetAsInteger(weight->tovar_id);
    lines.FieldByName("AMOUNT").SetAsCurrency(weight->amount);
  } else {
    lines.FieldByName("TOVAR_CODE").SetAsString(code);
    lines.FieldByName("AMOUNT").SetAsCurrency(base::Currency(1));
  }
  if (Editing(lines)) {
    return;  // the amount rule refused it
  }
  // The line is posted by now, and a missing TOVAR_ID means the database found no goods for it.
  // Pending events are handled and the line is looked at once more before it is dropped.
  if (lines.IsEmpty() || lines.FieldByName("TOVAR_ID").IsNull()) {
    QCoreApplication::processEvents();
    if (!lines.IsEmpty() && !lines.FieldByName("TOVAR_ID").IsNull()) {
      return;
    }
    DropUnknown(scanned);
    return;
  }
  // Has to follow the post, because the measure is looked up by the TOVAR_ID which the database
  // fills in.
  Weigh();
  ShowStockLine();
  window_.edbContents()->setFocus();
}

void TSaleLines::DropUnknown(const QString& code) {
  data::SqlDataSet& lines = window_.fdsContents();
  // ConfigureDataset hooks no delete event, so AfterDelete is called by hand after the delete.
  // With no line left, the cashier still gets the message.
  if (!lines.IsEmpty()) {
    lines.Delete();
    AfterDelete();
  }
  gui::CurrentPrompter().Inform(QStringLiteral("Код ") + code +
                                QStringLiteral(" в базі даних не зареєстрований."));
}

void TSaleLines::AmountChanged() {
  data::SqlDataSet& lines = window_.fdsContents();
  if (!Editing(lines)) {
    return;
  }
  const bool divisible = window_.Lookups().Divisible(lines.FieldByName("TOVAR_ID").Value());
  const data::Field& amount = lines.FieldByName("AMOUNT");
  // An amount of 1.5 for goods that are not divisible drops the edit without a message; a whole
  // amount such as 2 goes on to the post.
  if (!divisible && !amount.IsNull() && !IsWholeAmount(amount.AsFloat())) {
    lines.Cancel();
    window_.ShowSummary();
    return;
  }
  try {
    lines.Post();
  } catch (const fb::Error& error) {
    // Refused by the database (a return beyond its sale, a closed check): the line stays as it was.
    lines.Cancel();
    // The cancel and the summary come before the refusal, so the window already shows the kept
    // values when the cashier reads it.
    window_.ShowSummary();
    TfrmCashdesk::Refuse(QString::fromStdString(common::DatabaseErrorText(error.what())));
  }
}

void TSaleLines::BeforePost() {
  data::SqlDataSet& lines = window_.fdsContents();
  const bool inserting = lines.State() == data::DataSetState::kInsert;
  const data::Field& amount = lines.FieldByName("AMOUNT");
  // The absolute value lets a return of -1 through while 0 or 0.0005 is refused. The test covers
  // new lines; an existing line changed to 0 is left to the database.
  if (inserting && (amount.IsNull() || std::abs(amount.AsFloat()) < 0.001)) {
    lines.Cancel();
    TfrmCashdesk::Refuse(QStringLiteral("Ви повинні вказати кількість товару."));
  }
  // One of the three is enough: a weight code gives TOVAR_ID, a scan gives TOVAR_CODE, and
  // AddSerial appends a line with SER_NUMB alone.
  if (!IsSet(lines.FieldByName("TOVAR_ID")) && !IsSet(lines.FieldByName("TOVAR_CODE")) &&
      !IsSet(lines.FieldByName("SER_NUMB"))) {
    lines.Cancel();
    TfrmCashdesk::Refuse(QStringLiteral("Ви не вибрали ніякий товар"));
  }
  // ScanBarcode and AddSerial set the check themselves; this covers a line begun some other way.
  if (lines.FieldByName("CHECK_ID").IsNull()) {
    lines.FieldByName("CHECK_ID").SetAsInteger(window_.CheckID());
  }
}

void TSaleLines::AfterPost() {
  data::SqlDataSet& lines = window_.fdsContents();
  window_.RefreshHead();
  window_.ShowSummary();
  // The post read its own line back; the others are read again only where the database may have
  // changed them too, or a long check would cost more with every line.
  if (PostMayChangeOtherLines(window_.fdsHeaders(), Main().AccountingMethod())) {
    // Both keys are taken before the refresh, since afterwards the dataset may stand on another
    // line. Accounting method 1 finds the line again by PAPER_POS, the others by ID.
    const fb::Value position = lines.FieldByName("PAPER_POS").Value();
    const fb::Value id = lines.FieldByName("ID").Value();
    lines.FullRefresh();
    if (Main().AccountingMethod() == 1) {
      lines.Locate("PAPER_POS", position);
    } else {
      lines.Locate("ID", id);
    }
  }
  window_.ReadListChanges(window_.CheckID());
  // Because of this, AddSerial and AddSerialRange store the serial number after their last post,
  // not before it.
  prev_serial_.clear();
}

void TSaleLines::Delete() {
  data::SqlDataSet& lines = window_.fdsContents();
  if (!lines.Active() || lines.IsEmpty() || !window_.CheckIsOpen()) {
    return;
  }
  lines.Delete();
  AfterDelete();
}

void TSaleLines::AfterDelete() {
  data::SqlDataSet& lines = window_.fdsContents();
  window_.RefreshHead();
  window_.ReadListChanges(window_.CheckID());
  window_.ShowSummary();
  // When the last line has gone the dataset is reopened. The settings are saved before the close
  // and loaded after the open, so that they carry over.
  if (lines.IsEmpty()) {
    window_.SaveSettings();
    lines.Close();
    lines.Open();
    window_.LoadSettings();
  }
}

// A null cell counts as 0 for the expression. Typing 2*3 assigns 6, and that assignment sets off
// the field's change rule, which posts or cancels the line.
void TSaleLines::CellExpression(data::Field& field, const std::string& text) {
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
    // The method counts on Refuse not returning here: if it did, the assignment below would write
    // 0 into the cell.
    TfrmCashdesk::Refuse(QStringLiteral("Не вдалося обчислити \"%1\": вкажіть число або вираз на кшталт 2*3.")
                             .arg(QString::fromStdString(text)));
  }
  field.SetAsCurrency(base::Currency::FromDouble(value));
}

// The lambda holds its own copy of the code, because the caller's string may be gone when it runs.
// With the window as context object, Qt discards the queued call if the window is destroyed first.
void TSaleLines::ScanLater(const std::string& code) {
  // The scan changes the lines the grid is editing: it runs once the edit has ended.
  QMetaObject::invokeMethod(
      &window_, [this, code] { window_.ScanBarcode(QString::fromStdString(code)); }, Qt::QueuedConnection);
}

void TSaleLines::TypedCode(const std::string& text) {
  data::SqlDataSet& lines = window_.fdsContents();
  if (window_.Behaviour().accumulate_amounts) {
    lines.Cancel();
  }
  // A text of 13 characters, the length of an EAN-13 code, is scanned as typed; a shorter or
  // longer one such as 123 goes through PadInternalCode.
  const std::string code = text.size() == 13 ? text : common::PadInternalCode(text);
  lines.Cancel();
  ScanLater(code);
}

void TSaleLines::TypedTovarID(const std::string& text) {
  data::SqlDataSet& lines = window_.fdsContents();
  if (window_.Behaviour().accumulate_amounts) {
    lines.Cancel();
  }
  bool ok = false;
  const int id = QString::fromStdString(text).trimmed().toInt(&ok);
  // Text such as 12a, or an id without a code, queues no scan. The edit then stays open unless
  // accumulating has already cancelled it above.
  if (!ok) {
    return;
  }
  const std::optional<std::string> code = window_.Lookups().FirstCodeOf(id);
  if (!code) {
    return;
  }
  lines.Cancel();
  ScanLater(*code);
}

void TSaleLines::ChooseCode() {
  const TCashdeskServices& services = window_.Services();
  const int tovar = window_.TovarID();
  if (code_dialog_ == nullptr || tovar <= 0 || !services.run_modal) {
    return;
  }
  code_dialog_->SetTovarID(tovar);
  if (!services.run_modal(*code_dialog_) || code_dialog_->TovarCode().isEmpty()) {
    return;
  }
  data::SqlDataSet& lines = window_.fdsContents();
  EditIfNot(lines);
  lines.FieldByName("TOVAR_CODE").SetAsString(code_dialog_->TovarCode().toStdString());
  // TOVAR_CODE has no change rule, so the post has to be explicit here.
  lines.Post();
}

// --- serial numbers --------------------------------------------------------------------------

void TSaleLines::ScanSerial(const QString& scanned) {
  const std::string code = scanned.toStdString();
  // When the cashier declines the range, the number just scanned still goes on alone through
  // AddSerial.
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
  data::SqlDataSet& lines = window_.fdsContents();
  // A copy is needed because the posts below clear prev_serial_. The range is dereferenced without
  // a test, so call this only after SerialRangeOf has given a range, as ScanSerial does.
  const std::string previous = prev_serial_;
  const std::optional<TSerialRange> range = SerialRangeOf(previous, code);
  PostEdited();
  const std::string tovar_code = lines.FieldByName("TOVAR_CODE").AsString();
  for (const std::string& serial : range->ToAdd(previous)) {
    // One number that fails is skipped; the others still go on the check.
    try {
      // The scan posts a line of the same goods first; the serial number is then written in a
      // second edit of that line.
      ScanBarcode(QString::fromStdString(tovar_code));
      EditIfNot(lines);
      lines.FieldByName("SER_NUMB").SetAsString(serial);
      lines.Post();
    } catch (const std::exception& error) {
      // Clears the failed edit so that the next number starts from a settled line.
      lines.Cancel();
      Main().WriteToLog("Serial number " + serial + " was not added: " + error.what(),
                        common::LogLevel::kNormal);
    }
  }
  prev_serial_ = code;
  prev_serial_line_ = lines.FieldByName("ID").Value();
}

void TSaleLines::AddSerial(const std::string& code) {
  data::SqlDataSet& lines = window_.fdsContents();
  PostEdited();
  window_.RefreshHead();
  if (!window_.CheckIsOpen()) {
    window_.CreateNewCheck();
    if (!window_.CheckIsOpen()) {
      return;
    }
  }
  lines.Cancel();
  // A current line without a serial number takes this one; if it already has one, or there is no
  // line, a new line is appended. Two scans after one goods code thus fill that line and then add
  // a second.
  if (lines.IsEmpty() || IsSet(lines.FieldByName("SER_NUMB"))) {
    lines.Append();
    lines.FieldByName("CHECK_ID").SetAsInteger(window_.CheckID());
    lines.FieldByName("SER_NUMB").SetAsString(code);
    // A serial number stands for one piece of goods; the amount rule posts the line.
    lines.FieldByName("AMOUNT").SetAsCurrency(base::Currency(1));
  } else {
    // A code typed by hand that no goods came in with is more likely a wrong code than a serial
    // number of the current line: the cashier decides.
    if (!window_.Lookups().SerialKnown(code) &&
        !gui::CurrentPrompter().ConfirmYesNo(
            QStringLiteral("Код %1 не зареєстрований ні як товар, ні як серійний номер. Записати його "
                           "серійним номером товару \"%2\"?")
                .arg(QString::fromStdString(code), window_.TovarName()))) {
      return;
    }
    lines.Edit();
    lines.FieldByName("SER_NUMB").SetAsString(code);
    lines.Post();
  }
  // A line still in edit was not posted, so there are no goods to judge yet.
  if (Editing(lines) || lines.IsEmpty()) {
    return;
  }
  if (lines.FieldByName("TOVAR_ID").IsNull()) {
    DropUnknown(QString::fromStdString(code));
    return;
  }
  ShowStockLine();
  prev_serial_ = code;
  prev_serial_line_ = lines.FieldByName("ID").Value();
}

// --- weighing and stock ----------------------------------------------------------------------

void TSaleLines::Weigh() {
  data::SqlDataSet& lines = window_.fdsContents();
  if (!lines.Active() || lines.IsEmpty()) {
    return;
  }
  const std::string name = lines.FieldByName("TOVAR_NAME").AsString();
  const int measure_id = window_.Lookups().MeasureOf(lines.FieldByName("TOVAR_ID").Value());
  // For other measures the amount stays as it was, for example the 1 set by the scan.
  if (measure_id != 2 && measure_id != 5 && measure_id != 6) {
    Main().WriteToLog(
        "Ігноруєтсья спроба зважити товар " + name + " з типом мірності " + std::to_string(measure_id),
        common::LogLevel::kNormal);
    return;
  }
  // The button is shown only while the service's scales are enabled.
  if (!window_.BottomPanel().ScalesShown()) {
    return;
  }
  Main().WriteToLog("Зважуємо товар '" + name + "'", common::LogLevel::kDetail);
  const TCashdeskServices& services = window_.Services();
  // A reader supplied by the program takes precedence over the window's own devices. No reading
  // leaves the amount alone.
  const std::optional<int> grams =
      services.read_scales ? services.read_scales() : window_.Devices().ReadScales();
  if (!grams) {
    return;
  }
  EditIfNot(lines);
  // 250 grams become a raw value of 2500. Widening to 64 bits before multiplying keeps a large
  // reading from overflowing, and the assignment posts the line through AmountChanged.
  lines.FieldByName("AMOUNT").SetAsCurrency(base::Currency::FromRaw(std::int64_t{*grams} * 10));
}

void TSaleLines::ShowStockLine() {
  TCheckBottomPanel& panel = window_.BottomPanel();
  const data::SqlDataSet& lines = window_.fdsContents();
  // Nothing is looked up while the label is hidden. isVisibleTo asks about the label relative to
  // the window, so a window not yet on screen does not count as a hidden label.
  if (!panel.lblRestNow()->isVisibleTo(&window_) || !lines.Active() || lines.IsEmpty()) {
    return;
  }
  const fb::Value tovar = lines.FieldByName("TOVAR_ID").Value();
  if (tovar.IsNull()) {
    return;
  }
  TSaleLookups lookups = window_.Lookups();
  const double stock = lookups.StockAt(tovar, Main().StorageID());
  const std::optional<TGoodsStockRule> rule = lookups.StockRule(tovar);
  if (!rule) {
    return;
  }
  const std::string name = lines.FieldByName("TOVAR_NAME").AsString();
  if (rule->kind == 1) {
    // A stock within a hundredth of a whole number reads as that number.
    const double rounded = std::round(stock);
    // A stock of 4.995 reads as 5, while 4.5 is written with its fraction.
    const std::string text =
        std::fabs(stock - rounded) <= 0.01
            ? base::Format("Залишилось %d одиниць товару %s ", static_cast<long long>(rounded), name)
            : base::Format("Залишилось %f одиниць товару %s ", stock, name);
    // The colour uses the stock before rounding: with a minimum of 5, a stock of 5 is red and
    // 5.004 is black, though both read as 5.
    panel.ShowRestMessage(QString::fromStdString(text),
                          rule->min_amount >= stock ? QColor(Qt::red) : QColor(Qt::black));
  } else if (rule->kind == 2) {
    panel.ShowRestMessage(
        QString::fromStdString(base::Format("Послуга %s надавалась %f разів", name, std::fabs(stock))),
        Qt::black);
  }
}

}  // namespace cashdesk
