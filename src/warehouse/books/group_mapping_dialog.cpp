/*
 * Lets the user match a supplier's group articles with own groups and mark whether each is
 * imported. The caller sets the supplier with SetCAgentID first, may add new articles with
 * SetUnknownGroupsList, and then shows the dialog; FormShow runs the query for that supplier. The
 * own group is chosen through the ellipsis button of the NAME column, which leads to ChooseGroup.
 */
#include "warehouse/books/group_mapping_dialog.h"

#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr common::TFieldLabel kLabels[] = {
    {"ID", "ІД", false},
    {"ARTICLE", "Артикул постачальника", true, 180},
    {"CAGENT_ID", "ІД постачальника", false},
    {"GROUP_ID", "ІД групи", false},
    {"NAME", "Група-відповідник", true, 250},
    {"GROUP_STATUS", "Статус групи", true, 120},
};

}  // namespace

TdlgCompareGroups::TdlgCompareGroups(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgCompareGroups),
                            QStringLiteral("dlgCompareGroups"), parent),
      model_(std::make_unique<gui::DataSetModel>(fds_groups_)),
      grid_(std::make_unique<gui::DataGrid>(this)) {
  setWindowTitle(QStringLiteral("Співставте групи товарів постачальника зі своїми"));
  grid_->setObjectName(QStringLiteral("grdGroups"));
  ContentLayout()->addWidget(grid_.get(), 1);
  const std::string columns =
      "select ga.id, ga.article, ga.cagent_id, ga.group_id, g.name, ga.group_status from cr_group_articles "
      "ga "
      "left join r_groups g on g.id = ga.group_id ";
  // No insert or delete statement is set: the dialog only updates rows, and new ones come from
  // SetUnknownGroupsList.
  fds_groups_.SetSelectSql(columns + "where ga.cagent_id = :P1 order by ga.article");
  fds_groups_.SetRefreshSql(columns + "where ga.id = :ID");
  fds_groups_.SetUpdateSql(
      "update cr_group_articles set article = :ARTICLE, cagent_id = :CAGENT_ID, group_id = :GROUP_ID, "
      "group_status = :GROUP_STATUS where id = :OLD_ID");
  fds_groups_.set_auto_commit(true);
  RegisterDataSet(fds_groups_);
  connect(grid_.get(), &gui::DataGrid::EllipsisClicked, this, [this](int, int column) {
    if (grid_->Column(column).field_name == QStringLiteral("NAME")) {
      ChooseGroup();
    }
  });
  FormCreate();
  resize(640, 420);
}

TdlgCompareGroups::~TdlgCompareGroups() = default;

// Runs one statement per article in a single transaction of its own, apart from the dialog's
// dataset. It needs a host and the supplier id set beforehand. The rows get no group_id, so the
// left join gives them an empty NAME until a group is chosen.
void TdlgCompareGroups::SetUnknownGroupsList(const QStringList& articles) {
  common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement insert(transaction,
                         "insert into cr_group_articles (article, cagent_id) values (:ARTICLE, :CAGENT)");
    for (const QString& article : articles) {
      insert.SetParam("ARTICLE", article.toStdString());
      insert.SetParam("CAGENT", cagent_id_);
      insert.Execute();
    }
  });
}

void TdlgCompareGroups::FormShow() {
  // Reopening on every show picks up a changed supplier and freshly added articles.
  if (fds_groups_.Active()) {
    fds_groups_.Close();
  }
  fds_groups_.SetParam("P1", cagent_id_);
  fds_groups_.Open();
  common::ApplyFieldLabels(fds_groups_, kLabels);
  // The name belongs to the joined group table, so it changes only by choosing another group.
  fds_groups_.FieldByName("NAME").set_read_only(true);
  if (grid_->source_model() == nullptr) {
    grid_->SetModel(model_.get());
  }
  common::TfrmParentDlg::FormShow();
  if (const int name = grid_->ColumnIndex(QStringLiteral("NAME")); name >= 0) {
    grid_->UpdateColumn(name, [](gui::GridColumn& c) { c.ellipsis = true; });
  }
  if (const int status = grid_->ColumnIndex(QStringLiteral("GROUP_STATUS")); status >= 0) {
    grid_->UpdateColumn(status, [](gui::GridColumn& c) {
      // Fills the choice only when the column has none yet, so repeated shows keep the existing
      // list.
      if (c.pick_keys.isEmpty()) {
        c.pick_keys = {QStringLiteral("1"), QStringLiteral("2")};
        c.pick_items = {QStringLiteral("Імпортується"), QStringLiteral("Не імпортується")};
      }
    });
  }
}

// Stores the picked group in the current row; without a row, or when the picker is cancelled,
// nothing changes.
void TdlgCompareGroups::ChooseGroup() {
  if (!fds_groups_.Active() || fds_groups_.IsEmpty()) {
    return;
  }
  auto& groups = common::SharedDialog<common::TdlgSelOneGroup>(this);
  if (groups.exec() != QDialog::Accepted) {
    return;
  }
  fds_groups_.Edit();
  fds_groups_.FieldByName("GROUP_ID").SetAsInteger(groups.GroupID());
  fds_groups_.Post();
  // The update writes only the group's id, so the row is reread to show the name that belongs to
  // it.
  fds_groups_.Refresh();
}

void TdlgCompareGroups::btnOKClick() {
  if (fds_groups_.Active()) {
    // Settles a row still being edited before the dialog ends and its query is closed.
    fds_groups_.CheckBrowseMode();
  }
  common::TfrmParentDlg::btnOKClick();
  fds_groups_.Close();
}

void TdlgCompareGroups::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  AddFieldLabelDefaults(form_node, "grdGroups", kLabels);
}

}  // namespace warehouse
