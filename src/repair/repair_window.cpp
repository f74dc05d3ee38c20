#include "repair/repair_window.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

#include "base/format_float.h"
#include "base/format_settings.h"
#include "base/string_convert.h"
#include "common/core/bound_sql.h"
#include "common/core/calculator.h"
#include "common/core/ean_codes.h"
#include "common/core/field_labels.h"
#include "common/core/own_transaction.h"
#include "gui/align_container.h"
#include "gui/data_grid.h"
#include "gui/dataset_model.h"
#include "gui/prompter.h"
#include "repair/repair_texts.h"

namespace repair {
namespace {

constexpr const char* kHeadColumns =
    "ID, INT_CONTRAGENT, EXT_CONTRAGENT, INC_OPERATOR_ID, INC_OPERATOR, OUT_OPERATOR_ID, EXT_OPERATOR, "
    "\"REPEAT\", INC_REPAIR_TIME, OUT_REPAIR_TIME, REPAIR_NUMBER, REPAIR_DEFECT, REPAIR_BEFORE, REPAIR_NOTE, "
    "REPAIR_NOTE2, CLIENT_NAME, CLIENT_ADDRESS, CLIENT_PASSWORD, CLIENT_CLOUDID, CLIENT_PHONE, TOVAR_ID, "
    "TOVAR_NAME, TOVAR_STATE, TOVAR_SERIAL, TOVAR_SERIAL_NEW, TOVAR_CODE, COMPLECTATION, INC_PRICE, "
    "OUT_PRICE, "
    "SLL_PRICE, FINISHED, SUCCESS, CANCEL_REASON, STORAGE, CACHEDESK, COMMITED, LASTSMS_TS, PRIORITY, "
    "PREORDER_STATUS from VW_INT_REPAIR";

constexpr const char* kLinesSelect =
    "select ID, REPAIR_ID, PAPER_POS, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, TOVAR_AMOUNT, TOVAR_INC, TOVAR_OUT, "
    "TOVAR_SLL, TOVAR_SERIAL, OPERATOR_ID, OPERATOR_NAME, NOTE from VW_INT_REPAIRBODY where REPAIR_ID = :ID "
    "and DELETED = 0 order by PAPER_POS, ID";

constexpr common::TFieldLabel kHeadLabels[] = {
    {"ID", "ІД", false},
    {"INT_CONTRAGENT", "Вн.контрагент", false},
    {"EXT_CONTRAGENT", "Зовн.контрагент", false},
    {"INC_OPERATOR_ID", "ІД прийому", false},
    {"INC_OPERATOR", "Прийняв", false},
    {"OUT_OPERATOR_ID", "ІД видачі", false},
    {"EXT_OPERATOR", "Видав", false},
    {"REPEAT", "Повторно", false},
    {"INC_REPAIR_TIME", "Час прийому", true, 95},
    {"OUT_REPAIR_TIME", "Час видачі", false},
    {"REPAIR_NUMBER", "Номер", true, 50},
    {"REPAIR_DEFECT", "Заявлений дефект", true, 150},
    {"REPAIR_BEFORE", "Зробити до", true, 95},
    {"REPAIR_NOTE", "Примітка", false},
    {"REPAIR_NOTE2", "Нотатка", false},
    {"CLIENT_NAME", "Клієнт", false},
    {"CLIENT_ADDRESS", "Координати клієнта", false},
    // The client's device password stays out of the default columns.
    {"CLIENT_PASSWORD", "Пароль доступу", false},
    {"CLIENT_CLOUDID", "iCloud/Google/etc", false},
    {"CLIENT_PHONE", "Номер телефону", true, 100},
    {"TOVAR_ID", "ІД виробу", false},
    {"TOVAR_NAME", "Назва товару", true, 150},
    {"TOVAR_STATE", "Стан виробу", false},
    {"TOVAR_SERIAL", "Серійний номер", false},
    {"TOVAR_SERIAL_NEW", "Новий серійний номер", false},
    {"TOVAR_CODE", "Код виробу", false},
    {"COMPLECTATION", "Комплектація", false},
    {"INC_PRICE", "Собівартість ремонту", false},
    {"OUT_PRICE", "Вартість ремонту", false},
    {"SLL_PRICE", "До оплати", true, 70},
    {"FINISHED", "Закінчено", false},
    {"SUCCESS", "Відремонтовано", false},
    {"CANCEL_REASON", "Код причини відмови", false},
    {"STORAGE", "Склад", false},
    {"CACHEDESK", "Каса", false},
    {"COMMITED", "Проведено", false},
    {"LASTSMS_TS", "Час відправки смс", true, 95},
    {"PRIORITY", "Пріоритет", true, 60},
    {"PREORDER_STATUS", "Замовити деталь", false},
};

constexpr common::TFieldLabel kLineLabels[] = {
    {"ID", "ІД", false},
    {"REPAIR_ID", "ІД ремонту", false},
    {"PAPER_POS", "№ п/п", true, 40},
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_CODE", "Код товару", true, 110},
    {"TOVAR_NAME", "Назва деталі", true, 220},
    {"TOVAR_AMOUNT", "Кількість", false},
    {"TOVAR_INC", "Собівартість", false},
    {"TOVAR_OUT", "Ціна", true, 70},
    {"TOVAR_SLL", "До оплати", false},
    {"TOVAR_SERIAL", "Серійний номер", false},
    {"OPERATOR_ID", "ІД майстра", false},
    {"OPERATOR_NAME", "Майстер", true, 130},
    {"NOTE", "Примітка", true, 120},
};

constexpr int kStaffCard = 13;
constexpr const char* kQueued = "Повідомлення поставлено в чергу.";
constexpr const char* kSmsSystemError =
    "Увага! Систематичні помилки при відправці СМС.\r\nПеревірте роботоздатність телефона, з’єднання з "
    "комп’ютером\r\nі наявність коштів на рахунку.";

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

QColor ColourOf(const TRgb& rgb) {
  return QColor(rgb.r, rgb.g, rgb.b);
}

bool Flag(const fb::Value& value) {
  return !value.IsNull() && value.AsInt64() != 0;
}

QDateTime DateTimeOf(const fb::Value& value) {
  if (value.IsNull()) {
    return {};
  }
  const auto& stamp = value.Get<fb::Timestamp>();
  return QDateTime(QDate(stamp.date.year, stamp.date.month, stamp.date.day),
                   QTime(stamp.time.hour, stamp.time.minute, stamp.time.second));
}

std::string Money(base::Currency value) {
  return base::CurrToStrF(value, base::FloatFormat::kFixed, 2, base::UkrainianFormatSettings());
}

// The heads as the grid shows them: phone names without their long common phrase.
class TRepairHeadsModel : public gui::DataSetModel {
 public:
  using gui::DataSetModel::DataSetModel;

  QVariant data(const QModelIndex& index, int role) const override {
    QVariant value = gui::DataSetModel::data(index, role);
    if (role == Qt::DisplayRole && index.isValid() &&
        dataset()->GetField(index.column()).name() == "TOVAR_NAME") {
      return QString::fromStdString(DisplayTovarName(value.toString().toStdString()));
    }
    return value;
  }
};

}  // namespace

TfrmRepair::TfrmRepair(TRepairServices services, QWidget* parent)
    : common::TfrmParentChild(QStringLiteral("TfrmRepair"), QStringLiteral("frmRepair"), parent),
      services_(std::move(services)) {
  setWindowTitle(QStringLiteral("Ремонти"));
  ConfigureDataSets();
  RegisterDataSet(fds_headers_);
  RegisterDataSet(fds_contents_);
  BuildControls();
  tmr_clock_.setInterval(10000);
  connect(&tmr_clock_, &QTimer::timeout, this, [this] {
    txt_clock_->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
  });
  FormCreate();
}

TfrmRepair::~TfrmRepair() {
  if (heads_listener_ >= 0) {
    fds_headers_.RemoveListener(heads_listener_);
  }
  fds_contents_.SetMaster(nullptr);
  delete edb_contents_;
  delete edb_headers_;
  delete contents_model_;
  delete headers_model_;
}

void TfrmRepair::ConfigureDataSets() {
  fds_headers_.SetSelectSql(
      std::string("select ") + kHeadColumns +
      " where (COMMITED = 0 and DELETED = 0) or cast(INC_REPAIR_TIME as date) = current_date "
      "or cast(OUT_REPAIR_TIME as date) = current_date order by ID");
  fds_headers_.SetRefreshSql(std::string("select ") + kHeadColumns + " where ID = :OLD_ID");
  fds_contents_.SetSelectSql(kLinesSelect);
  fds_contents_.SetMaster(&fds_headers_);
}

void TfrmRepair::BuildControls() {
  headers_model_ = new TRepairHeadsModel(fds_headers_, this);
  contents_model_ = new gui::DataSetModel(fds_contents_, this);
  auto* split = new QSplitter(Qt::Horizontal);
  edb_headers_ = new gui::DataGrid;
  edb_headers_->setObjectName(QStringLiteral("edbHeaders"));
  edb_headers_->SetReadOnly(true);
  edb_headers_->SetCellStyler([this](int row, int) { return HeaderStyle(row); });
  split->addWidget(edb_headers_);
  auto* right = new QWidget;
  auto* column = new QVBoxLayout(right);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(BuildInfoPanel());
  edb_contents_ = new gui::DataGrid;
  edb_contents_->setObjectName(QStringLiteral("edbContents"));
  column->addWidget(edb_contents_, 1);
  column->addWidget(BuildBottomPanel());
  split->addWidget(right);
  split->setSizes({560, 760});
  MainPanel()->AddChild(split, gui::Align::kClient);
}

QWidget* TfrmRepair::BuildInfoPanel() {
  auto* panel = new QWidget;
  auto* rows = new QVBoxLayout(panel);
  lbl_tovar_name_ = new QLabel(QStringLiteral("Товар"), panel);
  lbl_tovar_name_->setObjectName(QStringLiteral("lblTovarName"));
  QFont big = lbl_tovar_name_->font();
  big.setPixelSize(27);
  lbl_tovar_name_->setFont(big);
  lbl_defect_ = new QLabel(panel);
  lbl_defect_->setObjectName(QStringLiteral("lblDefect"));
  lbl_defect_->setWordWrap(true);
  lbl_add_info_ = new QLabel(panel);
  lbl_add_info_->setObjectName(QStringLiteral("lblAddInfo"));
  lbl_add_info_->setWordWrap(true);
  for (QLabel* label : {lbl_tovar_name_, lbl_defect_, lbl_add_info_}) {
    rows->addWidget(label);
  }
  return panel;
}

QWidget* TfrmRepair::BuildBottomPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnlBottom"));
  auto* rows = new QVBoxLayout(panel);
  auto* buttons = new QHBoxLayout;
  const auto add_button = [&](const char* name, const char* text, void (TfrmRepair::*run)()) {
    auto* button = new QPushButton(QString::fromUtf8(text), panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(button->text());
    connect(button, &QPushButton::clicked, this, run);
    buttons->addWidget(button);
  };
  add_button("btnAdd", "Додати позицію", &TfrmRepair::AddLine);
  add_button("btnDelete", "Видалити позицію", &TfrmRepair::DeleteLine);
  add_button("btnUndelete", "Відмінити видалення", &TfrmRepair::UndeleteLines);
  add_button("btnSuccess", "Ремонт завершено успішно", &TfrmRepair::FinishWithSuccess);
  add_button("btnNonSuccess", "Ремонт завершено невдало", &TfrmRepair::FinishWithRefusal);
  buttons->addStretch(1);
  rows->addLayout(buttons);
  lbl_rest_code_ = new QLabel(QStringLiteral("Залишок"), panel);
  lbl_rest_code_->setObjectName(QStringLiteral("lblRestCode"));
  rows->addWidget(lbl_rest_code_);

  auto* money = new QHBoxLayout;
  lbl_check_summ_ = new QLabel(QStringLiteral("Всього за ремонт:"), panel);
  lbl_check_summ_->setObjectName(QStringLiteral("lblCheckSumm"));
  QFont bold = lbl_check_summ_->font();
  bold.setPointSize(bold.pointSize() + 3);
  bold.setBold(true);
  lbl_check_summ_->setFont(bold);
  lbl_reduce_ = new QLabel(QStringLiteral("Знижка, грн"), panel);
  edt_reduce_ = new QLineEdit(QStringLiteral("0,00"), panel);
  edt_reduce_->setObjectName(QStringLiteral("edtReduce"));
  edt_reduce_->setMaximumWidth(90);
  lbl_perc_reduce_ = new QLabel(QStringLiteral("Знижка, %"), panel);
  ede_perc_reduce_ = new QSpinBox(panel);
  ede_perc_reduce_->setObjectName(QStringLiteral("edePercReduce"));
  ede_perc_reduce_->setRange(0, 100);
  auto* lbl_payed = new QLabel(QStringLiteral("Оплачено:"), panel);
  edt_payed_ = new QLineEdit(QStringLiteral("0,00"), panel);
  edt_payed_->setObjectName(QStringLiteral("edtPayed"));
  edt_payed_->setMaximumWidth(90);
  lbl_rest_ = new QLabel(QStringLiteral("Здача:"), panel);
  lbl_rest_->setObjectName(QStringLiteral("lblRest"));
  lbl_rest_->setFont(bold);
  txt_clock_ = new QLabel(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")), panel);
  txt_clock_->setObjectName(QStringLiteral("txtClock"));
  money->addWidget(lbl_check_summ_, 2);
  for (QWidget* widget : std::initializer_list<QWidget*>{lbl_reduce_, edt_reduce_, lbl_perc_reduce_,
                                                         ede_perc_reduce_, lbl_payed, edt_payed_}) {
    money->addWidget(widget);
  }
  money->addWidget(lbl_rest_, 1);
  money->addWidget(txt_clock_);
  rows->addLayout(money);
  connect(edt_reduce_, &QLineEdit::editingFinished, this, [this] { ReduceByMoney(edt_reduce_->text()); });
  connect(ede_perc_reduce_, &QSpinBox::valueChanged, this, &TfrmRepair::ReduceByPercent);
  connect(edt_payed_, &QLineEdit::textEdited, this, &TfrmRepair::PaidChanged);
  return panel;
}

void TfrmRepair::InitChild() {
  DocumentName = "Ремонт виробу";
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  common::TfrmParentMain* main = MainForm();
  orders_ = std::make_unique<TRepairOrders>(
      main->fdbMain(), TRepairDesk{main->StorageID(), main->CachedeskID(), main->ContractorID()});
  PrintingDS = &fds_contents_;
  HeaderDS = &fds_headers_;
  IntCAgentDS = &fdsIntCagent();
  fds_headers_.Open();
  common::ApplyFieldLabels(fds_headers_, kHeadLabels);
  common::ApplyFieldLabels(fds_contents_, kLineLabels);
  if (edb_headers_->source_model() == nullptr) {
    edb_headers_->SetModel(headers_model_);
    edb_contents_->SetModel(contents_model_);
  }
  LoadSettings();
  fds_headers_.Last();
  AttachCellHandlers();
  const int preorder = edb_headers_->ColumnIndex(QStringLiteral("PREORDER_STATUS"));
  if (preorder >= 0) {
    edb_headers_->UpdateColumn(preorder, [](gui::GridColumn& c) {
      c.pick_keys = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
      c.pick_items = {QStringLiteral("Не потрібно замовляти деталь"), QStringLiteral("Замовити деталь"),
                      QStringLiteral("Деталь замовлено"), QStringLiteral("Деталь отримана")};
    });
  }
  // Discounts come from the database unless the settings show their controls.
  const bool hide_reduce = Behaviour().GetBoolByPath("repare.show_reduce_controls", false);
  for (QWidget* widget :
       std::initializer_list<QWidget*>{lbl_reduce_, edt_reduce_, lbl_perc_reduce_, ede_perc_reduce_}) {
    widget->setVisible(!hide_reduce);
  }
  if (heads_listener_ < 0) {
    heads_listener_ = fds_headers_.AddListener([this](const data::DataEvent& event) {
      if (event.kind == data::DataEvent::Kind::kCurrentChanged) {
        HeadsScrolled();
      }
    });
  }
  HeadsScrolled();
  tmr_clock_.start();
}

void TfrmRepair::AttachCellHandlers() {
  for (int i = 0; i < fds_contents_.FieldCount(); ++i) {
    data::Field& field = fds_contents_.GetField(i);
    field.set_read_only(field.name() != "TOVAR_AMOUNT" && field.name() != "TOVAR_CODE");
  }
  fds_contents_.FieldByName("TOVAR_AMOUNT").on_set_text = [this](data::Field&, const std::string& text) {
    fds_contents_.Cancel();
    QMetaObject::invokeMethod(
        this, [this, text] { ChangeLineAmount(Q(text)); }, Qt::QueuedConnection);
  };
  // A code typed into a line goes the scan's way and adds a line.
  fds_contents_.FieldByName("TOVAR_CODE").on_set_text = [this](data::Field&, const std::string& text) {
    fds_contents_.Cancel();
    const std::string code = text.size() == 13 ? text : common::PadInternalCode(text);
    QMetaObject::invokeMethod(
        this, [this, code] { ScanInput(Q(code)); }, Qt::QueuedConnection);
  };
}

void TfrmRepair::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "edbHeaders", kHeadLabels);
  common::AddFieldLabelDefaults(form_node, "edbContents", kLineLabels);
}

void TfrmRepair::LoadSettings() {
  TfrmParentChild::LoadSettings();
  if (windowTitle().isEmpty()) {
    setWindowTitle(QStringLiteral("Ремонти"));
  }
}

common::TSettingsNode TfrmRepair::Behaviour() const {
  const common::TAppSettings* settings = MainForm()->CurrentSettings();
  return settings != nullptr ? settings->BehaviourNode() : common::TSettingsNode();
}

// --- current order ---------------------------------------------------------------------------

int TfrmRepair::RepairID() const {
  if (!fds_headers_.Active() || fds_headers_.IsEmpty()) {
    return 0;
  }
  const fb::Value& id = fds_headers_.FieldByName("ID").Value();
  return id.IsNull() ? 0 : static_cast<int>(id.AsInt64());
}

bool TfrmRepair::Committed() const {
  return RepairID() != 0 && Flag(fds_headers_.FieldByName("COMMITED").Value());
}

bool TfrmRepair::Success() const {
  return RepairID() != 0 && Flag(fds_headers_.FieldByName("SUCCESS").Value());
}

base::Currency TfrmRepair::AmountToPay() const {
  if (RepairID() == 0) {
    return {};
  }
  const fb::Value& value = fds_headers_.FieldByName("SLL_PRICE").Value();
  return value.IsNull() ? base::Currency() : base::Currency::FromDouble(value.AsDouble());
}

std::string TfrmRepair::Text(const char* field) const {
  return RepairID() == 0 ? std::string() : fds_headers_.FieldByName(field).AsString();
}

TRepairItem TfrmRepair::CurrentItem() const {
  TRepairItem item;
  if (RepairID() == 0) {
    return item;
  }
  const fb::Value& tovar = fds_headers_.FieldByName("TOVAR_ID").Value();
  item.tovar_id = tovar.IsNull() ? 0 : static_cast<int>(tovar.AsInt64());
  item.tovar_state = Text("TOVAR_STATE");
  item.tovar_serial = Text("TOVAR_SERIAL");
  item.defect = Text("REPAIR_DEFECT");
  item.note = Text("REPAIR_NOTE");
  item.note2 = Text("REPAIR_NOTE2");
  item.client_name = Text("CLIENT_NAME");
  item.client_phone = Text("CLIENT_PHONE");
  item.client_address = Text("CLIENT_ADDRESS");
  item.client_password = Text("CLIENT_PASSWORD");
  item.client_cloud_id = Text("CLIENT_CLOUDID");
  item.complectation = Text("COMPLECTATION");
  const fb::Value& before = fds_headers_.FieldByName("REPAIR_BEFORE").Value();
  if (!before.IsNull()) {
    item.repair_before = before.Get<fb::Timestamp>();
  }
  const fb::Value& priority = fds_headers_.FieldByName("PRIORITY").Value();
  item.priority = priority.IsNull() ? 0 : static_cast<int>(priority.AsInt64());
  const fb::Value& preorder = fds_headers_.FieldByName("PREORDER_STATUS").Value();
  item.preorder_status = preorder.IsNull() ? 0 : static_cast<int>(preorder.AsInt64());
  return item;
}

// --- orders ----------------------------------------------------------------------------------

void TfrmRepair::NewRepair() {
  NewCloneRepair({});
}

void TfrmRepair::NewCloneRepair(const std::vector<fb::Value>& repair) {
  TRepairItem item;
  const auto text = [&](std::size_t i) { return i < repair.size() ? repair[i].AsString() : std::string(); };
  if (!repair.empty() && !repair[0].IsNull()) {
    item.tovar_id = static_cast<int>(repair[0].AsInt64());
  }
  item.tovar_serial = text(1);
  item.tovar_state = text(2);
  item.defect = text(3);
  item.note = text(4);
  item.note2 = text(5);
  item.client_name = text(6);
  item.client_phone = text(7);
  const std::optional<TRepairItem> accepted = services_.edit_item ? services_.edit_item(item) : std::nullopt;
  if (!accepted) {
    return;
  }
  const int id = orders_->Accept(*accepted, MainForm()->UserID());
  Reread();
  fds_headers_.Locate("ID", id);
}

void TfrmRepair::EditRepair() {
  const int id = RepairID();
  if (id == 0 || !services_.edit_item) {
    return;
  }
  if (const std::optional<TRepairItem> edited = services_.edit_item(CurrentItem())) {
    orders_->Edit(id, *edited, MainForm()->UserID());
    Reread();
  }
}

void TfrmRepair::DelRepair() {
  const int id = RepairID();
  if (id == 0) {
    return;
  }
  if (orders_->StepBack(id) == TStepBack::kNeedsLogin) {
    const std::optional<TRepairConfirm> login = Ask(services_.login);
    if (!login || login->rights <= 0) {
      return;
    }
    orders_->DeleteRepair(id);
  }
  Reread();
}

void TfrmRepair::ReturnToClient(int worker_id) {
  const int id = RepairID();
  if (id == 0 || !orders_->ReturnToClient(id, worker_id)) {
    return;
  }
  MainForm()->SetUser(worker_id, MainForm()->UserRights());
  Reread();
  edt_payed_->setFocus();
  edt_payed_->selectAll();
}

std::optional<TRepairConfirm> TfrmRepair::Ask(
    const std::function<std::optional<TRepairConfirm>()>& dialog) const {
  return dialog ? dialog() : std::nullopt;
}

void TfrmRepair::FinishWithSuccess() {
  const std::optional<TRepairConfirm> confirm = Ask(services_.confirm_success);
  const int id = RepairID();
  if (!confirm || confirm->rights <= 0 || id == 0) {
    return;
  }
  orders_->FinishWithSuccess(id, confirm->user_id);
  Reread();
  if (confirm->send_sms) {
    QueueResultSms(true);
  }
}

void TfrmRepair::FinishWithRefusal() {
  const std::optional<TRepairConfirm> confirm = Ask(services_.confirm_refusal);
  const int id = RepairID();
  if (!confirm || confirm->rights <= 0 || id == 0) {
    return;
  }
  // Without a reason to store the order stays as it was.
  if (!confirm->reason) {
    gui::CurrentPrompter().Warn(QStringLiteral("Не вказано причину відмови."));
    return;
  }
  orders_->FinishWithRefusal(id, confirm->user_id, *confirm->reason, orders_->Setting("REPAIR_CANCEL_CODE"));
  Reread();
  if (confirm->send_sms) {
    QueueResultSms(false);
  }
}

void TfrmRepair::QueueResultSms(bool success) {
  MainForm()->LogSMS(2, RepairID(), ResultSmsText(Behaviour(), success, AmountToPay()), Text("CLIENT_PHONE"));
  gui::CurrentPrompter().Inform(QString::fromUtf8(kQueued));
}

void TfrmRepair::ResendSMS() {
  if (RepairID() == 0 || !gui::CurrentPrompter().ConfirmYesNo(
                             QStringLiteral("Підтверджуєте відправку повідомлення клієнтові?"))) {
    return;
  }
  MainForm()->LogSMS(2, RepairID(), ResultSmsText(Behaviour(), Success(), AmountToPay()),
                     Text("CLIENT_PHONE"));
  gui::CurrentPrompter().Inform(Q(QueuedSmsMessage(orders_->Setting("SMS_BALANCE"))));
}

// --- lines -----------------------------------------------------------------------------------

void TfrmRepair::ScanBarcode(const QString& code) {
  const int id = RepairID();
  if (id == 0) {
    return;
  }
  const int line = orders_->AddLine(id, code.toStdString());
  Reread();
  fds_contents_.Locate("ID", line);
  edb_contents_->setFocus();
  DrawRestCode(code.toStdString());
}

void TfrmRepair::AddLine() {
  if (!services_.pick_goods) {
    return;
  }
  if (const std::optional<QString> code = services_.pick_goods()) {
    ScanBarcode(*code);
  }
}

void TfrmRepair::DeleteLine() {
  if (fds_contents_.Active() && !fds_contents_.IsEmpty()) {
    orders_->DeleteLine(static_cast<int>(fds_contents_.FieldByName("ID").Value().AsInt64()));
    Reread();
  }
}

void TfrmRepair::UndeleteLines() {
  if (const int id = RepairID()) {
    try {
      orders_->UndeleteLines(id);
    } catch (const std::exception& error) {
      WriteToLog(std::string("Undeleting lines failed: ") + error.what(), 1);
    }
    Reread();
  }
}

void TfrmRepair::ChangeLineAmount(const QString& typed) {
  if (!fds_contents_.Active() || fds_contents_.IsEmpty()) {
    return;
  }
  const fb::Value& current = fds_contents_.FieldByName("TOVAR_AMOUNT").Value();
  double amount = 0;
  try {
    amount = common::EvaluateCellText(typed.toStdString(), current.IsNull() ? 0.0 : current.AsDouble(), true);
  } catch (const std::exception& error) {
    gui::CurrentPrompter().ShowError(Q(error.what()));
    return;
  }
  orders_->SetLineAmount(static_cast<int>(fds_contents_.FieldByName("ID").Value().AsInt64()), amount);
  Reread();
}

void TfrmRepair::DrawRestCode(const std::string& code) {
  double rest = 0;
  std::string name;
  double minimum = 0;
  int type = 0;
  try {
    common::InOwnTransaction(MainForm()->fdbMain(), [&](fb::Transaction& t) {
      const fb::Value stock = common::QueryBound(
          t, "select tovar_amount from m_tovar_agg where tovar_code = :CODE and storage_id = :STORAGE",
          {{"CODE", code}, {"STORAGE", MainForm()->StorageID()}});
      rest = stock.IsNull() ? 0 : stock.AsDouble();
      fb::Statement goods = common::RunBound(t,
                                             "select first 1 t.name, t.min_amount, t.ttype from r_tovar t "
                                             "join c_aggrtovar a on a.tovar_id = t.id "
                                             "where a.tovar_code = :CODE",
                                             {{"CODE", code}});
      if (goods.Fetch()) {
        name = goods.Get(std::size_t{0}).AsString();
        minimum = goods.IsNull(1) ? 0 : goods.Get(std::size_t{1}).AsDouble();
        type = goods.IsNull(2) ? 0 : static_cast<int>(goods.Get(std::size_t{2}).AsInt64());
      }
    });
  } catch (const std::exception&) {
    rest = 0;
  }
  if (type != 1) {
    return;
  }
  lbl_rest_code_->setStyleSheet(rest > minimum ? QStringLiteral("color: black")
                                               : QStringLiteral("color: #ff0000"));
  lbl_rest_code_->setText(
      QStringLiteral("Залишилось %1 одиниць товару %2 ")
          .arg(Q(base::FloatToStrF(rest, base::FloatFormat::kFixed, 15, 2, base::UkrainianFormatSettings())),
               Q(name)));
}

// --- discount and payment --------------------------------------------------------------------

void TfrmRepair::ReduceByMoney(const QString& text) {
  const int id = RepairID();
  if (reduce_changing_ || id == 0) {
    return;
  }
  reduce_changing_ = true;
  const base::Currency price =
      base::Currency::FromDouble(fds_headers_.FieldByName("OUT_PRICE").Value().AsDouble());
  const base::Currency discount =
      base::TryStrToCurr(text.trimmed().replace(QLatin1Char('.'), QLatin1Char(',')).toStdString(),
                         base::UkrainianFormatSettings())
          .value_or(base::Currency());
  const TReduce reduce = repair::ReduceByMoney(price, discount);
  try {
    orders_->SetAmountToPay(id, reduce.amount_to_pay.ToDouble());
    Reread();
    ede_perc_reduce_->setValue(reduce.percent);
  } catch (...) {
    reduce_changing_ = false;
    throw;
  }
  reduce_changing_ = false;
}

void TfrmRepair::ReduceByPercent(int percent) {
  const int id = RepairID();
  if (reduce_changing_ || id == 0) {
    return;
  }
  reduce_changing_ = true;
  const base::Currency price =
      base::Currency::FromDouble(fds_headers_.FieldByName("OUT_PRICE").Value().AsDouble());
  const TReduce reduce = repair::ReduceByPercent(price, percent);
  try {
    orders_->SetAmountToPay(id, reduce.amount_to_pay.ToDouble());
    Reread();
    edt_reduce_->setText(Q(Money(reduce.discount)));
  } catch (...) {
    reduce_changing_ = false;
    throw;
  }
  reduce_changing_ = false;
}

void TfrmRepair::ShowReduce() {
  reduce_changing_ = true;
  const base::Currency price =
      RepairID() == 0 ? base::Currency()
                      : base::Currency::FromDouble(fds_headers_.FieldByName("OUT_PRICE").Value().AsDouble());
  const TReduce reduce = ShownReduce(price, AmountToPay());
  edt_reduce_->setText(Q(Money(reduce.discount)));
  ede_perc_reduce_->setValue(reduce.percent);
  reduce_changing_ = false;
}

void TfrmRepair::PaidChanged(const QString& text) {
  const std::optional<double> paid =
      base::TryStrToFloat(text.trimmed().toStdString(), base::UkrainianFormatSettings());
  if (!paid) {
    lbl_rest_->setText(QStringLiteral("Не можу порахувати здачу"));
    return;
  }
  lbl_rest_->setText(QStringLiteral("Здача: ") +
                     Q(base::FloatToStrF(*paid - AmountToPay().ToDouble(), base::FloatFormat::kCurrency, 15,
                                         2, base::UkrainianFormatSettings())));
}

// --- information -----------------------------------------------------------------------------

void TfrmRepair::ShowRepairInfo() {
  if (RepairID() == 0) {
    lbl_tovar_name_->setText(QStringLiteral("Товар"));
    lbl_defect_->clear();
    lbl_add_info_->clear();
    return;
  }
  lbl_tovar_name_->setText(Q(Text("TOVAR_NAME")));
  QString defect = QStringLiteral("Заявлений дефект: ") + Q(Text("REPAIR_DEFECT"));
  if (Flag(fds_headers_.FieldByName("REPEAT").Value())) {
    defect += QStringLiteral(" (повторно)");
  }
  lbl_defect_->setText(defect);
  const QDateTime received = DateTimeOf(fds_headers_.FieldByName("INC_REPAIR_TIME").Value());
  const std::string received_text = received.isValid()
                                        ? received.toString(QStringLiteral("dd.MM.yyyy hh:mm")).toStdString()
                                        : std::string();
  lbl_add_info_->setText(
      Q("Здав: " + TextOrNotSet(Text("CLIENT_NAME")) + " (" + TextOrNotSet(Text("CLIENT_PHONE")) +
        ")\r\nздано в ремонт: " + TextOrNotSet(received_text) + ", стан виробу: " +
        TextOrNotSet(Text("TOVAR_STATE")) + ", комплектація: " + TextOrNotSet(Text("COMPLECTATION"))));
  std::string summ = "Вартість ремонту: " + Money(AmountToPay());
  const fb::Value& reason = fds_headers_.FieldByName("CANCEL_REASON").Value();
  if (!reason.IsNull()) {
    summ += ". Причина відмови: " + CancelReasonText(Behaviour(), static_cast<int>(reason.AsInt64()));
  }
  const QDateTime sms = DateTimeOf(fds_headers_.FieldByName("LASTSMS_TS").Value());
  if (sms.isValid()) {
    summ += ". СМС відправлено о " + sms.toString(QStringLiteral("dd.MM.yyyy hh:mm")).toStdString();
  }
  lbl_check_summ_->setText(Q(summ));
  const TRepairLook look =
      HeadLook({Committed(), Success(), Flag(fds_headers_.FieldByName("FINISHED").Value()),
                static_cast<int>(fds_headers_.FieldByName("PREORDER_STATUS").Value().AsInt64()),
                DateTimeOf(fds_headers_.FieldByName("REPAIR_BEFORE").Value()).isValid() &&
                    DateTimeOf(fds_headers_.FieldByName("REPAIR_BEFORE").Value()) <
                        QDateTime::currentDateTime().addSecs(3600)});
  lbl_add_info_->setStyleSheet(
      look.background ? QStringLiteral("color: %1").arg(ColourOf(*look.background).name()) : QString());
}

void TfrmRepair::UpdateButtons() {
  if (RepairID() == 0) {
    return;
  }
  const bool open = !Committed();
  for (const char* name : {"btnAdd", "btnDelete", "btnSuccess", "btnNonSuccess"}) {
    Button(QString::fromLatin1(name))->setEnabled(open);
  }
}

QPushButton* TfrmRepair::Button(const QString& name) const {
  return findChild<QPushButton*>(name);
}

gui::CellStyle TfrmRepair::HeaderStyle(int row) const {
  gui::CellStyle style;
  if (row < 0 || row >= fds_headers_.RecordCount()) {
    return style;
  }
  const auto value = [&](const char* field) {
    return fds_headers_.ValueAt(row, fds_headers_.FieldByName(field).index());
  };
  const QDateTime before = DateTimeOf(value("REPAIR_BEFORE"));
  const fb::Value preorder = value("PREORDER_STATUS");
  const TRepairLook look =
      HeadLook({Flag(value("COMMITED")), Flag(value("SUCCESS")), Flag(value("FINISHED")),
                preorder.IsNull() ? 0 : static_cast<int>(preorder.AsInt64()),
                before.isValid() && before < QDateTime::currentDateTime().addSecs(3600)});
  if (look.background) {
    style.background = ColourOf(*look.background);
    style.foreground = look.white_text ? QColor(Qt::white) : QColor(Qt::black);
  }
  return style;
}

void TfrmRepair::HeadsScrolled() {
  ShowRepairInfo();
  UpdateButtons();
  ShowReduce();
}

// --- scanning and events ---------------------------------------------------------------------

void TfrmRepair::OpenScannedDocument(int doc_type, int doc_id) {
  TfrmParentChild::OpenScannedDocument(doc_type, doc_id);
  if (doc_type == kStaffCard) {
    ReturnToClient(doc_id);
  } else if (doc_type == kDocumentType) {
    fds_headers_.Locate("ID", doc_id);
  }
}

void TfrmRepair::ScanOtherCode(const QString& code) {
  const std::string serial = code.toStdString();
  if (fds_contents_.Active() && fds_contents_.Locate("TOVAR_SERIAL", serial)) {
    return;
  }
  if (!fds_headers_.Locate("TOVAR_SERIAL", serial)) {
    fds_headers_.Locate("TOVAR_SERIAL_NEW", serial);
  }
}

void TfrmRepair::Reread() {
  const int head = RepairID();
  const int line = fds_contents_.Active() && !fds_contents_.IsEmpty()
                       ? static_cast<int>(fds_contents_.FieldByName("ID").Value().AsInt64())
                       : 0;
  fds_headers_.FullRefresh();
  if (head != 0) {
    fds_headers_.Locate("ID", head);
  }
  // The lines follow a move of the heads, not a refresh in place.
  if (fds_contents_.Active()) {
    fds_contents_.FullRefresh();
  }
  if (line != 0 && fds_contents_.Active()) {
    fds_contents_.Locate("ID", line);
  }
  HeadsScrolled();
}

void TfrmRepair::ReloadForm() {
  TfrmParentChild::ReloadForm();
  Reread();
}

void TfrmRepair::ProcessEvent(const QString& event_name, int event_count) {
  TfrmParentChild::ProcessEvent(event_name, event_count);
  if (event_name == QStringLiteral("sms_system_error")) {
    lbl_add_info_->setStyleSheet(QStringLiteral("color: #ff0000"));
    lbl_add_info_->setText(QString::fromUtf8(kSmsSystemError));
  } else if (event_name == QStringLiteral("int_repair_updated") ||
             event_name == QStringLiteral("int_repair_created")) {
    // Every order event re-reads: an echo of this window's own post costs one read, while another
    // desk's change is never missed.
    if (!fds_contents_.IsEditing()) {
      fds_headers_.DisableControls();
      Reread();
      fds_headers_.EnableControls();
    }
  }
}

}  // namespace repair
