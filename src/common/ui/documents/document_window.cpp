/*
 * Runs a document window on a chain of three datasets: counterparties, the document heads of the
 * selected counterparty and the goods lines of the selected head. The constructor wires the events
 * and builds the controls; InitChild then opens the chain, hooks the cells and loads the layout,
 * in that order. Header events fill in new records, check rights before a post, widen the period
 * after it and log deletions. IgnorePostChanges is shared with the cell handlers and mutes them
 * during writes made by code, and a staff card's rights replace the user's while it posts.
 */
#include "common/ui/documents/document_window.h"

#include <QDate>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "base/time/date_serial.h"
#include "common/core/program/abort.h"
#include "common/core/shop/field_labels.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/counterparties/counterparty_card.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/documents/document_history_dialog.h"
#include "common/ui/goods/goods_card.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/form_layout.h"
#include "common/ui/windows/login_dialog.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/app/timer_scheduler.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/keys/hot_keys.h"
#include "gui/keys/key_hints.h"
#include "gui/widgets/align_container.h"
#include "gui/widgets/editors.h"
#include "gui/widgets/navigator_bar.h"

namespace common {
namespace {

using Nav = gui::NavigatorBar::Button;

// The names must match the columns of the query below. The table serves both the field captions
// and the default columns of the grid.
constexpr TFieldLabel kContragentLabels[] = {
    {"ID", "Ідентифікатор", false},
    {"NAME", "Назва контрагента", false},
    {"ALIAS", "Скорочена назва", true},
    {"ADRESS", "Адреса", false},
    {"PHONE", "Телефони", false},
    {"EMAIL", "Е-пошта", false},
    {"PHAX", "Факс", false},
    {"IPN", "ІПН", false},
    {"EDRPOU", "ЄДРПОУ", false},
    {"LICENSE", "Ліцензія", false},
    {"CERTIFICATE", "Свідоцтво", false},
    {"PDV_PERCENT", "ПДВ", false},
    {"CTYPE", "Тип", false},
};

// The braces hold a placeholder named CTYPE with 1 = 1 as its default, so without a type filter
// the list holds each type. The row with id -1 passes any filter but must still not be deleted.
// The order is by the third column, the alias.
const char* const kContragentsSql =
    "select id, name, alias, adress, phone, phax, email, ipn, edrpou, certificate, license, ctype, "
    "pdv_percent from vw_r_contragents where ({{CTYPE|1 = 1}} or id = -1) and deleted = 0 order by 3";

// Rows marked deleted are painted on this background in both grids.
const QColor kDeletedRow(255, 112, 112);

// Images of the deleted-documents button: 29 while deleted documents are shown.
constexpr int kShownImage = 29;
constexpr int kHiddenImage = 30;

// Deleting a document needs a confirming login of at least a storekeeper.
constexpr int kDeleteRights = 2;

constexpr int kDocumentSearchDays = 10;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A missing field and a null value both count as false.
bool IsTrue(const data::Field* field) {
  return field != nullptr && !field->Value().IsNull() && field->AsBoolean();
}

using CType = CounterpartyType;

// The counterparty type a new counterparty gets for a document type; nothing keeps the dialog's.
std::optional<CType> NewCounterpartyType(DocType doc_type) {
  // DocumentType is a plain int cast to DocType by the callers, so a value outside these cases can
  // arrive; it ends in the default branch.
  switch (doc_type) {
    case DocType::kIncomingDelivery:
    case DocType::kSupplierOrder:
    case DocType::kReturnToSupplier:
    case DocType::kPriceList:
    case DocType::kGoodsCredit:
    case DocType::kReturnFromSupplier:
      return CType::kSupplier;
    case DocType::kOutgoingDelivery:
    case DocType::kSalesCheck:
    case DocType::kReturnFromBuyer:
    case DocType::kBuyerOrder:
    case DocType::kReturnToBuyer:
      return CType::kRegularClient;
    case DocType::kMove:
      return CType::kInternal;
    default:
      return std::nullopt;
  }
}

// The same for the counterparty being edited: a check's buyer is a regular buyer.
std::optional<CType> EditedCounterpartyType(DocType doc_type) {
  if (doc_type == DocType::kSalesCheck) {
    return CType::kRegularBuyer;
  }
  return NewCounterpartyType(doc_type);
}

// These strings go straight into the SQL text. The table is both source and destination of the
// copy, so the columns must be both readable and insertable there, and the key must not be
// repeated among them.
struct CopyTarget {
  DocType doc_type;
  const char* table;
  const char* key;
  const char* columns;
};

// The documents a copy is built for: their line table, its key and the columns copied.
constexpr CopyTarget kCopyTargets[] = {
    {DocType::kIncomingDelivery, "vw_inc_deliverybody", "delivery_id",
     "tovar_id, amount, int_ean13, ext_ean13"},
    {DocType::kOutgoingDelivery, "out_deliverybody", "delivery_id", "tovar_id, amount, tovar_code"},
    {DocType::kMove, "int_movebody", "move_id", "tovar_id, amount, tovar_code"},
};

}  // namespace

TfrmParentDoc::TfrmParentDoc(QString class_name, const QString& form_name, QWidget* parent)
    : TfrmHeadLines(std::move(class_name), form_name, parent),
      scheduler_(new gui::TimerScheduler(this)),
      contragents_model_(std::make_unique<gui::DataSetModel>(fds_contragents_)) {
  fds_contragents_.SetSelectSql(kContragentsSql);
  fds_contragents_.SetUpdateTable("VW_R_CONTRAGENTS", {"ID"});
  fds_contragents_.set_auto_commit(true);
  // The heads follow the selected counterparty once its scrolling has ended, timed by the
  // scheduler, so running through the list does not read heads for each row passed. Code that
  // needs the heads at once switches the wait off and on again, as DocLoadPos and SetDocumentID
  // do.
  fdsHeaders().SetMaster(&fds_contragents_, {true, true}, scheduler_);
  fdsHeaders().set_auto_commit(true);
  // A new head passes through these in turn: its defaults are filled in, after_insert may store it
  // at once, and before_post then adds the storage and checks the rights.
  fdsHeaders().on_new_record = [this](data::DataSet&) { HeaderNewRecord(); };
  fdsHeaders().after_insert = [this](data::DataSet&) { HeaderAfterInsert(); };
  fdsHeaders().before_post = [this](data::DataSet&) { HeaderBeforePost(); };
  fdsHeaders().before_delete = [this](data::DataSet&) { HeaderBeforeDelete(); };
  fdsHeaders().after_post = [this](data::DataSet&) { HeaderAfterPost(); };
  fdsContents().SetMaster(&fdsHeaders(), {true, false}, scheduler_);
  fdsContents().set_auto_commit(true);
  fdsContents().set_refresh_deleted_rows(true);
  // What the database refuses is taken back at once, with its message.
  fdsHeaders().set_cancel_refused_posts(true);
  fdsContents().set_cancel_refused_posts(true);
  // Two workstations on one document: a change made on what the other has changed since is refused.
  fdsHeaders().set_refuse_stale_updates(true);
  fdsContents().set_refuse_stale_updates(true);
  // Moving to another head, changing the current one and rereading the list can each change the
  // posted flag in view, so the lines' read-only state is worked out again each time.
  fdsHeaders().AddListener([this](const data::DataEvent& event) {
    if (event.kind == data::DataEvent::Kind::kCurrentChanged ||
        event.kind == data::DataEvent::Kind::kRowChanged || event.kind == data::DataEvent::Kind::kReset) {
      FollowPosting();
    }
  });
  fsp_get_info_by_ean_.SetSql("EXECUTE PROCEDURE GETINFO_BY_EAN13 (?EAN13)");
  fsp_get_doc_info_.SetSql("EXECUTE PROCEDURE GETINFO_FOR_DOC (?DOC_ID, ?DOC_TYPE)");
  RegisterDataSet(fds_contragents_);
  RegisterStoredProc(fsp_get_info_by_ean_);
  RegisterStoredProc(fsp_get_doc_info_);
  BuildControls();

  HotKeys().Bind(Qt::CTRL | Qt::Key_I, [this] { SelectTovar(); });
  // The goods card opens from the keyboard only while a grid has the focus.
  HotKeys().Bind(Qt::CTRL | Qt::Key_E, [this] {
    if (FocusedGrid() != nullptr) {
      EditTovar();
    }
  });
  HotKeys().Bind(Qt::CTRL | Qt::Key_H, [this] { ShowTovarHistory(); });
}

TfrmParentDoc::~TfrmParentDoc() = default;

// The bar must already have a layout, as the button is added to it. The object name matters beyond
// styling, because Button finds the widget by it.
QPushButton* TfrmParentDoc::AddButton(QWidget* bar, const char* name, const char* hint, const char* text,
                                      void (TfrmParentDoc::*action)()) {
  auto* button = new QPushButton(QString::fromUtf8(text), bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(QString::fromUtf8(hint));
  // A sign ("+", "✔") needs no button of a word's width: the bars of the wider windows keep room for their
  // navigators and period.
  if (button->text().size() <= 1) {
    // Length is counted in UTF-16 units. The signs passed here take one unit each, while "Копія"
    // has five and keeps its natural width; a symbol that needs two units would count as a word.
    constexpr int kSignPadding = 24;
    button->setMaximumWidth(button->fontMetrics().horizontalAdvance(button->text()) + kSignPadding);
  }
  bar->layout()->addWidget(button);
  connect(button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
  return button;
}

QPushButton* TfrmParentDoc::Button(const char* name) const {
  // Searches the whole window by object name and returns null when nothing matches, so renaming a
  // button in BuildControls also means changing the callers of this method.
  return findChild<QPushButton*>(QString::fromLatin1(name));
}

void TfrmParentDoc::BuildControls() {
  auto* pnl_doc = new QWidget;
  pnl_doc->setObjectName(QStringLiteral("pnlDoc"));
  auto* rows = new QVBoxLayout(pnl_doc);
  rows->setContentsMargins(0, 0, 0, 0);

  // The bar is returned as a unique_ptr and kept in a member, although Qt also knows its parent;
  // the member is the owner.
  const auto navigator = [pnl_doc](const char* name, std::initializer_list<Nav> buttons) {
    auto bar = std::make_unique<gui::NavigatorBar>(pnl_doc);
    bar->setObjectName(QString::fromLatin1(name));
    bar->SetVisibleButtons(buttons);
    return bar;
  };
  const auto button_bar = [pnl_doc] {
    auto* bar = new QWidget(pnl_doc);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    return bar;
  };

  auto* top = new QSplitter(Qt::Horizontal);
  auto* left = new QWidget;
  auto* left_rows = new QVBoxLayout(left);
  left_rows->setContentsMargins(0, 0, 0, 0);
  QWidget* cagent_buttons = button_bar();
  // Only movement is offered here. The counterparty grid is read only, and changes go through the
  // three buttons that follow.
  nav_contragents_ = navigator("navContragents", {Nav::kFirst, Nav::kLast});
  cagent_buttons->layout()->addWidget(nav_contragents_.get());
  AddButton(cagent_buttons, "btnAddContragent", "Додати контрагента", "+", &TfrmParentDoc::AddContragent);
  AddButton(cagent_buttons, "btnChangeContragent", "Поміняти інформацію про контрагента", "✎",
            &TfrmParentDoc::ChangeContragent);
  AddButton(cagent_buttons, "btnDelContragent", "Видалити контрагента", "−", &TfrmParentDoc::DelContragent);
  static_cast<QHBoxLayout*>(cagent_buttons->layout())->addStretch(1);
  left_rows->addWidget(cagent_buttons);
  edb_contragents_ = std::make_unique<gui::DataGrid>();
  edb_contragents_->setObjectName(QStringLiteral("edbContragents"));
  edb_contragents_->SetReadOnly(true);
  left_rows->addWidget(edb_contragents_.get(), 1);

  auto* right = new QWidget;
  auto* right_rows = new QVBoxLayout(right);
  right_rows->setContentsMargins(0, 0, 0, 0);
  QWidget* header_buttons = button_bar();
  nav_headers_ = navigator("navHeaders",
                           {Nav::kFirst, Nav::kLast, Nav::kInsert, Nav::kDelete, Nav::kPost, Nav::kRefresh});
  header_buttons->layout()->addWidget(nav_headers_.get());
  AddButton(header_buttons, "btnCommitDoc", "Провести документ", "✔", &TfrmParentDoc::CommitCurrentDocument);
  AddButton(header_buttons, "btnRollbackDoc", "Відкотити документ", "↶",
            &TfrmParentDoc::RollbackCurrentDocument);
  AddButton(header_buttons, "btnSelCagent", "Змінити контрагента", "⇄",
            &TfrmParentDoc::ChangeHeaderContragent);
  AddButton(header_buttons, "btnDocHistory", "Історія змін документу", "Історія",
            &TfrmParentDoc::ShowDocHistory);
  AddButton(header_buttons, "btnCopyDoc", "Продублювати документ", "Копія", &TfrmParentDoc::CopyDocument);
  QPushButton* show_del = AddButton(header_buttons, "btnShowDel", "Показати видалені документи", "Видалені",
                                    &TfrmParentDoc::ToggleShowDeleted);
  show_del->setProperty("ImageIndex", kHiddenImage);
  static_cast<QHBoxLayout*>(header_buttons->layout())->addStretch(1);
  // The period the list is read for, always in sight; a click changes it.
  btn_period_ = new QPushButton(header_buttons);
  btn_period_->setObjectName(QStringLiteral("btnPeriod"));
  btn_period_->setFlat(true);
  btn_period_->setToolTip(QStringLiteral("Змінити період"));
  header_buttons->layout()->addWidget(btn_period_);
  connect(btn_period_, &QPushButton::clicked, this, [this] { CorrectPeriod(); });
  right_rows->addWidget(header_buttons);
  right_rows->addWidget(edbHeaders(), 1);
  top->addWidget(left);
  top->addWidget(right);
  top->setStretchFactor(1, 3);

  auto* bottom = new QWidget;
  auto* bottom_rows = new QVBoxLayout(bottom);
  bottom_rows->setContentsMargins(0, 0, 0, 0);
  QWidget* line_buttons = button_bar();
  nav_contents_ = navigator("navContents", {Nav::kFirst, Nav::kLast, Nav::kDelete, Nav::kPost});
  line_buttons->layout()->addWidget(nav_contents_.get());
  gui::ShowKey(*AddButton(line_buttons, "btnSelectTovar", "Вибрати товар зі списку", "Товар…",
                          &TfrmParentDoc::SelectTovar),
               Qt::CTRL | Qt::Key_I);
  gui::ShowKey(*AddButton(line_buttons, "btnEditTovar", "Картка товару", "Картка", &TfrmParentDoc::EditTovar),
               Qt::CTRL | Qt::Key_E);
  gui::ShowKey(*AddButton(line_buttons, "btnHistory", "Історія документів", "Історія товару",
                          &TfrmParentDoc::ShowHistory),
               Qt::CTRL | Qt::Key_H);
  static_cast<QHBoxLayout*>(line_buttons->layout())->addStretch(1);
  bottom_rows->addWidget(line_buttons);
  edbContents()->SetMultiSelect(true);
  bottom_rows->addWidget(edbContents(), 1);

  auto* split = new QSplitter(Qt::Vertical, pnl_doc);
  split->addWidget(top);
  split->addWidget(bottom);
  rows->addWidget(split, 1);
  MainPanel()->AddChild(pnl_doc, gui::Align::kClient);

  // The last argument tells heads from lines: deleted rows are coloured in both grids, but only a
  // head can turn red for not being posted.
  edbHeaders()->SetCellStyler([this](int row, int) { return RowStyle(fdsHeaders(), row, true); });
  edbContents()->SetCellStyler([this](int row, int) { return RowStyle(fdsContents(), row, false); });
  // The two columns that OpenChain gives an ellipsis button are told apart by field name, not by
  // position, since the layout can move columns.
  connect(edbHeaders(), &gui::DataGrid::EllipsisClicked, this, [this](int, int column) {
    const QString field = edbHeaders()->Column(column).field_name;
    if (field == QStringLiteral("ALIAS")) {
      ChangeHeaderContragent();
    } else if (field == QStringLiteral("CLOSECOUNT")) {
      ShowDocHistory();
    }
  });
}

gui::CellStyle TfrmParentDoc::RowStyle(const data::DataSet& dataset, int row, bool header) const {
  gui::CellStyle style;
  // An index outside the records gets the plain style instead of a read past the data.
  if (row < 0 || row >= dataset.RecordCount()) {
    return style;
  }
  // Reads the flag by row index, without moving the dataset's cursor. The result has three states:
  // no such field, false (null or zero) and true.
  const auto flag = [&](const char* name) {
    const data::Field* field = dataset.FindField(name);
    if (field == nullptr) {
      return std::optional<bool>();
    }
    const fb::Value& value = dataset.ValueAt(row, field->index());
    return std::optional<bool>(!value.IsNull() && value.AsInt64() != 0);
  };
  if (flag("DELETED").value_or(false)) {
    style.background = kDeletedRow;
  }
  // A query without COMMITED gives no value, which counts as posted, so its heads are not all
  // painted red. A null flag counts as not posted and is red.
  if (header && !flag("COMMITED").value_or(true)) {
    style.foreground = QColor(Qt::red);
  }
  return style;
}

// --- creation and the chain -----------------------------------------------------------------------

void TfrmParentDoc::InitChild() {
  TfrmHeadLines::InitChild();
  // With this set, HeaderAfterInsert stores a new head as soon as its defaults are in.
  PostDefaults = true;
  IgnorePostChanges = false;
  IntCAgentDS = &fdsIntCagent();
  ExtCAgentDS = &fds_contragents_;
  TMainHost* main = Host();
  // The internal counterparty is set before OpenChain, which passes it to the heads query as
  // INT_CA. Without a contractor id above zero the present one stays.
  if (main->ContractorID() > 0) {
    SetIntCagent(main->ContractorID());
  }
  FollowShowDeleted();
  OpenChain();
  // The date and cell hooks attach to fields found by name, so they come after the datasets are
  // open. LoadSettings is last, when the grids have their models and pick lists.
  HookDocumentDate();
  cell_input_.Hook();
  FillPickLists();
  AddImportSettingsItem();
  LoadSettings();
}

// Can be called again at any time: the parameters are set anew, but only closed datasets are
// opened and the models are attached once. ReopenHeaders relies on this. A changed parameter does
// not by itself reread a dataset that is already open.
void TfrmParentDoc::OpenChain() {
  const auto date = [](const QDate& day) { return fb::Value(fb::Date{day.year(), day.month(), day.day()}); };
  // The queries of different document windows take different parameters, so each one is set only
  // where the query has it.
  if (fdsHeaders().HasParam("START_DATE")) {
    fdsHeaders().SetParam("START_DATE", date(StartDate()));
  }
  if (fdsHeaders().HasParam("STOP_DATE")) {
    fdsHeaders().SetParam("STOP_DATE", date(StopDate()));
  }
  if (fdsHeaders().HasParam("INT_CA")) {
    fdsHeaders().SetParam("INT_CA", IntCagent());
  }
  for (data::SqlDataSet* dataset : {&fdsHeaders(), &fdsContents()}) {
    if (dataset->HasParam("SHOWDEL")) {
      dataset->SetParam("SHOWDEL", showing_deleted_ ? 1 : 0);
    }
  }
  if (!fds_contragents_.Active()) {
    fds_contragents_.Open();
    common::ApplyFieldLabels(fds_contragents_, kContragentLabels);
  }
  if (!fdsHeaders().Active() && !fdsHeaders().select_sql().empty()) {
    fdsHeaders().Open();
  }
  // The lines need an open head dataset as their master, so they stay closed if the heads could
  // not be opened.
  if (!fdsContents().Active() && !fdsContents().select_sql().empty() && fdsHeaders().Active()) {
    fdsContents().Open();
  }
  // A counterparty grid without a model marks the first run; the navigators and grids are
  // connected then and keep their datasets through later reopenings.
  if (edb_contragents_->source_model() == nullptr) {
    edb_contragents_->SetModel(contragents_model_.get());
    AttachModels();
    nav_contragents_->SetDataSet(&fds_contragents_);
    nav_contragents_->SetGrid(edb_contragents_.get());
    // The refresh button of this navigator gets its own action, a full reread of the heads.
    nav_headers_->SetDataSet(&fdsHeaders(), [this] { fdsHeaders().FullRefresh(); });
    nav_headers_->SetGrid(edbHeaders());
    nav_contents_->SetDataSet(&fdsContents());
    nav_contents_->SetGrid(edbContents());
  }
  for (const char* name : {"CLOSECOUNT", "ALIAS"}) {
    const int column = edbHeaders()->ColumnIndex(QString::fromLatin1(name));
    if (column >= 0) {
      edbHeaders()->UpdateColumn(column, [](gui::GridColumn& c) { c.ellipsis = true; });
    }
  }
}

void TfrmParentDoc::LoadSettings() {
  const QString caption = windowTitle();
  TfrmHeadLines::LoadSettings();
  const TSettingsNode form = FormSettings();
  // If the stored settings blank the caption, the one the window had before is put back.
  if (windowTitle().isEmpty()) {
    setWindowTitle(caption);
  }
  // A configuration made before the window existed has no layout for its grids: the default columns.
  const auto defaults = [&form](gui::DataGrid* grid, std::span<const TFieldLabel> labels) {
    // A grid with its own node in the stored settings keeps that layout; default columns are set
    // only where the form or the grid is unknown there.
    if (!form.IsNil() && !form.Node(grid->objectName().toStdString()).IsNil()) {
      return;
    }
    common::SetDefaultColumns(*grid, labels);
  };
  defaults(edb_contragents_.get(), kContragentLabels);
  defaults(edbHeaders(), HeadLabels());
  defaults(edbContents(), LineLabels());
}

void TfrmParentDoc::AddOwnDefaults(const TSettingsNode& form_node) const {
  // The counterparties' grid comes first in the layout.
  TfrmParentChild::AddOwnDefaults(form_node);  // NOLINT(bugprone-parent-virtual-call)
  AddFieldLabelDefaults(form_node, "edbContragents", kContragentLabels);
  AddFieldLabelDefaults(form_node, "edbHeaders", HeadLabels());
  AddFieldLabelDefaults(form_node, "edbContents", LineLabels());
}

// For changes that need the heads closed. The layout is saved before closing and loaded after
// reopening, and set_params runs in between, while no query is active. If the heads are not open
// yet, set_params is not called either; OpenChain picks up the current values later.
void TfrmParentDoc::ReopenHeaders(const std::function<void()>& set_params) {
  if (!fdsHeaders().Active()) {
    return;
  }
  SaveSettings();
  fdsHeaders().Close();
  set_params();
  OpenChain();
  FillPickLists();
  LoadSettings();
}

void TfrmParentDoc::PeriodChanged() {
  TfrmHeadLines::PeriodChanged();
  ShowPeriod();
  // Nothing needs setting in between, because OpenChain reads the new dates from the window
  // itself.
  ReopenHeaders([] {});
}

void TfrmParentDoc::ShowPeriod() {
  btn_period_->setText(QStringLiteral("Період: ") + PeriodStr());
}

// The lines of a posted document are read only. With the heads closed or empty, or without a
// COMMITED field, the grid stays editable.
void TfrmParentDoc::FollowPosting() {
  const data::Field* posted =
      fdsHeaders().Active() && !fdsHeaders().IsEmpty() ? fdsHeaders().FindField("COMMITED") : nullptr;
  edbContents()->SetReadOnly(IsTrue(posted));
}

void TfrmParentDoc::IntCagentChanged() {
  TfrmHeadLines::IntCagentChanged();
  // A query that does not depend on the internal counterparty would return the same heads, so
  // rereading is skipped.
  if (fdsHeaders().HasParam("INT_CA")) {
    ReopenHeaders([] {});
  }
}

void TfrmParentDoc::ReloadForm() {
  TfrmHeadLines::ReloadForm();
  // Masters come before their details, so each detail is reread under a master row that is already
  // current.
  for (data::SqlDataSet* dataset : {&fds_contragents_, &fdsHeaders(), &fdsContents()}) {
    if (dataset->Active()) {
      dataset->FullRefresh();
    }
  }
}

// The counterparty too, and the heads found without waiting for the end of the scroll.
void TfrmParentDoc::DocSavePos() {
  TfrmParentChild::DocSavePos();  // NOLINT(bugprone-parent-virtual-call)
  PosContragent = IntField(fds_contragents_, "ID");
  PosHeader = HeadID();
  PosContent = LineID();
}

// Restores the position from the top down: counterparty, head, line. Each step needs the rows that
// the one before brings in.
void TfrmParentDoc::DocLoadPos() {
  TfrmParentChild::DocLoadPos();  // NOLINT(bugprone-parent-virtual-call)
  const auto locate = [](data::SqlDataSet& dataset, int id) {
    if (dataset.Active() && dataset.FindField("ID") != nullptr) {
      dataset.Locate("ID", fb::Value(id));
    }
  };
  locate(fds_contragents_, PosContragent);
  // With the wait on, the heads of the counterparty just found would arrive only later and
  // PosHeader would be searched for among the old ones. The wait is put back before the line is
  // looked up.
  fdsHeaders().SetWaitEndMasterScroll(false);
  locate(fdsHeaders(), PosHeader);
  fdsHeaders().SetWaitEndMasterScroll(true);
  locate(fdsContents(), PosContent);
}

int TfrmParentDoc::ExtCagent() const {
  // Returns 0 when there is no current counterparty, which differs from the id -1 of the special
  // row in the list.
  if (!fds_contragents_.Active() || fds_contragents_.IsEmpty()) {
    return 0;
  }
  return static_cast<int>(fds_contragents_.FieldByName("ID").AsInteger());
}

int TfrmParentDoc::DocumentID() const {
  return HeadID();
}

void TfrmParentDoc::SetDocumentID(int id) {
  // An id of zero or less skips the search; the method then only turns the scroll wait on, marks
  // the serials column and moves the focus to the heads.
  if (id > 0) {
    fsp_get_doc_info_.SetParam("DOC_ID", id);
    fsp_get_doc_info_.SetParam("DOC_TYPE", DocumentType);
    fsp_get_doc_info_.ExecProc();
    const fb::Value ica = fsp_get_doc_info_.Output("ICA_ID");
    const fb::Value eca = fsp_get_doc_info_.Output("ECA_ID");
    const fb::Value doc_date = fsp_get_doc_info_.Output("DOC_DATE");
    if (!ica.IsNull()) {
      SetIntCagent(static_cast<int>(ica.AsInt64()));
    }
    // Makes the heads follow the internal counterparty just set, before the period and the
    // external one are changed.
    IntCagentChanged();
    // Today is used when the procedure returns no date. The date can come back as a timestamp or
    // as a plain date, and both are reduced to the day.
    QDate day = QDate::currentDate();
    if (doc_date.Is<fb::Timestamp>()) {
      const fb::Date date = doc_date.Get<fb::Timestamp>().date;
      day = QDate(date.year, date.month, date.day);
    } else if (doc_date.Is<fb::Date>()) {
      const fb::Date date = doc_date.Get<fb::Date>();
      day = QDate(date.year, date.month, date.day);
    }
    // The period is centred on the document: for one of 15 March it runs from 5 to 25 March.
    SetStartDate(day.addDays(-kDocumentSearchDays));
    SetStopDate(day.addDays(kDocumentSearchDays));
    // The heads of the located counterparty must be there when the document is searched for a few
    // lines down, so the scroll wait is off for that stretch. The window is raised only if the
    // document was found.
    fdsHeaders().SetWaitEndMasterScroll(false);
    if (!eca.IsNull()) {
      fds_contragents_.Locate("ID", eca);
    }
    if (fdsHeaders().Active() && fdsHeaders().Locate("ID", fb::Value(id))) {
      raise();
    }
  }
  fdsHeaders().SetWaitEndMasterScroll(true);
  const int serials = edbContents()->ColumnIndex(QStringLiteral("SERIALS"));
  if (fdsContents().Active() && serials >= 0) {
    edbContents()->UpdateColumn(serials, [](gui::GridColumn& c) { c.ellipsis = true; });
  }
  edbHeaders()->setFocus();
}

void TfrmParentDoc::SetStorage(int storage_id) {
  TfrmHeadLines::SetStorage(storage_id);
  fb::Statement answerer(Host()->ftrRead(), "select answerer from r_storages where id = :ID");
  answerer.SetParam("ID", storage_id);
  answerer.Execute();
  // The storage's answerer becomes the internal counterparty. A storage that is not found or has
  // none leaves the present one in place.
  if (answerer.Fetch() && !answerer.IsNull(0)) {
    SetIntCagent(static_cast<int>(answerer.Get(0).AsInt64()));
    IntCagentChanged();
  }
}

void TfrmParentDoc::FillPickLists() {
  const auto fill = [this](gui::DataGrid* grid, const char* field, const std::string& sql) {
    const int column = grid->ColumnIndex(QString::fromLatin1(field));
    // The column is checked before the query runs, so a grid without it costs no database read.
    if (column < 0) {
      return;
    }
    QStringList keys;
    QStringList items;
    fb::Statement rows(Host()->ftrRead(), sql);
    rows.Execute();
    while (rows.Fetch()) {
      keys << QString::number(rows.Get(0).AsInt64());
      // Keys and items are parallel lists matched by index. A null name therefore gets an empty
      // item; skipping it would shift the names that follow onto wrong ids.
      items << Q(rows.IsNull(1) ? std::string() : rows.Get(1).AsString());
    }
    grid->UpdateColumn(column, [&](gui::GridColumn& c) {
      c.pick_keys = keys;
      c.pick_items = items;
    });
  };
  if (HasField(fdsHeaders(), "CURRENCY")) {
    fill(edbHeaders(), "CURRENCY", "select id, name from r_currencies");
  }
  if (HasField(fdsHeaders(), "STORAGE")) {
    fill(edbHeaders(), "STORAGE", "select id, name from r_storages");
  }
  const int ptype = edbContents()->ColumnIndex(QStringLiteral("PTYPE"));
  if (ptype >= 0) {
    edbContents()->UpdateColumn(ptype, [](gui::GridColumn& c) {
      // The cell stores the key and shows the item at the same index, so the two lists must keep
      // the same order and length.
      c.pick_keys = {"1", "2", "3", "4", "5"};
      c.pick_items = {QStringLiteral("Стандартна позиція"), QStringLiteral("Віртуальна позиція"),
                      QStringLiteral("Реальна позиція"), QStringLiteral("Недоотримана позиція"),
                      QStringLiteral("Тара")};
    });
  }
}

// --- headers --------------------------------------------------------------------------------------

data::Field* TfrmParentDoc::AnyField(const data::DataSet& dataset, std::initializer_list<const char*> names) {
  // The order of the names is their priority: the first field present wins, even if its value is
  // null. The result is null when the dataset has none of them.
  for (const char* name : names) {
    if (data::Field* field = dataset.FindField(name)) {
      return field;
    }
  }
  return nullptr;
}

int TfrmParentDoc::CurrentRights() const {
  // Rights from a staff card exist only while that card posts; at other times this is the
  // logged-in user.
  return staff_card_.PostingRights().value_or(Host()->UserRights());
}

void TfrmParentDoc::HeaderNewRecord() {
  const TMainHost* main = Host();
  if (data::Field* field = fdsHeaders().FindField("OPERATOR")) {
    field->SetAsInteger(main->UserID());
  }
  if (data::Field* field = fdsHeaders().FindField("INT_CONTRAGENT")) {
    field->SetAsInteger(IntCagent());
  }
  if (data::Field* field = fdsHeaders().FindField("EXT_CONTRAGENT")) {
    field->SetAsInteger(ExtCagent());
  }
  if (data::Field* field = fdsHeaders().FindField("DOC_DATE")) {
    const QDate today = QDate::currentDate();
    // Writing the date fires ConfirmDateInPeriod, which lets it pass because the record is being
    // inserted, not edited.
    field->SetAsDateTime(base::EncodeDate(today.year(), today.month(), today.day()));
  }
}

void TfrmParentDoc::HeaderAfterInsert() {
  // A row the grid appends below the last stored one is filled in by the user first.
  const bool appended_below =
      fdsHeaders().RecordCount() > 1 && fdsHeaders().RecNo() == fdsHeaders().RecordCount() - 1;
  // Record numbers start at 0. With five records, a new row at number 4 is the appended one and
  // waits for the user, while one at number 2 is stored at once. The very first document, with a
  // record count of 1, is stored at once too.
  if (PostDefaults && !appended_below) {
    fdsHeaders().Post();
  }
}

void TfrmParentDoc::HeaderBeforePost() {
  for (const char* name : {"STORAGE", "STORAGE_ID"}) {
    data::Field* field = fdsHeaders().FindField(name);
    // Only an empty storage is filled with the host's; one chosen by the user is kept.
    if (field != nullptr && field->Value().IsNull()) {
      field->SetAsInteger(Host()->StorageID());
    }
  }
  // The check covers any store of a head whose flag is set, not just the moment of posting. Cancel
  // discards the whole edit, so other fields changed with it are lost as well.
  if (IsTrue(fdsHeaders().FindField("COMMITED")) && CurrentRights() == kNoPostRights) {
    fdsHeaders().Cancel();
  }
}

std::string TfrmParentDoc::DeletedDocumentText() const {
  std::string number;
  // Payments and other documents name their number differently; the id is the last resort, so the
  // log line still identifies the document.
  if (const data::Field* field = AnyField(fdsHeaders(), {"DOC_NUMBER", "PAY_NUMBER", "NUMBER", "ID"})) {
    number = field->AsString();
  }
  std::string text = "Працівник видалив документ " + DocumentName + " No" + number;
  if (const data::Field* date = AnyField(fdsHeaders(), {"DOC_DATE", "PAY_DATE"})) {
    text += " від " + date->DisplayText();
  }
  return text + " (ID=" + std::to_string(DocumentID()) + ")";
}

void TfrmParentDoc::HeaderAfterPost() {
  const data::Field* date = AnyField(fdsHeaders(), {"DOC_DATE", "PAY_DATE"});
  if (date == nullptr || date->Value().IsNull()) {
    return;
  }
  const fb::Value& value = date->Value();
  fb::Date day{};
  // The date column can be a timestamp or a plain date depending on the document's table; any
  // other type is ignored.
  if (value.Is<fb::Timestamp>()) {
    day = value.Get<fb::Timestamp>().date;
  } else if (value.Is<fb::Date>()) {
    day = value.Get<fb::Date>();
  } else {
    return;
  }
  KeepInPeriod(QDate(day.year, day.month, day.day));
}

void TfrmParentDoc::HookDocumentDate() {
  if (data::Field* date = fdsHeaders().FindField("DOC_DATE")) {
    date->on_change = [this](data::Field& field) { ConfirmDateInPeriod(field); };
  }
}

void TfrmParentDoc::ConfirmDateInPeriod(data::Field& field) {
  // Only a date typed into a stored header: a new document takes today and is not asked about.
  if (IgnorePostChanges || fdsHeaders().State() != data::DataSetState::kEdit || field.Value().IsNull()) {
    return;
  }
  const base::DateParts parts = base::DecodeDate(field.AsDateTime());
  const QDate day(parts.year, parts.month, parts.day);
  // Both ends of the period belong to it, so a document dated on the first or last day raises no
  // question.
  if (!day.isValid() || (day >= StartDate() && day <= StopDate())) {
    return;
  }
  gui::Question question;
  question.kind = gui::MessageKind::kWarning;
  question.buttons = gui::Buttons::kYesNo;
  // No is the default, so a hasty Enter does not keep a mistyped date.
  question.default_answer = gui::Answer::kNo;
  question.text = QStringLiteral("Дата ") + day.toString(QStringLiteral("dd.MM.yyyy")) +
                  QStringLiteral(" поза робочим періодом (") + PeriodStr() +
                  QStringLiteral("). Зберегти документ з цією датою?");
  if (gui::CurrentPrompter().Ask(question) != gui::Answer::kYes) {
    // Refusing cancels the whole edit of the head, not only the date. After a yes the edit goes
    // on, and once it is stored HeaderAfterPost widens the period to take the date in.
    fdsHeaders().Cancel();
  }
}

// Only ever widens the period. With 1 to 10 March and a document of 14 March, the start stays on
// the 1st and the end moves to the 14th.
void TfrmParentDoc::KeepInPeriod(const QDate& day) {
  if (!day.isValid() || (day >= StartDate() && day <= StopDate())) {
    return;
  }
  // The edits change without reading the list again: the stored header stays where it is.
  edtStart()->setDate(std::min(day, StartDate()));
  edtStop()->setDate(std::max(day, StopDate()));
  const auto date = [](const QDate& d) { return fb::Value(fb::Date{d.year(), d.month(), d.day()}); };
  // The open query does not change by this, but the next refresh will use the wider range and so
  // keep the document in the list.
  if (fdsHeaders().HasParam("START_DATE")) {
    fdsHeaders().SetParam("START_DATE", date(StartDate()));
  }
  if (fdsHeaders().HasParam("STOP_DATE")) {
    fdsHeaders().SetParam("STOP_DATE", date(StopDate()));
  }
  ShowPeriod();
  Host()->DrawStatusMessage(QStringLiteral("Документ від ") + day.toString(QStringLiteral("dd.MM.yyyy")) +
                            QStringLiteral(" поза періодом вікна: період розширено, ") + PeriodStr() +
                            QStringLiteral("."));
}

void TfrmParentDoc::HeaderBeforeDelete() {
  auto& login = SharedDialog<TdlgLogin>(this);
  // The confirming login may be someone other than the window's user, and its rights are the ones
  // that count. The exception stops the delete, since this handler runs before it.
  if (!login.Login(QString()) || login.UserRights() < kDeleteRights) {
    throw AbortError();
  }
  try {
    // The log entry is written in its own transaction before the delete and carries the id of the
    // worker who confirmed it.
    InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
      fb::Statement log(transaction,
                        "insert into s_log (log_message, log_userid) values (:MESSAGE, :USERID)");
      log.SetParam("MESSAGE", DeletedDocumentText());
      log.SetParam("USERID", login.UserID());
      log.Execute();
    });
  } catch (...) {
    // If the entry cannot be written, the exception goes on and stops the delete, so no document
    // disappears without a trace in the log.
    fdsHeaders().Cancel();
    throw;
  }
}

// Makes sure that a stored head exists before lines are attached to it: it creates one when there
// is none and stores one that is being edited.
void TfrmParentDoc::EnsureHeader() {
  if (!fdsHeaders().Active()) {
    return;
  }
  if (DocumentID() == 0 && !fdsHeaders().IsEditing()) {
    fdsHeaders().Insert();
    // HeaderAfterInsert may already have stored the new head, and then there is nothing left to
    // post.
    if (fdsHeaders().IsEditing()) {
      fdsHeaders().Post();
    }
  }
  if (fdsHeaders().IsEditing()) {
    fdsHeaders().Post();
  }
}

// --- copy and deleted documents -------------------------------------------------------------------

void TfrmParentDoc::CopyDocument() {
  if (DocumentID() == 0) {
    Refuse(QStringLiteral("Виберіть документ який потрібно продублювати"));
  }
  const CopyTarget* target = nullptr;
  for (const CopyTarget& candidate : kCopyTargets) {
    // The document type selects the line table. A type without an entry leaves target null.
    if (CodeOf(candidate.doc_type) == DocumentType) {
      target = &candidate;
    }
  }
  // Refuse must not return here, because target is dereferenced further down; the same holds for
  // the check for a missing document above.
  if (target == nullptr) {
    Refuse(QStringLiteral("Функціонал реалізовано лише для накладних і переміщень."));
  }
  // The old id and the values to keep are read before Insert, which makes the new record current
  // and would put its own values in their place.
  const int old_id = DocumentID();
  std::vector<std::pair<std::string, fb::Value>> kept;
  // Each inner list holds alternative names for one value. The name found is stored with the
  // value, so it is written back to the same field.
  for (std::initializer_list<const char*> names :
       {std::initializer_list<const char*>{"INT_CONTRAGENT", "INT_CAGENT"},
        {"EXT_CONTRAGENT", "EXT_CAGENT"},
        {"STORAGE"},
        {"CACHEDESK"},
        {"CURRENCY"},
        {"COURCE"}}) {
    if (const data::Field* field = AnyField(fdsHeaders(), names)) {
      kept.emplace_back(field->name(), field->Value());
    }
  }
  fdsHeaders().Insert();
  // Insert normally stores the new head at once through HeaderAfterInsert, so it has to be put
  // back into editing to take the copied values.
  if (!fdsHeaders().IsEditing()) {
    fdsHeaders().Edit();
  }
  {
    // The copied values go in together: a cell hook that stores its change at once would end the
    // edit before the rest are written.
    const bool ignoring = std::exchange(IgnorePostChanges, true);
    const auto restore = qScopeGuard([this, ignoring] { IgnorePostChanges = ignoring; });
    for (const auto& [name, value] : kept) {
      fdsHeaders().FieldByName(name).SetValue(value);
    }
  }
  fdsHeaders().Post();
  // Read after the post, when the new head has been stored and is the current one.
  const int new_id = DocumentID();
  InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    const std::string columns = target->columns;
    // For a move this becomes: insert into int_movebody (move_id, tovar_id, amount, tovar_code)
    // select :NEW_ID, tovar_id, amount, tovar_code from int_movebody where move_id = :OLD_ID and
    // deleted = 0 order by id. Deleted lines are left out and the order of the rest is kept.
    fb::Statement copy(transaction, "insert into " + std::string(target->table) + " (" + target->key + ", " +
                                        columns + ") select :NEW_ID, " + columns + " from " + target->table +
                                        " where " + target->key + " = :OLD_ID and deleted = 0 order by id");
    copy.SetParam("NEW_ID", new_id);
    copy.SetParam("OLD_ID", old_id);
    copy.Execute();
  });
  // The lines went in by a direct statement that the datasets know nothing of, so the head and its
  // lines are read again.
  fdsHeaders().Refresh();
  if (fdsContents().Active()) {
    fdsContents().FullRefresh();
  }
}

void TfrmParentDoc::ToggleShowDeleted() {
  showing_deleted_ = !showing_deleted_;
  QPushButton* button = Button("btnShowDel");
  button->setProperty("ImageIndex", showing_deleted_ ? kShownImage : kHiddenImage);
  button->setToolTip(showing_deleted_ ? QStringLiteral("Заховати видалені документи")
                                      : QStringLiteral("Показати видалені документи"));
  // The keep-or-drop rule for deleted rows is switched before the reread, so the rows come in
  // under the new setting.
  FollowShowDeleted();
  for (data::SqlDataSet* dataset : {&fdsHeaders(), &fdsContents()}) {
    if (!dataset->Active() || !dataset->HasParam("SHOWDEL")) {
      continue;
    }
    // A full reread can move the cursor, so the current document is remembered and found again.
    // For the lines the id is 0, which skips that search.
    const int id = dataset == &fdsHeaders() ? DocumentID() : 0;
    dataset->SetParam("SHOWDEL", showing_deleted_ ? 1 : 0);
    dataset->FullRefresh();
    if (id > 0) {
      dataset->Locate("ID", fb::Value(id));
    }
  }
}

void TfrmParentDoc::FollowShowDeleted() {
  // A document or line marked deleted stays in sight, on its colour, only while deleted ones are shown.
  fdsHeaders().set_refresh_deleted_rows(showing_deleted_);
  fdsContents().set_refresh_deleted_rows(showing_deleted_);
}

// --- counterparties -------------------------------------------------------------------------------

void TfrmParentDoc::AddContragent() {
  auto& card = SharedDialog<TdlgAddCAgent>(this);
  // Types without a fixed counterparty type leave the card as it is.
  if (const std::optional<CType> type = NewCounterpartyType(static_cast<DocType>(DocumentType))) {
    card.SetCType(CodeOf(*type));
  }
  // NewID works both ways: -1 asks the card for a new counterparty, and the id of the stored one
  // is read from it afterwards. Anything not above zero is treated as nothing added.
  card.NewID = -1;
  if (card.exec() == QDialog::Accepted && card.NewID > 0) {
    fds_contragents_.FullRefresh();
    fds_contragents_.Locate("ID", fb::Value(card.NewID));
  }
}

void TfrmParentDoc::ChangeContragent() {
  auto& card = SharedDialog<TdlgAddCAgent>(this);
  if (const std::optional<CType> type = EditedCounterpartyType(static_cast<DocType>(DocumentType))) {
    card.SetCType(CodeOf(*type));
  }
  card.NewID = ExtCagent();
  if (card.exec() == QDialog::Accepted) {
    // Only the current row has changed, so it alone is reread; adding a counterparty needs the
    // full list.
    fds_contragents_.Refresh();
  }
}

void TfrmParentDoc::DelContragent() {
  if (fds_contragents_.IsEmpty()) {
    return;
  }
  if (gui::CurrentPrompter().ConfirmYesNo(QStringLiteral("Ви справді хочете видалити контрагента \n") +
                                          Q(fds_contragents_.FieldByName("NAME").AsString()))) {
    fds_contragents_.Delete();
  }
}

void TfrmParentDoc::ChangeHeaderContragent() {
  if (DocumentID() == 0) {
    return;
  }
  auto& picker = SharedDialog<TdlgSelCAgent>(this);
  if (picker.exec() != QDialog::Accepted) {
    return;
  }
  const int chosen = picker.CID();
  fb::Statement type(Host()->ftrRead(), "select ctype from r_contragents where id = :ID");
  type.SetParam("ID", chosen);
  type.Execute();
  // A counterparty that cannot be read, or has no type, counts as type 0.
  const int ctype = type.Fetch() && !type.IsNull(0) ? static_cast<int>(type.Get(0).AsInt64()) : 0;
  const bool internal = ctype == CodeOf(CounterpartyType::kInternal);
  if (!fdsHeaders().IsEditing()) {
    fdsHeaders().Edit();
  }
  // The type of the chosen counterparty decides which side of the head is replaced: an internal
  // one goes into the internal field, any other into the external one. The opposite side is not
  // touched.
  if (data::Field* field = internal ? AnyField(fdsHeaders(), {"INT_CONTRAGENT", "INT_CAGENT"})
                                    : AnyField(fdsHeaders(), {"EXT_CONTRAGENT", "EXT_CAGENT"})) {
    field->SetAsInteger(chosen);
  }
  fdsHeaders().Post();
  // The head now belongs under another counterparty. An internal change rereads the heads; an
  // external one moves the list to the new counterparty, so that the document can be seen there,
  // unless the row with id -1 is selected.
  if (internal) {
    IntCagentChanged();
  } else if (ExtCagent() != -1) {
    fds_contragents_.Locate("ID", fb::Value(chosen));
  }
}

void TfrmParentDoc::ShowDocHistory() {
  auto& history = SharedDialog<TdlgDocHistory>(this);
  // The order matters: setting the type closes the history shown before, and only then does
  // setting the id open the new one.
  history.SetDocumentType(DocumentType);
  history.SetDocumentID(DocumentID());
  history.exec();
}

// --- goods of the current line --------------------------------------------------------------------

void TfrmParentDoc::EditTovar() {
  const data::Field* tovar =
      fdsContents().Active() && !fdsContents().IsEmpty() ? fdsContents().FindField("TOVAR_ID") : nullptr;
  if (tovar == nullptr || tovar->Value().IsNull()) {
    return;
  }
  // A line still being edited is stored first, because the full reread after the card would
  // otherwise meet an unfinished edit.
  if (fdsContents().IsEditing()) {
    fdsContents().Post();
  }
  auto& card = SharedDialog<TdlgAddTovar>(this);
  card.SetTovarID(static_cast<int>(tovar->AsInteger()));
  if (card.exec() == QDialog::Accepted) {
    fdsContents().FullRefresh();
  }
  edbContents()->setFocus();
}

void TfrmParentDoc::ShowTovarHistory() {
  const data::Field* tovar =
      fdsContents().Active() && !fdsContents().IsEmpty() ? fdsContents().FindField("TOVAR_ID") : nullptr;
  if (tovar == nullptr || tovar->Value().IsNull()) {
    return;
  }
  auto& history = SharedDialog<TdlgTovarHistory>(this);
  history.SetTovarID(static_cast<int>(tovar->AsInteger()));
  history.exec();
}

void TfrmParentDoc::ShowHistory() {
  if (!fdsContents().Active() || fdsContents().IsEmpty() || !HasField(fdsContents(), "TOVAR_ID")) {
    return;
  }
  auto& history = SharedDialog<TdlgTovarHistory>(this);
  const data::Field* serial = AnyField(fdsContents(), {"TOV_SERIAL", "SER_NUMB", "SERIAL"});
  // An empty serial is set as well, so the shared dialog does not keep the one from the line shown
  // before.
  history.SetTovarSerial(serial == nullptr ? QString() : Q(serial->AsString()));
  history.SetTovarID(static_cast<int>(fdsContents().FieldByName("TOVAR_ID").AsInteger()));
  // NAME wins over TOVAR_NAME where a line has both.
  if (const data::Field* name = AnyField(fdsContents(), {"NAME", "TOVAR_NAME"})) {
    history.SetTovarName(Q(name->AsString()));
  }
  history.exec();
}

}  // namespace common
