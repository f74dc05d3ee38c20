/*
 * Fills a read-only grid with one desk's repairs from a stored procedure and puts a summary line
 * under it. The constructor prepares the statement, the widgets and the size but opens nothing;
 * FormShow sets the parameters, reopens the dataset, labels the columns and adds up the payments.
 * CountToday then reads the counts in a transaction of its own. The sum therefore covers the
 * desk's rows alone, while the counts have no desk filter.
 */
#include "repair/day_report_dialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/core/sql/bound_sql.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/host/main_host.h"
#include "data/field.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "repair/repair_texts.h"
#include "repair/window_classes.h"

namespace repair {
namespace {

constexpr double kScreenShare = 0.8;

constexpr common::TFieldLabel kReportLabels[] = {
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_CODE", "Код товару", true, 110},
    {"TOVAR_NAME", "Назва товару", true, 220},
    {"TOVAR_SERIAL", "Серійний номер", false},
    {"TOVAR_AMOUNT", "Кількість", true, 70},
    {"TOVAR_OWNER", "Власник", false},
    {"REPAIR_NUMBER", "Квитанція", true, 90},
    {"REPAIR_INC_SUMM", "Собівартість ремонту", false},
    {"REPAIR_OUT_SUMM", "Вартість ремонту", false},
    {"REPAIR_SLL_SUMM", "Оплачено за ремонт", true, 110},
    {"REPAIR_OPERATOR", "Майстер", true, 160},
};

// Today's handed-back repairs of every desk: paid, free and refused.
TDayCounts CountToday(fb::Attachment& db) {
  return common::InOwnTransaction(db, [](fb::Transaction& t) {
    // A sum over no rows is null in SQL, so coalesce turns a day without returns into zeros. Rows
    // with success 1 and price 200, success 1 and price 0, and success 0 give 1, 1 and 1. The day
    // is the database server's, not this computer's.
    fb::Statement row =
        common::RunBound(t,
                         "select coalesce(sum(iif(success = 1 and sll_price <> 0, 1, 0)), 0), "
                         "coalesce(sum(iif(success = 1 and sll_price = 0, 1, 0)), 0), "
                         "coalesce(sum(iif(success = 0, 1, 0)), 0) "
                         "from int_repair where commited = 1 and deleted = 0 and cast(out_repair_time as "
                         "date) = current_date");
    TDayCounts counts;
    if (row.Fetch()) {
      counts.paid = static_cast<int>(row.Get(0).AsInt64());
      counts.free = static_cast<int>(row.Get(1).AsInt64());
      counts.refused = static_cast<int>(row.Get(2).AsInt64());
    }
    return counts;
  });
}

}  // namespace

TdlgReport::TdlgReport(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgReport), QStringLiteral("dlgReport"), parent),
      model_(std::make_unique<gui::DataSetModel>(fds_report_)),
      edb_report_(std::make_unique<gui::DataGrid>()),
      lbl_results_(new QLabel(QStringLiteral("Зведені результати"), this)) {
  setWindowTitle(QStringLiteral("Касовий звіт за день"));
  fds_report_.SetSelectSql(
      "select TOVAR_ID, TOVAR_CODE, TOVAR_NAME, TOVAR_SERIAL, TOVAR_AMOUNT, TOVAR_OWNER, REPAIR_NUMBER, "
      "REPAIR_INC_SUMM, REPAIR_OUT_SUMM, REPAIR_SLL_SUMM, REPAIR_OPERATOR "
      "from get_repairreport(:CACHEDESK, :STORAGE, :REPORT_DATE)");
  RegisterDataSet(fds_report_);
  edb_report_->setObjectName(QStringLiteral("edbReport"));
  edb_report_->SetReadOnly(true);
  lbl_results_->setObjectName(QStringLiteral("lblResults"));
  ContentLayout()->addWidget(edb_report_.get(), 1);
  ContentLayout()->addWidget(lbl_results_);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Both sides take the same share of the usable area: 1920 by 1040 gives a window of 1536 by
    // 832.
    const QSize size = screen->availableSize();
    resize(qRound(size.width() * kScreenShare), qRound(size.height() * kScreenShare));
  }
  FormCreate();
}

// Defined here because the header only forward-declares the grid and the model, and unique_ptr
// needs their full types to delete them. The members go in reverse order: grid, model, dataset, so
// none outlives what it reads from.
TdlgReport::~TdlgReport() = default;

void TdlgReport::FormShow() {
  TfrmParentDlg::FormShow();
  LoadSettings();
  fds_report_.Close();
  common::TMainHost* main = Host();
  fds_report_.SetParam("CACHEDESK", main->CachedeskID());
  fds_report_.SetParam("STORAGE", main->StorageID());
  // The date goes as null, which leaves the choice of the day to the procedure.
  fds_report_.SetParam("REPORT_DATE", fb::Value());
  fds_report_.Open();
  common::ApplyFieldLabels(fds_report_, kReportLabels);
  for (const char* money : {"REPAIR_INC_SUMM", "REPAIR_OUT_SUMM", "REPAIR_SLL_SUMM"}) {
    fds_report_.FieldByName(money).set_display_format("0.00");
  }
  fds_report_.FieldByName("TOVAR_AMOUNT").set_display_format("0.###");
  // The dialog can be shown again; the model stays bound to the same dataset, so it is attached
  // once.
  if (edb_report_->source_model() == nullptr) {
    edb_report_->SetModel(model_.get());
  }
  LoadSettings();
  ApplyDefaultColumns(*edb_report_, kReportLabels);
  base::Currency sum;
  for (fds_report_.First(); !fds_report_.Eof(); fds_report_.Next()) {
    const data::Field& paid = fds_report_.FieldByName("REPAIR_SLL_SUMM");
    // Rows without a payment add nothing: 200, null and 150.50 make 350.50.
    if (!paid.IsNull()) {
      sum += paid.AsCurrency();
    }
  }
  // The loop left the cursor past the last row; this puts it back on the first one.
  fds_report_.First();
  lbl_results_->setText(QString::fromStdString(DayReportSummary(CountToday(main->fdbMain()), sum)));
}

}  // namespace repair
