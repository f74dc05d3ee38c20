/*
 * Edits goods sets in two linked grids: the upper one holds the sets, the lower one the parts of
 * the current set. The parts dataset has the heads dataset as its master, and its select takes the
 * set's ID from there. The database computes a set's sum, so the code rereads the set's row after
 * a part is posted or deleted and after another set becomes current. New sets and parts come from
 * a goods picker run through run_modal_, and are posted at once. InitChild must run before the
 * lists hold data.
 */
#include "warehouse/books/goods_sets.h"

#include <QPalette>
#include <QTimer>
#include <QVBoxLayout>

#include "common/ui/goods/goods_picker.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kSetsHeight = 300;

constexpr common::TFieldLabel kHeadLabels[] = {
    {"ID", "ІД", false, 50},
    {"TOVAR_ID", "ІД товару", false, 70},
    {"TOVAR_CODE", "Код товару", true, 150},
    {"TOVAR_NAME", "Назва товару", true, 340},
    {"SLL_PRICE", "Ціна", true, 100},
    {"CALC_SUMM", "Сума деталей", true, 130},
    {"USE_INCPRICE", "Рахувати суму в закуп.цінах", true, 260},
    {"HIDE_ITEMS", "Приховувати складники", true, 220},
    {"NOTE", "Примітка", true, 200},
};

constexpr common::TFieldLabel kItemLabels[] = {
    {"ID", "ІД", false, 50},
    {"COMPLECT_ID", "ІД комплекту", false, 70},
    {"TOVAR_ID", "ІД деталі", false, 70},
    {"TOVAR_CODE", "Код деталі", true, 150},
    {"TOVAR_NAME", "Назва деталі", true, 340},
    {"TOVAR_AMOUNT", "Кількість", true, 80},
    {"INC_PRICE", "Закуп.ціна", true, 110},
    {"SLL_PRICE", "Продаж.ціна", true, 120},
    {"TOVAR_NOTE", "Примітка", true, 200},
};

// Shared by the select and the refresh statement. It has no blank at the end, so whatever is
// appended must start with one.
constexpr const char* kHeadColumns =
    "select id, tovar_id, tovar_code, tovar_name, sll_price, calc_summ, use_incprice, hide_items, note "
    "from vw_complect_heads";
constexpr const char* kItemColumns =
    "select id, complect_id, tovar_id, tovar_code, tovar_name, tovar_amount, inc_price, sll_price, "
    "tovar_note "
    "from vw_complect_items";

// Sets both flags on every column, so a column in neither list becomes read-only and loses its
// check box. USE_INCPRICE, for example, stands in both lists for the sets and becomes an editable
// check box, while TOVAR_NAME stands in none and can only be read.
void SetColumns(gui::DataGrid& grid, std::initializer_list<const char*> editable,
                std::initializer_list<const char*> check_boxes) {
  for (int column = 0; column < grid.ColumnCount(); ++column) {
    const std::string field = grid.Column(column).field_name.toStdString();
    const auto listed = [&field](std::initializer_list<const char*> names) {
      for (const char* name : names) {
        // Compares the text, since field is a std::string; letter case must match.
        if (field == name) {
          return true;
        }
      }
      return false;
    };
    const bool edits = listed(editable);
    const bool check = listed(check_boxes);
    grid.UpdateColumn(column, [edits, check](gui::GridColumn& c) {
      c.read_only = !edits;
      c.check_box = check;
    });
  }
}

}  // namespace

// The picker is borrowed: the window keeps the pointer and never deletes it, so it must outlive
// the window's use of it.
TfrmComplects::TfrmComplects(common::TdlgSelTovar* picker, TModalRunner run_modal, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmComplects), QStringLiteral("frmComplects"),
                              parent),
      dlg_goods_(picker),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Комплекти"));
  fds_heads_.SetSelectSql(std::string(kHeadColumns) + " order by tovar_name, id");
  fds_heads_.SetRefreshSql(std::string(kHeadColumns) + " where id = :ID");
  // The insert leaves out sll_price, which only the update writes.
  fds_heads_.SetInsertSql(
      "insert into vw_complect_heads (id, tovar_id, use_incprice, hide_items, note) "
      "values (:ID, :TOVAR_ID, :USE_INCPRICE, :HIDE_ITEMS, :NOTE)");
  fds_heads_.SetUpdateSql(
      "update vw_complect_heads set tovar_id = :TOVAR_ID, sll_price = :SLL_PRICE, use_incprice = "
      ":USE_INCPRICE, "
      "hide_items = :HIDE_ITEMS, note = :NOTE where id = :OLD_ID");
  fds_heads_.SetDeleteSql("delete from vw_complect_heads where id = :OLD_ID");
  fds_heads_.set_key_fields({"ID"});
  fds_heads_.SetGenerator("ID", "GEN_S_COMPLECT_HEADS_ID", data::GeneratorApply::kOnNewRecord);
  fds_heads_.set_auto_commit(true);
  // Goods code, goods name and the sum are not written by these statements, so the posted row is
  // read again to show them.
  fds_heads_.after_post = [this](data::DataSet&) { fds_heads_.Refresh(); };
  RegisterDataSet(fds_heads_);

  // :ID is the current set's.
  fds_items_.SetSelectSql(std::string(kItemColumns) + " where complect_id = :ID order by id");
  // Here :ID is the part's own id, unlike in the select above, where it is the set's.
  fds_items_.SetRefreshSql(std::string(kItemColumns) + " where id = :ID");
  fds_items_.SetInsertSql(
      "insert into vw_complect_items (id, complect_id, tovar_id, tovar_amount, tovar_note) "
      "values (:ID, :COMPLECT_ID, :TOVAR_ID, :TOVAR_AMOUNT, :TOVAR_NOTE)");
  fds_items_.SetUpdateSql(
      "update vw_complect_items set complect_id = :COMPLECT_ID, tovar_id = :TOVAR_ID, "
      "tovar_amount = :TOVAR_AMOUNT, tovar_note = :TOVAR_NOTE where id = :OLD_ID");
  fds_items_.SetDeleteSql("delete from vw_complect_items where id = :OLD_ID");
  fds_items_.set_key_fields({"ID"});
  fds_items_.SetGenerator("ID", "GEN_S_COMPLECT_ITEMS_ID", data::GeneratorApply::kOnNewRecord);
  fds_items_.set_auto_commit(true);
  // A changed part changes the sum of its set.
  const auto reread_set = [this](data::DataSet&) {
    // The part's row is reread for its code, name and prices, then the set's row for its sum.
    fds_items_.Refresh();
    if (fds_heads_.Active() && !fds_heads_.IsEmpty()) {
      fds_heads_.Refresh();
    }
  };
  // This covers posts only; DeletePart rereads the set itself.
  fds_items_.after_post = reread_set;
  fds_items_.SetMaster(&fds_heads_);
  RegisterDataSet(fds_items_);

  // Another set chosen: its row is read again, its sum being the database's.
  listener_ = fds_heads_.AddListener([this](const data::DataEvent& event) {
    // Skips events of other kinds, a set being edited, the absence of a row, and a row already
    // handled, so that one change of set queues one reread.
    if (event.kind != data::DataEvent::Kind::kCurrentChanged || fds_heads_.IsEditing() || event.row < 0 ||
        event.row == shown_set_) {
      return;
    }
    shown_set_ = event.row;
    // The zero timer puts the reread off until control is back in the event loop, outside the
    // dataset's own notification. The state is tested again because it may have changed by then,
    // and with this as context Qt drops the call if the window is gone.
    QTimer::singleShot(0, this, [this] {
      if (fds_heads_.Active() && !fds_heads_.IsEmpty() && !fds_heads_.IsEditing()) {
        fds_heads_.Refresh();
      }
    });
  });
  heads_.grid->SetReadOnly(false);
  items_.grid->SetReadOnly(false);
  // The column is ignored, so the whole row of a differing set turns red.
  heads_.grid->SetCellStyler([this](int row, int) {
    gui::CellStyle style;
    style.foreground = SumDiffers(row) ? QColor(Qt::red) : heads_.grid->palette().color(QPalette::WindowText);
    return style;
  });

  // The layout makes the buttons and the grid children of the panel, and the stretch of 1 gives
  // the grid all spare height.
  const auto column = [](QWidget* buttons, QWidget* grid) {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buttons);
    layout->addWidget(grid, 1);
    return panel;
  };
  QWidget* set_buttons =
      NewButtonRow({{"btnAddComplect", QStringLiteral("Додати новий товар"), [this] { AddSet(); }},
                    {"btnDelComplect", QStringLiteral("Видалити товар"), [this] { DeleteSet(); }}});
  QWidget* part_buttons =
      NewButtonRow({{"btnAddItem", QStringLiteral("Додати новий товар"), [this] { AddPart(); }},
                    {"btnDelItem", QStringLiteral("Видалити товар"), [this] { DeletePart(); }}});
  MainPanel()->AddChild(column(set_buttons, heads_.grid.get()), gui::Align::kTop, kSetsHeight);
  MainPanel()->AddSplitter(gui::Align::kTop);
  MainPanel()->AddChild(column(part_buttons, items_.grid.get()), gui::Align::kClient);
  FormCreate();
}

TfrmComplects::~TfrmComplects() {
  // The listener captures this, so it is removed before the window's members are destroyed.
  fds_heads_.RemoveListener(listener_);
}

void TfrmComplects::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  PrintingDS = &fds_items_;
  HeaderDS = &fds_heads_;
  // Only the sets are opened here; the parts are tied to them through SetMaster.
  fds_heads_.Open();
  LoadSettings();
}

void TfrmComplects::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(heads_, fds_heads_, kHeadLabels, FormSettings());
  ApplyMoneyColumns(items_, fds_items_, kItemLabels, FormSettings());
  ShowAsMoney(fds_heads_, {"SLL_PRICE"});
  ShowAsMoney(fds_items_, {"INC_PRICE", "SLL_PRICE"});
  // Comes last, so that these flags are set on the columns as the settings left them.
  SetColumns(*heads_.grid, {"SLL_PRICE", "USE_INCPRICE", "HIDE_ITEMS", "NOTE"},
             {"USE_INCPRICE", "HIDE_ITEMS"});
  SetColumns(*items_.grid, {"TOVAR_AMOUNT", "TOVAR_NOTE"}, {});
}

void TfrmComplects::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  // The names must match those given to heads_ and items_ in the header.
  common::AddFieldLabelDefaults(form_node, "egrComplectHeads", kHeadLabels);
  common::AddFieldLabelDefaults(form_node, "egrComplectItems", kItemLabels);
}

// Compares sum and price as whole numbers, without floating point. A price of 250.00 is 2500000
// units; a sum of 250.01 is 2500100, a difference of exactly 100, which still counts as equal,
// while 250.02 gives 200 and differs. A null counts as zero, and a missing field or a row out of
// range counts as no difference.
bool TfrmComplects::SumDiffers(int row) const {
  const data::Field* price = fds_heads_.FindField("SLL_PRICE");
  const data::Field* sum = fds_heads_.FindField("CALC_SUMM");
  if (price == nullptr || sum == nullptr || row < 0 || row >= fds_heads_.RecordCount()) {
    return false;
  }
  const fb::Value& price_value = fds_heads_.ValueAt(row, price->index());
  const fb::Value& sum_value = fds_heads_.ValueAt(row, sum->index());
  // In ten-thousandths, the finest money the database keeps.
  const auto units = [](const fb::Value& value) {
    return value.IsNull() ? std::int64_t{0} : value.AsNumeric().Rescaled(-4).value;
  };
  const std::int64_t difference = units(sum_value) - units(price_value);
  return difference > 100 || difference < -100;
}

// True only when the picker was accepted with an item id above zero. Edits are allowed anew before
// each run, as the picker comes from outside this window.
bool TfrmComplects::PickGoods() {
  dlg_goods_->SetAllowEdits(true);
  return run_modal_(*dlg_goods_) && dlg_goods_->TovarID() > 0;
}

void TfrmComplects::AddSet() {
  if (!PickGoods()) {
    return;
  }
  // Any edit still open on the current row is settled before a new row is appended.
  fds_heads_.CheckBrowseMode();
  fds_heads_.Append();
  fds_heads_.FieldByName("TOVAR_ID").SetAsInteger(dlg_goods_->TovarID());
  // The insert statement writes both flags, so they start at an explicit 0 and not at null.
  fds_heads_.FieldByName("USE_INCPRICE").SetAsInteger(0);
  fds_heads_.FieldByName("HIDE_ITEMS").SetAsInteger(0);
  try {
    fds_heads_.Post();
  } catch (...) {
    // Drops the row that could not be posted, so the grid does not stay in insert mode; the error
    // still goes on to the caller.
    fds_heads_.Cancel();
    throw;
  }
}

void TfrmComplects::DeleteSet() {
  if (fds_heads_.Active() && !fds_heads_.IsEmpty()) {
    fds_heads_.Delete();
  }
}

void TfrmComplects::AddPart() {
  // The set is checked before the picker is shown, so nobody picks a part that has no set to go
  // to.
  if (!fds_heads_.Active() || fds_heads_.IsEmpty() || !PickGoods()) {
    return;
  }
  fds_items_.CheckBrowseMode();
  fds_items_.Append();
  // Ties the part to the set that is current now, after the picker has closed.
  fds_items_.FieldByName("COMPLECT_ID").SetAsInteger(fds_heads_.FieldByName("ID").AsInteger());
  fds_items_.FieldByName("TOVAR_ID").SetAsInteger(dlg_goods_->TovarID());
  // A part starts with an amount of 1, which can then be changed in the grid.
  fds_items_.FieldByName("TOVAR_AMOUNT").SetAsInteger(1);
  try {
    fds_items_.Post();
  } catch (...) {
    fds_items_.Cancel();
    throw;
  }
}

void TfrmComplects::DeletePart() {
  if (!fds_items_.Active() || fds_items_.IsEmpty()) {
    return;
  }
  fds_items_.Delete();
  // A delete does not run after_post, so the set's sum is reread here.
  fds_heads_.Refresh();
}

}  // namespace warehouse
