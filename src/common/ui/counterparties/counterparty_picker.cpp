/*
 * Shows the counterparties that are not deleted in a grid and hands the caller either the current
 * row or the ticked rows. Showing the dialog, or seeking by id or code, opens the list on demand;
 * the accessors then read whatever row the dataset stands on, so a caller has to position first
 * and read afterwards. Ticks travel another way: posting a row fires after_post, which keeps the
 * collected list in step. Changing the type filter or adding a counterparty reloads the rows, with
 * the grid settings saved before and loaded again after.
 */
#include "common/ui/counterparties/counterparty_picker.h"

#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/core/shop/counterparty_types.h"
#include "common/core/shop/field_labels.h"
#include "common/ui/counterparties/counterparty_card.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"
#include "gui/app/screens.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"

namespace common {
namespace {

// Serves both the field labels of the open dataset and the defaults of the form settings.
// LabelFields looks up each name here with FieldByName, so the table and the columns of the select
// have to change together.
constexpr TFieldLabel kLabels[] = {
    {"ID", "ІД", false},
    {"NAME", "Назва к/агента", false},
    {"ALIAS", "Робоча назва", true, 250},
    {"ADRESS", "Адреса", false},
    {"PHONE", "Телефон", false},
    {"PHAX", "Факс", false},
    {"EMAIL", "Е-пошта", false},
    {"IPN", "ІПН", false},
    {"EDRPOU", "ЄДРПОУ", false},
    {"CERTIFICATE", "Свідоцтво", false},
    {"LICENSE", "Ліцензія", false},
    {"PDV_PERCENT", "Відсоток ПДВ", false},
    {"CTYPE", "Тип к/агента", false},
    {"CODE_EAN8", "Код", false},
    {"MEM_DATE", "Пам'ятна дата", false},
    {"MULTICHECK", "Вибрати", true},
};

// Gives an empty text when the list is closed or has no rows, so the accessors can be called
// before the dialog was ever shown.
QString Text(const data::SqlDataSet& dataset, const char* field) {
  if (!dataset.Active() || dataset.IsEmpty()) {
    return {};
  }
  return QString::fromStdString(dataset.FieldByName(field).AsString());
}

}  // namespace

TdlgSelCAgent::TdlgSelCAgent(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgSelCAgent), QStringLiteral("dlgSelCAgent"), parent),
      model_(std::make_unique<gui::DataSetModel>(fds_sel_cagent_)),
      edb_sel_cagent_(std::make_unique<gui::DataGrid>(this)) {
  setWindowTitle(QStringLiteral("Виберіть контрагента"));
  edb_sel_cagent_->setObjectName(QStringLiteral("edbSelCAgent"));
  ContentLayout()->addWidget(edb_sel_cagent_.get(), 1);
  auto* add = new QPushButton(QStringLiteral("Новий"), this);
  add->setObjectName(QStringLiteral("btnAddCAgent"));
  add->setToolTip(QStringLiteral("Додати нового контрагента"));
  ContentLayout()->addWidget(add);
  // The type condition is a macro that only typed values fill (CTYPE in (...)).
  fds_sel_cagent_.SetSelectSql(
      "select id, name, alias, adress, phone, phax, email, ipn, edrpou, certificate, license, pdv_percent, "
      "ctype, code_ean8, mem_date, 0 as multicheck from r_contragents "
      "where {{CTYPE|1=1}} and deleted = 0 order by ctype, alias");
  fds_sel_cagent_.SetUpdateTable("R_CONTRAGENTS", {"ID"});
  fds_sel_cagent_.set_auto_commit(true);
  // MULTICHECK is a constant 0 in the select, so a tick exists only in the loaded rows; posting
  // the row is the moment at which it is copied to the collected list.
  fds_sel_cagent_.after_post = [this](data::DataSet&) { TickChanged(); };
  RegisterDataSet(fds_sel_cagent_);
  FormCreate();
  connect(edb_sel_cagent_.get(), &gui::DataGrid::DoubleClicked, this, [this] { AcceptWithOk(); });
  connect(add, &QPushButton::clicked, this, [this] { AddCAgent(); });
}

TdlgSelCAgent::~TdlgSelCAgent() = default;

// Does nothing on an open list, so each entry point may call it first without losing the current
// row. The labels come after Open because they are set on the fields of the open dataset, and the
// model is attached to the grid only once, however often the list is reopened.
void TdlgSelCAgent::OpenList() {
  if (fds_sel_cagent_.Active()) {
    return;
  }
  fds_sel_cagent_.Open();
  LabelFields();
  if (edb_sel_cagent_->source_model() == nullptr) {
    edb_sel_cagent_->SetModel(model_.get());
  }
  // The column is set up again at each opening, since a changed filter closes the dataset and
  // comes back through here.
  const int tick = edb_sel_cagent_->ColumnIndex(QStringLiteral("MULTICHECK"));
  if (tick >= 0) {
    edb_sel_cagent_->UpdateColumn(tick, [](gui::GridColumn& c) {
      c.check_box = true;
      c.read_only = false;
    });
  }
}

void TdlgSelCAgent::LabelFields() {
  ApplyFieldLabels(fds_sel_cagent_, kLabels);
  for (const TFieldLabel& label : kLabels) {
    // Only the tick may be edited in the grid; the counterparty's own data is changed elsewhere.
    fds_sel_cagent_.FieldByName(label.name).set_read_only(std::string_view(label.name) != "MULTICHECK");
  }
}

void TdlgSelCAgent::AddOwnDefaults(const TSettingsNode& form_node) const {
  AddFieldLabelDefaults(form_node, "edbSelCAgent", kLabels);
}

void TdlgSelCAgent::FormShow() {
  // The list has to be open before the inherited FormShow, which loads the saved settings, so that
  // the grid already has its columns by then.
  OpenList();
  TfrmParentDlg::FormShow();
  if (const TMainHost* main = Host()) {
    gui::SizeToScreen(this, main->MonitorNumber(), 60);
    if (QScreen* screen = gui::ScreenByNumber(main->MonitorNumber())) {
      // Replaces only the height chosen by SizeToScreen and keeps its width: on a screen with 1000
      // usable pixels the dialog becomes 800 high.
      resize(width(), qRound(screen->availableGeometry().height() * 0.8));
    }
  }
}

// Returns -1 when no row is current, the same value that marks a new counterparty on the card.
int TdlgSelCAgent::CID() const {
  return fds_sel_cagent_.Active() && !fds_sel_cagent_.IsEmpty()
             ? static_cast<int>(fds_sel_cagent_.FieldByName("ID").AsInteger())
             : -1;
}

void TdlgSelCAgent::SetCID(int id) {
  OpenList();
  fds_sel_cagent_.Locate("ID", fb::Value(id));
}

QString TdlgSelCAgent::CName() const {
  return Text(fds_sel_cagent_, "NAME");
}

QString TdlgSelCAgent::CAlias() const {
  return Text(fds_sel_cagent_, "ALIAS");
}

QString TdlgSelCAgent::CType() const {
  return Text(fds_sel_cagent_, "CTYPE");
}

// The text is parsed before anything is touched, so a text that raises an error leaves the old
// filter and the open list as they were. For "0,4" the macro narrows the select to those two
// types; without a filter it falls back to 1=1. A closed list only remembers the macro and applies
// it at the next opening.
void TdlgSelCAgent::SetCType(const QString& types) {
  const std::optional<data::MacroValue> filter = CounterpartyTypeFilter(types.toStdString());
  if (filter) {
    fds_sel_cagent_.SetMacro("CTYPE", *filter);
  } else {
    fds_sel_cagent_.ResetMacro("CTYPE");
  }
  if (fds_sel_cagent_.Active()) {
    SaveSettings();
    fds_sel_cagent_.Close();
    OpenList();
    LoadSettings();
  }
}

QString TdlgSelCAgent::CEAN8() const {
  return Text(fds_sel_cagent_, "CODE_EAN8");
}

void TdlgSelCAgent::SetCEAN8(const QString& code) {
  OpenList();
  fds_sel_cagent_.Locate("CODE_EAN8", fb::Value(code.toStdString()));
}

void TdlgSelCAgent::FullRefresh() {
  if (fds_sel_cagent_.Active()) {
    fds_sel_cagent_.FullRefresh();
  } else {
    OpenList();
  }
}

void TdlgSelCAgent::AddCAgent() {
  // The card is a shared dialog that keeps its members between uses, so the id and the type are
  // set anew before each showing.
  auto& card = SharedDialog<TdlgAddCAgent>(this);
  card.NewID = -1;
  card.SetCType(4);
  if (card.exec() != QDialog::Accepted) {
    return;
  }
  SaveSettings();
  FullRefresh();
  // After OK the card's NewID holds the saved id, no longer -1, so the refreshed list can go
  // straight to the new row.
  fds_sel_cagent_.Locate("ID", fb::Value(card.NewID));
  LoadSettings();
}

void TdlgSelCAgent::TickChanged() {
  const data::Field& tick = fds_sel_cagent_.FieldByName("MULTICHECK");
  const QString alias = CAlias();
  const bool ticked = !tick.Value().IsNull() && tick.AsInteger() != 0;
  // The old entry goes first, whether the row is now ticked or not, so posting a row twice cannot
  // list it twice. Ticking A, then B, then posting A again while ticked gives B, A; clearing B
  // afterwards leaves A. Entries are matched by alias.
  std::erase_if(c_list_, [&](const auto& entry) { return entry.first == alias; });
  if (ticked) {
    c_list_.emplace_back(alias, CID());
  }
}

}  // namespace common
