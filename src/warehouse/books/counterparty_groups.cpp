/*
 * Edits counterparty groups in three panes: the list of types, the groups of the chosen type and
 * the counterparties of the current group. The type id goes into :PARENT of the groups query, and
 * the members dataset takes :ID from the current group through its master link. New rows get a
 * missing type or group in the before-post handlers, and counterparties come from the picker
 * dialog through PickMember. InitChild opens the groups; until then a change in the type list has
 * no effect.
 */
#include "warehouse/books/counterparty_groups.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "common/core/program/abort.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "gui/widgets/navigator_bar.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kTypesWidth = 220;
constexpr int kGroupsWidth = 360;
// Serves both as a row of the type list and as a type id. That works because kTypes holds the ids
// 0 to 8 in order, so row 4 carries id 4; reordering the table would break it.
constexpr int kRegularClients = 4;

struct TCagentType {
  const char* name;
  int id;
};
// The types that have groups; the list the counterparty type dialog shows has a tenth.
constexpr TCagentType kTypes[] = {
    {"Системний", 0},          {"Внутрішній", 1},          {"Постачальник", 2},
    {"Оптовий покупець", 3},   {"Постійний клієнт", 4},    {"Постачальник і покупець", 5},
    {"Працівник (знижка)", 6}, {"Працівник (націнка)", 7}, {"Дистрибютор", 8},
};

constexpr common::TFieldLabel kGroupLabels[] = {
    {"ID", "ІД", false, 50},
    {"PARENT", "Тип", false, 50},
    {"NAME", "Назва групи", true, 280},
};

constexpr common::TFieldLabel kMemberLabels[] = {
    {"ID", "ІД", false, 50},
    {"CTYPE", "Тип", false, 50},
    {"SUBTYPE", "Група", false, 50},
    {"CONTRAGENT", "ІД контрагента", false, 80},
    {"NAME", "Назва контрагента", true, 300},
    {"ALIAS", "Псевдонім контрагента", true, 200},
};

gui::NavigatorBar* NewNavigator(const char* name, QWidget* parent) {
  auto* navigator = new gui::NavigatorBar(parent);
  navigator->setObjectName(QString::fromLatin1(name));
  using Button = gui::NavigatorBar::Button;
  navigator->SetVisibleButtons(
      {Button::kFirst, Button::kLast, Button::kInsert, Button::kDelete, Button::kPost});
  return navigator;
}

// Adding the widgets to the layout makes the panel their Qt parent, so they may arrive without
// one.
QWidget* Panel(const QString& title, QWidget* navigator, QWidget* grid) {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(title, panel));
  layout->addWidget(navigator);
  layout->addWidget(grid, 1);
  return panel;
}

}  // namespace

// The picker is kept as a plain pointer and isn't deleted here, so it has to outlive the window.
TfrmCGroups::TfrmCGroups(common::TdlgSelCAgent* picker, TModalRunner run_modal, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmCGroups), QStringLiteral("frmCGroups"),
                              parent),
      dlg_picker_(picker),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Групи контрагентів"));
  fds_groups_.SetSelectSql(
      "select id, parent, name from r_contragents_subtypes where parent = :PARENT order by name, id");
  fds_groups_.SetRefreshSql("select id, parent, name from r_contragents_subtypes where id = :ID");
  fds_groups_.SetUpdateTable("R_CONTRAGENTS_SUBTYPES", {"ID"});
  fds_groups_.SetGenerator("ID", "GEN_R_CONTRAGENTS_SUBTYPES_ID", data::GeneratorApply::kOnNewRecord);
  fds_groups_.set_auto_commit(true);
  fds_groups_.before_post = [this](data::DataSet&) { GroupBeforePost(); };
  RegisterDataSet(fds_groups_);
  // Shared by the list and the single-row refresh, so both yield the same columns. The left join
  // keeps a membership that has no matching counterparty row, with name and alias null.
  const std::string members =
      "select m.id, m.ctype, m.subtype, m.contragent, c.name, c.alias from c_contragents_subtypes m "
      "left join r_contragents c on c.id = m.contragent";
  // :ID is the current group's.
  fds_members_.SetSelectSql(members + " where m.subtype = :ID order by c.name, m.id");
  fds_members_.SetRefreshSql(members + " where m.id = :ID");
  // Name and alias belong to r_contragents, so neither the insert nor the update writes them.
  fds_members_.SetInsertSql(
      "insert into c_contragents_subtypes (id, ctype, subtype, contragent) values (:ID, :CTYPE, :SUBTYPE, "
      ":CONTRAGENT)");
  fds_members_.SetUpdateSql(
      "update c_contragents_subtypes set ctype = :CTYPE, subtype = :SUBTYPE, contragent = :CONTRAGENT "
      "where id = :OLD_ID");
  fds_members_.SetDeleteSql("delete from c_contragents_subtypes where id = :OLD_ID");
  fds_members_.SetGenerator("ID", "GEN_C_CONTRAGENTS_SUBTYPES_ID", data::GeneratorApply::kOnNewRecord);
  fds_members_.set_key_fields({"ID"});
  fds_members_.set_auto_commit(true);
  fds_members_.before_post = [this](data::DataSet&) { MemberBeforePost(); };
  fds_members_.SetMaster(&fds_groups_);
  RegisterDataSet(fds_members_);

  lst_types_ = new QListWidget;
  lst_types_->setObjectName(QStringLiteral("lstTypes"));
  for (const TCagentType& type : kTypes) {
    auto* item = new QListWidgetItem(QString::fromUtf8(type.name), lst_types_);
    item->setData(Qt::UserRole, type.id);
  }
  connect(lst_types_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (fds_groups_.Active()) {
      ChooseType(row);
    }
  });
  groups_.grid->SetReadOnly(false);
  members_.grid->SetReadOnly(false);
  connect(members_.grid.get(), &gui::DataGrid::EllipsisClicked, this, [this] { PickMember(); });
  nav_groups_ = NewNavigator("navGroups", nullptr);
  nav_members_ = NewNavigator("navMembers", nullptr);
  MainPanel()->AddChild(lst_types_, gui::Align::kLeft, kTypesWidth);
  MainPanel()->AddSplitter(gui::Align::kLeft);
  MainPanel()->AddChild(Panel(QStringLiteral("Групи"), nav_groups_, groups_.grid.get()), gui::Align::kLeft,
                        kGroupsWidth);
  MainPanel()->AddSplitter(gui::Align::kLeft);
  MainPanel()->AddChild(Panel(QStringLiteral("Контрагенти групи"), nav_members_, members_.grid.get()),
                        gui::Align::kClient);
  FormCreate();
}

TfrmCGroups::~TfrmCGroups() = default;

// Without a current item the answer is 4, the regular clients, so the groups query and new rows
// still get a type id from the table.
int TfrmCGroups::ChosenType() const {
  const QListWidgetItem* item = lst_types_->currentItem();
  return item == nullptr ? kRegularClients : item->data(Qt::UserRole).toInt();
}

void TfrmCGroups::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  // Signals are blocked so that the row change can't start ChooseType while the first query is
  // being set up: row 4 gives id 4, which becomes :PARENT below.
  const QSignalBlocker quiet(lst_types_);
  lst_types_->setCurrentRow(kRegularClients);
  fds_groups_.SetParam("PARENT", ChosenType());
  fds_groups_.Open();
  nav_groups_->SetDataSet(&fds_groups_, [this] { fds_groups_.FullRefresh(); });
  nav_groups_->SetGrid(groups_.grid.get());
  nav_members_->SetDataSet(&fds_members_, [this] { fds_members_.FullRefresh(); });
  nav_members_->SetGrid(members_.grid.get());
  LoadSettings();
}

void TfrmCGroups::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(groups_, fds_groups_, kGroupLabels, FormSettings());
  ApplyMoneyColumns(members_, fds_members_, kMemberLabels, FormSettings());
  // The values of these columns come from the picker, so typing is blocked and the ellipsis button
  // leads to PickMember. A column absent from the grid gives a negative index and is skipped.
  for (const char* field : {"CONTRAGENT", "NAME", "ALIAS"}) {
    const int column = members_.grid->ColumnIndex(QString::fromLatin1(field));
    if (column >= 0) {
      members_.grid->UpdateColumn(column, [](gui::GridColumn& c) {
        c.ellipsis = true;
        c.read_only = true;
      });
    }
  }
}

void TfrmCGroups::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrGroups", kGroupLabels);
  common::AddFieldLabelDefaults(form_node, "egrMembers", kMemberLabels);
}

// When the list's signal calls this, the row is already current and the first block is skipped.
// Other callers have the selection moved for them, with signals blocked so that the handler
// doesn't call back into this method.
void TfrmCGroups::ChooseType(int row) {
  if (row != lst_types_->currentRow()) {
    const QSignalBlocker quiet(lst_types_);
    lst_types_->setCurrentRow(row);
  }
  // Settings are saved before the groups close and loaded once they are open for the new type.
  SaveSettings();
  fds_groups_.Close();
  fds_groups_.SetParam("PARENT", ChosenType());
  fds_groups_.Open();
  LoadSettings();
}

// A group that already has a type keeps it when edited; a new one with PARENT null takes the type
// chosen in the list.
void TfrmCGroups::GroupBeforePost() {
  data::Field& parent = fds_groups_.FieldByName("PARENT");
  if (parent.IsNull()) {
    parent.SetAsInteger(ChosenType());
  }
}

void TfrmCGroups::MemberBeforePost() {
  // A member needs the id of a group. With no group for the chosen type the post is aborted after
  // the message, and PickMember then cancels the row.
  if (fds_groups_.IsEmpty()) {
    common::ShowErrorAndAbort(
        [](const std::string& text) { gui::CurrentPrompter().ShowError(QString::fromStdString(text)); },
        (QStringLiteral("Створіть хоча б одну групу користувачів для типу ") +
         Quoted(lst_types_->currentItem() != nullptr ? lst_types_->currentItem()->text() : QString()))
            .toStdString());
  }
  // Fills just the gaps: with type 3 chosen and group 12 current, a new row gets CTYPE 3 and
  // SUBTYPE 12.
  data::Field& type = fds_members_.FieldByName("CTYPE");
  if (type.IsNull()) {
    type.SetAsInteger(ChosenType());
  }
  data::Field& group = fds_members_.FieldByName("SUBTYPE");
  if (group.IsNull()) {
    group.SetAsInteger(fds_groups_.FieldByName("ID").AsInteger());
  }
}

void TfrmCGroups::PickMember() {
  dlg_picker_->SetCType(QString());
  if (!run_modal_(*dlg_picker_) || dlg_picker_->CID() <= 0) {
    return;
  }
  // A row already being edited takes the choice; otherwise a new row is appended and the current
  // one stays as it is.
  if (!fds_members_.IsEditing()) {
    fds_members_.Append();
  }
  fds_members_.FieldByName("CONTRAGENT").SetAsInteger(dlg_picker_->CID());
  // Set so that the row shows the counterparty at once; the table itself stores the CONTRAGENT id,
  // not these two.
  fds_members_.FieldByName("NAME").SetAsString(dlg_picker_->CName().toStdString());
  fds_members_.FieldByName("ALIAS").SetAsString(dlg_picker_->CAlias().toStdString());
  try {
    fds_members_.Post();
  } catch (...) {
    // The row stays as typed when the group is missing: take it back so the list shows what is stored.
    fds_members_.Cancel();
    throw;
  }
}

}  // namespace warehouse
