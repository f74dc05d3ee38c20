/*
 * Shows what the internal counterparty and each external one owe each other over a period, and
 * starts payments from there. The upper grid lists counterparties with their balances; the two
 * lower ones hold the incoming and outgoing documents of the current counterparty and follow it as
 * detail sets. Payments are made in one shared dialog, filled either from the balance or from the
 * selected document. After a confirmed payment the counterparties are read again, so the balances
 * include it. The dialog is passed in and kept between calls, so each use has to set the values it
 * relies on.
 */
#include "warehouse/money/settlements_report.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdlib>

#include "common/core/shop/shop_codes.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/host/main_host.h"
#include "common/ui/money/payment_dialog.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kCagentsHeight = 300;
// Delivery types as they stand in DOC_TYPE of the document lists; they are also written as
// parent_type when a payment is linked.
constexpr int kIncomingDelivery = 1;
constexpr int kOutgoingDelivery = 2;
constexpr int kPaymentDoc = common::CodeOf(common::DocType::kPayment);
// Rows of this type are opened by the counterparty's ID instead of their own document ID, see
// GotoSelected.
constexpr int kGoodsCredit = 19;
constexpr int kNationalCurrency = 1;
// This form and the payment type below are the codes the payments journal shows as "Перерахунок"
// and "Платіжне доручення".
constexpr int kTransfer = 2;
constexpr int kPaymentOrder = 1;

constexpr common::TFieldLabel kCagentLabels[] = {
    {"EXTC_ID", "ІД зовн. контрагента", false, 60},    {"EXTC_TYPE", "Тип", false, 40},
    {"EXTC_NAME", "Назва контрагента", true, 260},     {"EXTC_ALIAS", "Псевдонім контрагента", false, 160},
    {"SALDO_INCSTART", "Початковий дебет", true, 130}, {"SALDO_OUTSTART", "Початковий кредит", true, 130},
    {"SALDO_INCPERIOD", "Дебет за період", true, 130}, {"SALDO_OUTPERIOD", "Кредит за період", true, 130},
    {"SALDO_INCFIN", "Кінцевий дебет", true, 130},     {"SALDO_OUTFIN", "Кінцевий кредит", true, 130},
    {"SALDO_HUMAN", "Кінцева сума", true, 130},
};

constexpr common::TFieldLabel kDocLabels[] = {
    {"DOC_ID", "ІД документу", false, 60},
    {"DOC_TYPE", "Тип документу", false, 60},
    {"DOC_NAME", "Назва документу (оплати)", true, 230},
    {"DOC_NUMBER", "Номер документу", true, 130},
    {"DOC_DATE", "Дата", true, 150},
    {"DOC_SUMM", "Сума", true},
};

// One entry of the context menu: its caption and the type passed to the query as EXT_TYPE.
struct TFilterEntry {
  const char* text;
  int ext_type;
};
// The captions must differ from each other, because SetTypeFilter finds an entry by its text.
constexpr TFilterEntry kFilters[] = {
    {"Постачальники", 2}, {"Оптовики", 3}, {"Покупці", 4}, {"Працівники", 7}, {"Всі", 0}};

// Background of a row by counterparty type. An unlisted type gives an invalid colour, which tells
// the styler to keep the grid's own background.
QColor TypeColour(int type) {
  switch (type) {
    case 1:
    case 6:
    case 7:
      return QColor(220, 220, 220);
    case 2:
      return QColor(221, 238, 221);
    case 3:
      return QColor(224, 255, 255);
    case 4:
      return QColor(224, 238, 238);
    case 5:
    case 8:
      return QColor(224, 255, 224);
    default:
      return {};
  }
}

// Reads a number from any row without moving the cursor, which would make the detail lists follow.
// A missing field or a null counts as 0.
double RowNumber(const data::DataSet& dataset, int row, const char* field) {
  const data::Field* f = dataset.FindField(field);
  if (f == nullptr) {
    return 0;
  }
  const fb::Value& value = dataset.ValueAt(row, f->index());
  return value.IsNull() ? 0 : value.AsDouble();
}

// Stacks a caption, a button row and a grid. Only the grid has a stretch factor, so it takes the
// height that is left. The layout makes the passed widgets children of the panel.
QWidget* Titled(const QString& title, QWidget* buttons, QWidget* grid) {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(title, panel));
  layout->addWidget(buttons);
  layout->addWidget(grid, 1);
  return panel;
}

}  // namespace

TfrmRpCCalcs::TfrmRpCCalcs(common::TdlgPayment* payment, TModalRunner run_modal, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmRpCCalcs), QStringLiteral("frmRpCCalcs"),
                              parent),
      dlg_payment_(payment),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Розрахунки з контрагентами"));
  fds_cagents_.SetSelectSql(
      "select * from getcalcs_cagents(:INT_CAGENT, :DATE_START, :DATE_STOP, :EXT_TYPE)");
  fds_cagents_.set_key_fields({"EXTC_ID"});
  RegisterDataSet(fds_cagents_);
  // :EXTC_ID is the current counterparty's.
  fds_incoming_.SetSelectSql(
      "select * from getcalcs_cagent(:INT_CAGENT, :EXTC_ID, 1, :DATE_START, :DATE_STOP)");
  fds_outgoing_.SetSelectSql(
      "select * from getcalcs_cagent(:INT_CAGENT, :EXTC_ID, 0, :DATE_START, :DATE_STOP)");
  for (data::SqlDataSet* side : {&fds_incoming_, &fds_outgoing_}) {
    side->SetMaster(&fds_cagents_);
    RegisterDataSet(*side);
  }

  // The background tells the type, the text colour the final balance: blue above zero, red below.
  // At zero, green means there was movement in the period and black that there was none, so a
  // debit and a credit of 500 that cancel out show as green.
  cagents_.grid->SetCellStyler([this](int row, int) {
    gui::CellStyle style;
    if (row < 0 || row >= fds_cagents_.RecordCount()) {
      return style;
    }
    const QColor back = TypeColour(static_cast<int>(RowNumber(fds_cagents_, row, "EXTC_TYPE")));
    if (back.isValid()) {
      style.background = back;
    }
    const double saldo = RowNumber(fds_cagents_, row, "SALDO_HUMAN");
    const bool moved = RowNumber(fds_cagents_, row, "SALDO_INCPERIOD") != 0 ||
                       RowNumber(fds_cagents_, row, "SALDO_OUTPERIOD") != 0;
    style.foreground = saldo > 0   ? QColor(Qt::blue)
                       : saldo < 0 ? QColor(Qt::red)
                       : moved     ? QColor(0, 128, 0)
                                   : QColor(Qt::black);
    return style;
  });
  filter_ = new QActionGroup(this);
  cagents_.grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (const TFilterEntry& entry : kFilters) {
    QAction* action = filter_->addAction(QString::fromUtf8(entry.text));
    action->setCheckable(true);
    // The entry with type 0, "Всі", is the one ticked at the start.
    action->setChecked(entry.ext_type == 0);
    connect(action, &QAction::triggered, this, [this, type = entry.ext_type] { SetTypeFilter(type); });
    cagents_.grid->addAction(action);
  }

  auto* top =
      Titled(QStringLiteral("Контрагенти"),
             NewButtonRow({{"btnZeroCalcs", QStringLiteral("Вирівняти до нуля"), [this] { ZeroCalcs(); }}}),
             cagents_.grid.get());
  auto* left = Titled(
      QStringLiteral("Прихід"),
      NewButtonRow({{"btnPayIncoming", QStringLiteral("Оплатити виділене"), [this] { PaySelected(true); }},
                    {"btnGotoIncoming", QStringLiteral("Перейти до виділеного документу"),
                     [this] { GotoSelected(true); }}}),
      incoming_.grid.get());
  auto* right = Titled(
      QStringLiteral("Розхід"),
      NewButtonRow({{"btnPayOutgoing", QStringLiteral("Оплатити виділене"), [this] { PaySelected(false); }},
                    {"btnGotoOutgoing", QStringLiteral("Перейти до виділеного документу"),
                     [this] { GotoSelected(false); }}}),
      outgoing_.grid.get());
  auto* bottom = new gui::AlignContainer;
  bottom->AddChild(left, gui::Align::kLeft, 700);
  bottom->AddSplitter(gui::Align::kLeft);
  bottom->AddChild(right, gui::Align::kClient);
  MainPanel()->AddChild(top, gui::Align::kTop, kCagentsHeight);
  MainPanel()->AddSplitter(gui::Align::kTop);
  MainPanel()->AddChild(bottom, gui::Align::kClient);
  FormCreate();
}

TfrmRpCCalcs::~TfrmRpCCalcs() = default;

void TfrmRpCCalcs::SetParams() {
  // Without a chosen internal counterparty the queries receive null, not 0 or a negative ID.
  const fb::Value int_cagent = IntCagent() > 0 ? fb::Value(IntCagent()) : fb::Value();
  for (data::SqlDataSet* dataset : {&fds_cagents_, &fds_incoming_, &fds_outgoing_}) {
    dataset->SetParam("INT_CAGENT", int_cagent);
    dataset->SetParam("DATE_START", DateParam(StartDate()));
    dataset->SetParam("DATE_STOP", DateParam(StopDate()));
  }
  // Only the list of counterparties has this parameter; the document lists are bound to one
  // counterparty already.
  fds_cagents_.SetParam("EXT_TYPE", ext_type_);
}

// Only the counterparties are opened explicitly; the document lists have them as master.
// Parameters are set on all three sets beforehand, so the details have their period when they are
// read.
void TfrmRpCCalcs::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  PrintingDS = &fds_cagents_;
  HeadersDS = &fds_cagents_;
  HeaderDS = &fds_incoming_;
  ExtCAgentDS = &fds_outgoing_;
  IntCAgentDS = &fdsIntCagent();
  SetParams();
  fds_cagents_.Open();
  LoadSettings();
}

void TfrmRpCCalcs::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(cagents_, fds_cagents_, kCagentLabels, FormSettings());
  ApplyMoneyColumns(incoming_, fds_incoming_, kDocLabels, FormSettings());
  ApplyMoneyColumns(outgoing_, fds_outgoing_, kDocLabels, FormSettings());
}

void TfrmRpCCalcs::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrCagents", kCagentLabels);
  common::AddFieldLabelDefaults(form_node, "egrIncoming", kDocLabels);
  common::AddFieldLabelDefaults(form_node, "egrOutgoing", kDocLabels);
}

// Gives -1 when there is no row to stand on. Callers treat anything not above zero as no
// counterparty.
int TfrmRpCCalcs::CurrentCagent() const {
  if (!fds_cagents_.Active() || fds_cagents_.IsEmpty()) {
    return -1;
  }
  return static_cast<int>(fds_cagents_.FieldByName("EXTC_ID").AsInteger());
}

// Does nothing until InitChild has opened the set, so the period and counterparty handlers can
// call it without a check. The current counterparty is remembered by ID and looked up again, as
// the new list may be ordered or filtered differently.
void TfrmRpCCalcs::Reopen() {
  if (!fds_cagents_.Active()) {
    return;
  }
  SaveSettings();
  const int current = CurrentCagent();
  fds_cagents_.Close();
  SetParams();
  fds_cagents_.Open();
  if (current > 0) {
    fds_cagents_.Locate("EXTC_ID", current);
  }
  LoadSettings();
}

void TfrmRpCCalcs::PeriodChanged() {
  TfrmParentChild::PeriodChanged();
  Reopen();
}

void TfrmRpCCalcs::IntCagentChanged() {
  TfrmParentChild::IntCagentChanged();
  Reopen();
}

void TfrmRpCCalcs::ReloadForm() {
  TfrmParentChild::ReloadForm();
  Reopen();
}

// Sets the tick of every entry itself, so the menu agrees with the filter however this is called.
// The type must be stored before Reopen, which passes it to the query.
void TfrmRpCCalcs::SetTypeFilter(int ext_type) {
  ext_type_ = ext_type;
  for (QAction* action : filter_->actions()) {
    const auto* entry = std::find_if(std::begin(kFilters), std::end(kFilters), [&](const TFilterEntry& f) {
      return action->text() == QString::fromUtf8(f.text);
    });
    action->setChecked(entry != std::end(kFilters) && entry->ext_type == ext_type);
  }
  Reopen();
}

// Offers a payment that brings the final balance of the current counterparty to zero. A balance of
// -250 gives an incoming payment of 250, a balance of 250 an outgoing one of 250.
void TfrmRpCCalcs::ZeroCalcs() {
  const int cagent = CurrentCagent();
  if (cagent <= 0) {
    return;
  }
  const fb::Numeric saldo = fds_cagents_.FieldByName("SALDO_HUMAN").Value().AsNumeric();
  common::TdlgPayment& payment = *dlg_payment_;
  // -1 stands for a new payment; an existing one is opened by its own ID, as in PaySelected.
  payment.SetPaymentID(-1);
  payment.SetSenderID(IntCagent());
  payment.SetReceiverID(cagent);
  payment.SetIncoming(saldo.value < 0);
  payment.SetPayForm(kTransfer);
  payment.SetPayType(kPaymentOrder);
  // The sign has gone into the direction, so the sum is made positive. It keeps its integer value
  // and scale and does not pass through a floating-point number, so no kopeck is lost to rounding.
  payment.SetSumm(fb::Numeric{std::llabs(saldo.value), saldo.scale});
  payment.SetReason(QStringLiteral("Вирівнювання взаєморозрахунків."));
  payment.SetCource(fb::Numeric{1, 0});
  payment.SetCurrency(kNationalCurrency);
  payment.SetUserID(Host()->UserID());
  payment.SetZeroCalcs(true);
  if (run_modal_(payment)) {
    Reopen();
  }
}

// Pays the selected delivery or opens the selected payment; rows of other types are ignored. The
// dialog must be confirmed before anything is linked or reloaded.
void TfrmRpCCalcs::PaySelected(bool incoming_side) {
  data::SqlDataSet& side = incoming_side ? fds_incoming_ : fds_outgoing_;
  const int cagent = CurrentCagent();
  if (cagent <= 0 || !side.Active() || side.IsEmpty()) {
    return;
  }
  const int doc_type = static_cast<int>(side.FieldByName("DOC_TYPE").AsInteger());
  const int doc_id = static_cast<int>(side.FieldByName("DOC_ID").AsInteger());
  const int delivery = incoming_side ? kIncomingDelivery : kOutgoingDelivery;
  common::TdlgPayment& payment = *dlg_payment_;
  if (doc_type == delivery) {
    payment.SetPaymentID(-1);
    payment.SetSenderID(IntCagent());
    payment.SetReceiverID(cagent);
    // Money runs against the goods: a delivery on the incoming side is paid by an outgoing
    // payment, one on the outgoing side by an incoming payment.
    payment.SetIncoming(!incoming_side);
    payment.SetPayForm(kTransfer);
    payment.SetPayType(kPaymentOrder);
    payment.SetSumm(side.FieldByName("DOC_SUMM").Value().AsNumeric());
    payment.SetReason(QStringLiteral("Оплата за товар згідно накладної №") +
                      QString::fromStdString(side.FieldByName("DOC_NUMBER").AsString()));
    payment.SetCource(fb::Numeric{1, 0});
    payment.SetCurrency(kNationalCurrency);
    payment.SetUserID(Host()->UserID());
    // The dialog is shared with ZeroCalcs, which switches this on, so it has to be switched off
    // again here.
    payment.SetZeroCalcs(false);
  } else if (doc_type == kPaymentDoc) {
    // An existing payment is only identified; sum, parties and reason are not set here.
    payment.SetPaymentID(doc_id);
    payment.SetZeroCalcs(false);
  } else {
    return;
  }
  if (!run_modal_(payment)) {
    return;
  }
  // Only a payment made for a delivery needs a link; an existing payment opened from the list gets
  // none. The payment's ID is asked for after the dialog has closed, since it was -1 before.
  if (doc_type == delivery) {
    common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
      fb::Statement link(transaction,
                         "insert into c_docum (parent_id, parent_type, child_type, child_id) "
                         "values (:PARENT_ID, :PARENT_TYPE, 8, :CHILD_ID)");
      link.SetParam("PARENT_ID", doc_id);
      link.SetParam("PARENT_TYPE", delivery);
      link.SetParam("CHILD_ID", payment.PaymentID());
      link.Execute();
    });
  }
  Reopen();
}

// Opens the selected document in its own window. For goods credit the counterparty's ID is passed,
// for other types the document's.
void TfrmRpCCalcs::GotoSelected(bool incoming_side) {
  data::SqlDataSet& side = incoming_side ? fds_incoming_ : fds_outgoing_;
  if (!side.Active() || side.IsEmpty()) {
    return;
  }
  const int doc_type = static_cast<int>(side.FieldByName("DOC_TYPE").AsInteger());
  const int id =
      doc_type == kGoodsCredit ? CurrentCagent() : static_cast<int>(side.FieldByName("DOC_ID").AsInteger());
  Host()->ShowDocument(id, doc_type, 0, 0, -1);
}

}  // namespace warehouse
