/*
 * Shows two period lists, the lines of client orders and the guarantee services, and a dialog with
 * the service history of one serial number. Each list window gives its query and column labels to
 * TfrmPeriodList, builds a top panel, hands it to PlaceList and finishes with FormCreate. The
 * guarantee window takes the serial number from its current row and passes it to the dialog, which
 * runs its query before it is shown. The order window adds a parameter of its own to the period
 * and colours its rows by state.
 */
#include "warehouse/clients/service_report_windows.h"

#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/align_container.h"
#include "warehouse/clients/service_reports.h"
#include "warehouse/widgets/tool_button.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kTopPanelHeight = 34;

// TOVAR_AMOUNT, TOVAR_PRICE and SERVICE_PROCESS are also looked up by name further down, so
// renaming one of them means changing both places.
constexpr common::TFieldLabel kServiceLabels[] = {
    {"CLIENT_ID", "ІД клієнта", false},
    {"CLIENT_NAME", "Клієнт", true, 200},
    {"SERVICE_ID", "ІД обслуговування", false},
    {"ORDER_ID", "ІД замовлення", false},
    {"ORDER_DATE", "Дата замовлення", true, 130},
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_NAME", "Назва товару", true, 240},
    {"TOVAR_AMOUNT", "Кількість", true, 80},
    {"TOVAR_PRICE", "Ціна", true, 80},
    {"SERVICE_PROCESS", "Статус", true, 200},
    {"SERVICE_NOTE", "Примітка", true, 200},
    {"WORKER_ID", "ІД виконавця", false},
    {"WORKER_NAME", "Виконавець", true, 160},
};

// OpenCurrentDocument reads DOC_ID and DOC_TYPE_ID and ShowHistory reads TOVAR_SERIAL, so the
// query has to keep returning these columns.
constexpr common::TFieldLabel kGuarantyLabels[] = {
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_CODE", "Код товару", true, 120},
    {"TOVAR_SERIAL", "Серійний номер", true, 140},
    {"TOVAR_NAME", "Назва товару", true, 240},
    {"GUAR_DATE", "Дата", true, 90},
    {"GUAR_STATE", "Стан обслуговування", true, 180},
    {"DOC_ID", "ІД документу", false},
    {"DOC_TYPE_ID", "ІД типу документу", false},
    {"DOC_TYPE_NAME", "Тип документу", true, 160},
};

constexpr common::TFieldLabel kHistoryLabels[] = {
    {"SERV_DATE", "Дата обслуговування", true, 140},
    {"SERV_NOTE", "Примітка", true, 260},
    {"SERV_STATE", "Стан обслуговування", true, 150},
    {"DOC_ID", "ІД документу", false},
    {"DOC_TYPE", "Тип документу", false},
};

}  // namespace

// --- client order state --------------------------------------------------------------------------

TfrmServClients::TfrmServClients(QWidget* parent)
    : TfrmPeriodList(QLatin1String(window_class::kTfrmServClients), QStringLiteral("frmServClients"),
                     {kDocumentType, "fdsServices", "edbServices", kServicesSelect, kServiceLabels}, parent) {
  setWindowTitle(QStringLiteral("Загальний стан виконання замовлень"));
  // The refresh statement picks one line by :SERVICE_ID, the same column that is set as the key
  // below.
  List().SetRefreshSql(kServiceRefresh);
  List().set_key_fields({"SERVICE_ID"});

  // The panel starts without a Qt parent and belongs to the unique_ptr. Members are destroyed
  // before the base widget, so the panel is gone before a parent widget could delete it a second
  // time. The check box is a child of the panel and goes with it.
  pnl_top_ = std::make_unique<QWidget>();
  pnl_top_->setObjectName(QStringLiteral("pnlTop"));
  auto* row = new QHBoxLayout(pnl_top_.get());
  row->setContentsMargins(4, 2, 4, 2);
  chb_show_all_ = new QCheckBox(QStringLiteral("Показати всі невиконані замовлення"), pnl_top_.get());
  chb_show_all_->setObjectName(QStringLiteral("chbShowAll"));
  row->addWidget(chb_show_all_);
  row->addStretch(1);
  // toggled also fires when code changes the box, so setChecked re-reads the list just as a click
  // does.
  connect(chb_show_all_, &QCheckBox::toggled, this, [this] { ReadList(); });

  // A missing field, a record outside the list, a NULL state or a state without a colour all
  // return the empty style, which leaves the cell looking as the grid draws it.
  ListGrid().SetCellStyler([this](int record, int) {
    gui::CellStyle style;
    data::SqlDataSet& services = List();
    const data::Field* state = services.FindField("SERVICE_PROCESS");
    if (state != nullptr && record >= 0 && record < services.RecordCount()) {
      const fb::Value& value = services.ValueAt(record, state->index());
      if (const auto rgb =
              value.IsNull() ? std::nullopt : ServiceProcessColour(static_cast<int>(value.AsInt64()))) {
        // fromRgb ignores the alpha byte, so 0x008000 for state 2 becomes an opaque green although
        // its top byte is zero.
        style.foreground = QColor::fromRgb(*rgb);
      }
    }
    return style;
  });
  // The check box has to exist before the list is first read, because SetOwnParams dereferences
  // it.
  PlaceList(pnl_top_.get(), kTopPanelHeight);
  FormCreate();
}

TfrmServClients::~TfrmServClients() = default;

// The states are added after the base has done its part, since ShowStates needs the grid column to
// be there and otherwise returns without a change.
void TfrmServClients::InitChild() {
  TfrmPeriodList::InitChild();
  ShowStates();
}

// Fills the one parameter of kServicesSelect that is not a period date; the refresh statement
// names it as well.
void TfrmServClients::SetOwnParams() {
  List().SetParam("SHOW_ALL", chb_show_all_->isChecked());
}

// Makes the grid show the state's text in place of its number. The two lists run in parallel, so
// entry i of one belongs to entry i of the other: key "1" stands beside the text for goods ordered
// from the supplier.
void TfrmServClients::ShowStates() {
  const int column = ListGrid().ColumnIndex(QStringLiteral("SERVICE_PROCESS"));
  if (column < 0) {
    return;
  }
  QStringList keys;
  QStringList texts;
  for (const TServiceProcess& process : ServiceProcesses()) {
    keys << QString::number(process.key);
    texts << QString::fromUtf8(process.text);
  }
  ListGrid().UpdateColumn(column, [&](gui::GridColumn& grid_column) {
    grid_column.pick_keys = keys;
    grid_column.pick_items = texts;
  });
}

// The fields are touched only while the dataset is open. Amounts get three decimals and prices
// two, both with digit grouping.
void TfrmServClients::FormatFields() {
  if (List().Active()) {
    List().FieldByName("TOVAR_AMOUNT").set_display_format("#,##0.000");
    List().FieldByName("TOVAR_PRICE").set_display_format("#,##0.00");
  }
}

// --- service history -----------------------------------------------------------------------------

TdlgGuarantiesHistory::TdlgGuarantiesHistory(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgGuarantiesHistory),
                            QStringLiteral("dlgGuarantiesHistory"), parent),
      model_(std::make_unique<gui::DataSetModel>(fds_history_)),
      edb_history_(std::make_unique<gui::DataGrid>(this)) {
  setWindowTitle(QStringLiteral("Історія гарантійних обслуговувань"));
  fds_history_.SetSelectSql(kServiceHistorySelect);
  RegisterDataSet(fds_history_);
  edb_history_->setObjectName(QStringLiteral("edbHistory"));
  edb_history_->SetReadOnly(true);
  ContentLayout()->addWidget(edb_history_.get(), 1);
  resize(640, 360);
  FormCreate();
}

// The destructor is defined here because the header only forward-declares the grid and the model,
// and unique_ptr needs the complete types to delete them. Destruction runs grid, model, dataset,
// so nothing outlives what it reads from.
TdlgGuarantiesHistory::~TdlgGuarantiesHistory() = default;

// Can be called again for another serial number: the old result is closed before the parameter
// changes, and the labels are applied once the query is open.
void TdlgGuarantiesHistory::SetSerialNumber(const QString& serial) {
  fds_history_.Close();
  fds_history_.SetParam("SERIAL", serial.toStdString());
  fds_history_.Open();
  common::ApplyFieldLabels(fds_history_, kHistoryLabels);
  // The model stays attached between calls, so it is set only the first time.
  if (edb_history_->source_model() == nullptr) {
    edb_history_->SetModel(model_.get());
  }
  LoadSettings();
  ApplyDefaultColumns(*edb_history_, kHistoryLabels);
}

void TdlgGuarantiesHistory::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  fds_history_.Close();
}

// Cancelling closes the query just as OK does, so no old history stays open until the next serial
// number.
void TdlgGuarantiesHistory::reject() {
  fds_history_.Close();
  TfrmParentDlg::reject();
}

// --- guarantee services --------------------------------------------------------------------------

TfrmServGuaranties::TfrmServGuaranties(QWidget* parent)
    : TfrmPeriodList(QLatin1String(window_class::kTfrmServGuaranties), QStringLiteral("frmServGuaranties"),
                     {kDocumentType, "fdsGuaranties", "edbGuaranties", kGuarantiesSelect, kGuarantyLabels},
                     parent) {
  setWindowTitle(QStringLiteral("Гарантійні обслуговування"));
  List().set_key_fields({"DOC_ID"});

  pnl_top_ = std::make_unique<QWidget>();
  pnl_top_->setObjectName(QStringLiteral("pnlTop"));
  auto* row = new QHBoxLayout(pnl_top_.get());
  row->setContentsMargins(2, 2, 2, 2);
  QToolButton* open =
      NewButton("btnOpenDocument", "document-open", "Перейти до виділеного документу", pnl_top_.get());
  QToolButton* history =
      NewButton("btnHistory", "document-open-recent", "Історія обслуговувань", pnl_top_.get());
  row->addWidget(open);
  row->addWidget(history);
  row->addStretch(1);
  connect(open, &QToolButton::clicked, this, [this] { OpenCurrentDocument(); });
  connect(history, &QToolButton::clicked, this, [this] { ShowHistory(); });

  ListGrid().SetSearchPanelVisible(true);
  connect(&ListGrid(), &gui::DataGrid::DoubleClicked, this, [this] { OpenCurrentDocument(); });
  PlaceList(pnl_top_.get(), kTopPanelHeight);
  FormCreate();
}

TfrmServGuaranties::~TfrmServGuaranties() = default;

// Does nothing without a current row to read or without a host window. The button and a double
// click in the grid both end here.
void TfrmServGuaranties::OpenCurrentDocument() {
  data::SqlDataSet& guaranties = List();
  if (!guaranties.Active() || guaranties.IsEmpty()) {
    return;
  }
  if (common::TMainHost* main = Host()) {
    main->ShowDocument(static_cast<int>(guaranties.FieldByName("DOC_ID").AsInteger()),
                       static_cast<int>(guaranties.FieldByName("DOC_TYPE_ID").AsInteger()), 0, 0, 0);
  }
}

TdlgGuarantiesHistory& TfrmServGuaranties::HistoryDialog() {
  return common::SharedDialog<TdlgGuarantiesHistory>(this);
}

void TfrmServGuaranties::ShowHistory() {
  data::SqlDataSet& guaranties = List();
  if (!guaranties.Active() || guaranties.IsEmpty()) {
    return;
  }
  // The serial number has to be set before exec, which blocks until the dialog is closed.
  TdlgGuarantiesHistory& dialog = HistoryDialog();
  dialog.SetSerialNumber(QString::fromStdString(guaranties.FieldByName("TOVAR_SERIAL").AsString()));
  dialog.exec();
}

}  // namespace warehouse
