/*
 * Edits the serial numbers attached to one position of one document. SetPosID and SetTovarCode
 * store their value and call Reopen, which reads the rows for the current document, type and
 * position. After that, each scanned code becomes a new row through ScanOtherCode, and the button
 * deletes the current one; both are committed at once, without waiting for the dialog to be
 * confirmed.
 */
#include "warehouse/documents/serials_dialog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "gui/app/icons.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

// Used both by Reopen for the open dataset and by AddOwnDefaults for the settings, so the two
// cannot drift apart. The names have to match the columns of the select in the constructor.
constexpr common::TFieldLabel kLabels[] = {
    {"ID", "ІД", false},
    {"EAN13", "Код товару", true, 120},
    {"SERIAL", "Серійний номер", true, 200},
    {"DOC_ID", "ІД документу", false},
    {"DOC_TYPE", "Тип документу", false},
    {"POS_ID", "ІД позиції", false},
};

}  // namespace

TdlgSerials::TdlgSerials(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgSerials), QStringLiteral("dlgSerials"), parent),
      model_(std::make_unique<gui::DataSetModel>(fds_serials_)),
      grid_(std::make_unique<gui::DataGrid>(this)),
      btn_delete_(new QPushButton(QStringLiteral("Видалити"), this)) {
  setWindowTitle(QStringLiteral("Серійні номери"));
  grid_->setObjectName(QStringLiteral("grdSerials"));
  btn_delete_->setObjectName(QStringLiteral("btnDelete"));
  btn_delete_->setToolTip(QStringLiteral("Видалити серійний номер"));
  btn_delete_->setIcon(gui::ThemeIcon("edit-delete"));
  ContentLayout()->addWidget(grid_.get(), 1);
  ContentLayout()->addWidget(btn_delete_, 0, Qt::AlignLeft);
  fds_serials_.SetSelectSql(
      "select id, ean13, serial, doc_id, doc_type, pos_id from c_eanserial "
      "where doc_id = :DOC_ID and doc_type = :DOC_TYPE and pos_id = :POS_ID order by id");
  fds_serials_.SetUpdateTable("C_EANSERIAL", {"ID"});
  // The id is taken from the generator at the post, which is why ScanOtherCode leaves ID unset.
  fds_serials_.SetGenerator("ID", "GEN_C_EANSERIAL_ID", data::GeneratorApply::kOnPost);
  fds_serials_.set_auto_commit(true);
  RegisterDataSet(fds_serials_);
  connect(btn_delete_, &QPushButton::clicked, this, [this] {
    // The button stays enabled all the time, so a click with no rows or before the first opening
    // has to be harmless.
    if (fds_serials_.Active() && !fds_serials_.IsEmpty()) {
      fds_serials_.Delete();
    }
  });
  FormCreate();
  resize(480, 360);
}

// Defined here, where DataGrid and DataSetModel are complete types, as unique_ptr needs in order
// to delete them.
TdlgSerials::~TdlgSerials() = default;

void TdlgSerials::SetPosID(int id) {
  pos_id_ = id;
  Reopen();
}

// The code is not a parameter of the select; it only goes into EAN13 of rows scanned later.
void TdlgSerials::SetTovarCode(const QString& code) {
  tovar_code_ = code;
  Reopen();
}

// Settings are saved before the close, while the columns still exist, and loaded last, over the
// fresh labels. On the first call nothing is open, so nothing is saved. Labels need the fields of
// an open dataset, and the grid gets its model just once, after the first opening.
void TdlgSerials::Reopen() {
  if (fds_serials_.Active()) {
    SaveSettings();
    fds_serials_.Close();
  }
  fds_serials_.SetParam("DOC_ID", doc_id_);
  fds_serials_.SetParam("DOC_TYPE", doc_type_);
  fds_serials_.SetParam("POS_ID", pos_id_);
  fds_serials_.Open();
  common::ApplyFieldLabels(fds_serials_, kLabels);
  if (grid_->source_model() == nullptr) {
    grid_->SetModel(model_.get());
  }
  LoadSettings();
}

// A scan before the first Reopen adds no row. The new row takes the same three values that Reopen
// uses as parameters, so it is found again at the next opening. An empty goods code is stored as
// null, not as an empty string.
void TdlgSerials::ScanOtherCode(const QString& code) {
  common::TfrmParentDlg::ScanOtherCode(code);
  if (!fds_serials_.Active()) {
    return;
  }
  fds_serials_.Append();
  fds_serials_.FieldByName("EAN13").SetValue(tovar_code_.isEmpty() ? fb::Value()
                                                                   : fb::Value(tovar_code_.toStdString()));
  fds_serials_.FieldByName("DOC_ID").SetAsInteger(doc_id_);
  fds_serials_.FieldByName("DOC_TYPE").SetAsInteger(doc_type_);
  fds_serials_.FieldByName("POS_ID").SetAsInteger(pos_id_);
  fds_serials_.FieldByName("SERIAL").SetAsString(code.toStdString());
  fds_serials_.Post();
}

void TdlgSerials::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  AddFieldLabelDefaults(form_node, "grdSerials", kLabels);
}

}  // namespace warehouse
