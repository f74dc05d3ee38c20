/*
 * Edits a list that assigns goods items or whole goods groups to categories, one row per
 * assignment. The user picks type and category in the grid, and a change to either posts the row
 * shortly afterwards; the name cell opens a picker whose result StoreChoice writes and posts at
 * once. The stored row holds only the id of the item or group, so after each post the row is read
 * back to fetch the joined name. InitChild opens the dataset before it hooks the field handlers
 * and loads the column settings.
 */
#include "warehouse/books/goods_categories.h"

#include <QTimer>
#include <QVBoxLayout>

#include "common/ui/goods/goods_picker.h"
#include "common/ui/goods/group_list_dialog.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

// These values are stored in selection_type. They must agree with the literal 1 in
// kSelectionColumns and with the pick keys "1" and "2" in LoadSettings.
constexpr int kGoods = 1;
constexpr int kGoodsGroup = 2;

constexpr common::TFieldLabel kSelectionLabels[] = {
    {"ID", "ІД", false, 50},
    {"SELECTION_TYPE", "Тип", true, 120},
    {"SELECTION_ID", "ІД товару або групи", false, 80},
    {"SELECTION_NAME", "Назва", true, 360},
    {"CBR_TYPE", "Категорія", true, 230},
};

// The name is the goods item's for a goods row and the group's for any other.
constexpr const char* kSelectionColumns =
    "select s.id, s.selection_type, s.selection_id, s.cbr_type, "
    "cast(iif(s.selection_type = 1, t.name, g.name) as varchar(256)) as selection_name from s_selections s "
    "left join r_tovar t on s.selection_type = 1 and t.id = s.selection_id "
    "left join r_groups g on s.selection_type is distinct from 1 and g.id = s.selection_id";

}  // namespace

TfrmTovCatogeires::TfrmTovCatogeires(TDialogs dialogs, TModalRunner run_modal, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmTovCatogeires),
                              QStringLiteral("frmTovCatogeires"), parent),
      dialogs_(dialogs),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Категорії товару"));
  fds_selections_.SetSelectSql(std::string(kSelectionColumns) + " order by s.id");
  // Uses the same columns and joins as the list, so the refresh after a post also brings the
  // current SELECTION_NAME.
  fds_selections_.SetRefreshSql(std::string(kSelectionColumns) + " where s.id = :ID");
  fds_selections_.SetInsertSql(
      "insert into s_selections (id, selection_type, selection_id, cbr_type) "
      "values (:ID, :SELECTION_TYPE, :SELECTION_ID, :CBR_TYPE)");
  fds_selections_.SetUpdateSql(
      "update s_selections set selection_type = :SELECTION_TYPE, selection_id = :SELECTION_ID, "
      "cbr_type = :CBR_TYPE where id = :OLD_ID");
  fds_selections_.SetDeleteSql("delete from s_selections where id = :OLD_ID");
  fds_selections_.set_key_fields({"ID"});
  fds_selections_.SetGenerator("ID", "GEN_S_SELECTIONS_ID", data::GeneratorApply::kOnPost);
  fds_selections_.set_auto_commit(true);
  // The name comes with the row read back after each post.
  fds_selections_.after_post = [this](data::DataSet&) { fds_selections_.Refresh(); };
  RegisterDataSet(fds_selections_);

  selections_.grid->SetReadOnly(false);
  connect(selections_.grid.get(), &gui::DataGrid::EllipsisClicked, this, [this] { PickItem(); });
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(NewButtonRow({{"btnAdd", QStringLiteral("Додати"), [this] { AddRow(); }},
                                  {"btnDelete", QStringLiteral("Видалити"), [this] { DeleteRow(); }},
                                  {"btnPost", QStringLiteral("Зафіксувати"), [this] { PostRow(); }}},
                                 panel));
  layout->addWidget(selections_.grid.get(), 1);
  MainPanel()->AddChild(panel, gui::Align::kClient);
  FormCreate();
}

TfrmTovCatogeires::~TfrmTovCatogeires() = default;

void TfrmTovCatogeires::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  fds_selections_.Open();
  // Only the two fields the user chooses from a list post by themselves. SELECTION_ID has no
  // handler because StoreChoice posts it explicitly.
  for (const char* field : {"SELECTION_TYPE", "CBR_TYPE"}) {
    fds_selections_.FieldByName(field).on_change = [this](data::Field&) { PostSoon(); };
  }
  PrintingDS = &fds_selections_;
  LoadSettings();
}

void TfrmTovCatogeires::ReloadForm() {
  TfrmParentChild::ReloadForm();
  if (fds_selections_.Active()) {
    fds_selections_.FullRefresh();
  }
}

void TfrmTovCatogeires::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(selections_, fds_selections_, kSelectionLabels, FormSettings());
  gui::DataGrid& grid = *selections_.grid;
  // A column that the current layout lacks has a negative index and is skipped. The columns must
  // already be set up by ApplyMoneyColumns, since this only adjusts existing ones.
  const auto update = [&grid](const char* field, const std::function<void(gui::GridColumn&)>& change) {
    const int column = grid.ColumnIndex(QString::fromLatin1(field));
    if (column >= 0) {
      grid.UpdateColumn(column, change);
    }
  };
  // Keys and items pair up by position: the key is the field's value and the item is its caption.
  // A stored 2 therefore reads "Група товару", and both lists must keep the same length and order.
  update("SELECTION_TYPE", [](gui::GridColumn& c) {
    c.pick_keys = {QStringLiteral("1"), QStringLiteral("2")};
    c.pick_items = {QStringLiteral("Товар"), QStringLiteral("Група товару")};
  });
  update("CBR_TYPE", [](gui::GridColumn& c) {
    c.pick_keys = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                   QStringLiteral("5")};
    c.pick_items = {QStringLiteral("Ваговий товар"), QStringLiteral("Алкоголь"),
                    QStringLiteral("Кондитерські вироби"), QStringLiteral("Виготовляється на кухні"),
                    QStringLiteral("Виготовляється на барі")};
  });
  // The name is computed by the join and appears in neither the insert nor the update, so typing
  // into it would store nothing. The ellipsis button opens PickItem instead.
  update("SELECTION_NAME", [](gui::GridColumn& c) {
    c.ellipsis = true;
    c.read_only = true;
  });
  for (const char* field : {"ID", "SELECTION_ID"}) {
    update(field, [](gui::GridColumn& c) { c.read_only = true; });
  }
}

void TfrmTovCatogeires::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrSelections", kSelectionLabels);
}

void TfrmTovCatogeires::AddRow() {
  fds_selections_.Append();
  const int column = selections_.grid->ColumnIndex(QStringLiteral("SELECTION_TYPE"));
  if (column >= 0) {
    // Append leaves the new row in editing state; the grid is moved there so the user can go on
    // filling it in.
    selections_.grid->SetCurrentRow(fds_selections_.RecNo());
    selections_.grid->setFocus();
  }
}

void TfrmTovCatogeires::DeleteRow() {
  if (fds_selections_.Active() && !fds_selections_.IsEmpty()) {
    fds_selections_.Delete();
  }
}

void TfrmTovCatogeires::PostRow() {
  // Makes the call harmless when nothing is pending. If type and category change in quick
  // succession, two posts are scheduled; the first stores the row and the second finds no edit
  // open.
  if (fds_selections_.IsEditing()) {
    fds_selections_.Post();
  }
}

void TfrmTovCatogeires::PostSoon() {
  // A zero timer fires once control is back in the event loop, so the row isn't posted from inside
  // the field's own change handler. With this as context, Qt drops the call if the window is
  // destroyed first.
  QTimer::singleShot(0, this, [this] { PostRow(); });
}

void TfrmTovCatogeires::PickItem() {
  if (!fds_selections_.Active()) {
    return;
  }
  // With no rows there is nothing to attach a choice to, so one is started. If the picker is then
  // cancelled, that row stays open for editing.
  if (fds_selections_.IsEmpty() && !fds_selections_.IsEditing()) {
    fds_selections_.Append();
  }
  const data::Field& type = fds_selections_.FieldByName("SELECTION_TYPE");
  if (!type.IsNull() && type.AsInteger() == kGoods) {
    dialogs_.goods->SetAllowEdits(true);
    // OK without a chosen item, meaning an id of 0 or less, leaves the row unchanged.
    if (run_modal_(*dialogs_.goods) && dialogs_.goods->TovarID() > 0) {
      StoreChoice(kGoods, dialogs_.goods->TovarID());
    }
    return;
  }
  // A group row, or a row without a type: the first group checked makes it a group row.
  if (run_modal_(*dialogs_.groups) && !dialogs_.groups->GroupList().empty()) {
    // Only the first checked group is used, because a row holds a single id; further checks are
    // ignored.
    StoreChoice(kGoodsGroup, dialogs_.groups->GroupList().front());
  }
}

void TfrmTovCatogeires::StoreChoice(int selection_type, int selection_id) {
  // A row just appended is already being edited, so Edit is called only for a stored one.
  if (!fds_selections_.IsEditing()) {
    fds_selections_.Edit();
  }
  data::Field& type = fds_selections_.FieldByName("SELECTION_TYPE");
  // Set quietly: the post below stores the whole choice.
  auto on_change = std::move(type.on_change);
  // A moved-from std::function is left in an unspecified state, so it is emptied explicitly before
  // the value is set.
  type.on_change = nullptr;
  type.SetAsInteger(selection_type);
  type.on_change = std::move(on_change);
  fds_selections_.FieldByName("SELECTION_ID").SetAsInteger(selection_id);
  // Posting triggers after_post, whose refresh replaces the old SELECTION_NAME with that of the
  // new choice.
  fds_selections_.Post();
}

}  // namespace warehouse
