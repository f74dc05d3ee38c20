/*
 * Runs the repair desk's window: a list of orders on the left, the current order's details, lines
 * and payment on the right. A user action goes to TRepairOrders for the change and then to Reread,
 * which loads the data again and refreshes the panels through HeadsScrolled, so the screen follows
 * the stored order and not what was typed. Dialogs come in as callbacks in services_, and a
 * missing callback counts as a cancelled dialog. The discount fields write to each other, and
 * reduce_changing_ keeps their handlers from answering the program's own writes. InitChild has to
 * run before any order is changed, because it creates orders_.
 */
#include "repair/repair_window.h"

#include "common/core/shop/shop_codes.h"
#include "repair/accept_rules.h"
#include "repair/phone_names_model.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"
#include "base/numbers/string_convert.h"
#include "common/ui/host/main_host.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/align_container.h"
#include "gui/widgets/editors.h"
#include "repair/repair_texts.h"
#include "repair/window_classes.h"

namespace repair {
namespace {

// Said after the SMS that follows a finished repair; a resent one gets QueuedSmsMessage, which can
// add the account's balance.
constexpr const char* kQueued = "Повідомлення поставлено в чергу.";
constexpr const char* kSmsSystemError =
    "Увага! Систематичні помилки при відправці СМС.\r\nПеревірте роботоздатність телефона, з’єднання з "
    "комп’ютером\r\nі наявність коштів на рахунку.";

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Two decimals in the same number settings with which ReduceByMoney reads the field back.
std::string Money(base::Currency value) {
  return base::CurrToStrF(value, base::FloatFormat::kFixed, 2, base::UkrainianFormatSettings());
}

}  // namespace

// Builds the controls and the clock but reads no orders: orders_ stays null and the timer stands
// still until InitChild.
TfrmRepair::TfrmRepair(TRepairServices services, QWidget* parent)
    : common::TfrmHeadLines(QLatin1String(window_class::kTfrmRepair), QStringLiteral("frmRepair"), parent),
      services_(std::move(services)) {
  SetDefaultTitle(QStringLiteral("Ремонти"));
  // The grids start at the labels' widths, which keep the list's first columns within it; the
  // generated configuration keeps them so.
  SetFieldLabels(RepairHeadLabels(), RepairLineLabels(), TLabelDefaults::kFromTheGrids);
  ConfigureRepairHeads(fdsHeaders());
  ConfigureRepairLines(fdsContents());
  SetHeadersModel(std::make_unique<TPhoneNamesModel>(fdsHeaders()));
  BuildControls();
  tmr_clock_.setInterval(10000);
  // BuildBottomPanel writes the first time itself, so the clock is not blank before the first
  // tick. A tick every ten seconds is enough for a display in whole minutes.
  connect(&tmr_clock_, &QTimer::timeout, this, [this] {
    txt_clock_->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
  });
  FormCreate();
}

TfrmRepair::~TfrmRepair() = default;

void TfrmRepair::BuildControls() {
  auto* split = new QSplitter(Qt::Horizontal);
  // Orders are changed through the buttons, dialogs and scans, not by typing into their list.
  edbHeaders()->SetReadOnly(true);
  // The style is asked of HeaderStyle by row, so the colouring follows the data without being set
  // anew after a reread.
  edbHeaders()->SetCellStyler([this](int row, int) { return HeaderStyle(row); });
  split->addWidget(edbHeaders());
  auto* right = new QWidget;
  auto* column = new QVBoxLayout(right);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(BuildInfoPanel());
  column->addWidget(edbContents(), 1);
  column->addWidget(BuildBottomPanel());
  split->addWidget(right);
  split->setSizes({560, 760});
  MainPanel()->AddChild(split, gui::Align::kClient);
}

QWidget* TfrmRepair::BuildBottomPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnlBottom"));
  auto* rows = new QVBoxLayout(panel);
  auto* buttons = new QHBoxLayout;
  // The handlers take no argument; Qt drops the checked flag that clicked carries.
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
  // A long footer (a refusal's reason, the SMS time) wraps rather than pushes the order list aside.
  lbl_check_summ_->setWordWrap(true);
  // With the width hint ignored, the label gets its share from the stretch factors below, however
  // long its text is.
  lbl_check_summ_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
  edt_payed_->setFixedWidth(90);
  gui::AcceptAmountsOnly(edt_payed_);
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
  // Taken when the entry is finished, not at each key: a run stores the amount and rereads the
  // order, and the "1" of a "100" on its way must not be stored.
  connect(edt_reduce_, &QLineEdit::editingFinished, this, [this] { ReduceByMoney(edt_reduce_->text()); });
  // This signal also comes when the program calls setValue, which is why ReduceByPercent looks at
  // reduce_changing_ first.
  connect(ede_perc_reduce_, &QSpinBox::valueChanged, this, &TfrmRepair::ReduceByPercent);
  // textEdited comes from the user's typing only, so the "0,00" that ShowPaidOf writes does not
  // count as an amount handed over.
  connect(edt_payed_, &QLineEdit::textEdited, this, &TfrmRepair::PaidChanged);
  return panel;
}

// The order of the steps matters: orders_ needs the host's database and desk ids, and the display
// formats need the fields of the head dataset. The closing HeadsScrolled fills the panels for the
// first time.
void TfrmRepair::InitChild() {
  DocumentName = "Ремонт виробу";
  DocumentType = kDocumentType;
  TfrmHeadLines::InitChild();
  common::TMainHost* main = Host();
  orders_ = std::make_unique<TRepairOrders>(
      main->fdbMain(), TRepairDesk{main->StorageID(), main->CachedeskID(), main->ContractorID()});
  IntCAgentDS = &fdsIntCagent();
  fdsHeaders().Open();
  ApplyFieldLabels();
  for (const char* time : kRepairTimeFields) {
    fdsHeaders().FieldByName(time).set_display_format(kRepairTimeFormat);
  }
  AttachModels();
  LoadSettings();
  // The window starts on the last order of the list.
  fdsHeaders().Last();
  AttachCellHandlers();
  // The cell keeps the number and shows the words. Values 1 to 3 are the ones HeadLook has colours
  // for.
  SetPickList(*edbHeaders(), "PREORDER_STATUS",
              {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
              {QStringLiteral("Не потрібно замовляти деталь"), QStringLiteral("Замовити деталь"),
               QStringLiteral("Деталь замовлено"), QStringLiteral("Деталь отримана")});
  // Discounts come from the database unless the settings show their controls.
  const bool hide_reduce = Behaviour().GetBoolByPath("repare.show_reduce_controls", false);
  for (QWidget* widget :
       std::initializer_list<QWidget*>{lbl_reduce_, edt_reduce_, lbl_perc_reduce_, ede_perc_reduce_}) {
    widget->setVisible(!hide_reduce);
  }
  ListenToHeads();
  // Called by hand, so that the details, buttons, discount and paid field match the order the list
  // stands on.
  HeadsScrolled();
  tmr_clock_.start();
}

void TfrmRepair::LoadSettings() {
  // The base loads its settings first; the widths fitted below are then applied on top of them.
  TfrmHeadLines::LoadSettings();
  // A goods code or a time cut says nothing: their columns hold them whole at the grid's font.
  if (const int code = edbContents()->ColumnIndex(QStringLiteral("TOVAR_CODE")); code >= 0) {
    edbContents()->FitColumnTo(code, QStringLiteral("0000000000000"));
  }
  for (const char* time : kRepairTimeFields) {
    // A negative index means the grid has no such column, and it is left alone.
    if (const int column = edbHeaders()->ColumnIndex(QString::fromLatin1(time)); column >= 0) {
      edbHeaders()->FitColumnTo(column, QStringLiteral("00.00.00 00:00"));
    }
  }
}

void TfrmRepair::AttachCellHandlers() {
  // The goods code is editable too but gets no handler in the loop below, as it is not a number to
  // compute; typed codes are left to ScanTypedCodes.
  EditableLineFields({"TOVAR_AMOUNT", "TOVAR_CODE", "TOVAR_OUT", "TOVAR_SLL"});
  for (const char* field : {"TOVAR_AMOUNT", "TOVAR_OUT", "TOVAR_SLL"}) {
    // The captured pointer outlives the loop because it points to a string literal.
    OnTypedLineText(field, [this, field](const QString& text) { TypedIntoLine(field, text); });
  }
  ScanTypedCodes();
}

common::TSettingsNode TfrmRepair::Behaviour() const {
  const common::TAppSettings* settings = Host()->CurrentSettings();
  // Without settings the node is empty, and callers pass a default with each value they read.
  return settings != nullptr ? settings->BehaviourNode() : common::TSettingsNode();
}

// --- current order ---------------------------------------------------------------------------

bool TfrmRepair::Committed() const {
  return IntField(fdsHeaders(), "COMMITED") != 0;
}

bool TfrmRepair::Success() const {
  return IntField(fdsHeaders(), "SUCCESS") != 0;
}

base::Currency TfrmRepair::AmountToPay() const {
  if (RepairID() == 0) {
    return {};
  }
  const fb::Value& value = fdsHeaders().FieldByName("SLL_PRICE").Value();
  // An amount to pay that is null counts as 0, the same as having no order.
  return value.IsNull() ? base::Currency() : base::Currency::FromDouble(value.AsDouble());
}

base::Currency TfrmRepair::RepairPrice() const {
  return RepairID() == 0
             ? base::Currency()
             : base::Currency::FromDouble(fdsHeaders().FieldByName("OUT_PRICE").Value().AsDouble());
}

std::string TfrmRepair::Text(const char* field) const {
  return RepairID() == 0 ? std::string() : fdsHeaders().FieldByName(field).AsString();
}

TRepairItem TfrmRepair::CurrentItem() const {
  return RepairID() == 0 ? TRepairItem() : ItemOfHead(fdsHeaders());
}

// --- orders ----------------------------------------------------------------------------------

void TfrmRepair::NewRepair() {
  const std::optional<TRepairItem> accepted =
      services_.edit_item ? services_.edit_item(TAcceptMode::kNew, TRepairItem{}) : std::nullopt;
  if (!accepted) {
    return;
  }
  const int id = orders_->Accept(*accepted, Host()->UserID());
  Reread();
  fdsHeaders().Locate("ID", id);
}

// Goes through Accept and gets an id of its own, like a new order; the earlier order only supplies
// what the form is filled with.
void TfrmRepair::NewCloneRepair(const std::vector<fb::Value>& repair) {
  const std::optional<TRepairItem> shown =
      services_.edit_item ? services_.edit_item(TAcceptMode::kClone, ItemToClone(repair)) : std::nullopt;
  if (!shown) {
    return;
  }
  // An item brought again keeps the earlier client's address, password, cloud and pre-order out.
  TRepairItem accepted = *shown;
  accepted.client_address.clear();
  accepted.client_password.clear();
  accepted.client_cloud_id.clear();
  accepted.preorder_status = 0;
  accepted.repeat = true;
  const int id = orders_->Accept(accepted, Host()->UserID());
  Reread();
  fdsHeaders().Locate("ID", id);
}

void TfrmRepair::EditRepair() {
  // Taken before the form opens, so the edit is stored to the order it was opened for even if the
  // current row changes meanwhile.
  const int id = RepairID();
  if (id == 0 || !services_.edit_item) {
    return;
  }
  if (const std::optional<TRepairItem> edited = services_.edit_item(TAcceptMode::kEdit, CurrentItem())) {
    orders_->Edit(id, *edited, Host()->UserID());
    Reread();
  }
}

void TfrmRepair::DelRepair() {
  const int id = RepairID();
  if (id == 0) {
    return;
  }
  // StepBack decides what happens to the order. Only its kNeedsLogin answer leads to a deletion,
  // and then only after a login with rights above 0; the default rights of -1 do not pass.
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
  // A false answer from the orders leaves the user, the lists and the focus as they were.
  if (id == 0 || !orders_->ReturnToClient(id, worker_id)) {
    return;
  }
  // The worker becomes the program's current user while the rights in force stay. Orders accepted
  // or edited later carry this worker's id, as they take it from the host.
  Host()->SetUser(worker_id, Host()->UserRights());
  Reread();
  edt_payed_->setFocus();
  // With the whole text selected, the first digit typed replaces the old amount.
  edt_payed_->selectAll();
}

std::optional<TRepairConfirm> TfrmRepair::Ask(
    const std::function<std::optional<TRepairConfirm>()>& dialog) const {
  // Calling an empty std::function would throw, so it is tested first.
  return dialog ? dialog() : std::nullopt;
}

void TfrmRepair::FinishWithSuccess() {
  const std::optional<TRepairConfirm> confirm = Ask(services_.confirm_success);
  const int id = RepairID();
  if (!confirm || confirm->rights <= 0 || id == 0) {
    return;
  }
  // The order is closed in the name of the user who confirmed, not of the one the host has logged
  // in.
  orders_->FinishWithSuccess(id, confirm->user_id);
  Reread();
  // The message comes after the reread, so its amount and phone are those of the order as now
  // stored.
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

bool TfrmRepair::QueueSms(bool success) {
  const std::string phone = Text("CLIENT_PHONE");
  // Checked before anything is queued; the warning already says why, so callers stay silent on
  // false.
  if (const std::optional<std::string> refusal = SmsPhoneRefusal(phone)) {
    gui::CurrentPrompter().Warn(Q(*refusal));
    return false;
  }
  Host()->LogSMS(2, RepairID(), ResultSmsText(Behaviour(), success, AmountToPay()), phone);
  return true;
}

void TfrmRepair::QueueResultSms(bool success) {
  if (QueueSms(success)) {
    gui::CurrentPrompter().Inform(QString::fromUtf8(kQueued));
  }
}

void TfrmRepair::ResendSMS() {
  // Without an order the user is not even asked, because the second test is skipped.
  if (RepairID() == 0 || !gui::CurrentPrompter().ConfirmYesNo(
                             QStringLiteral("Підтверджуєте відправку повідомлення клієнтові?"))) {
    return;
  }
  if (QueueSms(Success())) {
    gui::CurrentPrompter().Inform(Q(QueuedSmsMessage(orders_->Setting("SMS_BALANCE"))));
  }
}

// --- lines -----------------------------------------------------------------------------------

void TfrmRepair::ScanBarcode(const QString& code) {
  const int id = RepairID();
  if (id == 0) {
    return;
  }
  const int line = orders_->AddLine(id, code.toStdString());
  Reread();
  fdsContents().Locate("ID", line);
  edbContents()->setFocus();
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
  // Without a current row there is no id to delete.
  if (fdsContents().Active() && !fdsContents().IsEmpty()) {
    orders_->DeleteLine(static_cast<int>(fdsContents().FieldByName("ID").Value().AsInt64()));
    Reread();
  }
}

void TfrmRepair::UndeleteLines() {
  if (const int id = RepairID()) {
    try {
      orders_->UndeleteLines(id);
    } catch (const std::exception& error) {
      WriteToLog(std::string("Undeleting lines failed: ") + error.what(), common::LogLevel::kNormal);
    }
    Reread();
  }
}

void TfrmRepair::TypedIntoLine(const char* field, const QString& typed) {
  if (!fdsContents().Active() || fdsContents().IsEmpty()) {
    return;
  }
  // Text that gives no number is dropped without a message and changes nothing.
  const std::optional<double> value = TypedLineNumber(field, typed);
  if (!value) {
    return;
  }
  // Comparing the const char* itself would compare addresses, not names.
  const std::string_view name(field);
  try {
    if (name == "TOVAR_AMOUNT") {
      orders_->SetLineAmount(LineID(), *value);
    } else {
      // Here any field but TOVAR_OUT is taken as the price to pay, so a further editable field
      // needs a branch of its own.
      orders_->SetLinePrice(LineID(), name == "TOVAR_OUT" ? TLinePrice::kPrice : TLinePrice::kToPay, *value);
    }
  } catch (const TRepairItemError& refused) {
    gui::CurrentPrompter().ShowError(QString::fromUtf8(refused.what()));
    return;
  }
  Reread();
}

// --- discount and payment --------------------------------------------------------------------

void TfrmRepair::ReduceByMoney(const QString& text) {
  const int id = RepairID();
  if (reduce_changing_ || id == 0) {
    return;
  }
  // Stays set until the method ends. Otherwise writing 17 into the per cent box would start
  // ReduceByPercent, which would take 50.83 off the 299 and replace the stored 249 with 248.17.
  const QScopedValueRollback<bool> quiet(reduce_changing_, true);
  // A point is read as a comma, so "12.50" works like "12,50". Empty or unreadable text counts as
  // a discount of 0, which puts the amount to pay back to the full price.
  const base::Currency discount =
      base::TryStrToCurr(text.trimmed().replace(QLatin1Char('.'), QLatin1Char(',')).toStdString(),
                         base::UkrainianFormatSettings())
          .value_or(base::Currency());
  if (const std::optional<std::string> problem = DiscountProblem(RepairPrice(), discount)) {
    gui::CurrentPrompter().ShowError(Q(*problem));
    // Puts the stored discount back in place of the refused one.
    ShowReduce();
    return;
  }
  // The qualifier is needed: inside the class the plain name means the method, which hides the
  // free function.
  const TReduce reduce = repair::ReduceByMoney(RepairPrice(), discount);
  orders_->SetAmountToPay(id, reduce.amount_to_pay.ToDouble());
  Reread();
  ede_perc_reduce_->setValue(reduce.percent);
}

// The counterpart of ReduceByMoney: 15% of 850 stores 722.50 to pay and shows 127.50 as money. It
// needs no DiscountProblem, because the box's range of 0 to 100 keeps the discount between nothing
// and the price.
void TfrmRepair::ReduceByPercent(int percent) {
  const int id = RepairID();
  if (reduce_changing_ || id == 0) {
    return;
  }
  const QScopedValueRollback<bool> quiet(reduce_changing_, true);
  const TReduce reduce = repair::ReduceByPercent(RepairPrice(), percent);
  orders_->SetAmountToPay(id, reduce.amount_to_pay.ToDouble());
  Reread();
  edt_reduce_->setText(Q(Money(reduce.discount)));
}

// The discount is worked out from the order's price and amount to pay each time: 400 with 340 to
// pay shows 60,00 and 15%.
void TfrmRepair::ShowReduce() {
  // The rollback restores the earlier value, not false, so a call from within ReduceByMoney or
  // ReduceByPercent leaves their guard set.
  const QScopedValueRollback<bool> quiet(reduce_changing_, true);
  const TReduce reduce = ShownReduce(RepairPrice(), AmountToPay());
  edt_reduce_->setText(Q(Money(reduce.discount)));
  ede_perc_reduce_->setValue(reduce.percent);
}

void TfrmRepair::PaidChanged(const QString& text) {
  // Set even when the text cannot be read, so ShowPaidOf works the change out again after a
  // reread.
  paid_typed_ = true;
  // A decimal point is taken as the desk's decimal comma.
  const std::optional<double> paid =
      base::TryStrToFloat(text.trimmed().replace(QLatin1Char('.'), QLatin1Char(',')).toStdString(),
                          base::UkrainianFormatSettings());
  if (!paid) {
    lbl_rest_->setText(QStringLiteral("Не можу порахувати здачу"));
    return;
  }
  // Change is what was paid less the amount to pay: 500 on 350.50 gives 149.50, while 300 gives a
  // negative 50.50. It is only shown; nothing is stored.
  lbl_rest_->setText(QStringLiteral("Здача: ") +
                     Q(base::FloatToStrF(*paid - AmountToPay().ToDouble(), base::FloatFormat::kCurrency, 15,
                                         2, base::UkrainianFormatSettings())));
}

void TfrmRepair::HeadsScrolled() {
  ShowRepairInfo();
  UpdateButtons();
  ShowReduce();
  ShowPaidOf(RepairID());
}

void TfrmRepair::ShowPaidOf(int repair_id) {
  // A re-read of the same order keeps what its client handed over; another order starts afresh.
  if (repair_id == paid_repair_id_) {
    // The amount to pay may have changed with the reread: 500 typed on 400 showed 100, and after a
    // discount of 40 the change must be 140.
    if (paid_typed_) {
      PaidChanged(edt_payed_->text());
    }
    return;
  }
  paid_repair_id_ = repair_id;
  paid_typed_ = false;
  edt_payed_->setText(QStringLiteral("0,00"));
  lbl_rest_->setText(QStringLiteral("Здача:"));
}

// --- scanning and events ---------------------------------------------------------------------

void TfrmRepair::OpenScannedDocument(int doc_type, int doc_id) {
  TfrmHeadLines::OpenScannedDocument(doc_type, doc_id);
  if (doc_type == common::CodeOf(common::DocType::kWorker)) {
    ReturnToClient(doc_id);
  } else if (doc_type == kDocumentType) {
    fdsHeaders().Locate("ID", doc_id);
  }
}

// The first hit wins: the lines on show, then the serials of the orders, then their new serials. A
// hit among the lines leaves the order list where it is.
void TfrmRepair::ScanOtherCode(const QString& code) {
  const std::string serial = code.toStdString();
  if (fdsContents().Active() && fdsContents().Locate("TOVAR_SERIAL", serial)) {
    return;
  }
  if (!fdsHeaders().Locate("TOVAR_SERIAL", serial)) {
    fdsHeaders().Locate("TOVAR_SERIAL_NEW", serial);
  }
}

// The labels and fields hold copies of the row's values, so they are filled again here even when
// the current order is still the same.
void TfrmRepair::Reread() {
  RereadHeadsAndLines();
  HeadsScrolled();
}

void TfrmRepair::ReloadForm() {
  TfrmHeadLines::ReloadForm();
  Reread();
}

void TfrmRepair::ProcessEvent(const QString& event_name, int event_count) {
  TfrmHeadLines::ProcessEvent(event_name, event_count);
  if (event_name == QStringLiteral("sms_system_error")) {
    // The warning takes the place of the text in the order's info label.
    lbl_add_info_->setStyleSheet(QStringLiteral("color: #ff0000"));
    lbl_add_info_->setText(QString::fromUtf8(kSmsSystemError));
  } else if (event_name == QStringLiteral("int_repair_updated") ||
             event_name == QStringLiteral("int_repair_created")) {
    // Every order event re-reads: an echo of this window's own post costs one read, while another
    // desk's change is never missed.
    if (!fdsContents().IsEditing()) {
      // Keeps the list from following each step of the reread. The two calls must stay paired, or
      // the controls remain cut off from the data.
      fdsHeaders().DisableControls();
      Reread();
      fdsHeaders().EnableControls();
    }
  }
}

}  // namespace repair
