/*
 * Keeps groups of equivalent goods in two grids, the groups on the left and the goods of the
 * current group on the right. The members dataset has the groups as its master, so moving to
 * another group changes what it lists. The buttons add groups and members by way of the goods
 * picker, and a new group is then filled by the procedure fill_equivalents. Names and prices of
 * goods are read through joins, while the members dataset writes just the link rows.
 */
#include "warehouse/books/equivalent_goods.h"

#include <QLabel>
#include <QVBoxLayout>

#include "common/ui/goods/goods_picker.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "gui/widgets/navigator_bar.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kGroupsWidth = 520;

constexpr common::TFieldLabel kGroupLabels[] = {
    {"ID", "ІД", false, 50},
    {"EQUI_NAME", "Назва групи товарів", true, 260},
    {"EQUI_INCPRICE", "Закуп.ціна", true, 110},
    {"EQUI_OUTPRICE", "Продаж.ціна", true, 120},
};

constexpr common::TFieldLabel kMemberLabels[] = {
    {"ID", "ІД", false, 50},
    {"TOVAR_ID", "ІД товару", false, 70},
    {"EQUIVALENT_ID", "ІД групи", false, 70},
    {"TOVAR_NAME", "Назва товару", true, 340},
    {"INC_PRICE", "Закуп.ціна", true, 110},
    {"SLL_PRICE", "Продаж.ціна", true, 120},
};

// The current prices are the goods item's first code's; goods without a code are left out.
constexpr const char* kMemberColumns =
    "select e.id, e.tovar_id, e.equivalent_id, t.name as tovar_name, c.inc_price, c.sll_price "
    "from cr_tovar_equivalents e join r_tovar t on t.id = e.tovar_id "
    "join c_aggrtovar c on c.id = (select first 1 a.id from c_aggrtovar a where a.tovar_id = e.tovar_id "
    "order by a.id)";

// The layout makes the panel the Qt parent of both widgets, and the stretch of 1 gives the grid
// the spare height.
QWidget* Column(QWidget* top, QWidget* grid) {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(top);
  layout->addWidget(grid, 1);
  return panel;
}

}  // namespace

TfrmEquivalentGoods::TfrmEquivalentGoods(common::TdlgSelTovar* picker, TModalRunner run_modal,
                                         QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmEquivalentGoods),
                              QStringLiteral("frmEquivalentGoods"), parent),
      dlg_goods_(picker),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Рівноцінні товари"));
  // One column list serves the full select and the refresh of a single row, so both return the
  // same fields.
  constexpr const char* kGroupColumns =
      "select id, equi_name, equi_incprice, equi_outprice from r_equivalents";
  fds_groups_.SetSelectSql(std::string(kGroupColumns) + " order by equi_name, id");
  fds_groups_.SetRefreshSql(std::string(kGroupColumns) + " where id = :ID");
  fds_groups_.SetUpdateTable("R_EQUIVALENTS", {"ID"});
  fds_groups_.SetGenerator("ID", "GEN_R_EQUIVALENTS_ID", data::GeneratorApply::kOnNewRecord);
  fds_groups_.set_auto_commit(true);
  RegisterDataSet(fds_groups_);

  // :ID is the current group's.
  fds_members_.SetSelectSql(std::string(kMemberColumns) +
                            " where e.equivalent_id = :ID order by t.name, e.id");
  fds_members_.SetRefreshSql(std::string(kMemberColumns) + " where e.id = :ID");
  // A link row holds ids alone. The members dataset is given no update statement: members are
  // added or deleted rather than edited.
  fds_members_.SetInsertSql(
      "insert into cr_tovar_equivalents (id, tovar_id, equivalent_id) values (:ID, :TOVAR_ID, "
      ":EQUIVALENT_ID)");
  fds_members_.SetDeleteSql("delete from cr_tovar_equivalents where id = :OLD_ID");
  fds_members_.set_key_fields({"ID"});
  fds_members_.SetGenerator("ID", "GEN_CR_TOVAR_EQUIVALENTS_ID", data::GeneratorApply::kOnPost);
  fds_members_.set_auto_commit(true);
  // After an insert the row has just its ids; the refresh reads the goods name and prices through
  // the joins.
  fds_members_.after_post = [this](data::DataSet&) { fds_members_.Refresh(); };
  fds_members_.SetMaster(&fds_groups_);
  RegisterDataSet(fds_members_);

  groups_.grid->SetReadOnly(false);
  nav_groups_ = new gui::NavigatorBar;
  nav_groups_->setObjectName(QStringLiteral("navEquivalents"));
  using Button = gui::NavigatorBar::Button;
  // No insert button is shown; the button below runs AddGroup, which names the group after a goods
  // item.
  nav_groups_->SetVisibleButtons(
      {Button::kFirst, Button::kLast, Button::kDelete, Button::kPost, Button::kCancel});
  auto* group_bar = new QWidget;
  auto* group_bar_layout = new QVBoxLayout(group_bar);
  group_bar_layout->setContentsMargins(0, 0, 0, 0);
  group_bar_layout->addWidget(NewButtonRow(
      {{"btnAddGroup", QStringLiteral("Додати нову групу товарів"), [this] { AddGroup(); }}}, group_bar));
  group_bar_layout->addWidget(nav_groups_);
  QWidget* member_bar =
      NewButtonRow({{"btnAddTovar", QStringLiteral("Додати товар"), [this] { AddMember(); }},
                    {"btnDelTovar", QStringLiteral("Видалити товар"), [this] { DeleteMember(); }}});
  MainPanel()->AddChild(Column(group_bar, groups_.grid.get()), gui::Align::kLeft, kGroupsWidth);
  MainPanel()->AddSplitter(gui::Align::kLeft);
  MainPanel()->AddChild(Column(member_bar, members_.grid.get()), gui::Align::kClient);
  FormCreate();
}

TfrmEquivalentGoods::~TfrmEquivalentGoods() = default;

void TfrmEquivalentGoods::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  fds_groups_.Open();
  nav_groups_->SetDataSet(&fds_groups_, [this] { fds_groups_.FullRefresh(); });
  nav_groups_->SetGrid(groups_.grid.get());
  HeaderDS = &fds_groups_;
  PrintingDS = &fds_members_;
  LoadSettings();
}

void TfrmEquivalentGoods::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(groups_, fds_groups_, kGroupLabels, FormSettings());
  ApplyMoneyColumns(members_, fds_members_, kMemberLabels, FormSettings());
  ShowAsMoney(fds_groups_, {"EQUI_INCPRICE", "EQUI_OUTPRICE"});
  ShowAsMoney(fds_members_, {"INC_PRICE", "SLL_PRICE"});
  // The key comes from the generator, so it isn't open to typing like the name and the group
  // prices. A negative index means that the column isn't in the grid.
  const int id = groups_.grid->ColumnIndex(QStringLiteral("ID"));
  if (id >= 0) {
    groups_.grid->UpdateColumn(id, [](gui::GridColumn& c) { c.read_only = true; });
  }
}

void TfrmEquivalentGoods::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrEquivalents", kGroupLabels);
  common::AddFieldLabelDefaults(form_node, "egrEquiGoods", kMemberLabels);
}

// True needs both an accepted dialog and a goods id above 0. AddGroup and AddMember then read the
// choice from the picker itself.
bool TfrmEquivalentGoods::PickGoods() {
  dlg_goods_->SetAllowEdits(true);
  return run_modal_(*dlg_goods_) && dlg_goods_->TovarID() > 0;
}

void TfrmEquivalentGoods::AddGroup() {
  if (!PickGoods()) {
    return;
  }
  fds_groups_.CheckBrowseMode();
  fds_groups_.Append();
  fds_groups_.FieldByName("EQUI_NAME").SetAsString(dlg_goods_->TovarName().toStdString());
  // Posted first, because the procedure needs the group's id; with auto commit the group is stored
  // by the time the procedure runs in the host's write transaction.
  fds_groups_.Post();
  const int group_id = static_cast<int>(fds_groups_.FieldByName("ID").AsInteger());
  fb::Statement fill(Host()->ftrWrite(), "execute procedure fill_equivalents(:GROUP_ID, :GROUP_NAME)");
  fill.SetParam("GROUP_ID", group_id);
  fill.SetParam("GROUP_NAME", dlg_goods_->TovarName().toStdString());
  // The retaining forms end the work but keep the host's transaction open for further use. On
  // failure the rollback undoes the procedure's changes, not the group committed before.
  try {
    fill.Execute();
    Host()->ftrWrite().CommitRetaining();
  } catch (...) {
    Host()->ftrWrite().RollbackRetaining();
    throw;
  }
  // Both datasets are reread to show what the procedure wrote, since its changes didn't pass
  // through them.
  fds_groups_.Refresh();
  fds_members_.FullRefresh();
}

void TfrmEquivalentGoods::AddMember() {
  // The order of the tests matters: with no group to join, the check stops before PickGoods and
  // the picker isn't shown in vain.
  if (!fds_groups_.Active() || fds_groups_.IsEmpty() || !PickGoods()) {
    return;
  }
  fds_members_.CheckBrowseMode();
  fds_members_.Append();
  // Goods item 120 chosen for group 7 gives TOVAR_ID 120 and EQUIVALENT_ID 7; the row's own ID
  // comes from the generator.
  fds_members_.FieldByName("TOVAR_ID").SetAsInteger(dlg_goods_->TovarID());
  fds_members_.FieldByName("EQUIVALENT_ID").SetAsInteger(fds_groups_.FieldByName("ID").AsInteger());
  try {
    fds_members_.Post();
  } catch (...) {
    // Takes the unstored row back out before the error goes on to the caller.
    fds_members_.Cancel();
    throw;
  }
}

void TfrmEquivalentGoods::DeleteMember() {
  // Removes the link row; the goods item itself stays in r_tovar. With no current row there is
  // nothing to delete and the call does nothing.
  if (fds_members_.Active() && !fds_members_.IsEmpty()) {
    fds_members_.Delete();
  }
}

}  // namespace warehouse
