/*
 * Lists the outgoing deliveries of one counterparty and accepts the dialog when a row is
 * double-clicked. SetExtCagentID binds the counterparty and reopens the query through Reopen,
 * after which DocumentID tells which row is current. The check box and SetShowUncommited act on
 * the same query parameter, OPENED.
 */
#include "common/ui/documents/documents_list_dialog.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/ui/windows/window_classes.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"

namespace common {
namespace {

// Serves both the live fields and the settings defaults, so the two agree. The names must match
// the columns of the select.
constexpr TFieldLabel kLabels[] = {
    {"ID", "ІД", false},
    {"DOC_NUMBER", "Номер документу", true, 200},
    {"SLL_SUMM", "Сума", false},
    {"COMMITED", "Проведений", false},
};

}  // namespace

TdlgDocsList::TdlgDocsList(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgDocsList), QStringLiteral("dlgDocsList"), parent),
      model_(std::make_unique<gui::DataSetModel>(fds_docs_)),
      grid_(std::make_unique<gui::DataGrid>(this)),
      ecb_show_uncommited_(new QCheckBox(QStringLiteral("Показати незакриті документи"), this)) {
  setWindowTitle(QStringLiteral("Список документів"));
  ecb_show_uncommited_->setObjectName(QStringLiteral("ecbShowUncommited"));
  grid_->setObjectName(QStringLiteral("grdDocs"));
  ContentLayout()->addWidget(ecb_show_uncommited_);
  ContentLayout()->addWidget(grid_.get(), 1);
  // OPENED widens or narrows the list: 0 lets in unposted and posted rows, while 1 makes both
  // conditions the same and leaves posted ones only.
  fds_docs_.SetSelectSql(
      "select id, doc_number, sll_summ, commited from out_delivery "
      "where ext_contragent = :EXTCID and deleted = 0 and (commited = :OPENED or commited = 1) "
      "order by doc_date desc, id desc");
  fds_docs_.SetParam("EXTCID", -1);
  fds_docs_.SetParam("OPENED", 0);
  fds_docs_.set_key_fields({"ID"});
  RegisterDataSet(fds_docs_);
  // The clicked signal comes from the user and not from setChecked, so the handler does not call
  // itself. It passes the new tick inverted, because the method expects "only posted".
  connect(ecb_show_uncommited_, &QCheckBox::clicked, this, [this](bool ticked) {
    SetShowUncommited(!ticked);
    if (fds_docs_.Active()) {
      fds_docs_.FullRefresh();
    }
  });
  FormCreate();
  grid_->SetReadOnly(true);
  connect(grid_.get(), &gui::DataGrid::DoubleClicked, this, [this] { AcceptWithOk(); });
}

// Defined here because the header only declares the grid and model classes, and unique_ptr needs
// the full types to delete them.
TdlgDocsList::~TdlgDocsList() = default;

void TdlgDocsList::SetShowUncommited(bool only_posted) {
  show_uncommited_ = only_posted;
  const QSignalBlocker blocker(ecb_show_uncommited_);
  ecb_show_uncommited_->setChecked(!only_posted);
  fds_docs_.SetParam("OPENED", only_posted ? 1 : 0);
}

void TdlgDocsList::SetExtCagentID(int id) {
  // Settings are saved while the old list is still open, since Reopen loads them again.
  if (fds_docs_.Active()) {
    SaveSettings();
    fds_docs_.Close();
  }
  fds_docs_.SetParam("EXTCID", id);
  Reopen();
}

void TdlgDocsList::Reopen() {
  fds_docs_.Open();
  ApplyFieldLabels(fds_docs_, kLabels);
  fds_docs_.FieldByName("SLL_SUMM").set_display_format("0.00");
  // The model is attached on the first opening only; later ones reuse it.
  if (grid_->source_model() == nullptr) {
    grid_->SetModel(model_.get());
  }
  LoadSettings();
}

int TdlgDocsList::DocumentID() const {
  if (!fds_docs_.Active() || fds_docs_.IsEmpty()) {
    return -1;
  }
  return static_cast<int>(fds_docs_.FieldByName("ID").AsInteger());
}

void TdlgDocsList::AddOwnDefaults(const TSettingsNode& form_node) const {
  // The grid name must equal the object name set in the constructor.
  AddFieldLabelDefaults(form_node, "grdDocs", kLabels);
}

}  // namespace common
