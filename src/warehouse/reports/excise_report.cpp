/*
 * Shows the current stock of excise goods and, for the row at the cursor, either its movements or
 * the history of its prices. The stock set takes its group from the group tree as its master and
 * its storage from the combo box. Both histories open in shared dialogs that outlive one showing,
 * so the item has to be handed over before each exec. Movements are looked up by item id, prices
 * by item code, which is why a row without a code has only the first of the two.
 */
#include "warehouse/reports/excise_report.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/align_container.h"
#include "warehouse/documents/price_history_dialog.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

common::TMainHost& Main() {
  return common::MainHost();
}

constexpr common::TFieldLabel kExciseLabels[] = {
    {"TOVAR_ID", "ІД товару", false, 60},
    {"TOVAR_CODE", "Код товару", true, 110},
    {"TOVAR_NAME", "Назва товару", true, 240},
    {"TOVAR_SECNAME", "Другорядна назва", false},
    {"TOVAR_SHORTDESC", "Короткий опис", false},
    {"TOVAR_AMOUNT", "Залишок", true},
    {"INC_PRICE", "Прихідна ціна", true},
    {"OUT_PRICE", "Продажна ціна", true},
    {"ADDON", "Націнка", true, 60},
    {"INC_DATE", "Останній прихід", true, 100},
    {"OUT_DATE", "Останній продаж", true, 100},
    {"STOR_ID", "ІД складу", false, 50},
    {"STORAGE", "Розташування", true, 90},
    {"INC_SUMM", "Прихідна сума", true, 100},
    {"OUT_SUMM", "Продажна сума", true, 100},
    {"TERM_GOOD", "Придатний до", true, 100},
    {"TERM_WARN", "Попереджувати з", false, 100},
    {"GROUP_ID", "ІД групи", false, 50},
    {"GROUP_NAME", "Назва групи", false, 140},
};

constexpr common::TFieldLabel kHistoryLabels[] = {
    {"DOC_ID", "ІД документу", false, 60},
    {"DOC_TYPE", "ІД типу", false, 50},
    {"DOC_NAME", "Тип документу", true, 160},
    {"DOC_DATE", "Дата документу", true, 140},
    {"TOVAR_CODE", "Код товару", true, 110},
    {"TOVAR_AMOUNT", "Кількість товару", true},
    {"PRICE_INC", "Прихід.ціна", true},
    {"PRICE_OUT", "Відпуск.ціна", false},
    {"PRICE_SLL", "Продаж.ціна", true},
    {"SEND_STORAGE", "Відправник", true, 100},
    {"RECEIVE_STORAGE", "Одержувач", true, 100},
    {"CAGENT_INT", "Вн. контрагент", false, 100},
    {"CAGENT_EXT", "Зовн. контрагент", true, 120},
    {"CURRENT_AMOUNT", "Залишок", true},
    {"NOTE", "Примітка", false, 140},
    {"SERIAL_NUMB", "Серійний номер", false, 100},
    {"OPERATOR_NAME", "Оператор", true, 120},
};

}  // namespace

TdlgTovarHistExcise::TdlgTovarHistExcise(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgTovarHistExcise), QStringLiteral("dlgTovarHistExcise"),
                    parent),
      model_(std::make_unique<gui::DataSetModel>(fds_history_)),
      grid_(std::make_unique<gui::DataGrid>()) {
  setWindowTitle(QStringLiteral("Історія руху акцизного товару"));
  fds_history_.SetSelectSql("select * from get_tovarhistory_excise(:TOVAR_ID)");
  RegisterDataSet(fds_history_);
  grid_->setObjectName(QStringLiteral("egrHistory"));
  grid_->SetReadOnly(true);
  ContentLayout()->addWidget(grid_.get(), 1);
  FormCreate();
  // There may be no primary screen, and then the size is left alone. Otherwise the dialog takes
  // 80% of the free area in each direction: 1900 by 1000 becomes 1520 by 800.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    resize(screen->availableGeometry().size() * 0.8);
  }
}

TdlgTovarHistExcise::~TdlgTovarHistExcise() = default;

// Can be called again and again on the same dialog: an open set is closed first, so that the new
// item id applies to a fresh opening.
void TdlgTovarHistExcise::SetTovarID(int id) {
  if (fds_history_.Active()) {
    // Saved while the columns of the previous item are still there; LoadSettings at the end of
    // this method reads the settings back for the next item.
    SaveSettings();
    fds_history_.Close();
  }
  fds_history_.SetParam("TOVAR_ID", id);
  fds_history_.Open();
  // The model is attached once, after the first opening, and later items reuse it.
  if (grid_->source_model() == nullptr) {
    grid_->SetModel(model_.get());
  }
  common::ApplyFieldLabels(fds_history_, kHistoryLabels);
  // The query has no ORDER BY, so which movement is last depends on the order in which the
  // procedure returns its rows.
  fds_history_.Last();
  LoadSettings();
  tovar_id_ = id;
}

TfrmRpRestExcise::TfrmRpRestExcise(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmRpRestExcise, QStringLiteral("Залишки акцизного товару"), parent) {
  // ADDON is the markup in whole per cent, worked out from the prices before they are cast to two
  // decimals: bought at 24 and sold at 30 gives 30 * 100 / 24 - 100 = 25. A purchase price that is
  // null or zero gives 0, which also avoids a division by zero. The procedure's cgroup_id is
  // renamed to match the GROUP_ID label.
  fds_rests_ =
      &NewDataSet("fdsRests",
                  "select r.tovar_id, r.tovar_code, r.tovar_name, r.tovar_secname, r.tovar_shortdesc, "
                  "r.tovar_amount, cast(r.inc_price as numeric(18, 2)) as inc_price, "
                  "cast(r.out_price as numeric(18, 2)) as out_price, "
                  "iif(coalesce(r.inc_price, 0) = 0, 0, cast(r.out_price * 100 / r.inc_price - 100 as "
                  "integer)) as addon, r.inc_date, r.out_date, r.stor_id, r.storage, r.inc_summ, "
                  "r.out_summ, r.term_good, r.term_warn, r.cgroup_id as group_id, r.group_name "
                  "from select_rests_excise(:OID, :STORAGE_ID) r order by r.tovar_name, r.stor_id");
  rests_ = &NewGrid(*fds_rests_, "egrRests", kExciseLabels);
  QWidget* bar = NewBar({
      {"btnHistory", QStringLiteral("Історія документів"), [this] { ShowHistory(); }},
      {"btnPriceHistory", QStringLiteral("Історія зміни цін"), [this] { ShowPriceHistory(); }},
  });
  cmb_storage_ = AddChoice(bar, "cmbStorage", QString(), 130);
  MainPanel()->AddChild(bar, gui::Align::kTop, 36);
  MainPanel()->AddChild(rests_->grid.get(), gui::Align::kClient);
  // Only a starting value; InitChild puts the chosen storage in its place when it opens the set.
  fds_rests_->SetParam("STORAGE_ID", 0);
  // The group id comes through this link. The set does not open along with its master, because the
  // storage is not chosen until InitChild.
  fds_rests_->SetMaster(&mteGroupTree(), {.open_with_master = false});
  FormCreate();
}

TfrmRpRestExcise::~TfrmRpRestExcise() = default;

void TfrmRpRestExcise::InitChild() {
  DocumentType = kDocumentType;
  TfrmReportBase::InitChild();
  PrintingDS = fds_rests_;
  FillStorageChoice(*cmb_storage_, QStringLiteral("Всі склади"), true, false);
  // The user's own storage is preselected; if the list does not have it, the first entry is taken.
  if (!ChooseId(*cmb_storage_, Main().StorageID())) {
    cmb_storage_->setCurrentIndex(0);
  }
  SetStartDate(QDate::currentDate());
  Reopen(*fds_rests_, [this] { fds_rests_->SetParam("STORAGE_ID", ChosenId(*cmb_storage_)); });
}

void TfrmRpRestExcise::ShowHistory() {
  // Without a current row there is no item to read, so the button does nothing.
  if (!fds_rests_->Active() || fds_rests_->IsEmpty()) {
    return;
  }
  auto& history = common::SharedDialog<TdlgTovarHistExcise>(this);
  history.SetTovarID(static_cast<int>(fds_rests_->FieldByName("TOVAR_ID").AsInteger()));
  history.exec();
  rests_->grid->setFocus();
}

void TfrmRpRestExcise::ShowPriceHistory() {
  if (!fds_rests_->Active() || fds_rests_->IsEmpty()) {
    return;
  }
  const data::Field& code = fds_rests_->FieldByName("TOVAR_CODE");
  if (code.IsNull()) {
    // The lines below use the code as a value, so they count on RefuseReport not returning.
    RefuseReport(QStringLiteral("Для товарів без коду історію зміни цін відобразити неможливо."));
  }
  auto& prices = common::SharedDialog<TdlgPriceHistory>(this);
  prices.SetTovarName(QString::fromStdString(fds_rests_->FieldByName("TOVAR_NAME").AsString()));
  prices.SetTovarCode(QString::fromStdString(code.AsString()));
  // Only an accepted dialog leads to a re-read of the stock; closing it otherwise leaves the rows
  // as they are.
  if (prices.exec() == QDialog::Accepted) {
    fds_rests_->Refresh();
  }
  rests_->grid->setFocus();
}

}  // namespace warehouse
