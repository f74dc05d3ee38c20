/*
 * Shows the stored versions of one document in an upper grid and the goods lines of the selected
 * version in a lower one. The lines dataset is a detail of the versions dataset, so moving through
 * the versions changes the lines shown. A caller sets the type first, which closes a history still
 * open, and then the id, which opens the datasets, labels their fields, attaches the grids and
 * loads the layout. Both grids are read only.
 */
#include "common/ui/documents/document_history_dialog.h"

#include <QSplitter>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"
#include "gui/app/screens.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"

namespace common {
namespace {

// The names must match the column aliases of the query below. The same table labels the open
// fields and feeds the default grid layout, so a changed caption reaches both.
constexpr TFieldLabel kHeaderLabels[] = {
    {"ID", "ІД", false},
    {"DOC_ID", "ІД документу", false},
    {"DOC_TYPE", "Тип документу", false},
    {"DOC_DATE", "Дата", false},
    {"DOC_INTCAGENT", "Вн.кагент", false},
    {"INTCAGENT_NAME", "Вн.контрагент", true},
    {"DOC_EXTCAGENT", "Зовн.кагент", false},
    {"EXTCAGENT_NAME", "Зовн.контрагент", true},
    {"DOC_NUMBER", "Номер документу", true},
    {"DOC_AMOUNT", "Кількість", false},
    {"DOC_INCPRICE", "Собівартість", true},
    {"DOC_OUTPRICE", "Рекоменд.сума", true},
    {"DOC_SLLPRICE", "Сума продажу", true},
    {"DOC_STORAGE", "ІД Складу", false},
    {"STORAGE_NAME", "Склад", true},
    {"DOC_OPERATOR", "ІД оператора", false},
    {"OPERATOR_NAME", "Оператор", true},
    {"CHANGE_TIMESTAMP", "Момент зміни", true},
};
constexpr TFieldLabel kContentLabels[] = {
    {"ID", "Ідентифікатор", false},
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_CODE", "Код товару", true},
    {"TOVAR_NAME", "Назва товару", true, 300},
    {"AMOUNT", "Кількість", true},
    {"INC_PRICE", "Собівартість", true},
    {"OUT_PRICE", "Рекоменд.ціна", true},
    {"SELL_PRICE", "Ціна продажу", true},
    {"DOC_ID", "DOC_ID", false},
    {"DOC_TYPE", "DOC_TYPE", false},
    {"CHANGE_TIMESTAMP", "CHANGE_TIMESTAMP", false},
};

}  // namespace

TdlgDocHistory::TdlgDocHistory(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgDocHistory), QStringLiteral("dlgDocHistory"), parent),
      headers_model_(std::make_unique<gui::DataSetModel>(fds_headers_history_)),
      contents_model_(std::make_unique<gui::DataSetModel>(fds_contents_history_)),
      grd_headers_(std::make_unique<gui::DataGrid>(this)),
      grd_contents_(std::make_unique<gui::DataGrid>(this)) {
  // The grids sit in the Qt widget tree but belong to the unique_ptr members. Members are
  // destroyed before the QWidget base deletes its children, and a destroyed grid leaves its
  // parent's list, so neither is deleted twice.
  setWindowTitle(QStringLiteral("Історія змін документу"));
  grd_headers_->setObjectName(QStringLiteral("grdHeadersHistory"));
  grd_contents_->setObjectName(QStringLiteral("grdContentsHistory"));
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(grd_headers_.get());
  splitter->addWidget(grd_contents_.get());
  ContentLayout()->addWidget(splitter, 1);
  // The left joins keep a version whose storage, counterparty or worker row is gone. The coalesce
  // is needed because joining a null surname would make the whole operator name null; trim then
  // removes the blank left behind.
  fds_headers_history_.SetSelectSql(
      "select h.id, h.doc_id, h.doc_type, h.doc_date, h.doc_intcagent, ci.name as intcagent_name, "
      "h.doc_extcagent, ce.name as extcagent_name, h.doc_number, h.doc_amount, h.doc_incprice, "
      "h.doc_outprice, h.doc_sllprice, h.doc_storage, s.name as storage_name, h.doc_operator, "
      "trim(w.name || ' ' || coalesce(w.surname, '')) as operator_name, h.change_timestamp "
      "from h_docum h left join r_storages s on s.id = h.doc_storage "
      "left join r_contragents ci on ci.id = h.doc_intcagent "
      "left join r_contragents ce on ce.id = h.doc_extcagent "
      "left join r_workers w on w.id = h.doc_operator "
      "where h.doc_id = :DOC_ID and h.doc_type = :DOC_TYPE order by h.change_timestamp desc");
  fds_headers_history_.SetParam("DOC_ID", 0);
  fds_headers_history_.SetParam("DOC_TYPE", 0);
  // The lines saved with a version carry its moment, or one up to a second later.
  fds_contents_history_.SetSelectSql(
      "select t.id, t.tovar_id, t.tovar_code, r.name as tovar_name, t.amount, t.inc_price, t.out_price, "
      "t.sell_price, t.doc_id, t.doc_type, t.change_timestamp "
      "from h_tovar t join r_tovar r on t.tovar_id = r.id "
      "where t.doc_id = :DOC_ID and t.doc_type = :DOC_TYPE "
      "and t.change_timestamp >= :CHANGE_TIMESTAMP "
      "and t.change_timestamp <= dateadd(1 second to cast(:CHANGE_TIMESTAMP as timestamp))");
  // The selected version supplies DOC_ID, DOC_TYPE and CHANGE_TIMESTAMP to the lines query. A
  // version of 10:00:00 takes the lines stamped from 10:00:00 to 10:00:01, both ends included.
  fds_contents_history_.SetMaster(&fds_headers_history_);
  RegisterDataSet(fds_headers_history_);
  RegisterDataSet(fds_contents_history_);
  FormCreate();
  if (const TMainHost* main = Host()) {
    gui::SizeToScreen(this, main->MonitorNumber(), 80);
  }
  grd_headers_->SetReadOnly(true);
  grd_contents_->SetReadOnly(true);
}

// Defined here, where the grid and model types are complete; the header only declares them, and
// unique_ptr needs the full type to delete.
TdlgDocHistory::~TdlgDocHistory() = default;

void TdlgDocHistory::SetDocumentType(int type) {
  if (fds_headers_history_.Active()) {
    // The layout is saved while the dataset is still open, and the new type is set after closing,
    // so it takes effect with the next opening.
    SaveSettings();
    fds_headers_history_.Close();
  }
  fds_headers_history_.SetParam("DOC_TYPE", type);
}

void TdlgDocHistory::SetDocumentID(int id) {
  fds_headers_history_.SetParam("DOC_ID", id);
  // With the history already open only the parameter changes and nothing is read again. To show
  // another document, call SetDocumentType first, even for the same type, because it does the
  // closing.
  if (fds_headers_history_.Active()) {
    return;
  }
  fds_headers_history_.Open();
  // SetDocumentType closes only the versions, so on a later showing the lines dataset can still be
  // open.
  if (!fds_contents_history_.Active()) {
    fds_contents_history_.Open();
  }
  LabelFields();
  // The models are attached once, on the first opening, and before LoadSettings, so the layout is
  // applied to grids that have their data.
  if (grd_headers_->source_model() == nullptr) {
    grd_headers_->SetModel(headers_model_.get());
    grd_contents_->SetModel(contents_model_.get());
  }
  LoadSettings();
}

void TdlgDocHistory::LabelFields() {
  ApplyFieldLabels(fds_headers_history_, kHeaderLabels);
  ApplyFieldLabels(fds_contents_history_, kContentLabels);
  if (data::Field* moment = fds_headers_history_.FindField("CHANGE_TIMESTAMP")) {
    // In this format mm is the month and nn the minutes.
    moment->set_display_format("yyyy.mm.dd hh:nn:ss");
  }
}

void TdlgDocHistory::AddOwnDefaults(const TSettingsNode& form_node) const {
  AddFieldLabelDefaults(form_node, "grdHeadersHistory", kHeaderLabels);
  AddFieldLabelDefaults(form_node, "grdContentsHistory", kContentLabels);
}

void TdlgDocHistory::ScanBarcode(const QString& code) {
  if (fds_contents_history_.Active()) {
    // The code is compared as it was scanned, without the padding that short typed codes get in
    // the document window.
    fds_contents_history_.Locate("TOVAR_CODE", fb::Value(code.toStdString()));
  }
}

}  // namespace common
