/*
 * Runs the bar's order window: order heads, the current order's lines, a payment row, the table
 * panel and the state buttons. Construction builds the widgets and sets the selects; InitChild
 * then creates the TBarOrders and opens the data. A typical action checks the rules, changes the
 * database through TBarOrders and calls Reread, which refreshes the datasets, the table panel and
 * the amount to pay from what was stored. Line ticks live only in ticked_, which the tick column,
 * the bold style and the table moves share.
 */
#include "bar/bar_window.h"

#include "bar/scale_poller.h"
#include "bar/tables_panel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTime>
#include <QVBoxLayout>

#include "bar/window_classes.h"
#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"
#include "base/numbers/string_convert.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"

namespace bar {
namespace {

// Orders booked ahead: red D0, green 80, blue 80.
const QColor kForwardBackground(0xD0, 0x80, 0x80);
// Compared with TBarOrders::MeasureOf: goods in this unit stop the walk in SendToKitchen while
// their line is below state 2.
constexpr int kWeighed = 2;

// A null field gives no state, and KnownState has the last word on a number, so callers must
// handle an empty result.
std::optional<int> StateOf(const fb::Value& value) {
  return KnownState(value.IsNull() ? std::nullopt : std::optional<int>(static_cast<int>(value.AsInt64())));
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TfrmBar::TfrmBar(TBarServices services, QWidget* parent)
    : common::TfrmHeadLines(QLatin1String(window_class::kTfrmBar), QStringLiteral("frmBar"), parent),
      services_(std::move(services)),
      lines_select_(OrderLinesSelect({})) {
  if (const common::TMainHost* main = Host()) {
    // Printer files live in the program's data folder.
    print_client_ = TdtmPrintClient(main->DataDir());
  }
  SetDefaultTitle(QStringLiteral("Замовлення"));
  SetFieldLabels(OrderHeadLabels(), OrderLineLabels());
  fdsHeaders().SetSelectSql(kOrderHeadsSelect);
  // lines_select_ keeps the text now in use, here without the extra line, so that
  // ReloadUserSettings can tell whether the select has to change.
  fdsContents().SetSelectSql(lines_select_);
  // The current order's check as its guests divide it, for the templates.
  fds_divided_check_.SetSelectSql(
      "select CAGENT_ID, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, TOVAR_AMOUNT, INC_PRICE, OUT_PRICE, SLL_PRICE, "
      "PART_ID"
      " from CBR_SHOW_DIVIDEDCHECK(:ID, null)");
  // The order heads are the master, so the check is read for the order that is current there.
  fds_divided_check_.SetMaster(&fdsHeaders());
  RegisterDataSet(fds_divided_check_);
  BuildControls();
  // One minute between ticks. The timer is only configured here; InitChild starts it once there is
  // an orders_ to ask.
  tmr_tables_.setInterval(60000);
  connect(&tmr_tables_, &QTimer::timeout, this, &TfrmBar::RefreshTableTimes);
  FormCreate();
}

TfrmBar::~TfrmBar() = default;

void TfrmBar::BuildControls() {
  auto* split = new QSplitter(Qt::Horizontal);
  split->setObjectName(QStringLiteral("splVertical"));
  edbHeaders()->SetReadOnly(true);
  // The styler ignores the column, so a row is coloured as a whole.
  edbHeaders()->SetCellStyler([this](int row, int) { return HeaderStyle(row); });
  split->addWidget(edbHeaders());
  auto* right = new QSplitter(Qt::Vertical);
  edbContents()->SetCellStyler([this](int row, int) { return LineStyle(row); });
  right->addWidget(edbContents());
  right->addWidget(BuildBottomPanel());
  right->setStretchFactor(0, 3);
  right->setStretchFactor(1, 2);
  split->addWidget(right);
  split->setSizes({420, 900});
  MainPanel()->AddChild(split, gui::Align::kClient);
}

QWidget* TfrmBar::BuildBottomPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnlBottom"));
  auto* rows = new QVBoxLayout(panel);
  auto* top = new QHBoxLayout;
  auto* btn_add = new QPushButton(QStringLiteral("Додати новий товар"), panel);
  btn_add->setObjectName(QStringLiteral("btnAdd"));
  connect(btn_add, &QPushButton::clicked, this, &TfrmBar::AddGoods);
  btn_del_ = new QPushButton(QStringLiteral("Видалити товар"), panel);
  btn_del_->setObjectName(QStringLiteral("btnDel"));
  connect(btn_del_, &QPushButton::clicked, this, &TfrmBar::DeleteLine);
  btn_refresh_weight_ = new QPushButton(QStringLiteral("Зважити"), panel);
  btn_refresh_weight_->setObjectName(QStringLiteral("btnRefreshWeight"));
  btn_refresh_weight_->hide();
  connect(btn_refresh_weight_, &QPushButton::clicked, this, &TfrmBar::RefreshWeight);
  lbl_to_pay_ = new QLabel(QStringLiteral("До оплати:"), panel);
  lbl_to_pay_->setObjectName(QStringLiteral("lblToPay"));
  QFont big = lbl_to_pay_->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  lbl_to_pay_->setFont(big);
  auto* lbl_payed = new QLabel(QStringLiteral("Оплачено:"), panel);
  edt_payed_ = new QLineEdit(panel);
  edt_payed_->setObjectName(QStringLiteral("edtPayed"));
  edt_payed_->setMaximumWidth(120);
  connect(edt_payed_, &QLineEdit::textEdited, this, &TfrmBar::PaidChanged);
  lbl_rest_ = new QLabel(QStringLiteral("Здача:"), panel);
  lbl_rest_->setObjectName(QStringLiteral("lblRest"));
  lbl_rest_->setFont(big);
  for (QWidget* widget : std::initializer_list<QWidget*>{btn_add, btn_del_, btn_refresh_weight_, lbl_to_pay_,
                                                         lbl_payed, edt_payed_}) {
    top->addWidget(widget);
  }
  // Added outside the loop because it alone gets a stretch factor: the change text takes the width
  // left over in the row.
  top->addWidget(lbl_rest_, 1);
  rows->addLayout(top);

  auto* bottom = new QHBoxLayout;
  pnl_tables_ = new TTablesPanel(panel);
  // A resized panel lays its rows out again.
  connect(pnl_tables_, &TTablesPanel::Resized, this, &TfrmBar::BuildTablePanel);
  connect(pnl_tables_, &TTablesPanel::TableClicked, this, &TfrmBar::TablePanelClick);
  bottom->addWidget(pnl_tables_, 1);
  bottom->addLayout(StateLegend(*panel));
  auto* buttons = new QVBoxLayout;
  // Captures by reference are enough, since the lambda is called only within this function; the
  // connection itself keeps just the member pointer.
  const auto add_state_button = [&](const char* name, const char* text, const QColor& colour,
                                    void (TfrmBar::*run)()) {
    auto* button = new QPushButton(QString::fromUtf8(text), panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(100, 30);
    QFont font = button->font();
    font.setPointSize(12);
    font.setBold(true);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("color: %1").arg(colour.name()));
    connect(button, &QPushButton::clicked, this, run);
    buttons->addWidget(button);
  };
  add_state_button("btnKitchen", "На кухню", Qt::blue, &TfrmBar::SendToKitchen);
  add_state_button("btnReady", "До видачі", Qt::darkGreen, &TfrmBar::MarkLinesReady);
  add_state_button("btnPaid", "Оплачено", QColor(0x00, 0xC0, 0x00), &TfrmBar::MarkOrderPaid);
  buttons->addStretch(1);
  bottom->addLayout(buttons);
  rows->addLayout(bottom, 1);
  return panel;
}

// The order of steps matters: orders_ must exist before the pick list and the table panel ask it
// for tables, and the heads must be open before their time fields are formatted. The minute timer
// starts last, when everything its handler uses is in place.
void TfrmBar::InitChild() {
  DocumentName = "Чек-замовлення";
  DocumentType = kDocumentType;
  TfrmHeadLines::InitChild();
  FilteredDS = &fds_divided_check_;
  common::TMainHost* main = Host();
  orders_ = std::make_unique<TBarOrders>(
      main->fdbMain(), TBarDesk{main->CachedeskID(), main->StorageID(), main->ContractorID()});
  action_log_ = std::make_unique<TUserActionLog>(main->ProgramDir() / "useraction.log");
  if (main->ContractorID() > 0) {
    SetIntCagent(main->ContractorID());
  }
  fdsHeaders().SetParam("CASHDESK", main->CachedeskID());
  // Starts with every waiter's open orders; ReloadUserSettings later replaces both values with
  // those of the rules.
  fdsHeaders().SetParam("WAITER_ID", fb::Value());
  fdsHeaders().SetParam("SHOWCLOSED", 0);
  fdsHeaders().Open();
  ApplyFieldLabels();
  for (const char* time : kOrderTimeFields) {
    // A time field the select does not deliver is skipped rather than treated as an error.
    if (data::Field* field = fdsHeaders().FindField(time)) {
      field->set_display_format(kOrderTimeFormat);
    }
  }
  AttachModels();
  LoadSettings();
  FillTablePickList();
  AttachCellHandlers();
  ListenToHeads();
  OpenScale();
  BuildTablePanel();
  HeadsScrolled();
  tmr_tables_.start();
}

void TfrmBar::FillTablePickList() {
  SetPickList(*edbHeaders(), "TABLE_ID", orders_->TableNames());
}

void TfrmBar::AttachCellHandlers() {
  EditableLineFields({"TOVAR_AMOUNT", "SLL_PRICE", "TOVAR_CODE", "MULTICHECK"});
  OnTypedLineText("SLL_PRICE", [this](const QString& text) { ChangePrice(text); });
  OnTypedLineText("TOVAR_AMOUNT", [this](const QString& text) { ChangeAmount(text); });
  ScanTypedCodes();
  fdsContents().FieldByName("MULTICHECK").on_set_text = [this](data::Field&, const std::string& text) {
    const int line = LineID();
    fdsContents().Cancel();
    TickLine(line, text == "1" || text == "true" || ticked_.count(line) == 0);
    edbContents()->update();
  };
}

// Applies changed settings to a window that is already open. Without current settings a nil node
// is read, which gives the default rules. The heads are closed while their parameters change and
// then reopened, so the new waiter and closed-order filters take effect together.
void TfrmBar::ReloadUserSettings() {
  const common::TAppSettings* settings = Host()->CurrentSettings();
  rules_ = ReadBarRules(settings != nullptr ? settings->BehaviourNode() : common::TSettingsNode());
  fdsHeaders().Close();
  fdsHeaders().SetParam("WAITER_ID", rules_.self_orders ? fb::Value(Host()->UserID()) : fb::Value());
  fdsHeaders().SetParam("SHOWCLOSED", rules_.show_closed_orders ? 1 : 0);
  fdsHeaders().Open();
  // The extra line of the lines query: added once, after the others.
  const std::string wanted = OrderLinesSelect(rules_.filter_string);
  // The select is replaced only when its text differs; otherwise open lines are just read again.
  if (wanted != lines_select_) {
    lines_select_ = wanted;
    fdsContents().Close();
    fdsContents().SetSelectSql(lines_select_);
    fdsContents().Open();
  } else if (fdsContents().Active()) {
    fdsContents().FullRefresh();
  }
  LoadSettings();
  BuildTablePanel();
  // The reopened heads may stand on another order, so the paid sum and the ticks are dropped as
  // they are after a scroll.
  HeadsScrolled();
}

// --- orders ----------------------------------------------------------------------------------

std::string TfrmBar::LineText(const char* field) const {
  return fdsContents().FieldByName(field).AsString();
}

// The order belongs to the user logged in to the program. Locate has to follow Reread, because the
// new row is not in the dataset before it.
void TfrmBar::NewOrder() {
  if (rules_.readonly) {
    return;
  }
  const int order = orders_->NewOrder(Host()->UserID());
  LogUserAction("На барі створено нове замовлення");
  Reread();
  fdsHeaders().Locate("ID", order);
}

// Needs a login of its own, whoever is logged in to the program, and records that login's user as
// the one who deleted. Rights of 3 pass and 2 do not; a cancelled login leaves the order alone.
void TfrmBar::DelOrder() {
  const int order = OrderID();
  if (rules_.readonly || order == 0) {
    return;
  }
  LogUserAction("Запит про видалення замовлення ІД=" + std::to_string(order));
  const std::optional<TBarLogin> login = Login();
  if (!login || !RightsDeleteOrder(login->rights)) {
    return;
  }
  // Read while the order is still in the dataset, for the audit text.
  const std::string number = fdsHeaders().FieldByName("ORDER_NUMBER").AsString();
  orders_->DeleteOrder(order, login->user_id, "Працівник видалив документ " + DocumentName + " No" + number);
  Reread();
}

// Shared by the state changes that `bar.readonly` can refuse. Only payment of an order without a
// waiter asks for a login: moving order 40 to state 5 with a null waiter makes the login's user
// its waiter, while an order that has one passes no paying waiter on.
void TfrmBar::ChangeOrderState(int new_state) {
  const int order = OrderID();
  if (order == 0 || !StateChangeAllowed(rules_)) {
    return;
  }
  std::optional<int> paying_waiter;
  if (new_state == static_cast<int>(TOrderState::kPaid) && orders_->OrderWaiter(order).IsNull()) {
    const std::optional<TBarLogin> login = Login();
    // Without an identified payer nothing is stored, so the order keeps its old state.
    if (!login || login->user_id <= 0) {
      return;
    }
    paying_waiter = login->user_id;
  }
  orders_->SetOrderState(order, new_state, paying_waiter);
  LogUserAction("Статус замовлення ІД=" + std::to_string(order) + " змінено на " + std::to_string(new_state));
  Reread();
}

void TfrmBar::SaveDocToHistory() {
  // OrderID gives 0 when there is no current order, and then nothing is copied.
  if (const int order = OrderID()) {
    orders_->SaveDocToHistory(order);
  }
}

// --- lines -----------------------------------------------------------------------------------

void TfrmBar::ScanBarcode(const QString& code) {
  // Goods never go onto a paid order: with no current order, or one in state 5, a new one is
  // opened first. The id is kept in a local variable because the heads still stand on the old row
  // until they are reread.
  int order = OrderID();
  if (order == 0 || OrderState() == static_cast<int>(TOrderState::kPaid)) {
    order = orders_->NewOrder(Host()->UserID());
    LogUserAction("На барі створено нове замовлення");
  }
  const int line = orders_->AddLine(order, code.toStdString());
  Reread();
  // The head comes first: the lines dataset holds only the current order's lines, so the new line
  // can be found only after its order is current.
  fdsHeaders().Locate("ID", order);
  fdsContents().Locate("ID", line);
  WeighNewLine(line);
  const int amount = edbContents()->ColumnIndex(QStringLiteral("TOVAR_AMOUNT"));
  // The column index is negative when the grid does not show the amount; the focus then stays
  // where it was.
  if (amount >= 0) {
    edbContents()->setFocus();
  }
}

// Acts on the kind of the scanned document: a counterparty becomes the current order's client, a
// worker's card asks for payment, and an order's own code makes that order current. Other kinds
// are ignored.
void TfrmBar::OpenScannedDocument(int doc_type, int doc_id) {
  if (doc_type == common::CodeOf(common::DocType::kCounterparty)) {
    if (const int order = OrderID()) {
      orders_->SetClient(order, doc_id);
      Reread();
      ShowAmountToPay();
    }
  } else if (doc_type == common::CodeOf(common::DocType::kWorker)) {
    ChangeOrderState(static_cast<int>(TOrderState::kPaid));
    edt_payed_->setFocus();
  } else if (doc_type == kDocumentType) {
    fdsHeaders().Locate("ID", doc_id);
  }
}

void TfrmBar::AddGoods() {
  LogUserAction("Додається новий товар вручну");
  // A window given no goods picker behaves as if the choice had been cancelled.
  const std::optional<QString> code = services_.pick_goods ? services_.pick_goods() : std::nullopt;
  if (!code) {
    LogUserAction("Додавання нового товару скасовано");
    return;
  }
  // From here a hand-picked article takes the same path as a scanned one, including the opening of
  // a new order when needed.
  ScanBarcode(*code);
}

void TfrmBar::DeleteLine() {
  const int line = LineID();
  if (line == 0) {
    return;
  }
  const int order = OrderID();
  LogUserAction("З замовлення ІД=" + std::to_string(order) + " видалено товар " + LineText("TOVAR_NAME") +
                " в кількості " + LineText("TOVAR_AMOUNT"));
  const int state = static_cast<int>(fdsContents().FieldByName("POS_STATE").Value().AsInt64());
  // The state is checked before the login, so nobody is asked to log in for a line that cannot go.
  // With the default rules a line in state 3 needs rights of at least 2, and one in state 4 ends
  // here.
  if (!LineDeletable(rules_, state)) {
    return;
  }
  const std::optional<TBarLogin> login = Login();
  if (!login || !RightsDeleteLine(rules_, login->rights)) {
    return;
  }
  orders_->DeleteLine(line);
  // A deleted id left in the set would be passed to MoveLines with the next move of ticked lines.
  ticked_.erase(line);
  Reread();
}

// The order's state decides, not the line's: from state 2 on the typed amount is not stored. Text
// that yields no number also ends without a change.
void TfrmBar::ChangeAmount(const QString& typed) {
  const int line = LineID();
  if (line == 0 || AmountFrozen(OrderState())) {
    return;
  }
  const std::optional<double> amount = TypedLineNumber("TOVAR_AMOUNT", typed);
  if (!amount) {
    return;
  }
  orders_->SetLineAmount(line, *amount);
  // Logged before Reread, while the edited line is still the current one and supplies the goods
  // name.
  LogUserAction("У замовленні ІД=" + std::to_string(OrderID()) + " змінено кількість для товару " +
                LineText("TOVAR_NAME") + " на " + base::FloatToStr(*amount, base::UkrainianFormatSettings()));
  Reread();
}

void TfrmBar::ChangePrice(const QString& typed) {
  const int line = LineID();
  if (line == 0) {
    return;
  }
  // The database is written and the window reread only when the text yields a number.
  if (const std::optional<double> price = TypedLineNumber("SLL_PRICE", typed)) {
    orders_->SetLinePrice(line, *price);
    Reread();
  }
}

void TfrmBar::TickLine(int line_id, bool ticked) {
  // Line id 0 stands for no current line and must not enter the set.
  if (line_id == 0) {
    return;
  }
  if (ticked) {
    ticked_.insert(line_id);
  } else {
    ticked_.erase(line_id);
  }
}

// --- state buttons ---------------------------------------------------------------------------

bool TfrmBar::LoggedIn() const {
  // User ids start at 1; anything lower counts as nobody being logged in.
  return Host()->UserID() >= 1;
}

void TfrmBar::SendToKitchen() {
  if (!LoggedIn() || !fdsContents().Active()) {
    return;
  }
  // Stops at the first weighed line still to be weighed, else after the last line.
  fdsContents().DisableControls();
  fdsContents().First();
  while (!fdsContents().Eof()) {
    const fb::Value goods = fdsContents().FieldByName("TOVAR_ID").Value();
    const int state = static_cast<int>(fdsContents().FieldByName("POS_STATE").Value().AsInt64());
    // The cheap tests come first: MeasureOf is a database operation and is asked only for lines in
    // state 0 or 1 that have goods.
    if (state < 2 && !goods.IsNull() && orders_->MeasureOf(goods) == kWeighed) {
      break;
    }
    fdsContents().Next();
  }
  fdsContents().EnableControls();
  fdsHeaders().Refresh();
  PrintKitchenTickets();
}

void TfrmBar::MarkLinesReady() {
  const int order = OrderID();
  if (!LoggedIn() || order == 0) {
    return;
  }
  // Works on the whole order, not on the selected line.
  orders_->MarkLinesReady(order);
  Reread();
}

void TfrmBar::MarkOrderPaid() {
  const int order = OrderID();
  if (!LoggedIn() || rules_.readonly || order == 0) {
    return;
  }
  // Declining stores nothing, yet the window is reread in both cases.
  if (gui::CurrentPrompter().ConfirmYesNo(QStringLiteral("Підтверджуєте оплату замовлення?"))) {
    orders_->MarkOrderPaid(order);
  }
  Reread();
}

// --- tables ----------------------------------------------------------------------------------

QWidget* TfrmBar::pnlTables() const {
  return pnl_tables_;
}

QPushButton* TfrmBar::TableCell(int table_id) const {
  return pnl_tables_->Cell(table_id);
}

// Rebuilds the cells and then fills in their waits. The flag stops a nested call: the panel's
// Resized signal is connected to this method, so a resize during ShowTables would otherwise start
// a second rebuild inside the first.
void TfrmBar::BuildTablePanel() {
  if (redraw_in_process_ || orders_ == nullptr) {
    return;
  }
  redraw_in_process_ = true;
  WriteToLog("Tables redrawing started.", common::LogLevel::kNormal);
  try {
    pnl_tables_->ShowTables(orders_->Tables());
    RefreshTableTimes();
  } catch (...) {
    WriteToLog("Error while tables redrawing.", common::LogLevel::kNormal);
    // Cleared before rethrowing; a flag left set would make each later rebuild return at once.
    redraw_in_process_ = false;
    throw;
  }
  redraw_in_process_ = false;
}

// Called by the minute timer and after each rebuild. It leaves the cells in place and updates only
// the waits, measured against this computer's clock.
void TfrmBar::RefreshTableTimes() {
  if (orders_ != nullptr) {
    pnl_tables_->ShowWaits(orders_->TableWaits(), QDateTime::currentDateTime());
  }
}

// A plain click only makes an order of that table current. A move takes the ticked lines if there
// are any, and the whole current order otherwise.
void TfrmBar::TablePanelClick(int table_id, bool move) {
  if (!move) {
    fdsHeaders().Locate("TABLE_ID", table_id);
    return;
  }
  gui::Prompter& prompter = gui::CurrentPrompter();
  if (!ticked_.empty()) {
    if (!prompter.ConfirmYesNo(QStringLiteral("Поміняти столик для вибраних позицій?"))) {
      return;
    }
    // On failure the ticks are kept, so the same lines can be tried on another table.
    if (!orders_->MoveLines(std::vector<int>(ticked_.begin(), ticked_.end()), table_id)) {
      prompter.ShowError(QStringLiteral(
          "Не вдалось змінити столик для вибраних позицій. \r\nМожливо ви вказали столик, на якому "
          "немає замовлення."));
      return;
    }
    // The moved lines now belong to another order, so their ticks must not carry over into the
    // next move.
    ticked_.clear();
    Reread();
    return;
  }
  // A whole order moves only to a free table.
  if (orders_->TableOccupied(table_id)) {
    prompter.Inform(QStringLiteral("Цей столик зайнятий."));
    return;
  }
  const int order = OrderID();
  if (order != 0 && prompter.ConfirmYesNo(QStringLiteral("Поміняти столик для вибраного замовлення?"))) {
    orders_->MoveOrder(order, table_id);
    Reread();
  }
}

// --- amounts ---------------------------------------------------------------------------------

void TfrmBar::ShowAmountToPay() {
  const double to_pay = fdsHeaders().Active() && !fdsHeaders().IsEmpty()
                            ? fdsHeaders().FieldByName("SLL_SUMM").Value().AsDouble()
                            : 0.0;
  lbl_to_pay_->setText(
      QStringLiteral("До оплати: ") +
      Q(base::FloatToStrF(to_pay, base::FloatFormat::kFixed, 15, 2, base::UkrainianFormatSettings())));
}

// Works out the change while the sum is being typed. For an order of 150, typing 200 shows 50 in
// black and typing 100 shows -50 in red. Text that is not a number replaces the change with a
// message, and the colour goes back to black.
void TfrmBar::PaidChanged(const QString& text) {
  const base::FormatSettings& format = base::UkrainianFormatSettings();
  const std::optional<double> paid = base::TryStrToFloat(text.trimmed().toStdString(), format);
  if (!paid) {
    lbl_rest_->setText(QStringLiteral("Не можу порахувати здачу"));
    lbl_rest_->setStyleSheet(QStringLiteral("color: black"));
    return;
  }
  const double to_pay = fdsHeaders().Active() && !fdsHeaders().IsEmpty()
                            ? fdsHeaders().FieldByName("SLL_SUMM").Value().AsDouble()
                            : 0.0;
  lbl_rest_->setText(QStringLiteral("Здача: ") +
                     Q(base::FloatToStrF(*paid - to_pay, base::FloatFormat::kCurrency, 15, 2, format)));
  lbl_rest_->setStyleSheet(to_pay > *paid ? QStringLiteral("color: red") : QStringLiteral("color: black"));
}

// The paid sum and the ticks belong to one order; keeping them would mix them with the lines of
// the next.
void TfrmBar::HeadsScrolled() {
  ShowAmountToPay();
  edt_payed_->clear();
  ticked_.clear();
}

// --- refresh ---------------------------------------------------------------------------------

void TfrmBar::Reread() {
  RereadHeadsAndLines();
  BuildTablePanel();
  ShowAmountToPay();
}

void TfrmBar::ReloadForm() {
  WriteToLog("Reloading form called.", common::LogLevel::kNormal);
  TfrmHeadLines::ReloadForm();
  Reread();
  WriteToLog("Reloading form finished.", common::LogLevel::kNormal);
}

void TfrmBar::ProcessEvent(const QString& event_name, int event_count) {
  WriteToLog(QStringLiteral("Event %1 received %2 times.").arg(event_name).arg(event_count).toStdString(),
             common::LogLevel::kNormal);
  // A reread would disturb the value being typed, so the event is dropped and not kept for later;
  // the next reread brings in its changes.
  if (fdsContents().IsEditing()) {
    return;
  }
  Reread();
}

// --- looks and helpers -----------------------------------------------------------------------

gui::CellStyle TfrmBar::HeaderStyle(int row) const {
  gui::CellStyle style;
  if (row < 0 || row >= fdsHeaders().RecordCount()) {
    return style;
  }
  const auto value = [&](const char* field) { return HeadValueAt(row, field); };
  if (const std::optional<int> state = StateOf(value("ORDER_STATE"))) {
    style.foreground = StateLook(*state).colour;
  }
  const fb::Value forward = value("ORDER_FORWARD");
  if (!forward.IsNull() && forward.AsInt64() != 0) {
    style.background = kForwardBackground;
  }
  return style;
}

gui::CellStyle TfrmBar::LineStyle(int row) const {
  gui::CellStyle style;
  if (row < 0 || row >= fdsContents().RecordCount()) {
    return style;
  }
  // Reads by row number rather than from the current record, since painting must not move the
  // cursor.
  if (const std::optional<int> state =
          StateOf(fdsContents().ValueAt(row, fdsContents().FieldByName("POS_STATE").index()))) {
    style.foreground = StateLook(*state).colour;
  }
  const fb::Value id = fdsContents().ValueAt(row, fdsContents().FieldByName("ID").index());
  style.bold = !id.IsNull() && ticked_.count(static_cast<int>(id.AsInt64())) > 0;
  return style;
}

void TfrmBar::LogUserAction(const std::string& text) const {
  // The log is created in InitChild; an entry made before that is silently skipped.
  if (action_log_) {
    action_log_->Write(text);
  }
}

// Without a login service the result is the same as a cancelled login, so the actions that depend
// on it are refused.
std::optional<TBarLogin> TfrmBar::Login() const {
  return services_.login ? services_.login() : std::nullopt;
}

}  // namespace bar
