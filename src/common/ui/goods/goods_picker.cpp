/*
 * Shows a group tree beside a goods grid and lets the user pick, create, edit or archive a goods
 * item. The constructor builds the widgets and sets the SQL, then StartLoad has a worker thread
 * fetch the full goods list, and FinishLoad hands the rows to the dataset on the window's own
 * thread. Choosing a group only filters the rows already held; nothing is read again. The current
 * dataset row is the selection that the getters report, and the loading_ flag makes positioning
 * requests and the grid layout wait for the rows. New, edit and web search also need the goods
 * card callback from SetGoodsCard.
 */
#include "common/ui/goods/goods_picker.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#include "common/core/shop/field_labels.h"
#include "common/core/shop/goods_groups.h"
#include "common/core/shop/money_fields.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/goods/serial_rests_dialog.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"
#include "gui/app/screens.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/grid/grid_view.h"
#include "gui/grid/tree_grid.h"
#include "gui/grid/tree_model.h"
#include "gui/keys/hot_keys.h"
#include "gui/keys/key_hints.h"

namespace common {
namespace {

// Shared by the select and the refresh, so a row read again has exactly the columns of the rows
// fetched first.
constexpr const char* kGoodsColumns =
    "TOVAR_ID, TOVAR_NAME, TOVAR_SECNAME, TOVAR_SHORTDESC, MIN_AMOUNT, OPT_AMOUNT, TOTAL_AMOUNT, "
    "TOVAR_CODE, INC_PRICE, OUT_PRICE, INC_DATE, PRICE_DATE, TTYPE, CGROUP_ID, GROUP_PATH, GROUP_NAME, "
    "TERM_GOOD, TERM_WARN";

// The procedure gives the goods in name order already; sorting its wide rows again would hold back
// the first row until the last one is read. The refreshed row keeps its group path, so that a group
// filter still shows it.
const std::string kSelectSql =
    std::string("select ") + kGoodsColumns + " from generate_grouptovar(:GROUP_ID, null, :STORAGE_ID)";
// Same procedure with group 0 and one goods id instead of null, so a single row is read again
// without the rest of the list.
const std::string kRefreshSql =
    std::string("select ") + kGoodsColumns + " from generate_grouptovar(0, :OLD_TOVAR_ID, :STORAGE_ID)";

// Used twice: LabelGoodsFields applies these to the dataset, and AddOwnDefaults writes them as
// default settings of the grid. GROUP_PATH has no entry here and is hidden separately in
// LabelGoodsFields.
constexpr TFieldLabel kGoodsLabels[] = {
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_NAME", "Назва товару", true, 300},
    {"TOVAR_SECNAME", "Додаткова назва", false},
    {"TOVAR_SHORTDESC", "Опис товару", false},
    {"MIN_AMOUNT", "Мін. к-сть", false},
    {"OPT_AMOUNT", "Опт. к-сть", false},
    {"TOTAL_AMOUNT", "Залишок", true},
    {"TOVAR_CODE", "Код товару", true, 130},
    {"INC_PRICE", "Закуп.ціна", true},
    {"OUT_PRICE", "Продаж.ціна", true},
    {"INC_DATE", "Дата приходу", true},
    {"PRICE_DATE", "Дата переоцінки", true},
    {"TTYPE", "Тип товару", false},
    {"CGROUP_ID", "ІД групи", false},
    {"GROUP_NAME", "Назва групи", false},
    {"TERM_GOOD", "Придатний до", true},
    {"TERM_WARN", "Попереджувати з", false},
};

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Days since 1 January of year 1, the origin of every date the marks compare.
long DayNumber(const fb::Value& value) {
  fb::Date date;
  if (value.Is<fb::Date>()) {
    date = value.Get<fb::Date>();
  } else if (value.Is<fb::Timestamp>()) {
    date = value.Get<fb::Timestamp>().date;
  } else {
    // A value that is neither a date nor a timestamp counts as day 0. Null never gets this far,
    // because OptionalDay filters it out first.
    return 0;
  }
  // Julian day numbers are consecutive, so subtracting two gives whole days: 1 January 2000 is
  // 2451545 and the next day 2451546. RowMarks converts today the same way, and both sides must
  // stay on this scale.
  return static_cast<long>(QDate(date.year, date.month, date.day).toJulianDay());
}

// Keeps "no date" apart from a real day: a missing column and a null value both give nullopt,
// never a number that could take part in a comparison.
std::optional<long> OptionalDay(const data::DataSet& dataset, int row, const char* field) {
  const data::Field* f = dataset.FindField(field);
  if (f == nullptr) {
    return std::nullopt;
  }
  const fb::Value& value = dataset.ValueAt(row, f->index());
  if (value.IsNull()) {
    return std::nullopt;
  }
  return DayNumber(value);
}

// A missing column and a null both read as 0, so goods with no stock value are marked like goods
// whose stock is exactly zero.
double NumberAt(const data::DataSet& dataset, int row, const char* field) {
  const data::Field* f = dataset.FindField(field);
  if (f == nullptr) {
    return 0;
  }
  const fb::Value& value = dataset.ValueAt(row, f->index());
  return value.IsNull() ? 0 : value.AsDouble();
}

QColor TextColour(GoodsText text) {
  switch (text) {
    case GoodsText::kZeroStock:
      return {0x80, 0x80, 0x80};
    case GoodsText::kExpiring:
      return Qt::red;
    case GoodsText::kNormal:
      break;
  }
  return Qt::black;
}

}  // namespace

// The models wrap datasets that are declared before them in the class, so the datasets exist first
// and are destroyed last. The grids have a Qt parent and a unique_ptr; the members are destroyed
// before the base widget deletes its children, so each grid is deleted once.
TdlgSelTovar::TdlgSelTovar(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgSelTovar), QStringLiteral("dlgSelTovar"), parent),
      goods_model_(std::make_unique<gui::DataSetModel>(fds_group_tovar_)),
      tree_model_(std::make_unique<gui::TreeModel>(mte_group_tree_)),
      edb_select_tovar_(std::make_unique<gui::DataGrid>(this)),
      edb_group_tree_(std::make_unique<gui::TreeGrid>(this)) {
  setWindowTitle(QStringLiteral("Пошук товару"));
  edb_select_tovar_->setObjectName(QStringLiteral("edbSelectTovar"));
  edb_group_tree_->setObjectName(QStringLiteral("edbGroupTree"));
  edb_group_tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* splitter = new QSplitter(this);
  splitter->addWidget(edb_group_tree_.get());
  splitter->addWidget(edb_select_tovar_.get());
  splitter->setStretchFactor(1, 3);
  ContentLayout()->addWidget(splitter, 1);
  // Has to run before SetAllowEdits, which dereferences the button pointers filled in here.
  BuildButtons();

  fds_group_tovar_.SetSelectSql(kSelectSql);
  fds_group_tovar_.SetRefreshSql(kRefreshSql);
  fds_group_tovar_.SetInsertSql(
      "execute procedure insert_tovar(:TOVAR_ID, :TOVAR_NAME, :TOVAR_SECNAME, :TOVAR_SHORTDESC, "
      ":MIN_AMOUNT, :OPT_AMOUNT, :TTYPE, :CGROUP_ID)");
  // Goods are never removed: deleting one archives it.
  fds_group_tovar_.SetDeleteSql("update r_tovar set ttype = 3 where id = :OLD_TOVAR_ID");
  fds_group_tovar_.set_key_fields({"TOVAR_ID"});
  // The select's own order: goods created meanwhile join the list at their alphabetical place.
  fds_group_tovar_.set_fetched_order({{"TOVAR_NAME", true}});
  fds_group_tovar_.set_auto_commit(true);
  // Group 0 asks for the goods of every group; narrowing to one group is done later by the record
  // filter. Storage 0 likewise stands for all storages and stays in force when there is no host.
  fds_group_tovar_.SetParam("GROUP_ID", 0);
  fds_group_tovar_.SetParam("STORAGE_ID", 0);
  fds_group_tree_.SetSelectSql(kGroupTreeSql);
  RegisterDataSet(fds_group_tovar_);
  RegisterDataSet(fds_group_tree_);
  FormCreate();

  if (const TMainHost* main = Host()) {
    gui::SizeToScreen(this, main->MonitorNumber(), 80);
    const TAppSettings* settings = main->CurrentSettings();
    const bool all_storages = settings != nullptr && settings->RootCount() > 0 &&
                              settings->BehaviourNode().GetBoolByPath("seltovar.all_storages", false);
    fds_group_tovar_.SetParam("STORAGE_ID", all_storages ? 0 : main->StorageID());
  }
  LoadGroupTree(fds_group_tree_, mte_group_tree_);
  edb_group_tree_->SetTreeModel(tree_model_.get());
  edb_group_tree_->ShowOnlyFields({QStringLiteral("ONAME")});
  ExpandRootOnly();
  // The flag is read on each paint, so a change made by ReadSwitches shows at the next repaint
  // without installing the styler again. Groups whose parent is 0, directly below the root, are
  // drawn red; a null parent stays black.
  edb_group_tree_->SetCellStyler([this](int record, int) {
    gui::CellStyle style;
    if (highlight_parent_groups_) {
      const fb::Value& parent_group =
          mte_group_tree_.ValueAt(record, mte_group_tree_.FieldByName("OPARENT").index());
      style.foreground =
          !parent_group.IsNull() && parent_group.AsInt64() == 0 ? QColor(Qt::red) : QColor(Qt::black);
    }
    return style;
  });
  // Connected only after the tree is filled and first expanded, so those initial moves do not run
  // the group filter.
  connect(tree_model_.get(), &gui::TreeModel::currentIndexChanged, this, [this] { GroupChosen(); });

  edb_select_tovar_->SetReadOnly(true);
  edb_select_tovar_->SetCellStyler([this](int row, int) {
    const GoodsMarks marks = RowMarks(row);
    gui::CellStyle style;
    if (marks.back == GoodsBack::kNewPrice) {
      style.background = QColor(0x00, 0xFF, 0xFF);
    }
    style.foreground = TextColour(marks.text);
    return style;
  });
  connect(edb_select_tovar_.get(), &gui::DataGrid::DoubleClicked, this, [this] { AcceptWithOk(); });
  // Hiding the button does not switch off its shortcut, so the permission is checked here as well.
  HotKeys().Bind(Qt::CTRL | Qt::Key_I, [this] {
    if (allow_edits_) {
      NewTovar();
    }
  });
  // Qt reports the main Return key and the keypad Enter as different keys, so both need a binding.
  HotKeys().Bind(Qt::SHIFT | Qt::Key_Return, [this] { AppendToDocument(); });
  HotKeys().Bind(Qt::SHIFT | Qt::Key_Enter, [this] { AppendToDocument(); });
  SetAllowEdits(false);
  // Comes last because the worker uses the SQL and parameters set above; the storage in particular
  // must be final before the fetch starts.
  StartLoad();
}

TdlgSelTovar::~TdlgSelTovar() {
  // The worker uses this object and its dataset, so it must end before the members go. Destroying
  // a std::thread that is still joinable would also terminate the program. A FinishLoad call still
  // queued is dropped by Qt together with its receiver.
  JoinLoader();
}

void TdlgSelTovar::BuildButtons() {
  auto* bar = new QHBoxLayout;
  // Adds the button at the end of the bar, so the order of the calls below is the order on screen.
  // The returned pointer is kept only for buttons that SetAllowEdits shows or hides.
  const auto add = [this, bar](const char* name, const char* hint, const QString& text, auto action) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromUtf8(hint));
    connect(button, &QPushButton::clicked, this, action);
    bar->addWidget(button);
    return button;
  };
  add("btnCollapse", "Згорнути групи", QStringLiteral("Групи"), [this] { ToggleCollapse(); });
  add("btnRefresh", "Оновити", QStringLiteral("Оновити"), [this] { RefreshList(); });
  add("btnFirst", "На початок", QStringLiteral("|<"), [this] { fds_group_tovar_.First(); });
  add("btnLast", "В кінець", QStringLiteral(">|"), [this] { fds_group_tovar_.Last(); });
  btn_delete_ =
      add("btnDeleteTovar", "Видалити товар", QStringLiteral("Видалити"), [this] { DeleteTovar(); });
  btn_new_ = add("btnNewTovar", "Новий товар", QStringLiteral("Новий"), [this] { NewTovar(); });
  gui::ShowKey(*btn_new_, Qt::CTRL | Qt::Key_I);
  btn_edit_ = add("btnEditTovar", "Редагувати товар", QStringLiteral("Редагувати"), [this] { EditTovar(); });
  btn_rest_serial_ = add("btnShowRestSerial", "Залишок по серійних номерах", QStringLiteral("Серійні номери"),
                         [this] { ShowRestSerial(); });
  btn_web_search_ =
      add("btnGoogleSearch", "Шукати в гуглі", QStringLiteral("Пошук в мережі"), [this] { WebSearch(); });
  bar->addStretch(1);
  gui::ShowKey(*add("btnAppend", "Докинути в документ не закриваючи діалог", QStringLiteral("Докинути"),
                    [this] { AppendToDocument(); }),
               Qt::SHIFT | Qt::Key_Return);
  // OK and Cancel of the dialog base follow on the same line.
  bar->addWidget(btnCancel());
  bar->addWidget(btnOK());
  ContentLayout()->addLayout(bar);
}

void TdlgSelTovar::SetGoodsCard(GoodsCard card) {
  goods_card_ = std::move(card);
  // Button visibility depends on the card as well as on the permission, so it is worked out again.
  // The two setters can therefore be called in either order.
  SetAllowEdits(allow_edits_);
}

// Delete and serial numbers need only the permission; new, edit and web search also need a goods
// card, web search because it ends in NewTovar. With editing allowed but no card, just the first
// two appear.
void TdlgSelTovar::SetAllowEdits(bool allow) {
  allow_edits_ = allow;
  const bool with_card = allow && goods_card_ != nullptr;
  btn_delete_->setVisible(allow);
  btn_new_->setVisible(with_card);
  btn_edit_->setVisible(with_card);
  btn_rest_serial_->setVisible(allow);
  btn_web_search_->setVisible(with_card);
}

// --- loading --------------------------------------------------------------------------------------

void TdlgSelTovar::StartLoad() {
  TMainHost* main = Host();
  // A run that only stores the default configuration shows no goods.
  if (main == nullptr || loading_ || main->GenDefaultConfig()) {
    return;
  }
  // Assigning to a std::thread that is still joinable terminates the program, so an earlier worker
  // is joined before loader_ gets a new one.
  JoinLoader();
  // Set and cleared on the window's thread only, never by the worker, which is why a plain bool is
  // enough.
  loading_ = true;
  // Paired with EnableControls in FinishLoad, which is reached after a failed read too; any new
  // early exit in between must keep the pair balanced.
  fds_group_tovar_.DisableControls();
  edb_select_tovar_->setEnabled(false);
  // The worker reads on a connection of its own: the client library takes the calls on one
  // connection one at a time, so that on the main one the goods list's first fetch would hold up every
  // window of the program (the login too) until the procedure is through. The dataset itself is only
  // touched on this thread, when the rows are handed over.
  const fb::Attachment& attachment = main->fdbMain();
  loader_ = std::thread([this, main, &attachment] {
    // Held by shared_ptr so that the queued call can carry the rows to the other thread without
    // copying them.
    auto rows = std::make_shared<data::FetchedRows>();
    std::string error;
    try {
      // Held for the whole read. Being declared first in the block, the lock is released last,
      // after the transaction and the cloned connection are gone.
      const std::shared_lock sharing = main->ShareDatabase();
      fb::Attachment own = attachment.Clone();
      fb::Transaction transaction(own, fb::TransactionParams::ReadCommitted());
      *rows = fds_group_tovar_.Fetch(transaction);
      transaction.Commit();
    } catch (const std::exception& e) {
      // An exception leaving a thread function would end the program, so its text is passed on
      // instead; FinishLoad takes an empty text as success.
      error = e.what();
    }
    // The queued call runs in the event loop of the window's thread, so the load completes only
    // while that thread processes events.
    QMetaObject::invokeMethod(
        this, [this, rows, error] { FinishLoad(rows, error); }, Qt::QueuedConnection);
  });
}

void TdlgSelTovar::FinishLoad(std::shared_ptr<data::FetchedRows> rows, const std::string& error) {
  // The worker posts this call as its last step, so the join hardly waits.
  JoinLoader();
  if (error.empty()) {
    try {
      fds_group_tovar_.OpenWith(std::move(*rows));
      LabelGoodsFields();
    } catch (const std::exception& e) {
      // A failure is only logged and the dataset stays as it was. If that leaves it closed,
      // RefreshList starts a new load and SetTovarID opens it directly.
      WriteToLog(std::string("Anonymous thread error: ") + e.what(), LogLevel::kNormal);
    }
  } else {
    WriteToLog("Anonymous thread error: " + error, LogLevel::kNormal);
  }
  // Must be cleared before the calls below: LoadSettings would otherwise skip the grid layout, and
  // SetTovarID would just store the id as pending again.
  loading_ = false;
  fds_group_tovar_.EnableControls();
  edb_select_tovar_->setEnabled(true);
  // Shown while the list was loading, the dialog could not focus the disabled grid: typing went to OK.
  if (isVisible()) {
    FocusTheList();
  }
  if (fds_group_tovar_.Active()) {
    LoadSettings();
  }
  // The exchange empties the pending id while taking it, so a later reload does not jump back to
  // an old item.
  if (const std::optional<int> id = std::exchange(pending_tovar_id_, std::nullopt)) {
    SetTovarID(*id);
  }
}

void TdlgSelTovar::JoinLoader() {
  if (loader_.joinable()) {
    loader_.join();
  }
}

void TdlgSelTovar::WaitLoaded() {
  // The flag falls when FinishLoad runs inside processEvents; blocking here without events would
  // never end. User input is handled meanwhile too, so callers must not rely on state they read
  // before the wait.
  while (loading_) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
}

void TdlgSelTovar::RefreshList() {
  // An open list is read again in place. A closed one, for example after a failed first read, goes
  // through the worker; while a read is running, StartLoad returns at once.
  if (fds_group_tovar_.Active()) {
    fds_group_tovar_.FullRefresh();
    return;
  }
  StartLoad();
}

// The grid takes its columns from the labelled fields, so it is bound after them.
void TdlgSelTovar::LabelGoodsFields() {
  ApplyFieldLabels(fds_group_tovar_, kGoodsLabels);
  ShowMoneyWithKopecks(fds_group_tovar_);
  if (data::Field* path = fds_group_tovar_.FindField("GROUP_PATH")) {
    path->set_visible(false);
  }
  // The model is bound once; later calls only renew the labels on the fields.
  if (edb_select_tovar_->source_model() == nullptr) {
    edb_select_tovar_->SetModel(goods_model_.get());
  }
}

// --- settings and showing -------------------------------------------------------------------------

void TdlgSelTovar::AddOwnDefaults(const TSettingsNode& form_node) const {
  AddFieldLabelDefaults(form_node, "edbSelectTovar", kGoodsLabels);
  form_node.AddOrSetMapping("GroupsTree").SetValue("Expanded", false);
}

void TdlgSelTovar::ReadSwitches() {
  const TMainHost* main = Host();
  const TAppSettings* settings = main != nullptr ? main->CurrentSettings() : nullptr;
  // Without loaded settings the switches keep the values they already have.
  if (settings == nullptr || settings->RootCount() == 0) {
    return;
  }
  const TSettingsNode behaviour = settings->BehaviourNode();
  highlight_parent_groups_ = behaviour.GetBoolByPath("screen.highlightparentgroups", true);
  mark_settings_.new_price_days = behaviour.GetIntByPath("seltovar.highlightnewprice", -1);
  mark_settings_.zero_stock = behaviour.GetBoolByPath("seltovar.highlightzeroamount", true);
}

void TdlgSelTovar::LoadSettings() {
  // While the worker reads, the goods grid has no rows to lay out; the hand-over loads the layout.
  if (!loading_) {
    TfrmParentDlg::LoadSettings();
    // A goods code cut is no code: its column holds thirteen digits at the grid's font.
    if (const int code = edb_select_tovar_->ColumnIndex(QStringLiteral("TOVAR_CODE")); code >= 0) {
      edb_select_tovar_->FitColumnTo(code, QStringLiteral("0000000000000"));
    }
  }
  // The tree does not depend on the goods rows, so its state is restored even while they are still
  // being read.
  groups_expanded_ = FormSettings().Node("GroupsTree").GetBool("Expanded", false);
  if (groups_expanded_) {
    edb_group_tree_->FullExpand();
  } else {
    ExpandRootOnly();
  }
  ReadSwitches();
}

void TdlgSelTovar::FormShow() {
  edb_select_tovar_->setFocus();
  // The dialog is reused, so the serial number chosen in an earlier showing must not pass for a
  // choice made in this one.
  tovar_serial_.clear();
  const int name_column = edb_select_tovar_->ColumnIndex(QStringLiteral("TOVAR_NAME"));
  if (name_column >= 0 && edb_select_tovar_->CurrentRow() >= 0) {
    auto* view = edb_select_tovar_->view();
    // Only the column changes: the current row stays, and the name cell becomes the current one.
    view->setCurrentIndex(view->model()->index(view->currentIndex().row(), name_column));
  }
  TfrmParentDlg::FormShow();
}

bool TdlgSelTovar::GroupsExpanded() const {
  return groups_expanded_;
}

void TdlgSelTovar::ExpandRootOnly() {
  edb_group_tree_->FullCollapse();
  // Key 0 is the root record. Locating it also makes it current, so collapsing the tree leaves the
  // root selected rather than a hidden subgroup.
  if (edb_group_tree_->LocateKey(0)) {
    tree_model_->setExpanded(tree_model_->currentIndex(), true);
  }
}

void TdlgSelTovar::ToggleCollapse() {
  groups_expanded_ = !groups_expanded_;
  if (groups_expanded_) {
    edb_group_tree_->FullExpand();
  } else {
    ExpandRootOnly();
  }
  // Stored under the same key that LoadSettings reads, so the tree returns in this state. Without
  // a settings node the change lasts only for the life of the dialog.
  const TSettingsNode node = FormSettings();
  if (!node.IsNil()) {
    node.AddOrSetMapping("GroupsTree").SetValue("Expanded", groups_expanded_);
  }
}

// --- groups ---------------------------------------------------------------------------------------

int TdlgSelTovar::GroupID() const {
  // No current record counts as group 0, which ApplyGroupFilter takes as no group restriction.
  if (mte_group_tree_.IsEmpty() || mte_group_tree_.RecNo() < 0) {
    return 0;
  }
  return static_cast<int>(mte_group_tree_.FieldByName("OID").AsInteger());
}

void TdlgSelTovar::SelectGroup(int group_id) {
  edb_group_tree_->LocateKey(group_id);
  // Called explicitly because locating the group that is already current gives no index change and
  // so no signal. The filter follows the group the tree really stands on, so an unknown id leaves
  // the current group in force.
  GroupChosen();
}

void TdlgSelTovar::GroupChosen() {
  ApplyGroupFilter(GroupID());
}

void TdlgSelTovar::ApplyGroupFilter(int group_id) {
  // Group 7 gives the filter text "7"; group 0 gives an empty text, meaning no restriction by
  // group.
  SetFilterGroups(group_id >= 1 ? std::to_string(group_id) : std::string());
  if (!fds_group_tovar_.Active()) {
    return;
  }
  InstallRecordFilter(fds_group_tovar_);
  // The quick filter shares this switch, so going to the root must not turn filtering off while a
  // quick filter is set.
  const bool on = group_id >= 1 || !QuickFilter().field.empty();
  if (on && fds_group_tovar_.Filtered()) {
    // Filtering is already on but the group behind it has changed, so the rows have to be tested
    // again.
    fds_group_tovar_.Refilter();
  } else {
    fds_group_tovar_.SetFiltered(on);
  }
}

void TdlgSelTovar::MoveTreeToRoot() {
  SelectGroup(0);
}

// --- current row ----------------------------------------------------------------------------------

int TdlgSelTovar::TovarID() const {
  if (!fds_group_tovar_.Active() || fds_group_tovar_.IsEmpty()) {
    return 0;
  }
  return static_cast<int>(fds_group_tovar_.FieldByName("TOVAR_ID").AsInteger());
}

QString TdlgSelTovar::TovarName() const {
  if (!fds_group_tovar_.Active() || fds_group_tovar_.IsEmpty()) {
    return {};
  }
  return Q(fds_group_tovar_.FieldByName("TOVAR_NAME").AsString());
}

QString TdlgSelTovar::TovarCode() const {
  if (!fds_group_tovar_.Active() || fds_group_tovar_.IsEmpty()) {
    return {};
  }
  const fb::Value& code = fds_group_tovar_.FieldByName("TOVAR_CODE").Value();
  // The code is stored as a number; rescaling to 0 removes decimals, so 123.00 becomes "123". An
  // empty result means no row or no code, and AppendToDocument and ShowRestSerial stop on it.
  return code.IsNull() ? QString() : Q(code.AsNumeric().Rescaled(0).ToString());
}

double TdlgSelTovar::TovarPrice() const {
  if (!fds_group_tovar_.Active() || fds_group_tovar_.IsEmpty()) {
    return 0;
  }
  const fb::Value& price = fds_group_tovar_.FieldByName("OUT_PRICE").Value();
  // Null gives 0, so a caller cannot tell a missing price from a price of zero.
  return price.IsNull() ? 0 : price.AsDouble();
}

double TdlgSelTovar::TovarIncPrice() const {
  if (!fds_group_tovar_.Active() || fds_group_tovar_.IsEmpty()) {
    return 0;
  }
  const fb::Value& price = fds_group_tovar_.FieldByName("INC_PRICE").Value();
  return price.IsNull() ? 0 : price.AsDouble();
}

GoodsMarks TdlgSelTovar::RowMarks(int row) const {
  // The row comes from the grid's painting, so it is checked against the current record count;
  // outside it the row gets default marks.
  if (!fds_group_tovar_.Active() || row < 0 || row >= fds_group_tovar_.RecordCount()) {
    return {};
  }
  GoodsRowFacts facts;
  facts.stock = NumberAt(fds_group_tovar_, row, "TOTAL_AMOUNT");
  facts.price_date = OptionalDay(fds_group_tovar_, row, "PRICE_DATE");
  facts.term_good = OptionalDay(fds_group_tovar_, row, "TERM_GOOD");
  facts.term_warn = OptionalDay(fds_group_tovar_, row, "TERM_WARN");
  return MarkGoodsRow(facts, static_cast<long>(QDate::currentDate().toJulianDay()), mark_settings_);
}

// --- positioning ----------------------------------------------------------------------------------

bool TdlgSelTovar::LocateTovar(int id) {
  return fds_group_tovar_.Locate("TOVAR_ID", fb::Value(id));
}

bool TdlgSelTovar::LocateCode(const QString& code) {
  const std::string digits = code.trimmed().toStdString();
  // Digits only, 18 at most: any 18-digit number fits in 64 bits, so stoll cannot overflow.
  // Leading zeros do not count, so "0012" finds code 12.
  if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  return fds_group_tovar_.Locate("TOVAR_CODE", fb::Value(fb::Numeric{std::stoll(digits), 0}));
}

void TdlgSelTovar::SetTovarID(int id) {
  if (id == 0) {
    return;
  }
  // The picker opens at once; it moves to the goods item when the rows are there.
  if (loading_) {
    // Only the latest request is kept; an earlier one still waiting is replaced.
    pending_tovar_id_ = id;
    return;
  }
  // Reached when the background read left the list closed. It is opened here on the calling
  // thread, with the same labelling and layout steps as FinishLoad.
  if (!fds_group_tovar_.Active()) {
    fds_group_tovar_.SetParam("GROUP_ID", 0);
    fds_group_tovar_.Open();
    LabelGoodsFields();
    LoadSettings();
  }
  if (LocateTovar(id)) {
    return;
  }
  // The item may be hidden by the group or quick filter. Switching filtering off leaves the tree
  // on its group; the tree is moved to the root only if the item is still not found.
  if (fds_group_tovar_.Filtered()) {
    fds_group_tovar_.SetFiltered(false);
    if (LocateTovar(id)) {
      return;
    }
  }
  if (GroupID() != 0) {
    MoveTreeToRoot();
    LocateTovar(id);
  }
}

void TdlgSelTovar::SetTovarCode(const QString& code) {
  if (loading_) {
    // Unlike SetTovarID this waits for the rows, because a code that is not found leads to a new
    // goods card and an unfinished list would make every code look unknown.
    WaitLoaded();
  }
  if (LocateCode(code)) {
    return;
  }
  if (GroupID() != 0) {
    MoveTreeToRoot();
    if (LocateCode(code)) {
      return;
    }
  }
  NewTovar();
}

void TdlgSelTovar::ScanBarcode(const QString& code) {
  if (LocateCode(code)) {
    return;
  }
  // A further code of a goods item is not the one shown; find the item it belongs to.
  fb::Statement info(
      fds_group_tovar_.transaction() != nullptr ? *fds_group_tovar_.transaction() : Host()->ftrRead(),
      "execute procedure getinfo_by_ean13(:CODE)");
  info.SetParam("CODE", code.trimmed().toStdString());
  info.Execute();
  // A null id means the code belongs to no item, and the current row stays where it is.
  if (!info.IsNull(0)) {
    LocateTovar(static_cast<int>(info.Get(0).AsInt64()));
  }
}

void TdlgSelTovar::ScanOtherCode(const QString& code) {
  TMainHost* main = Host();
  if (main == nullptr) {
    return;
  }
  fb::Statement serial(main->ftrRead(), "select first 1 ean13 from c_eansn where ser_numb = :SN");
  serial.SetParam("SN", code.toStdString());
  serial.Execute();
  // The serial number is turned into a goods code, which is then located as usual. An unknown
  // serial number leaves the position unchanged.
  if (serial.Fetch() && !serial.IsNull(0)) {
    LocateCode(Q(serial.Get(0).AsString()));
  }
}

// --- goods ----------------------------------------------------------------------------------------

int TdlgSelTovar::NewTovarRow() {
  TMainHost* main = Host();
  std::string name;
  fb::Value group;
  // The new item starts with the name and group of the current row. They are copied first because
  // resetting the filters and appending can change which row is current. An empty list uses the
  // group chosen in the tree.
  if (fds_group_tovar_.Active() && !fds_group_tovar_.IsEmpty()) {
    name = fds_group_tovar_.FieldByName("TOVAR_NAME").AsString();
    group = fds_group_tovar_.FieldByName("CGROUP_ID").Value();
  } else {
    group = fb::Value(GroupID());
  }
  // A Firebird generator works outside transaction control, so each call yields a new number even
  // if the insert later fails; gaps in the ids are normal.
  fb::Statement generator(main->ftrRead(), "select gen_id(gen_r_tovar_id, 1) from rdb$database");
  generator.Execute();
  generator.Fetch();
  const int id = static_cast<int>(generator.Get(0).AsInt64());
  // A quick filter could hide the new row, so it is cleared; the group filter is then applied
  // again without it.
  ResetQuickFilter(*edb_select_tovar_);
  ApplyGroupFilter(GroupID());
  fds_group_tovar_.Append();
  fds_group_tovar_.FieldByName("TOVAR_ID").SetValue(fb::Value(id));
  fds_group_tovar_.FieldByName("TOVAR_NAME").SetValue(fb::Value(name));
  fds_group_tovar_.FieldByName("TTYPE").SetValue(fb::Value(1));
  fds_group_tovar_.FieldByName("CGROUP_ID").SetValue(group);
  fds_group_tovar_.Post();
  return id;
}

void TdlgSelTovar::NewTovar() {
  if (goods_card_ == nullptr || Host() == nullptr) {
    return;
  }
  if (loading_) {
    WaitLoaded();
  }
  // The row is posted before the card opens, because the card receives only an id and needs an
  // item to work on.
  const int id = NewTovarRow();
  if (goods_card_(id)) {
    // The card may have changed the item, so its row is read again before the dialog closes with
    // OK and callers use the getters.
    fds_group_tovar_.Refresh();
    SetTovarID(id);
    AcceptWithOk();
    return;
  }
  // A cancelled card leaves the new item archived.
  if (LocateTovar(id)) {
    fds_group_tovar_.Delete();
  }
  edb_select_tovar_->setFocus();
}

void TdlgSelTovar::TovarSaved(int tovar_id) {
  // A list still loading reads the item as stored.
  if (!loading_ && fds_group_tovar_.Active()) {
    fds_group_tovar_.RefreshByKey({fb::Value(tovar_id)});
  }
}

void TdlgSelTovar::EditTovar() {
  if (goods_card_ == nullptr || TovarID() == 0) {
    return;
  }
  if (goods_card_(TovarID())) {
    fds_group_tovar_.Refresh();
  }
  edb_select_tovar_->setFocus();
}

void TdlgSelTovar::DeleteTovar() {
  if (TovarID() == 0) {
    return;
  }
  if (gui::CurrentPrompter().ConfirmYesNo(
          QStringLiteral("Ви справді хочете видалити найменування товару з бази даних?"))) {
    // Runs the dataset's delete statement, which sets ttype to 3 and leaves the record in the
    // table.
    fds_group_tovar_.Delete();
  }
}

void TdlgSelTovar::AppendToDocument() {
  TMainHost* main = Host();
  if (main == nullptr || main->MdiArea() == nullptr || TovarCode().isEmpty()) {
    return;
  }
  QMdiSubWindow* sub = main->MdiArea()->activeSubWindow();
  // The cast gives null when the active window is not one of the program's own forms, and nothing
  // is sent then. Otherwise the form receives the code through ScanInput, and this dialog stays
  // open for the next item.
  auto* child = sub != nullptr ? qobject_cast<TfrmParentBase*>(sub->widget()) : nullptr;
  if (child != nullptr) {
    child->ScanInput(TovarCode());
  }
}

void TdlgSelTovar::ShowRestSerial() {
  if (TovarCode().isEmpty()) {
    return;
  }
  // The dialog is shared between calls, so the id and name are set anew before each showing.
  // Accepting it accepts the picker too, with the serial number kept for the caller.
  auto& rests = SharedDialog<TdlgRestSerial>(this);
  rests.SetTovarID(TovarID());
  rests.SetTovarName(TovarName());
  if (rests.exec() == QDialog::Accepted) {
    tovar_serial_ = rests.TovarSerial();
    AcceptWithOk();
  } else {
    tovar_serial_.clear();
  }
}

QString TdlgSelTovar::WebSearchUrl() const {
  // The code is scanned or typed text: every character but the unreserved ones is encoded, so it
  // stays one query value.
  QUrl url(QStringLiteral("https://www.google.com/search"));
  // The value is encoded before it is joined, so "a b&c" becomes q=a%20b%26c and its ampersand
  // cannot start a new parameter. Strict mode keeps that encoding as written.
  url.setQuery(QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(query_code_)) +
                   QStringLiteral("&tbm=bks"),
               QUrl::StrictMode);
  return url.toString(QUrl::FullyEncoded);
}

void TdlgSelTovar::WebSearch() {
  QDesktopServices::openUrl(QUrl(WebSearchUrl(), QUrl::StrictMode));
  // Follows at once, without waiting for the browser, so the card can be filled in beside the
  // search results.
  NewTovar();
}

}  // namespace common
