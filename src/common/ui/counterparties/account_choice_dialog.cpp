/*
 * Offers the bank accounts of one counterparty for picking or editing, in a grid over an editable
 * query on r_banks. The constructor sets up the query, its key, the id generator and the hook that
 * fills new rows. SetCAgentID binds the counterparty and opens the rows, after which AccountID
 * reads the current one. The same label table serves the open dataset and the settings defaults,
 * so the two agree.
 */
#include "common/ui/counterparties/account_choice_dialog.h"

#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/ui/windows/window_classes.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/navigator_bar.h"

namespace common {
namespace {

constexpr TFieldLabel kLabels[] = {
    {"ID", "Ідентифікатор", false},
    {"CAGENT", "ІД контрагента", false},
    {"NAME", "Назва банку", true, 200},
    {"ACCOUNT", "Рахунок", true, 250},
    {"MFO", "МФО", true},
};

}  // namespace

TdlgSelAccount::TdlgSelAccount(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgSelAccount), QStringLiteral("dlgSelAccount"), parent),
      model_(std::make_unique<gui::DataSetModel>(fds_accounts_)),
      grid_(std::make_unique<gui::DataGrid>(this)) {
  setWindowTitle(QStringLiteral("Вибір рахунку"));
  grid_->setObjectName(QStringLiteral("grdAccounts"));
  navigator_ = std::make_unique<gui::NavigatorBar>(this);
  navigator_->setObjectName(QStringLiteral("navAccounts"));
  navigator_->SetVisibleButtons({gui::NavigatorBar::Button::kFirst, gui::NavigatorBar::Button::kLast,
                                 gui::NavigatorBar::Button::kInsert, gui::NavigatorBar::Button::kDelete,
                                 gui::NavigatorBar::Button::kPost});
  ContentLayout()->addWidget(navigator_.get());
  ContentLayout()->addWidget(grid_.get(), 1);
  fds_accounts_.SetSelectSql(
      "select id, cagent, name, account, mfo from r_banks where cagent = :P1 order by id");
  // Matches the initial cagent_id_; SetCAgentID puts the real id in its place.
  fds_accounts_.SetParam("P1", -1);
  fds_accounts_.SetUpdateTable("R_BANKS", {"ID"});
  fds_accounts_.SetGenerator("ID", "GEN_R_BANKS_ID", data::GeneratorApply::kOnPost);
  fds_accounts_.set_auto_commit(true);
  // Reads cagent_id_ when a row is added, so after SetCAgentID(7) a new row gets CAGENT 7 and
  // still matches the :P1 filter.
  fds_accounts_.on_new_record = [this](data::DataSet& dataset) {
    dataset.FieldByName("CAGENT").SetAsInteger(cagent_id_);
  };
  RegisterDataSet(fds_accounts_);
  FormCreate();
}

TdlgSelAccount::~TdlgSelAccount() = default;

void TdlgSelAccount::SetCAgentID(int id) {
  cagent_id_ = id;
  // An open dataset is closed first, so that Open runs the query again with the new id.
  if (fds_accounts_.Active()) {
    fds_accounts_.Close();
  }
  fds_accounts_.SetParam("P1", id);
  fds_accounts_.Open();
  ApplyFieldLabels(fds_accounts_, kLabels);
  // A grid without a model marks the first call; later calls reuse the connections made here.
  if (grid_->source_model() == nullptr) {
    grid_->SetModel(model_.get());
    navigator_->SetDataSet(&fds_accounts_);
    navigator_->SetGrid(grid_.get());
  }
  LoadSettings();
}

int TdlgSelAccount::AccountID() const {
  // A current row can still lack an id: the generator is set to fill it on post, so a freshly
  // inserted row may give -1 too.
  if (!fds_accounts_.Active() || fds_accounts_.IsEmpty() ||
      fds_accounts_.FieldByName("ID").Value().IsNull()) {
    return -1;
  }
  return static_cast<int>(fds_accounts_.FieldByName("ID").AsInteger());
}

void TdlgSelAccount::AddOwnDefaults(const TSettingsNode& form_node) const {
  AddFieldLabelDefaults(form_node, "grdAccounts", kLabels);
}

}  // namespace common
