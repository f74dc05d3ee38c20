#include "warehouse/clients/service_report_windows.h"

#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/shell/main_window_base.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/align_container.h"
#include "warehouse/clients/service_reports.h"
#include "warehouse/widgets/tool_button.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kTopPanelHeight = 34;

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

fb::Date DateOf(const QDate& date) {
  return {date.year(), date.month(), date.day()};
}

// Saves the layout and closes the list, lets the caller set its parameters, opens it and applies the
// layout again.
template <typename SetParams>
void Reopen(common::TfrmParentBase& window, data::SqlDataSet& list, SetParams set_params) {
  if (list.Active()) {
    window.SaveSettings();
    list.Close();
  }
  set_params();
  list.Open();
  window.LoadSettings();
}

}  // namespace

// --- client order state --------------------------------------------------------------------------

TfrmServClients::TfrmServClients(QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmServClients), QStringLiteral("frmServClients"),
                              parent) {
  setWindowTitle(QStringLiteral("Загальний стан виконання замовлень"));
  fds_services_.SetSelectSql(kServicesSelect);
  fds_services_.SetRefreshSql(kServiceRefresh);
  fds_services_.set_key_fields({"SERVICE_ID"});
  RegisterDataSet(fds_services_);

  pnl_top_ = std::make_unique<QWidget>();
  pnl_top_->setObjectName(QStringLiteral("pnlTop"));
  auto* row = new QHBoxLayout(pnl_top_.get());
  row->setContentsMargins(4, 2, 4, 2);
  chb_show_all_ = new QCheckBox(QStringLiteral("Показати всі невиконані замовлення"), pnl_top_.get());
  chb_show_all_->setObjectName(QStringLiteral("chbShowAll"));
  row->addWidget(chb_show_all_);
  row->addStretch(1);
  connect(chb_show_all_, &QCheckBox::toggled, this, [this] { ReadList(); });

  edb_services_ = std::make_unique<gui::DataGrid>();
  edb_services_->setObjectName(QStringLiteral("edbServices"));
  edb_services_->SetReadOnly(true);
  edb_services_->SetCellStyler([this](int record, int) {
    gui::CellStyle style;
    const data::Field* state = fds_services_.FindField("SERVICE_PROCESS");
    if (state != nullptr && record >= 0 && record < fds_services_.RecordCount()) {
      const fb::Value& value = fds_services_.ValueAt(record, state->index());
      if (const auto rgb =
              value.IsNull() ? std::nullopt : ServiceProcessColour(static_cast<int>(value.AsInt64()))) {
        style.foreground = QColor::fromRgb(*rgb);
      }
    }
    return style;
  });
  MainPanel()->AddChild(pnl_top_.get(), gui::Align::kTop, kTopPanelHeight);
  MainPanel()->AddChild(edb_services_.get(), gui::Align::kClient);
  model_ = std::make_unique<gui::DataSetModel>(fds_services_);
  FormCreate();
}

TfrmServClients::~TfrmServClients() = default;

void TfrmServClients::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  ReadList();
  ShowStates();
}

void TfrmServClients::ReadList() {
  Reopen(*this, fds_services_, [this] {
    fds_services_.SetParam("START_DATE", DateOf(StartDate()));
    fds_services_.SetParam("STOP_DATE", DateOf(StopDate()));
    fds_services_.SetParam("SHOW_ALL", chb_show_all_->isChecked());
  });
}

void TfrmServClients::ShowStates() {
  const int column = edb_services_->ColumnIndex(QStringLiteral("SERVICE_PROCESS"));
  if (column < 0) {
    return;
  }
  QStringList keys;
  QStringList texts;
  for (const TServiceProcess& process : ServiceProcesses()) {
    keys << QString::number(process.key);
    texts << QString::fromUtf8(process.text);
  }
  edb_services_->UpdateColumn(column, [&](gui::GridColumn& grid_column) {
    grid_column.pick_keys = keys;
    grid_column.pick_items = texts;
  });
}

void TfrmServClients::PeriodChanged() {
  TfrmParentChild::PeriodChanged();
  if (fds_services_.Active()) {
    ReadList();
  }
}

void TfrmServClients::ReloadForm() {
  ReadList();
}

void TfrmServClients::LoadSettings() {
  TfrmParentChild::LoadSettings();
  common::ApplyFieldLabels(fds_services_, kServiceLabels);
  if (fds_services_.Active()) {
    fds_services_.FieldByName("TOVAR_AMOUNT").set_display_format("#,##0.000");
    fds_services_.FieldByName("TOVAR_PRICE").set_display_format("#,##0.00");
  }
  if (edb_services_->source_model() == nullptr && fds_services_.Active()) {
    edb_services_->SetModel(model_.get());
  }
  ApplyDefaultColumns(*edb_services_, kServiceLabels);
}

void TfrmServClients::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "edbServices", kServiceLabels);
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

TdlgGuarantiesHistory::~TdlgGuarantiesHistory() = default;

void TdlgGuarantiesHistory::SetSerialNumber(const QString& serial) {
  fds_history_.Close();
  fds_history_.SetParam("SERIAL", serial.toStdString());
  fds_history_.Open();
  common::ApplyFieldLabels(fds_history_, kHistoryLabels);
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

void TdlgGuarantiesHistory::reject() {
  fds_history_.Close();
  TfrmParentDlg::reject();
}

// --- guarantee services --------------------------------------------------------------------------

TfrmServGuaranties::TfrmServGuaranties(QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmServGuaranties),
                              QStringLiteral("frmServGuaranties"), parent) {
  setWindowTitle(QStringLiteral("Гарантійні обслуговування"));
  fds_guaranties_.SetSelectSql(kGuarantiesSelect);
  fds_guaranties_.set_key_fields({"DOC_ID"});
  RegisterDataSet(fds_guaranties_);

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

  edb_guaranties_ = std::make_unique<gui::DataGrid>();
  edb_guaranties_->setObjectName(QStringLiteral("edbGuaranties"));
  edb_guaranties_->SetReadOnly(true);
  edb_guaranties_->SetSearchPanelVisible(true);
  connect(edb_guaranties_.get(), &gui::DataGrid::DoubleClicked, this, [this] { OpenCurrentDocument(); });
  MainPanel()->AddChild(pnl_top_.get(), gui::Align::kTop, kTopPanelHeight);
  MainPanel()->AddChild(edb_guaranties_.get(), gui::Align::kClient);
  model_ = std::make_unique<gui::DataSetModel>(fds_guaranties_);
  FormCreate();
}

TfrmServGuaranties::~TfrmServGuaranties() = default;

void TfrmServGuaranties::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  ReadList();
}

void TfrmServGuaranties::ReadList() {
  Reopen(*this, fds_guaranties_, [this] {
    fds_guaranties_.SetParam("START_DATE", DateOf(StartDate()));
    fds_guaranties_.SetParam("STOP_DATE", DateOf(StopDate()));
  });
}

void TfrmServGuaranties::PeriodChanged() {
  TfrmParentChild::PeriodChanged();
  if (fds_guaranties_.Active()) {
    ReadList();
  }
}

void TfrmServGuaranties::ReloadForm() {
  ReadList();
}

void TfrmServGuaranties::LoadSettings() {
  TfrmParentChild::LoadSettings();
  common::ApplyFieldLabels(fds_guaranties_, kGuarantyLabels);
  if (edb_guaranties_->source_model() == nullptr && fds_guaranties_.Active()) {
    edb_guaranties_->SetModel(model_.get());
  }
  ApplyDefaultColumns(*edb_guaranties_, kGuarantyLabels);
}

void TfrmServGuaranties::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "edbGuaranties", kGuarantyLabels);
}

void TfrmServGuaranties::OpenCurrentDocument() {
  if (!fds_guaranties_.Active() || fds_guaranties_.IsEmpty()) {
    return;
  }
  if (common::TfrmParentMain* main = MainForm()) {
    main->ShowDocument(static_cast<int>(fds_guaranties_.FieldByName("DOC_ID").AsInteger()),
                       static_cast<int>(fds_guaranties_.FieldByName("DOC_TYPE_ID").AsInteger()), 0, 0, 0);
  }
}

TdlgGuarantiesHistory& TfrmServGuaranties::HistoryDialog() {
  return common::SharedDialog<TdlgGuarantiesHistory>(this);
}

void TfrmServGuaranties::ShowHistory() {
  if (!fds_guaranties_.Active() || fds_guaranties_.IsEmpty()) {
    return;
  }
  TdlgGuarantiesHistory& dialog = HistoryDialog();
  dialog.SetSerialNumber(QString::fromStdString(fds_guaranties_.FieldByName("TOVAR_SERIAL").AsString()));
  dialog.exec();
}

}  // namespace warehouse
