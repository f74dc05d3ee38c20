/*
 * Lists what is left of one article by serial number, with amounts and prices, and leads on to its
 * document history. SetTovarID drives the window: it reruns the query for the article, labels the
 * fields and restores the settings. The current row then supplies TovarSerial, both for the caller
 * after OK and for the history window.
 */
#include "common/ui/goods/serial_rests_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/windows/window_classes.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"

namespace common {
namespace {

// Used twice, for the labels of the open fields and for the default settings, so that both agree
// on captions and visibility.
constexpr TFieldLabel kColumns[] = {
    {"TOVAR_SERIAL", "Серійний номер", true}, {"TOVAR_DATE", "Дата приходу", false},
    {"TOVAR_AMOUNT", "Залишок", true},        {"TOVAR_INC", "Закупочна ціна", true},
    {"TOVAR_OUT", "Продажна ціна", true},
};

}  // namespace

TdlgRestSerial::TdlgRestSerial(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgRestSerial), QStringLiteral("dlgRestSerial"), parent),
      model_(std::make_unique<gui::DataSetModel>(fds_rest_serial_)),
      egr_rest_serial_(std::make_unique<gui::DataGrid>(this)) {
  setWindowTitle(QStringLiteral("Залишок по серійних номерах"));
  egr_rest_serial_->setObjectName(QStringLiteral("egrRestSerial"));
  ContentLayout()->addWidget(egr_rest_serial_.get(), 1);
  auto* history = new QPushButton(QStringLiteral("Історія документів"), this);
  history->setObjectName(QStringLiteral("btnDocHistory"));
  ContentLayout()->addWidget(history);
  fds_rest_serial_.SetSelectSql(
      "select tovar_serial, tovar_date, tovar_amount, tovar_inc, tovar_out from "
      "select_rest_serial(:TOVAR_CODE)");
  fds_rest_serial_.SetParam("TOVAR_CODE", 0);
  RegisterDataSet(fds_rest_serial_);
  FormCreate();
  egr_rest_serial_->SetReadOnly(true);
  connect(egr_rest_serial_.get(), &gui::DataGrid::DoubleClicked, this, [this] { AcceptWithOk(); });
  connect(history, &QPushButton::clicked, this, [this] { ShowDocHistory(); });
}

TdlgRestSerial::~TdlgRestSerial() = default;

void TdlgRestSerial::SetTovarID(int id) {
  tovar_id_ = id;
  if (fds_rest_serial_.Active()) {
    // Settings are saved before the dataset closes, while the columns of the previous article are
    // still there.
    SaveSettings();
    fds_rest_serial_.Close();
  }
  fds_rest_serial_.SetParam("TOVAR_CODE", id);
  fds_rest_serial_.Open();
  ApplyFieldLabels(fds_rest_serial_, kColumns);
  // The model is attached on the first call only, after the fields exist and carry their labels;
  // later calls reuse it.
  if (egr_rest_serial_->source_model() == nullptr) {
    egr_rest_serial_->SetModel(model_.get());
  }
  LoadSettings();
}

QString TdlgRestSerial::TovarSerial() const {
  // An empty string stands for a closed or empty list, and ShowDocHistory passes it on as it is.
  if (!fds_rest_serial_.Active() || fds_rest_serial_.IsEmpty()) {
    return {};
  }
  return QString::fromStdString(fds_rest_serial_.FieldByName("TOVAR_SERIAL").AsString());
}

void TdlgRestSerial::ShowDocHistory() {
  auto& history = SharedDialog<TdlgTovarHistory>(this);
  history.SetTovarSerial(TovarSerial());
  history.SetTovarID(tovar_id_);
  history.SetTovarName(tovar_name_);
  history.exec();
}

void TdlgRestSerial::AddOwnDefaults(const TSettingsNode& form_node) const {
  // The name must equal the grid's objectName set in the constructor, or the defaults would be
  // filed under another grid.
  AddFieldLabelDefaults(form_node, "egrRestSerial", kColumns);
}

}  // namespace common
