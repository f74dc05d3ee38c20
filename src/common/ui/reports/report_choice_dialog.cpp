/*
 * Lists the report templates of one document type in a read-only grid, where the user picks one,
 * names a new one, renames or deletes. SetReportType has to load a type before there is anything
 * to pick. NewReport writes nothing to the database: it records a name and a flag and accepts the
 * dialog. ReportChooserOf ties these steps together for TReportPrinting by loading the type,
 * running the dialog and turning its state into a template id or a new name. Renaming and deleting
 * write in their own transactions and then reload the list.
 */
#include "common/ui/reports/report_choice_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/login_dialog.h"
#include "common/ui/windows/window_classes.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/app/screens.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"

namespace common {
namespace {

// The same table labels the open dataset and supplies the grid's default settings, so a caption
// changed here changes in both.
constexpr TFieldLabel kLabels[] = {
    {"R_ID", "Ідентифікатор", false},
    {"R_NAME", "Назва шаблону", true, 300},
};

// Deleting a template needs more than a storekeeper's rights.
constexpr int kDeleteRights = 2;

}  // namespace

TdlgSelReport::TdlgSelReport(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgSelReport), QStringLiteral("dlgSelReport"), parent),
      model_(std::make_unique<gui::DataSetModel>(fds_report_list_)),
      grid_(std::make_unique<gui::DataGrid>(this)) {
  setWindowTitle(QStringLiteral("Вибір шаблону"));
  grid_->setObjectName(QStringLiteral("grdReportList"));
  ContentLayout()->addWidget(grid_.get(), 1);
  auto* bar = new QHBoxLayout;
  const auto add = [this, bar](const char* name, const char* text, auto action) {
    auto* button = new QPushButton(QString::fromUtf8(text), this);
    button->setObjectName(QString::fromLatin1(name));
    connect(button, &QPushButton::clicked, this, action);
    bar->addWidget(button);
  };
  add("btnNewReport", "Задати новий шаблон", [this] { NewReport(); });
  add("btnRenReport", "Перейменувати", [this] { RenameReport(); });
  add("btnDelReport", "Видалити", [this] { DeleteReport(); });
  bar->addStretch(1);
  ContentLayout()->addLayout(bar);
  fds_report_list_.SetSelectSql("select r_id, r_name from select_reportlist(:ID)");
  // A placeholder value: the dataset is not opened here, and SetReportType sets the real type
  // before opening it.
  fds_report_list_.SetParam("ID", 0);
  fds_report_list_.set_key_fields({"R_ID"});
  RegisterDataSet(fds_report_list_);
  FormCreate();
  grid_->SetReadOnly(true);
  connect(grid_.get(), &gui::DataGrid::DoubleClicked, this, [this] { AcceptWithOk(); });
  if (const TMainHost* main = Host()) {
    gui::SizeToScreen(this, main->MonitorNumber(), 40);
  }
}

// Defined here because the header merely forward-declares the grid and the model, and unique_ptr
// needs complete types to delete them. Members go in reverse order, the grid before its model and
// the model before the dataset. The grid is also gone before the QWidget base deletes its
// children, so it is not deleted twice.
TdlgSelReport::~TdlgSelReport() = default;

// The dialog can be shown again and again. A name left from an earlier run would win over the
// picked row in ReportName, and a left flag would report a new template.
void TdlgSelReport::FormShow() {
  is_new_ = false;
  report_name_.clear();
  TfrmParentDlg::FormShow();
}

// The grid's settings are saved while the old list is still open and loaded once the new one is.
// On the first call nothing is open, so nothing is saved.
void TdlgSelReport::SetReportType(int type) {
  report_type_ = type;
  if (fds_report_list_.Active()) {
    SaveSettings();
    fds_report_list_.Close();
  }
  fds_report_list_.SetParam("ID", type);
  fds_report_list_.Open();
  ApplyFieldLabels(fds_report_list_, kLabels);
  // The model wraps the one dataset for the dialog's whole life, so it is attached once, after the
  // first opening, and serves later types too.
  if (grid_->source_model() == nullptr) {
    grid_->SetModel(model_.get());
  }
  LoadSettings();
}

// An open but empty list also gives -1, as there is no current row to read.
int TdlgSelReport::ReportID() const {
  if (!fds_report_list_.Active() || fds_report_list_.IsEmpty()) {
    return -1;
  }
  return static_cast<int>(fds_report_list_.FieldByName("R_ID").AsInteger());
}

QString TdlgSelReport::ReportName() const {
  if (!report_name_.isEmpty()) {
    return report_name_;
  }
  if (!fds_report_list_.Active() || fds_report_list_.IsEmpty()) {
    return {};
  }
  return QString::fromStdString(fds_report_list_.FieldByName("R_NAME").AsString());
}

// rdb$database has a single row, so the query yields one row even for a type without templates. A
// type named "Invoice" with three templates gives "Invoice 4".
QString TdlgSelReport::NewReportProposal() const {
  fb::Statement proposal(Host()->ftrRead(),
                         "select (select name from r_doctypes where id = :TYPE), "
                         "(select count(*) from s_reports where report_doc = :TYPE) from rdb$database");
  proposal.SetParam("TYPE", report_type_);
  proposal.Execute();
  proposal.Fetch();
  return QString::fromStdString(proposal.Get(0).AsString()) + QLatin1Char(' ') +
         QString::number(proposal.Get(1).AsInt64() + 1);
}

void TdlgSelReport::NewReport() {
  const QString proposal = NewReportProposal();
  report_name_ = gui::CurrentPrompter()
                     .Input(QStringLiteral("Новий шаблон"), QStringLiteral("Введіть назву шаблону"), proposal)
                     .value_or(proposal);
  // The flag follows the name, so IsNew implies that ReportName returns the name typed here.
  is_new_ = !report_name_.isEmpty();
  AcceptWithOk();
}

void TdlgSelReport::Reload() {
  if (fds_report_list_.Active()) {
    fds_report_list_.FullRefresh();
  }
}

// The id is read before the prompts open. After the confirmation comes a fresh login, where rights
// of 2 are refused and 3 pass. The row is not removed but marked with deleted = 1.
void TdlgSelReport::DeleteReport() {
  const int id = ReportID();
  if (id < 0 || !gui::CurrentPrompter().ConfirmYesNo(
                    QStringLiteral("Ви справді хочете видалити шаблон з бази даних?"))) {
    return;
  }
  auto& login = SharedDialog<TdlgLogin>(this);
  if (!login.Login(QString()) || login.UserRights() <= kDeleteRights) {
    return;
  }
  InOwnTransaction(Host()->fdbMain(), [id](fb::Transaction& transaction) {
    fb::Statement remove(transaction, "update s_reports set deleted = 1 where id = :ID");
    remove.SetParam("ID", id);
    remove.Execute();
  });
  Reload();
}

// A cancelled prompt yields the current name, so the update then writes back the same text.
void TdlgSelReport::RenameReport() {
  const int id = ReportID();
  if (id < 0) {
    return;
  }
  const QString current = ReportName();
  const QString name =
      gui::CurrentPrompter()
          .Input(QStringLiteral("Перейменування"), QStringLiteral("Введіть нову назву шаблону"), current)
          .value_or(current);
  InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement rename(transaction, "update s_reports set report_name = :P1 where id = :P2");
    rename.SetParam("P1", name.toStdString());
    rename.SetParam("P2", id);
    rename.Execute();
  });
  Reload();
}

void TdlgSelReport::AddOwnDefaults(const TSettingsNode& form_node) const {
  // The name given here has to match the grid's object name set in the constructor.
  AddFieldLabelDefaults(form_node, "grdReportList", kLabels);
}

// The returned function keeps a reference to the dialog, which therefore has to outlive it.
// Picking template 17 gives {17, ""}; naming a new one gives {-1, name}; a dialog that is not
// accepted gives no choice.
TReportPrinting::ReportChooser ReportChooserOf(TdlgSelReport& choice,
                                               std::function<bool(QDialog&)> run_modal) {
  return
      [&choice, run_modal = std::move(run_modal)](int doc_type) -> std::optional<TReportPrinting::TChoice> {
        choice.SetReportType(doc_type);
        if (!run_modal(choice)) {
          return std::nullopt;
        }
        if (choice.IsNew()) {
          return TReportPrinting::TChoice{-1, choice.ReportName().toStdString()};
        }
        return TReportPrinting::TChoice{choice.ReportID(), {}};
      };
}

}  // namespace common
