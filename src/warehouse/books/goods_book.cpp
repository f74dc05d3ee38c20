/*
 * Runs the window that lists goods by group and lets the user add, edit, archive, move, import and
 * rename them. A single dataset, driven by the group tree as its master, feeds the grid through a
 * model, and the actions work on its current record or on the selected rows. Cards, pickers and
 * history are borrowed dialogs run through dialogs_.run_modal. Import and mass rename both post
 * through this dataset row by row, so each has a failure path that finishes the bookkeeping for
 * the rows already posted before passing the exception on. InitChild has to run before the list
 * holds data.
 */
#include "warehouse/books/goods_book.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <ctime>

#include "base/text/string_list.h"
#include "common/core/shop/field_labels.h"
#include "common/core/shop/goods_store.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/goods/goods_card.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/form_layout.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/app/status_bar.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/grid/grid_view.h"
#include "gui/keys/hot_keys.h"
#include "gui/widgets/align_container.h"
#include "warehouse/books/find_replace_dialog.h"
#include "warehouse/books/goods_rename.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

// Used twice: when the panel is docked and again in LoadSettings, which puts this height back over
// whatever the saved layout says.
constexpr int kControlPanelHeight = 59;

// Shared by the list query and the one-row refresh, so a row read back has the same columns as the
// rest. The aliases are also the field names that the labels, the update statement and the code
// below rely on; renaming one means changing all of them.
constexpr const char* kGoodsColumns =
    "t.id as tovar_id, t.name as tovar_name, t.sec_name as tovar_secname, t.short_desc as tovar_shortdesc, "
    "t.min_amount, t.opt_amount, t.ttype from r_tovar t";

// The goods linked to the tree's group or to any group below it; every linked goods item for the root.
const std::string kSelectSql =
    std::string("select ") + kGoodsColumns +
    " where exists (select 1 from c_grouptovar cg join r_groups g on g.id = cg.group_id "
    "where cg.tovar_id = t.id and (:OID = 0 or g.group_path containing "
    "'~' || :OID || '~')) order by t.name";
// Reads one item by its key without looking at groups, so a row can be read back whatever its
// group links are.
const std::string kRefreshSql = std::string("select ") + kGoodsColumns + " where t.id = :OLD_TOVAR_ID";

// The names must match the aliases in kGoodsColumns. The same table labels the dataset fields,
// supplies the default grid columns and fills the defaults of the settings node for the grid.
constexpr common::TFieldLabel kGoodsLabels[] = {
    {"TOVAR_ID", "Ідентифікатор", false},
    {"TOVAR_NAME", "Назва товару", true, 300},
    {"TOVAR_SECNAME", "Другорядна назва", false},
    {"TOVAR_SHORTDESC", "Короткий опис", true, 200},
    {"MIN_AMOUNT", "Мін.кількість", false},
    {"OPT_AMOUNT", "Опт.кількість", false},
    {"TTYPE", "Тип", false},
};

// Type 3 is what deletion writes, so archived goods appear grey. Type 2 is navy, and any other
// value, such as 1, falls through to black.
QColor GoodsColour(int type) {
  switch (type) {
    case 2:
      return QColor(0x00, 0x00, 0x80);
    case 3:
      return QColor(0x80, 0x80, 0x80);
    default:
      return Qt::black;
  }
}

QString Quoted(const QString& text) {
  return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Broken-down local time for naming the undo file. localtime_r fills the caller's struct instead
// of the static buffer that localtime shares.
std::tm LocalNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

TfrmRTovar::TfrmRTovar(TGoodsBookDialogs dialogs, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmRTovar), QStringLiteral("frmRTovar"), parent),
      dialogs_(std::move(dialogs)) {
  setWindowTitle(QStringLiteral("Довідник товарів"));
  // The dataset gets its statements here but stays closed; InitChild opens it. The :OLD_TOVAR_ID
  // parameter in the statements below identifies the row by its key.
  fds_group_tovar_.SetSelectSql(kSelectSql);
  fds_group_tovar_.SetRefreshSql(kRefreshSql);
  fds_group_tovar_.SetUpdateSql(
      "update r_tovar set name = :TOVAR_NAME, sec_name = :TOVAR_SECNAME, short_desc = :TOVAR_SHORTDESC, "
      "min_amount = :MIN_AMOUNT, opt_amount = :OPT_AMOUNT, ttype = :TTYPE where id = :OLD_TOVAR_ID");
  // Goods are never removed: deleting one archives it.
  fds_group_tovar_.SetDeleteSql("update r_tovar set ttype = 3 where id = :OLD_TOVAR_ID");
  // Imported goods come in through here; the import links them to the tree's group afterwards.
  fds_group_tovar_.SetInsertSql(
      "execute procedure insert_tovar(:TOVAR_ID, :TOVAR_NAME, :TOVAR_SECNAME, :TOVAR_SHORTDESC, "
      ":MIN_AMOUNT, :OPT_AMOUNT, :TTYPE, null)");
  fds_group_tovar_.SetGenerator("TOVAR_ID", "GEN_R_TOVAR_ID", data::GeneratorApply::kOnPost);
  // Fires for ordinary edits and renames too. imported_ has a value only while LoadDocument is
  // importing, so ids are collected then and ignored at other times.
  fds_group_tovar_.after_post = [this](data::DataSet& goods) {
    if (imported_) {
      imported_->push_back(static_cast<int>(goods.FieldByName("TOVAR_ID").AsInteger()));
    }
  };
  // Since deletion only sets ttype to 3 and neither query filters on ttype, the row still exists
  // afterwards and can be read back, now with the archived type and its grey colour.
  fds_group_tovar_.set_refresh_deleted_rows(true);
  fds_group_tovar_.set_key_fields({"TOVAR_ID"});
  fds_group_tovar_.set_auto_commit(true);
  // The tree's OID field answers the :OID parameter of the list query, which ties the goods shown
  // to the group selected in the tree.
  fds_group_tovar_.SetMaster(&mteGroupTree());
  RegisterDataSet(fds_group_tovar_);
  BuildControls();
  // The returned token is kept because the destructor needs it to take the listener off again.
  tree_listener_ = mteGroupTree().AddListener([this](const data::DataEvent&) { ShowCategoryName(); });
  dlg_find_replace_ = &common::SharedDialog<TdlgFindReplace>(this);
  HotKeys().Bind(Qt::Key_F6, [this] { MoveGoods(); });
  FormCreate();
}

// The group tree belongs to the base window and outlives this one.
TfrmRTovar::~TfrmRTovar() {
  // The listener captures this, so leaving it registered would make the next tree event call into
  // a destroyed window.
  mteGroupTree().RemoveListener(tree_listener_);
}

void TfrmRTovar::BuildControls() {
  pnl_control_ = new QWidget;
  pnl_control_->setObjectName(QStringLiteral("pnlControl"));
  auto* rows = new QVBoxLayout(pnl_control_);
  auto* labels = new QHBoxLayout;
  lbl_category_name_ = new QLabel(pnl_control_);
  lbl_category_name_->setObjectName(QStringLiteral("lblCategoryName"));
  QFont bold = lbl_category_name_->font();
  bold.setBold(true);
  lbl_category_name_->setFont(bold);
  lbl_group_to_move_ = new QLabel(pnl_control_);
  lbl_group_to_move_->setObjectName(QStringLiteral("lblGroupToMove"));
  lbl_move_log_ = new QLabel(pnl_control_);
  lbl_move_log_->setObjectName(QStringLiteral("lblMoveLog"));
  labels->addWidget(lbl_category_name_);
  labels->addWidget(lbl_group_to_move_);
  labels->addWidget(lbl_move_log_, 1);
  rows->addLayout(labels);
  auto* buttons = new QHBoxLayout;
  rows->addLayout(buttons);
  // The JSON import runs from the program's file menu; the button only stands for it.
  AddButton("btnImport", QStringLiteral("Імпортувати"), nullptr);
  AddButton("btnNewTovar", QStringLiteral("Додати"), &TfrmRTovar::NewTovar);
  AddButton("btnEditTovar", QStringLiteral("Редагувати"), &TfrmRTovar::EditTovar);
  AddButton("btnDeleteTovar", QStringLiteral("Видалити товар"), &TfrmRTovar::DeleteTovar);
  AddButton("btnFindRename", QStringLiteral("Масове перейменування"), &TfrmRTovar::FindRename);
  AddButton("btnMoreInfo", QStringLiteral("Історія руху товару"), &TfrmRTovar::ShowHistory);
  AddButton("btnSwitchMoveCat", QStringLiteral("Увімкнути режим перенесення товару в іншу групу"),
            &TfrmRTovar::SwitchMoveMode);
  // AddButton only creates a button as a child of the panel; the layout is filled here. The
  // children come back in creation order, so the order of the AddButton calls above is the order
  // on screen. A button added after this loop would stay outside the layout.
  for (QPushButton* button : pnl_control_->findChildren<QPushButton*>()) {
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  MainPanel()->AddChild(pnl_control_, gui::Align::kTop, kControlPanelHeight);

  model_ = std::make_unique<gui::DataSetModel>(fds_group_tovar_);
  egr_rtovar_ = std::make_unique<gui::DataGrid>();
  egr_rtovar_->setObjectName(QStringLiteral("egrRTovar"));
  egr_rtovar_->SetReadOnly(true);
  egr_rtovar_->SetMultiSelect(true);
  // The styler is asked about arbitrary cells, so it reads the value by row number and leaves the
  // dataset's current record alone. A row outside the loaded range, or a missing TTYPE field, gets
  // the default style. A null type counts as 1 and is drawn black.
  egr_rtovar_->SetCellStyler([this](int row, int) {
    gui::CellStyle style;
    const data::Field* type = fds_group_tovar_.FindField("TTYPE");
    if (type != nullptr && row >= 0 && row < fds_group_tovar_.RecordCount()) {
      const fb::Value& value = fds_group_tovar_.ValueAt(row, type->index());
      style.foreground = GoodsColour(value.IsNull() ? 1 : static_cast<int>(value.AsInt64()));
    }
    return style;
  });
  connect(egr_rtovar_.get(), &gui::DataGrid::DoubleClicked, this, [this] { EditTovar(); });
  MainPanel()->AddChild(egr_rtovar_.get(), gui::Align::kClient);
}

QPushButton* TfrmRTovar::AddButton(const char* name, const QString& text, void (TfrmRTovar::*action)()) {
  auto* button = new QPushButton(text, pnl_control_);
  button->setObjectName(QString::fromLatin1(name));
  // A null action gives a button that does nothing when clicked, as with btnImport. The lambda
  // also drops the checked flag that clicked carries, which the action methods don't take.
  if (action != nullptr) {
    connect(button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
  }
  return button;
}

void TfrmRTovar::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  // A dataset that is already open keeps its group. Otherwise it starts with group 0, which the
  // query treats as the root: every goods item linked to some group.
  if (!fds_group_tovar_.Active()) {
    fds_group_tovar_.SetParam("OID", 0);
    fds_group_tovar_.Open();
  }
  common::ApplyFieldLabels(fds_group_tovar_, kGoodsLabels);
  // The model is attached once, so running InitChild again doesn't replace it.
  if (egr_rtovar_->source_model() == nullptr) {
    egr_rtovar_->SetModel(model_.get());
  }
  LoadSettings();
  lbl_group_to_move_->clear();
  lbl_move_log_->clear();
}

void TfrmRTovar::LoadSettings() {
  TfrmParentChild::LoadSettings();
  MainPanel()->SetDockedSize(pnl_control_, kControlPanelHeight);
  // A configuration made before this window existed has no layout for its grid: the default columns.
  if (FormSettings().Node("egrRTovar").IsNil()) {
    common::SetDefaultColumns(*egr_rtovar_, kGoodsLabels);
  }
  // The book is read by group: its tree is open.
  if (MainPanel()->DockedSize(pnlOptions()) < OptionsOpenWidth() / 2) {
    MainPanel()->SetDockedSize(pnlOptions(), OptionsOpenWidth());
  }
}

void TfrmRTovar::ShowCategoryName() {
  const data::Field* name = mteGroupTree().FindField("ONAME");
  // An empty tree or one without a current row clears the label, so the name of a group left
  // earlier doesn't linger.
  const bool on_group = name != nullptr && !mteGroupTree().IsEmpty() && mteGroupTree().RecNo() >= 0;
  lbl_category_name_->setText(on_group ? QString::fromStdString(name->AsString()) : QString());
}

void TfrmRTovar::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrRTovar", kGoodsLabels);
}

// Returns 0 when there is no current goods item: the list is closed, empty or not positioned on a
// row. Callers test for 0 before they touch the current record.
int TfrmRTovar::CurrentTovarID() const {
  if (!fds_group_tovar_.Active() || fds_group_tovar_.IsEmpty() || fds_group_tovar_.RecNo() < 0) {
    return 0;
  }
  return static_cast<int>(fds_group_tovar_.FieldByName("TOVAR_ID").AsInteger());
}

void TfrmRTovar::NewTovar() {
  common::TdlgAddTovar& card = *dialogs_.card;
  // The card dialog is shared with EditTovar, so the id of the item edited last has to be cleared
  // before a new one is entered.
  card.SetTovarID(0);
  int group = 0;
  if (!mteGroupTree().IsEmpty() && mteGroupTree().RecNo() >= 0) {
    const data::Field& parent = mteGroupTree().FieldByName("OPARENT");
    const int parent_id = parent.IsNull() ? 0 : static_cast<int>(parent.AsInteger());
    // The card is offered the parent when the current group has one, otherwise the group itself. A
    // row with OID 12 and OPARENT 5 gives 5; a row with OID 5 and a null or zero OPARENT also
    // gives 5. Without a current tree row the group stays 0.
    group = parent_id > 0 ? parent_id : static_cast<int>(mteGroupTree().FieldByName("OID").AsInteger());
  }
  card.SetGroups({group});
  if (dialogs_.run_modal(card)) {
    // The card saves outside this dataset, so the new item is absent until the list is read again.
    // Only then can Locate move to it; if the item is outside the group shown, it isn't found.
    fds_group_tovar_.FullRefresh();
    fds_group_tovar_.Locate("TOVAR_ID", card.TovarID());
  }
}

void TfrmRTovar::EditTovar() {
  const int id = CurrentTovarID();
  if (id == 0) {
    return;
  }
  common::TdlgAddTovar& card = *dialogs_.card;
  card.SetTovarID(id);
  if (dialogs_.run_modal(card)) {
    // One known item was edited, so reading back the current row is enough and the list isn't
    // reloaded.
    fds_group_tovar_.Refresh();
  }
}

void TfrmRTovar::DeleteTovar() {
  // The id is tested first, so an empty list returns without asking the question. After a yes,
  // Delete runs the statement set in the constructor, which archives the row.
  if (CurrentTovarID() == 0 || !gui::CurrentPrompter().ConfirmYesNo(
                                   QStringLiteral("Ви справді хочете видалити товар з бази даних?"))) {
    return;
  }
  fds_group_tovar_.Delete();
}

void TfrmRTovar::ShowHistory() {
  const int id = CurrentTovarID();
  if (id == 0) {
    return;
  }
  common::TdlgTovarHistory& history = *dialogs_.history;
  history.SetTovarID(id);
  history.SetTovarName(QString::fromStdString(fds_group_tovar_.FieldByName("TOVAR_NAME").AsString()));
  dialogs_.run_modal(history);
}

void TfrmRTovar::ScanBarcode(const QString& code) {
  TfrmParentChild::ScanBarcode(code);
  try {
    // The code is looked up among delivery lines, not in the goods table: any one line carrying it
    // names the goods item, and the list is then moved there.
    fb::Statement line(common::TfrmParentBase::Host()->ftrRead(),
                       "select first 1 tovar_id from inc_deliverybody where int_ean13 = :CODE");
    line.SetParam("CODE", code.toStdString());
    line.Execute();
    if (!line.Fetch() || line.IsNull(0)) {
      // Thrown only to reach the handler below, so an unknown code, an item missing from the list
      // and a database error all end in the same status message. None of them leaves this method.
      throw std::runtime_error("no delivery line carries the code");
    }
    // Searches the loaded rows only, so an item belonging to a group not shown in the tree is
    // reported as an error too.
    if (!fds_group_tovar_.Locate("TOVAR_ID", line.Get(0))) {
      throw std::runtime_error("the goods item is not in the list");
    }
  } catch (const std::exception&) {
    if (common::TMainHost* main = Host(); main != nullptr && main->StatusBar() != nullptr) {
      main->StatusBar()->DrawStatusMessage(QStringLiteral("Помилка при обробці коду ") + Quoted(code));
    }
  }
}

void TfrmRTovar::LoadDocument(const QString& file_name) {
  if (!fds_group_tovar_.Active()) {
    return;
  }
  // The target group is fixed before the import starts, so every imported item is linked to the
  // same one.
  const int group = mteGroupTree().IsEmpty() || mteGroupTree().RecNo() < 0
                        ? 0
                        : static_cast<int>(mteGroupTree().FieldByName("OID").AsInteger());
  // Giving the optional a value, even an empty list, is what switches on the collecting in
  // after_post.
  imported_.emplace();
  // Goods in no group would be listed nowhere: whatever was posted joins the group, even when a later
  // record of the file failed.
  const auto link = [this, group] {
    const std::vector<int> posted = std::move(*imported_);
    // Collecting is switched off before any database work, so posts made later are not taken for
    // imported goods.
    imported_.reset();
    if (!posted.empty()) {
      // All links are inserted through one transaction instead of one per item.
      common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
        for (const int id : posted) {
          fb::Statement statement(transaction,
                                  "insert into c_grouptovar (group_id, tovar_id) values (:g, :t)");
          statement.SetParam("g", group);
          statement.SetParam("t", id);
          statement.Execute();
        }
      });
    }
    fds_group_tovar_.FullRefresh();
  };
  try {
    ImportJsonToDataSet(file_name, fds_group_tovar_);
  } catch (...) {
    // Rows posted before the failure are linked and shown first; the rethrow then lets the caller
    // learn that the import broke off.
    link();
    throw;
  }
  link();
}

// --- moves between groups -------------------------------------------------------------------------

void TfrmRTovar::SetGroupToMove(int id, const QString& name) {
  group_to_move_id_ = id;
  // Id 0 means no target, so the name is dropped whatever was passed and the label goes blank.
  group_to_move_name_ = id == 0 ? QString() : name;
  lbl_group_to_move_->setText(
      id == 0 ? QString() : QStringLiteral("Товари будуть перенесені в групу ") + group_to_move_name_);
}

void TfrmRTovar::SwitchMoveMode() {
  common::TdlgSelOneGroup& picker = *dialogs_.group_picker;
  // Cancelling leaves the mode as it was. Confirming with group 0 is what ends it.
  if (!dialogs_.run_modal(picker)) {
    return;
  }
  const int id = picker.GroupID();
  if (id != 0) {
    fb::Statement group(Host()->ftrRead(), "select name from r_groups where id = :ID");
    group.SetParam("ID", id);
    group.Execute();
    // The name comes from the groups table; the picker's own text is used only when no row with
    // that id is found.
    SetGroupToMove(id, group.Fetch() ? QString::fromStdString(group.Get(0).AsString()) : picker.GroupName());
    lbl_move_log_->setText(QStringLiteral("Режим переносу товару увімкнено"));
  } else {
    SetGroupToMove(0, QString());
    lbl_move_log_->setText(QStringLiteral("Режим переносу товару вимкнено"));
  }
}

void TfrmRTovar::MoveOne(int tovar_id) {
  common::MoveGoodsToGroup(Host()->fdbMain(), tovar_id, group_to_move_id_);
}

void TfrmRTovar::MoveGoods() {
  // Without a target the user is asked once and the answer is kept, so the next F6 moves goods to
  // the same group without a dialog. Cancelling or choosing group 0 moves nothing.
  if (group_to_move_id_ == 0) {
    common::TdlgSelOneGroup& picker = *dialogs_.group_picker;
    if (!dialogs_.run_modal(picker) || picker.GroupID() == 0) {
      return;
    }
    SetGroupToMove(picker.GroupID(), picker.GroupName());
  }
  const std::vector<int> selected = egr_rtovar_->SelectedRows();
  // Zero or one selected row means the dataset's current record is moved; the selection counts
  // only from two rows up.
  if (selected.size() < 2) {
    const int id = CurrentTovarID();
    if (id == 0) {
      return;
    }
    MoveOne(id);
    lbl_move_log_->setText(
        Quoted(QString::fromStdString(fds_group_tovar_.FieldByName("TOVAR_NAME").AsString())) +
        QStringLiteral(" перенесено в групу ") + Quoted(group_to_move_name_));
    return;
  }
  // Row numbers are turned into ids before the first move, so the loop below no longer depends on
  // positions in the list.
  std::vector<int> ids;
  for (const int row : selected) {
    ids.push_back(static_cast<int>(
        fds_group_tovar_.ValueAt(row, fds_group_tovar_.FieldByName("TOVAR_ID").index()).AsInt64()));
  }
  lbl_move_log_->setText(QStringLiteral("Перенесення товарів ..."));
  // Lets the label repaint before the loop keeps the event loop busy. User input is held back, so
  // a second F6 can't start another move from inside this call.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  int moved = 0;
  // Runs on both ways out, so the wait cursor is always lifted. moved counts completed moves only:
  // if the third of five fails, the message says 2.
  const auto report = [&] {
    egr_rtovar_->SetMultiSelect(true);
    QApplication::restoreOverrideCursor();
    lbl_move_log_->setText(QString::number(moved) + QStringLiteral(" товарів перенесено в групу ") +
                           Quoted(group_to_move_name_));
  };
  try {
    for (const int id : ids) {
      MoveOne(id);
      ++moved;
    }
  } catch (...) {
    report();
    throw;
  }
  // Reached only when every move succeeded; after a failure this step is skipped.
  egr_rtovar_->view()->clearSelection();
  report();
}

// --- mass rename -----------------------------------------------------------------------------------

void TfrmRTovar::FindRename() {
  if (!dialogs_.run_modal(*dlg_find_replace_)) {
    return;
  }
  const std::optional<std::filesystem::path> undo =
      RenameGoods(dlg_find_replace_->TextFind(), dlg_find_replace_->TextReplace());
  if (undo) {
    lbl_move_log_->setText(QStringLiteral("Відміна перейменування: ") +
                           QString::fromStdString(undo->string()));
  }
}

// An explicitly set folder wins, then the host's data folder. The current directory serves only
// when there is no host.
std::filesystem::path TfrmRTovar::UndoFolder() const {
  if (!undo_folder_.empty()) {
    return undo_folder_;
  }
  // The program's folder is not writable for the user on Linux; the data folder is.
  const common::TMainHost* main = Host();
  return main != nullptr ? main->DataDir() : std::filesystem::current_path();
}

std::optional<std::filesystem::path> TfrmRTovar::RenameGoods(const QString& find,
                                                             const QString& replacement) {
  if (find.isEmpty() || replacement.isEmpty() || !fds_group_tovar_.Active()) {
    return std::nullopt;
  }
  const std::string find_text = find.toStdString();
  const std::string replacement_text = replacement.toStdString();
  std::vector<std::string> undo;
  const int keep = fds_group_tovar_.RecNo();
  // Shared by success and failure: it puts the list back on the row it started from, or on row 0
  // if there was none, and writes the collected lines. It also runs when no name matched, so a
  // path is returned then as well.
  const auto finish = [&] {
    fds_group_tovar_.SetRecNo(std::max(keep, 0));
    const std::filesystem::path file = UndoRenameFile(UndoFolder(), LocalNow());
    WriteUndoScript(file, undo);
    return file;
  };
  try {
    for (int row = 0; row < fds_group_tovar_.RecordCount(); ++row) {
      fds_group_tovar_.SetRecNo(row);
      const std::string old_name = fds_group_tovar_.FieldByName("TOVAR_NAME").AsString();
      const std::string new_name = ReplaceEvery(old_name, find_text, replacement_text);
      // Rows the replacement doesn't change are neither posted nor put in the undo script.
      // Replacing "kg" by "kilo" turns "Sugar 1 kg" into "Sugar 1 kilo", while "Milk" comes back
      // equal and is skipped.
      if (new_name == old_name) {
        continue;
      }
      fds_group_tovar_.Edit();
      fds_group_tovar_.FieldByName("TOVAR_NAME").SetAsString(new_name);
      fds_group_tovar_.Post();
      const int id = static_cast<int>(fds_group_tovar_.FieldByName("TOVAR_ID").AsInteger());
      // Added after Post has succeeded, so the script covers only names that really changed. A row
      // whose Post throws leaves no lines behind.
      for (std::string& line : UndoRenameLines(id, old_name, new_name)) {
        undo.push_back(std::move(line));
      }
    }
  } catch (...) {
    // The names already changed stay undoable.
    if (fds_group_tovar_.IsEditing()) {
      fds_group_tovar_.Cancel();
    }
    finish();
    throw;
  }
  return finish();
}

}  // namespace warehouse
