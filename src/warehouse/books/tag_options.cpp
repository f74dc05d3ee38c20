/*
 * Keeps the correspondences between goods parameters in an editable grid over tag_substitems.
 * TdlgSubstTags offers two parameter lists, and AddPair stores the chosen pair and has a database
 * procedure rebuild the value rows. The user can then change just one thing in a row, its second
 * value, which PickValue2 takes from a dialog and posts through the dataset. The joined names are
 * read again after each post, since the update writes an id alone. FillLists must run before the
 * pair dialog is shown, because its lists start empty.
 */
#include "warehouse/books/tag_options.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "common/core/sql/own_transaction.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr common::TFieldLabel kItemLabels[] = {
    {"ID", "ІД", false, 50},
    {"TAG_ID1", "ІД параметра 1", false, 60},
    {"TAG_VALUEID1", "ІД значення 1", false, 60},
    {"TAG_ID2", "ІД параметра 2", false, 60},
    {"TAG_VALUEID2", "ІД значення 2", false, 60},
    {"NAME1", "Параметр 1", true, 200},
    {"VALUE1", "Значення 1", true, 200},
    {"NAME2", "Параметр 2", true, 200},
    {"VALUE2", "Значення 2", true, 200},
};

// Shared by the select and the single-row refresh, so both yield the same columns. The second
// value is left-joined: a row whose tag_valueid2 is still null stays in the grid with an empty
// VALUE2, waiting to be filled, where an inner join would hide it.
constexpr const char* kItemColumns =
    "select i.id, i.tag_id1, i.tag_valueid1, i.tag_id2, i.tag_valueid2, n1.name as name1, v1.tag_value as "
    "value1, "
    "n2.name as name2, v2.tag_value as value2 from tag_substitems i "
    "join tag_names n1 on n1.id = i.tag_id1 join tag_values v1 on v1.id = i.tag_valueid1 "
    "join tag_names n2 on n2.id = i.tag_id2 left join tag_values v2 on v2.id = i.tag_valueid2";

}  // namespace

TdlgSubstTags::TdlgSubstTags(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgSubstTags), QStringLiteral("dlgSubstTags"),
                            parent),
      cmb_tag1_(new QComboBox(this)),
      cmb_tag2_(new QComboBox(this)) {
  setWindowTitle(QStringLiteral("Співставлення параметрів товару"));
  cmb_tag1_->setObjectName(QStringLiteral("cmbTag1"));
  cmb_tag2_->setObjectName(QStringLiteral("cmbTag2"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Параметр"), cmb_tag1_);
  form->addRow(QStringLiteral("відповідає параметру"), cmb_tag2_);
  ContentLayout()->addLayout(form);
  FormCreate();
}

void TdlgSubstTags::FillLists() {
  cmb_tag1_->clear();
  cmb_tag2_->clear();
  fb::Statement names(common::MainHost().ftrRead(), "select id, name from tag_names order by name, id");
  names.Execute();
  while (names.Fetch()) {
    const QString name = QString::fromStdString(names.Get(1).AsString());
    const int id = static_cast<int>(names.Get(0).AsInt64());
    cmb_tag1_->addItem(name, id);
    cmb_tag2_->addItem(name, id);
  }
  cmb_tag1_->setCurrentIndex(cmb_tag1_->count() > 0 ? 0 : -1);
  // With no names this gives 0 - 1 = -1, no choice; with one name index 0; with two or more index
  // 1, so that the two lists start on different parameters.
  cmb_tag2_->setCurrentIndex(cmb_tag2_->count() > 1 ? 1 : cmb_tag2_->count() - 1);
}

// An empty list must answer -1 explicitly: the data of a missing item converts to 0, which would
// pass the check for negative ids in AddPair.
int TdlgSubstTags::Tag1() const {
  return cmb_tag1_->currentIndex() < 0 ? -1 : cmb_tag1_->currentData().toInt();
}

int TdlgSubstTags::Tag2() const {
  return cmb_tag2_->currentIndex() < 0 ? -1 : cmb_tag2_->currentData().toInt();
}

TfrmTagOptions::TfrmTagOptions(TDialogs dialogs, TModalRunner run_modal, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmTagOptions), QStringLiteral("frmTagOptions"),
                              parent),
      dialogs_(dialogs),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Налаштування додаткових параметрів товару"));
  fds_items_.SetSelectSql(std::string(kItemColumns) + " order by n1.name, v1.tag_value, n2.name, i.id");
  fds_items_.SetRefreshSql(std::string(kItemColumns) + " where i.id = :ID");
  // Only the second value's id is written; the parameters and the first value of a row come from
  // the procedure run in AddPair.
  fds_items_.SetUpdateSql("update tag_substitems set tag_valueid2 = :TAG_VALUEID2 where id = :OLD_ID");
  fds_items_.SetDeleteSql("delete from tag_substitems where id = :OLD_ID");
  fds_items_.set_key_fields({"ID"});
  fds_items_.set_auto_commit(true);
  // A post changes TAG_VALUEID2 but not the joined VALUE2 text, so the row is read again to show
  // the new name.
  fds_items_.after_post = [this](data::DataSet&) { fds_items_.Refresh(); };
  RegisterDataSet(fds_items_);

  // The grid as a whole is editable while LoadSettings makes its columns read-only, so values
  // change through the ellipsis button and not by typing.
  items_.grid->SetReadOnly(false);
  connect(items_.grid.get(), &gui::DataGrid::EllipsisClicked, this, [this] { PickValue2(); });
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(NewButtonRow(
      {{"btnAddPair", QStringLiteral("Додати відповідність параметрів"), [this] { AddPair(); }}}, panel));
  layout->addWidget(items_.grid.get(), 1);
  MainPanel()->AddChild(panel, gui::Align::kClient);
  FormCreate();
}

TfrmTagOptions::~TfrmTagOptions() = default;

void TfrmTagOptions::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  fds_items_.Open();
  PrintingDS = &fds_items_;
  LoadSettings();
}

void TfrmTagOptions::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(items_, fds_items_, kItemLabels, FormSettings());
  // Runs after ApplyMoneyColumns on every load of the settings. Only VALUE2 gets the button that
  // leads to PickValue2.
  for (int column = 0; column < items_.grid->ColumnCount(); ++column) {
    const bool value2 = items_.grid->Column(column).field_name == QStringLiteral("VALUE2");
    items_.grid->UpdateColumn(column, [value2](gui::GridColumn& c) {
      c.read_only = true;
      c.ellipsis = value2;
    });
  }
}

void TfrmTagOptions::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrSubstItems", kItemLabels);
}

void TfrmTagOptions::AddPair() {
  dialogs_.pair->FillLists();
  if (!run_modal_(*dialogs_.pair) || dialogs_.pair->Tag1() < 0 || dialogs_.pair->Tag2() < 0) {
    return;
  }
  // The pair and the value rows derived from it are written in one transaction. Choosing an
  // existing pair again adds no second row, since the statement matches on both ids.
  common::InOwnTransaction(Host()->fdbMain(), [this](fb::Transaction& transaction) {
    fb::Statement pair(transaction,
                       "update or insert into tag_substitutes (tag1_id, tag2_id) values (:TAG1, :TAG2) "
                       "matching (tag1_id, tag2_id)");
    pair.SetParam("TAG1", dialogs_.pair->Tag1());
    pair.SetParam("TAG2", dialogs_.pair->Tag2());
    pair.Execute();
    fb::Statement(transaction, "execute procedure refresh_tagsubstitems").Execute();
  });
  // The procedure may have changed many rows, so the whole set is read and not just the current
  // one.
  fds_items_.FullRefresh();
}

void TfrmTagOptions::PickValue2() {
  if (!fds_items_.Active() || fds_items_.IsEmpty()) {
    return;
  }
  // The dialog is told the row's second parameter before it runs, so the choice is made among the
  // values of that parameter.
  dialogs_.values->SetTagID(static_cast<int>(fds_items_.FieldByName("TAG_ID2").AsInteger()));
  if (!run_modal_(*dialogs_.values) || dialogs_.values->ValueID() < 0) {
    return;
  }
  if (!fds_items_.IsEditing()) {
    fds_items_.Edit();
  }
  fds_items_.FieldByName("TAG_VALUEID2").SetAsInteger(dialogs_.values->ValueID());
  try {
    fds_items_.Post();
  } catch (...) {
    // A refused post would leave the row in edit mode with the rejected value; it is cancelled
    // first and the error then goes on to the caller.
    fds_items_.Cancel();
    throw;
  }
}

}  // namespace warehouse
