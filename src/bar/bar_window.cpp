#include "bar/bar_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTime>
#include <QVBoxLayout>

#include "base/format_float.h"
#include "base/format_settings.h"
#include "base/string_convert.h"
#include "common/core/calculator.h"
#include "common/core/ean_codes.h"
#include "common/core/field_labels.h"
#include "fb/statement.h"
#include "gui/align_container.h"
#include "gui/data_grid.h"
#include "gui/dataset_model.h"
#include "gui/prompter.h"

namespace bar {
namespace {

constexpr const char* kHeadsSelect =
    "select o.ID, o.ORDER_NUMBER, o.TABLE_NAME, o.ORDER_TIME, o.SLL_SUMM, o.WAITER_NAME, o.CAGENT_ID, "
    "o.CLIENT_ID, o.WAITER_ID, o.TABLE_ID, o.HALL_ID, o.ORDER_DONE, o.ORDER_PAYED, o.ORDER_NOTE, "
    "o.ORDER_STATE, "
    "o.ORDER_FORWARD, o.INC_SUMM, o.OUT_SUMM from VW_CBR_ORDER_HEAD o join CBR_PLACES p on p.id = o.hall_id "
    "where o.shift_date = (select p_date from s_cash order by p_date desc rows 1) and o.deleted = 0 "
    "and p.deleted = 0 and (o.hall_id = :CASHDESK or p.place_cash = :CASHDESK) "
    "and (o.waiter_id = :WAITER_ID or cast(:WAITER_ID as integer) is null) "
    "and (o.order_state < 5 or :SHOWCLOSED = 1) order by o.order_time desc";

constexpr const char* kLinesSelect =
    "select b.ID, b.HEAD_ID, b.WAITER_ID, b.TOVAR_ID, b.TOVAR_CODE, b.TOVAR_NAME, b.TOVAR_AMOUNT, "
    "b.INC_PRICE, "
    "b.OUT_PRICE, b.SLL_PRICE, b.INC_SUMM, b.OUT_SUMM, b.SLL_SUMM, b.POS_STATE, b.PART_ID, "
    "cast(0 as smallint) as MULTICHECK from VW_CBR_ORDER_BODY b where b.head_id = :ID and b.deleted = 0";

constexpr common::TFieldLabel kHeadLabels[] = {
    {"ID", "ІД", false},
    {"ORDER_NUMBER", "Номер замовлення", true, 70},
    {"TABLE_NAME", "Столик", true, 60},
    {"ORDER_TIME", "Час замовлення", true, 70},
    {"SLL_SUMM", "Оплачена сума", true, 80},
    {"WAITER_NAME", "Офіціант", true, 120},
    {"CAGENT_ID", "ІД контрагента", false},
    {"CLIENT_ID", "ІД клієнта", false},
    {"WAITER_ID", "ІД офіціанта", false},
    {"TABLE_ID", "ІД столика", false},
    {"HALL_ID", "Каса", false},
    {"ORDER_DONE", "Час виконання", false},
    {"ORDER_PAYED", "Час оплати", false},
    {"ORDER_NOTE", "Примітка", false},
    {"ORDER_STATE", "Стан", false},
    {"ORDER_FORWARD", "Наперед", false},
    {"INC_SUMM", "Собівартість", false},
    {"OUT_SUMM", "Рекомендована сума", false},
};

constexpr common::TFieldLabel kLineLabels[] = {
    {"ID", "ІД", false},
    {"HEAD_ID", "ІД замовлення", false},
    {"WAITER_ID", "ІД офіціанта", false},
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_CODE", "Код товару", true, 110},
    {"TOVAR_NAME", "Назва товару", true, 240},
    {"TOVAR_AMOUNT", "Кількість", true, 70},
    {"INC_PRICE", "Собівартість", false},
    {"OUT_PRICE", "Рекомендована ціна", false},
    {"SLL_PRICE", "Ціна продажу", true, 80},
    {"INC_SUMM", "Прихідна сума", false},
    {"OUT_SUMM", "Відпускна сума", false},
    {"SLL_SUMM", "Сума продажу", true, 90},
    {"POS_STATE", "Стан", false},
    {"PART_ID", "Частина", false},
    {"MULTICHECK", "Вибрати", true, 60},
};

struct TStateLook {
  const char* legend;
  QColor colour;
  QColor legend_colour;
};

// Grid text, table cells and legend by state 0..5.
const TStateLook kStates[] = {
    {"Невизначений стан", Qt::gray, Qt::gray},
    {"Прийнято офіціантом", Qt::black, Qt::black},
    {"Відправлено на кухню", Qt::blue, Qt::blue},
    {"Підготовлено до видачі", Qt::darkGreen, Qt::darkGreen},
    {"Подано клієнтові", Qt::darkGreen, QColor(0x80, 0x80, 0x00)},
    {"Оплачено", QColor(0x00, 0xFF, 0x00), QColor(0xC0, 0xDC, 0xC0)},
};
constexpr int kStateCount = 6;
// Orders booked ahead: red D0, green 80, blue 80.
const QColor kForwardBackground(0xD0, 0x80, 0x80);
constexpr int kCell = 32;
constexpr int kStaffCard = 13;
constexpr int kClientCard = 7;
constexpr int kWeighed = 2;

std::optional<int> StateOf(const fb::Value& value) {
  if (value.IsNull()) {
    return std::nullopt;
  }
  const int state = static_cast<int>(value.AsInt64());
  return state >= 0 && state < kStateCount ? std::optional<int>(state) : std::nullopt;
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A table cell that tells which mouse button pressed it.
class TTableCell : public QPushButton {
 public:
  TTableCell(int table_id, TfrmBar& window, QWidget* parent)
      : QPushButton(parent), table_(table_id), window_(window) {
    setProperty("table_id", table_id);
    setFixedSize(kCell, kCell);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    const bool move = event->button() == Qt::RightButton || (event->modifiers() & Qt::ControlModifier);
    window_.TablePanelClick(table_, move);
  }

 private:
  int table_;
  TfrmBar& window_;
};

}  // namespace

TfrmBar::TfrmBar(TBarServices services, QWidget* parent)
    : common::TfrmParentChild(QStringLiteral("TfrmBar"), QStringLiteral("frmBar"), parent),
      services_(std::move(services)) {
  setWindowTitle(QStringLiteral("Замовлення"));
  ConfigureDataSets();
  RegisterDataSet(fds_headers_);
  RegisterDataSet(fds_contents_);
  BuildControls();
  tmr_tables_.setInterval(60000);
  connect(&tmr_tables_, &QTimer::timeout, this, &TfrmBar::RefreshTableTimes);
  FormCreate();
}

TfrmBar::~TfrmBar() {
  if (heads_listener_ >= 0) {
    fds_headers_.RemoveListener(heads_listener_);
  }
  fds_contents_.SetMaster(nullptr);
  // The grids go before the models and datasets they show.
  delete edb_contents_;
  delete edb_headers_;
  delete contents_model_;
  delete headers_model_;
}

void TfrmBar::ConfigureDataSets() {
  fds_headers_.SetSelectSql(kHeadsSelect);
  lines_select_ = kLinesSelect;
  fds_contents_.SetSelectSql(lines_select_);
  fds_contents_.SetMaster(&fds_headers_);
}

void TfrmBar::BuildControls() {
  headers_model_ = new gui::DataSetModel(fds_headers_, this);
  contents_model_ = new gui::DataSetModel(fds_contents_, this);
  auto* split = new QSplitter(Qt::Horizontal);
  split->setObjectName(QStringLiteral("splVertical"));
  edb_headers_ = new gui::DataGrid;
  edb_headers_->setObjectName(QStringLiteral("edbHeaders"));
  edb_headers_->SetReadOnly(true);
  edb_headers_->SetCellStyler([this](int row, int) { return HeaderStyle(row); });
  split->addWidget(edb_headers_);
  auto* right = new QSplitter(Qt::Vertical);
  edb_contents_ = new gui::DataGrid;
  edb_contents_->setObjectName(QStringLiteral("edbContents"));
  edb_contents_->SetCellStyler([this](int row, int) { return LineStyle(row); });
  right->addWidget(edb_contents_);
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
  for (QWidget* widget :
       std::initializer_list<QWidget*>{btn_add, btn_del_, lbl_to_pay_, lbl_payed, edt_payed_}) {
    top->addWidget(widget);
  }
  top->addWidget(lbl_rest_, 1);
  rows->addLayout(top);

  auto* bottom = new QHBoxLayout;
  pnl_tables_ = new QWidget(panel);
  pnl_tables_->setObjectName(QStringLiteral("pnlTables"));
  pnl_tables_->setMinimumHeight(kCell);
  pnl_tables_->installEventFilter(this);
  bottom->addWidget(pnl_tables_, 1);
  auto* legend = new QVBoxLayout;
  for (int state = 0; state < kStateCount; ++state) {
    auto* label = new QLabel(QString::fromUtf8(kStates[state].legend), panel);
    label->setObjectName(QStringLiteral("lblState%1").arg(state));
    QFont font = label->font();
    font.setPointSize(10);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1").arg(kStates[state].legend_colour.name()));
    // The buttons stand for the later states.
    label->setVisible(state < 2);
    legend->addWidget(label);
  }
  legend->addStretch(1);
  bottom->addLayout(legend);
  auto* buttons = new QVBoxLayout;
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

void TfrmBar::InitChild() {
  DocumentName = "Чек-замовлення";
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  common::TfrmParentMain* main = MainForm();
  orders_ = std::make_unique<TBarOrders>(
      main->fdbMain(), TBarDesk{main->CachedeskID(), main->StorageID(), main->ContractorID()});
  action_log_ = std::make_unique<TUserActionLog>(main->ProgramDir() / "useraction.log");
  if (main->ContractorID() > 0) {
    SetIntCagent(main->ContractorID());
  }
  PrintingDS = &fds_contents_;
  HeaderDS = &fds_headers_;
  fds_headers_.SetParam("CASHDESK", main->CachedeskID());
  fds_headers_.SetParam("WAITER_ID", fb::Value());
  fds_headers_.SetParam("SHOWCLOSED", 0);
  fds_headers_.Open();
  common::ApplyFieldLabels(fds_headers_, kHeadLabels);
  common::ApplyFieldLabels(fds_contents_, kLineLabels);
  if (edb_headers_->source_model() == nullptr) {
    edb_headers_->SetModel(headers_model_);
    edb_contents_->SetModel(contents_model_);
  }
  LoadSettings();
  FillTablePickList();
  AttachCellHandlers();
  if (heads_listener_ < 0) {
    heads_listener_ = fds_headers_.AddListener([this](const data::DataEvent& event) {
      if (event.kind == data::DataEvent::Kind::kCurrentChanged) {
        HeadsScrolled();
      }
    });
  }
  BuildTablePanel();
  HeadsScrolled();
  tmr_tables_.start();
}

void TfrmBar::FillTablePickList() {
  QStringList keys;
  QStringList names;
  fb::Statement tables(
      MainForm()->ftrRead(),
      "select id, place_name from cbr_places where place_type = 3 order by place_parent, place_name");
  tables.Execute();
  while (tables.Fetch()) {
    keys << Q(tables.Get(std::size_t{0}).AsString());
    names << Q(tables.Get(std::size_t{1}).AsString());
  }
  const int column = edb_headers_->ColumnIndex(QStringLiteral("TABLE_ID"));
  if (column >= 0) {
    edb_headers_->UpdateColumn(column, [&](gui::GridColumn& c) {
      c.pick_keys = keys;
      c.pick_items = names;
    });
  }
}

void TfrmBar::AttachCellHandlers() {
  for (int i = 0; i < fds_contents_.FieldCount(); ++i) {
    data::Field& field = fds_contents_.GetField(i);
    const std::string& name = field.name();
    field.set_read_only(name != "TOVAR_AMOUNT" && name != "SLL_PRICE" && name != "TOVAR_CODE" &&
                        name != "MULTICHECK");
  }
  fds_contents_.FieldByName("SLL_PRICE").on_set_text = [this](data::Field&, const std::string& text) {
    fds_contents_.Cancel();
    QMetaObject::invokeMethod(
        this, [this, text] { ChangePrice(Q(text)); }, Qt::QueuedConnection);
  };
  fds_contents_.FieldByName("TOVAR_AMOUNT").on_set_text = [this](data::Field&, const std::string& text) {
    fds_contents_.Cancel();
    QMetaObject::invokeMethod(
        this, [this, text] { ChangeAmount(Q(text)); }, Qt::QueuedConnection);
  };
  // A code typed into a line is scanned, not stored in that line.
  fds_contents_.FieldByName("TOVAR_CODE").on_set_text = [this](data::Field&, const std::string& text) {
    fds_contents_.Cancel();
    const std::string code = text.size() == 13 ? text : common::PadInternalCode(text);
    QMetaObject::invokeMethod(
        this, [this, code] { ScanInput(Q(code)); }, Qt::QueuedConnection);
  };
  fds_contents_.FieldByName("MULTICHECK").on_set_text = [this](data::Field&, const std::string& text) {
    const int line = LineID();
    fds_contents_.Cancel();
    TickLine(line, text == "1" || text == "true" || ticked_.count(line) == 0);
    edb_contents_->update();
  };
}

void TfrmBar::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "edbHeaders", kHeadLabels);
  common::AddFieldLabelDefaults(form_node, "edbContents", kLineLabels);
}

void TfrmBar::LoadSettings() {
  TfrmParentChild::LoadSettings();
  if (windowTitle().isEmpty()) {
    setWindowTitle(QStringLiteral("Замовлення"));
  }
}

void TfrmBar::ReloadUserSettings() {
  const common::TAppSettings* settings = MainForm()->CurrentSettings();
  rules_ = ReadBarRules(settings != nullptr ? settings->BehaviourNode() : common::TSettingsNode());
  fds_headers_.Close();
  fds_headers_.SetParam("WAITER_ID", rules_.self_orders ? fb::Value(MainForm()->UserID()) : fb::Value());
  fds_headers_.SetParam("SHOWCLOSED", rules_.show_closed_orders ? 1 : 0);
  fds_headers_.Open();
  // The extra line of the lines query: added once, after the others.
  const std::string wanted = rules_.filter_string.empty()
                                 ? std::string(kLinesSelect)
                                 : std::string(kLinesSelect) + "\n" + rules_.filter_string;
  if (wanted != lines_select_) {
    lines_select_ = wanted;
    fds_contents_.Close();
    fds_contents_.SetSelectSql(lines_select_);
    fds_contents_.Open();
  } else if (fds_contents_.Active()) {
    fds_contents_.FullRefresh();
  }
  LoadSettings();
  BuildTablePanel();
  HeadsScrolled();
}

// --- orders ----------------------------------------------------------------------------------

int TfrmBar::Head(const char* field) const {
  if (!fds_headers_.Active() || fds_headers_.IsEmpty()) {
    return 0;
  }
  const fb::Value& value = fds_headers_.FieldByName(field).Value();
  return value.IsNull() ? 0 : static_cast<int>(value.AsInt64());
}

int TfrmBar::OrderID() const {
  return Head("ID");
}

int TfrmBar::OrderState() const {
  return Head("ORDER_STATE");
}

int TfrmBar::LineID() const {
  if (!fds_contents_.Active() || fds_contents_.IsEmpty()) {
    return 0;
  }
  const fb::Value& value = fds_contents_.FieldByName("ID").Value();
  return value.IsNull() ? 0 : static_cast<int>(value.AsInt64());
}

std::string TfrmBar::LineText(const char* field) const {
  return fds_contents_.FieldByName(field).AsString();
}

void TfrmBar::NewOrder() {
  if (rules_.readonly) {
    return;
  }
  const int order = orders_->NewOrder(MainForm()->UserID());
  LogUserAction("На барі створено нове замовлення");
  Reread();
  fds_headers_.Locate("ID", order);
}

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
  const std::string number = fds_headers_.FieldByName("ORDER_NUMBER").AsString();
  orders_->DeleteOrder(order, login->user_id, "Працівник видалив документ " + DocumentName + " No" + number);
  Reread();
}

void TfrmBar::ChangeOrderState(int new_state) {
  const int order = OrderID();
  if (order == 0 || !StateChangeAllowed(rules_)) {
    return;
  }
  std::optional<int> paying_waiter;
  if (new_state == static_cast<int>(TOrderState::kPaid) && orders_->OrderWaiter(order).IsNull()) {
    const std::optional<TBarLogin> login = Login();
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
  if (const int order = OrderID()) {
    orders_->SaveDocToHistory(order);
  }
}

// --- lines -----------------------------------------------------------------------------------

void TfrmBar::ScanBarcode(const QString& code) {
  int order = OrderID();
  if (order == 0 || OrderState() == static_cast<int>(TOrderState::kPaid)) {
    order = orders_->NewOrder(MainForm()->UserID());
    LogUserAction("На барі створено нове замовлення");
  }
  const int line = orders_->AddLine(order, code.toStdString());
  Reread();
  fds_headers_.Locate("ID", order);
  fds_contents_.Locate("ID", line);
  const int amount = edb_contents_->ColumnIndex(QStringLiteral("TOVAR_AMOUNT"));
  if (amount >= 0) {
    edb_contents_->setFocus();
  }
}

void TfrmBar::OpenScannedDocument(int doc_type, int doc_id) {
  if (doc_type == kClientCard) {
    if (const int order = OrderID()) {
      orders_->SetClient(order, doc_id);
      Reread();
      ShowAmountToPay();
    }
  } else if (doc_type == kStaffCard) {
    ChangeOrderState(static_cast<int>(TOrderState::kPaid));
    edt_payed_->setFocus();
  } else if (doc_type == kDocumentType) {
    fds_headers_.Locate("ID", doc_id);
  }
}

void TfrmBar::AddGoods() {
  LogUserAction("Додається новий товар вручну");
  const std::optional<QString> code = services_.pick_goods ? services_.pick_goods() : std::nullopt;
  if (!code) {
    LogUserAction("Додавання нового товару скасовано");
    return;
  }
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
  const int state = static_cast<int>(fds_contents_.FieldByName("POS_STATE").Value().AsInt64());
  if (!LineDeletable(rules_, state)) {
    return;
  }
  const std::optional<TBarLogin> login = Login();
  if (!login || !RightsDeleteLine(rules_, login->rights)) {
    return;
  }
  orders_->DeleteLine(line);
  ticked_.erase(line);
  Reread();
}

std::optional<double> TfrmBar::CellNumber(const char* field, const QString& typed) const {
  const fb::Value& current = fds_contents_.FieldByName(field).Value();
  try {
    return common::EvaluateCellText(typed.toStdString(), current.IsNull() ? 0.0 : current.AsDouble(), true);
  } catch (const std::exception& error) {
    gui::CurrentPrompter().ShowError(Q(error.what()));
    return std::nullopt;
  }
}

void TfrmBar::ChangeAmount(const QString& typed) {
  const int line = LineID();
  if (line == 0 || AmountFrozen(OrderState())) {
    return;
  }
  const std::optional<double> amount = CellNumber("TOVAR_AMOUNT", typed);
  if (!amount) {
    return;
  }
  orders_->SetLineAmount(line, *amount);
  LogUserAction("У замовленні ІД=" + std::to_string(OrderID()) + " змінено кількість для товару " +
                LineText("TOVAR_NAME") + " на " + base::FloatToStr(*amount, base::UkrainianFormatSettings()));
  Reread();
}

void TfrmBar::ChangePrice(const QString& typed) {
  const int line = LineID();
  if (line == 0) {
    return;
  }
  if (const std::optional<double> price = CellNumber("SLL_PRICE", typed)) {
    orders_->SetLinePrice(line, *price);
    Reread();
  }
}

void TfrmBar::TickLine(int line_id, bool ticked) {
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
  return MainForm()->UserID() >= 1;
}

void TfrmBar::SendToKitchen() {
  if (!LoggedIn() || !fds_contents_.Active()) {
    return;
  }
  // Stops at the first weighed line still to be weighed, else after the last line.
  fds_contents_.DisableControls();
  fds_contents_.First();
  while (!fds_contents_.Eof()) {
    const fb::Value goods = fds_contents_.FieldByName("TOVAR_ID").Value();
    const int state = static_cast<int>(fds_contents_.FieldByName("POS_STATE").Value().AsInt64());
    if (state < 2 && !goods.IsNull()) {
      fb::Statement measure(MainForm()->ftrRead(), "select measure_id from r_tovar where id = :P");
      measure.SetParam("P", goods);
      measure.Execute();
      if (measure.Fetch() && !measure.IsNull(0) && measure.Get(std::size_t{0}).AsInt64() == kWeighed) {
        break;
      }
    }
    fds_contents_.Next();
  }
  fds_contents_.EnableControls();
  fds_headers_.Refresh();
}

void TfrmBar::MarkLinesReady() {
  const int order = OrderID();
  if (!LoggedIn() || order == 0) {
    return;
  }
  orders_->MarkLinesReady(order);
  Reread();
}

void TfrmBar::MarkOrderPaid() {
  const int order = OrderID();
  if (!LoggedIn() || rules_.readonly || order == 0) {
    return;
  }
  if (gui::CurrentPrompter().ConfirmYesNo(QStringLiteral("Підветрджуєте оплату замовлення?"))) {
    orders_->MarkOrderPaid(order);
  }
  Reread();
}

// --- tables ----------------------------------------------------------------------------------

QPushButton* TfrmBar::TableCell(int table_id) const {
  for (QPushButton* cell : pnl_tables_->findChildren<QPushButton*>()) {
    if (cell->property("table_id").toInt() == table_id) {
      return cell;
    }
  }
  return nullptr;
}

void TfrmBar::BuildTablePanel() {
  if (redraw_in_process_ || orders_ == nullptr) {
    return;
  }
  redraw_in_process_ = true;
  WriteToLog("Tables redrawing started.", 1);
  try {
    fb::Statement tables(MainForm()->ftrRead(),
                         "select TABLE_ID, HALL_ID, TABLE_NAME, TABLE_STATE from CBR_TABLES_STATE(:DESK)");
    tables.SetParam("DESK", MainForm()->CachedeskID());
    tables.Execute();
    int x = 0;
    int y = 0;
    int height = kCell;
    std::optional<std::int64_t> hall;
    while (tables.Fetch()) {
      const int table = static_cast<int>(tables.Get(std::size_t{0}).AsInt64());
      const std::int64_t this_hall = tables.IsNull(1) ? 0 : tables.Get(std::size_t{1}).AsInt64();
      // Each hall starts a row, and so does a full row.
      if ((hall && *hall != this_hall) || x + kCell > std::max(pnl_tables_->width(), kCell)) {
        height += kCell;
        x = 0;
        y += kCell;
      }
      hall = this_hall;
      QPushButton* cell = TableCell(table);
      if (cell == nullptr) {
        cell = new TTableCell(table, *this, pnl_tables_);
        cell->setText(Q(tables.Get(std::size_t{2}).AsString()));
        cell->setToolTip(cell->text());
        cell->setProperty("place_name", cell->text());
      }
      cell->move(x, y);
      cell->show();
      const std::optional<int> state = StateOf(tables.Get(std::size_t{3}));
      cell->setProperty("state", state.value_or(0));
      cell->setStyleSheet(QStringLiteral("color: %1").arg(kStates[state.value_or(0)].colour.name()));
      x += kCell;
    }
    pnl_tables_->setMinimumHeight(height);
    RefreshTableTimes();
  } catch (...) {
    WriteToLog("Error while tables redrawing.", 1);
    redraw_in_process_ = false;
    throw;
  }
  redraw_in_process_ = false;
}

void TfrmBar::RefreshTableTimes() {
  if (orders_ == nullptr) {
    return;
  }
  // How long the oldest unpaid order of each table has waited.
  fb::Statement times(
      MainForm()->ftrRead(),
      "select p.id, p.place_name, min(h.order_state), min(h.order_time) from cbr_places p "
      "left join cbr_order_head h on h.table_id = p.id and h.deleted = 0 and h.order_state < 5 "
      "and h.shift_date = (select p_date from s_cash order by p_date desc rows 1) "
      "where p.place_type = 3 and p.place_cash = :P1 group by 1, 2");
  times.SetParam("P1", MainForm()->CachedeskID());
  times.Execute();
  std::set<int> found;
  while (times.Fetch()) {
    const int table = static_cast<int>(times.Get(std::size_t{0}).AsInt64());
    QPushButton* cell = TableCell(table);
    if (cell == nullptr) {
      continue;
    }
    found.insert(table);
    const std::optional<int> state = StateOf(times.Get(std::size_t{2}));
    if (state && !times.IsNull(3)) {
      const fb::Timestamp since = times.Get(std::size_t{3}).Get<fb::Timestamp>();
      const QDateTime start(QDate(since.date.year, since.date.month, since.date.day),
                            QTime(since.time.hour, since.time.minute, since.time.second));
      const qint64 waited = std::max<qint64>(start.secsTo(QDateTime::currentDateTime()), 0);
      cell->setText(QTime(0, 0).addSecs(static_cast<int>(waited % 86400)).toString(QStringLiteral("h:mm")));
    } else {
      cell->setText(cell->property("place_name").toString());
    }
  }
  for (QPushButton* cell : pnl_tables_->findChildren<QPushButton*>()) {
    const int table = cell->property("table_id").toInt();
    if (found.count(table) == 0) {
      cell->setText(QString::number(table) + QStringLiteral("!!!"));
    }
  }
}

void TfrmBar::TablePanelClick(int table_id, bool move) {
  if (!move) {
    fds_headers_.Locate("TABLE_ID", table_id);
    return;
  }
  gui::Prompter& prompter = gui::CurrentPrompter();
  if (!ticked_.empty()) {
    if (!prompter.ConfirmYesNo(QStringLiteral("Поміняти столик для вибраних позицій?"))) {
      return;
    }
    if (!orders_->MoveLines(std::vector<int>(ticked_.begin(), ticked_.end()), table_id)) {
      prompter.ShowError(QStringLiteral(
          "Не вдалось змінити столик для вибраних позицій. \r\nМожливо ви вказали столик, на якому "
          "немає замовлення."));
      return;
    }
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

bool TfrmBar::eventFilter(QObject* watched, QEvent* event) {
  // A resized panel lays its rows out again.
  if (watched == pnl_tables_ && event->type() == QEvent::Resize) {
    BuildTablePanel();
  }
  return TfrmParentChild::eventFilter(watched, event);
}

// --- amounts ---------------------------------------------------------------------------------

void TfrmBar::ShowAmountToPay() {
  const double to_pay = fds_headers_.Active() && !fds_headers_.IsEmpty()
                            ? fds_headers_.FieldByName("SLL_SUMM").Value().AsDouble()
                            : 0.0;
  lbl_to_pay_->setText(
      QStringLiteral("До оплати: ") +
      Q(base::FloatToStrF(to_pay, base::FloatFormat::kFixed, 15, 2, base::UkrainianFormatSettings())));
}

void TfrmBar::PaidChanged(const QString& text) {
  const base::FormatSettings& format = base::UkrainianFormatSettings();
  const std::optional<double> paid = base::TryStrToFloat(text.trimmed().toStdString(), format);
  if (!paid) {
    lbl_rest_->setText(QStringLiteral("Не можу порахувати здачу"));
    lbl_rest_->setStyleSheet(QStringLiteral("color: black"));
    return;
  }
  const double to_pay = fds_headers_.Active() && !fds_headers_.IsEmpty()
                            ? fds_headers_.FieldByName("SLL_SUMM").Value().AsDouble()
                            : 0.0;
  lbl_rest_->setText(QStringLiteral("Здача: ") +
                     Q(base::FloatToStrF(*paid - to_pay, base::FloatFormat::kCurrency, 15, 2, format)));
  lbl_rest_->setStyleSheet(to_pay > *paid ? QStringLiteral("color: red") : QStringLiteral("color: black"));
}

void TfrmBar::HeadsScrolled() {
  ShowAmountToPay();
  edt_payed_->clear();
  ticked_.clear();
}

// --- refresh ---------------------------------------------------------------------------------

void TfrmBar::Reread() {
  DocSavePos();
  fds_headers_.FullRefresh();
  // The lines follow a move of the heads, not a refresh in place.
  if (fds_contents_.Active()) {
    fds_contents_.FullRefresh();
  }
  DocLoadPos();
  BuildTablePanel();
  ShowAmountToPay();
}

void TfrmBar::ReloadForm() {
  WriteToLog("Reloading form called.", 1);
  TfrmParentChild::ReloadForm();
  Reread();
  WriteToLog("Reloading form finished.", 1);
}

void TfrmBar::ProcessEvent(const QString& event_name, int event_count) {
  WriteToLog(QStringLiteral("Event %1 received %2 times.").arg(event_name).arg(event_count).toStdString(), 1);
  if (fds_contents_.IsEditing()) {
    return;
  }
  Reread();
}

void TfrmBar::DocSavePos() {
  pos_header_ = OrderID();
  pos_content_ = LineID();
}

void TfrmBar::DocLoadPos() {
  if (pos_header_ != 0) {
    fds_headers_.Locate("ID", pos_header_);
  }
  if (pos_content_ != 0 && fds_contents_.Active()) {
    fds_contents_.Locate("ID", pos_content_);
  }
}

// --- looks and helpers -----------------------------------------------------------------------

gui::CellStyle TfrmBar::HeaderStyle(int row) const {
  gui::CellStyle style;
  if (row < 0 || row >= fds_headers_.RecordCount()) {
    return style;
  }
  const auto value = [&](const char* field) {
    return fds_headers_.ValueAt(row, fds_headers_.FieldByName(field).index());
  };
  if (const std::optional<int> state = StateOf(value("ORDER_STATE"))) {
    style.foreground = kStates[*state].colour;
  }
  const fb::Value forward = value("ORDER_FORWARD");
  if (!forward.IsNull() && forward.AsInt64() != 0) {
    style.background = kForwardBackground;
  }
  return style;
}

gui::CellStyle TfrmBar::LineStyle(int row) const {
  gui::CellStyle style;
  if (row < 0 || row >= fds_contents_.RecordCount()) {
    return style;
  }
  if (const std::optional<int> state =
          StateOf(fds_contents_.ValueAt(row, fds_contents_.FieldByName("POS_STATE").index()))) {
    style.foreground = kStates[*state].colour;
  }
  const fb::Value id = fds_contents_.ValueAt(row, fds_contents_.FieldByName("ID").index());
  style.bold = !id.IsNull() && ticked_.count(static_cast<int>(id.AsInt64())) > 0;
  return style;
}

void TfrmBar::LogUserAction(const std::string& text) const {
  if (action_log_) {
    action_log_->Write(text);
  }
}

std::optional<TBarLogin> TfrmBar::Login() const {
  return services_.login ? services_.login() : std::nullopt;
}

}  // namespace bar
