/*
 * Four report windows on sales: goods sold by group, purchases of clients, goods of a supplier
 * with their order amounts, and the documents credited to distributors. The constructors create
 * the datasets, grids and button bars and give some parameters their start values; InitChild then
 * opens the data. Later choices change a parameter and reread the rows, and the captions with
 * totals are added up from the loaded rows rather than queried. Three windows hang a detail
 * dataset on a master, the group tree, the suppliers or the distributors, so moving in the master
 * decides which rows the detail shows. Where PeriodChanged is overridden, it does nothing until
 * the data has been opened.
 */
#include "warehouse/reports/sales_reports.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>

#include "common/core/shop/shop_codes.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "common/ui/money/payment_dialog.h"
#include "data/mem_tree.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/clients/discount_dialogs.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

// The document type GotoOrder passes to ShowDocument.
constexpr int kSupplierOrder = 6;
// The contragent type that the purchases report starts with, until a client or another type is
// picked.
constexpr int kRegularBuyers = 9;

common::TMainHost& Main() {
  return common::MainHost();
}

// The sum of a column over the rows of a dataset, as the footer of its grid adds it.
double ColumnSum(const data::DataSet& rows, const char* field) {
  double sum = 0;
  // A closed dataset totals 0, and so does a null cell below, so the caption methods need no
  // checks of their own.
  if (!rows.Active()) {
    return sum;
  }
  const int column = rows.FieldByName(field).index();
  for (int row = 0; row < rows.RecordCount(); ++row) {
    const fb::Value& value = rows.ValueAt(row, column);
    sum += value.IsNull() ? 0 : value.AsDouble();
  }
  return sum;
}

// Two decimals with the separators of the application's default locale, so the text is for display
// and not for parsing back.
QString Money(double value) {
  return QLocale().toString(value, 'f', 2);
}

constexpr common::TFieldLabel kSaleLabels[] = {
    {"GROUP_NAME", "Назва групи", true, 140},
    {"TOVAR_ID", "ІД товару", false, 60},
    {"TOVAR_CODE", "Код товару", true, 110},
    {"TOVAR_NAME", "Назва товару", true, 240},
    {"TOVAR_PRICE", "Собівартість", false, 100},
    {"SALE_AMOUNT", "Кількість", true},
    {"SALE_PRICE", "Вартість", true, 100},
    {"SALE_PAYED", "Ціна продаж", true},
    {"SALE_SPRICE", "Сума продаж", false, 100},
    {"SALE_INCR", "Дохід", true, 100},
    {"SALE_DISC", "Знижка", true},
};

constexpr common::TFieldLabel kGroupLabels[] = {
    {"GROUP_ID", "ІД групи", false, 60},     {"GROUP_NAME", "Назва групи", false, 160},
    {"OUT_NAME", "Група товару", true, 200}, {"OUT_AMOUNT", "Продано шт", false},
    {"INC_SUMM", "Закуп.сума", true, 100},   {"OUT_SUMM", "Продаж.сума", true, 100},
    {"ERN_SUMM", "Націнка", true, 100},
};

constexpr common::TFieldLabel kPurchaseLabels[] = {
    {"TOVAR_ID", "ІД товару", false, 60},        {"TOVAR_NAME", "Назва товару", true, 260},
    {"TOVAR_CODE", "Код товару", true, 110},     {"TOVAR_AMOUNT", "Кількість", true},
    {"TOVAR_INCPR", "Собівартість", true, 100},  {"TOVAR_OUTPR", "Рекоменд.ціна", true, 110},
    {"TOVAR_SLLPR", "Продажна ціна", true, 110}, {"TOVAR_SUMM", "Сума покупки", true, 110},
    {"TOVAR_NAVAR", "Сума націнки", true, 110},
};

constexpr common::TFieldLabel kSupplierLabels[] = {
    {"ID", "ІД", false, 50},
    {"NAME", "Назва постачальника", false, 200},
    {"ALIAS", "Робоча назва", true, 190},
    {"ADRESS", "Адреса", false},
    {"PHONE", "Телефон", false},
    {"PHAX", "Факс", false},
    {"EMAIL", "Е-пошта", false},
    {"IPN", "ІПН", false},
    {"EDRPOU", "ЄДРПОУ", false},
    {"MEM_DATE", "Памятна дата", false},
    {"CODE_EAN8", "Код", false},
};

constexpr common::TFieldLabel kProviderGoodsLabels[] = {
    {"TOVAR_ID", "ІД товару", false, 60},
    {"TOVAR_NAME", "Назва товару", true, 240},
    {"TOVAR_CODE", "Код товару", true, 110},
    {"TOVAR_TYPE", "Тип товару", false, 50},
    {"LAST_DATE", "Дата|поставки", true, 80},
    {"LAST_AMOUNT", "Кількість|поставки", true, 80},
    {"TOVAR_AMOUNT", "Поточний|залишок", true, 80},
    {"TOVAR_INC", "Закуп.|ціна", true, 80},
    {"TOVAR_SLL", "Відпуск.|ціна", true, 80},
    {"SUMM_INC", "Закуп.|сума", true, 95},
    {"SUMM_SLL", "Відпуск.|сума", true, 95},
    {"SOLD_W1", "Продано|тиждень назад", true, 105},
    {"SOLD_W2", "Продано|2 тижні назад", true, 105},
    {"SOLD_W3", "Продано|3 тижні назад", true, 105},
    {"SOLD_W4", "Продано|4 тижні назад", true, 105},
    {"ORDER_AMOUNT", "Замовлення", true, 85},
    {"SUMM_ORDER", "Сума|замовлення", true, 95},
    {"TERM_GOOD", "Придатний до", false, 100},
    {"TERM_WARN", "Попереджувати з", false, 100},
    {"ABC_GROUP", "АВС|група", true, 50},
};

constexpr common::TFieldLabel kDistributorLabels[] = {
    {"ID", "ІД", false, 50},     {"NAME", "Назва", false, 200}, {"ALIAS", "Скорочена назва", true, 180},
    {"ADRESS", "Адреса", false}, {"PHONE", "Телефон", true},    {"PHAX", "Факс", false},
    {"EMAIL", "Е-пошта", false},
};

constexpr common::TFieldLabel kMarketLabels[] = {
    {"ID", "№", false, 40},
    {"MARKETER_ID", "ІД дистриб'ютора", false, 60},
    {"MARKETER_NAME", "Дистриб'ютор", true, 140},
    {"CAGENT_ID", "ІД клієнта", false, 60},
    {"CAGENT_NAME", "Клієнт", true, 160},
    {"DOC_ID", "ІД документу", false, 60},
    {"DOC_TYPE", "Тип документу", false, 60},
    {"DOC_NAME", "Документ", true, 140},
    {"DOC_DATE", "Дата документу", true, 120},
    {"DOC_SUMM", "Сума по документу", true, 140},
    {"DOC_REDUCE", "Знижка", true},
    {"MARKETER_SUMM", "Бонусна сума", true, 115},
};

}  // namespace

// --- sales statistics ---------------------------------------------------------------------------------

TfrmRpSaleStat::TfrmRpSaleStat(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmRpSaleStat, QStringLiteral("Статистика продажів"), parent) {
  fds_sales_ = &NewDataSet("fdsSales",
                           "select * from getinfo_by_sales(:OID, null, :CAGENT_ID, :DATE_START, :DATE_STOP, "
                           ":STORAGE_ID) order by tovar_name");
  fds_groups_ =
      &NewDataSet("fdsGroups", "select * from select_sales_by_groups(:START_DATE, :STOP_DATE, :STORAGE_ID)");
  sales_ = &NewGrid(*fds_sales_, "egrSales", kSaleLabels);
  groups_ = &NewGrid(*fds_groups_, "egrGroups", kGroupLabels);
  QWidget* bar = NewBar({});
  cmb_storage_ = AddChoice(bar, "cmbStorage", QStringLiteral("Виберіть відділ"), 160);
  connect(cmb_storage_, &QComboBox::activated, this, [this](int index) { ChooseStorage(index); });
  lbl_summary_ = AddLabel(bar, "lblSummary");
  MainPanel()->AddChild(bar, gui::Align::kTop, 36);
  MainPanel()->AddChild(groups_->grid.get(), gui::Align::kBottom, 220);
  MainPanel()->AddSplitter(gui::Align::kBottom);
  MainPanel()->AddChild(sales_->grid.get(), gui::Align::kClient);
  // Start values, so that the queries can run before the user chooses: IntCagentChanged later
  // replaces CAGENT_ID and ChooseStorage replaces STORAGE_ID. The period is filled in InitChild.
  fds_sales_->SetParam("CAGENT_ID", 0);
  fds_sales_->SetParam("STORAGE_ID", 0);
  fds_groups_->SetParam("STORAGE_ID", 0);
  // No code here sets :OID; it is left to this link with the current node of the group tree. The
  // first opening is left to InitChild, which knows the period.
  fds_sales_->SetMaster(&mteGroupTree(), {.open_with_master = false});
  // The summary names the current group, so it has to be rewritten when the tree moves. The
  // returned handle is kept for the destructor.
  tree_listener_ = mteGroupTree().AddListener([this](const data::DataEvent& event) {
    if (event.kind == data::DataEvent::Kind::kCurrentChanged) {
      ShowSummary();
    }
  });
  FormCreate();
}

// The group tree belongs to the base window and outlives this one.
TfrmRpSaleStat::~TfrmRpSaleStat() {
  // The listener captures this window; left in place, the next move in the tree would call into a
  // destroyed object.
  mteGroupTree().RemoveListener(tree_listener_);
}

void TfrmRpSaleStat::InitChild() {
  DocumentType = kDocumentType;
  TfrmReportBase::InitChild();
  PrintingDS = fds_sales_;
  HeadersDS = fds_groups_;
  // Every sales point at first, whatever the workstation's storage.
  FillStorageChoice(*cmb_storage_, QStringLiteral("Всі точки продажу"), true, false);
  cmb_storage_->setCurrentIndex(0);
  Reopen(*fds_groups_, [this] { SetPeriodParams(*fds_groups_); });
  // This query calls its dates DATE_START and DATE_STOP, so the names are passed along; the groups
  // query uses START_DATE and STOP_DATE, which need no naming.
  Reopen(*fds_sales_, [this] { SetPeriodParams(*fds_sales_, "DATE_START", "DATE_STOP"); });
  ShowSummary();
}

QString TfrmRpSaleStat::SummaryText() {
  const data::MemTree& tree = mteGroupTree();
  // An empty tree or one without a current row has no field to read, so the group name stays blank
  // while the sums are still shown.
  const QString group = tree.IsEmpty() || tree.RecNo() < 0
                            ? QString()
                            : QString::fromStdString(tree.FieldByName("ONAME").AsString());
  // All four texts go into one arg call, which replaces the markers in a single pass. With chained
  // calls a group name containing "%2" would be taken for a marker itself.
  return QStringLiteral("Група товару %1. Загальна виручка: %2 Дохід: %3 Знижки: %4")
      .arg(group, Money(ColumnSum(*fds_sales_, "SALE_SPRICE")), Money(ColumnSum(*fds_sales_, "SALE_INCR")),
           Money(ColumnSum(*fds_sales_, "SALE_DISC")));
}

void TfrmRpSaleStat::ShowSummary() {
  if (lbl_summary_ != nullptr) {
    lbl_summary_->setText(SummaryText());
  }
}

void TfrmRpSaleStat::PeriodChanged() {
  // A period change can arrive before InitChild has opened the data; InitChild reads the current
  // period anyway, so nothing is lost by returning.
  if (!fds_sales_->Active()) {
    return;
  }
  TfrmReportBase::PeriodChanged();
  Reopen(*fds_groups_, [this] { SetPeriodParams(*fds_groups_); });
  Reopen(*fds_sales_, [this] { SetPeriodParams(*fds_sales_, "DATE_START", "DATE_STOP"); });
  ShowSummary();
}

void TfrmRpSaleStat::IntCagentChanged() {
  if (!fds_sales_->Active()) {
    return;
  }
  TfrmReportBase::IntCagentChanged();
  // The goods id is copied before the reread, because the current row is gone once the dataset
  // closes. Locate then brings the user back to the same goods among the new client's rows.
  const fb::Value current = fds_sales_->IsEmpty() ? fb::Value() : fds_sales_->FieldByName("TOVAR_ID").Value();
  // The groups query has no client parameter, so the lower grid is left as it is.
  Reopen(*fds_sales_, [this] { fds_sales_->SetParam("CAGENT_ID", IntCagent()); });
  if (!current.IsNull()) {
    fds_sales_->Locate("TOVAR_ID", current);
  }
  ShowSummary();
}

void TfrmRpSaleStat::ChooseStorage(int index) {
  // Has an effect when the storage is chosen from code; after a user's choice the index is already
  // set. ChosenId reads the box, so the index must be set first.
  cmb_storage_->setCurrentIndex(index);
  const int storage = ChosenId(*cmb_storage_);
  // Both grids get the same storage, otherwise the group totals below would describe another sales
  // point than the goods above.
  Reopen(*fds_sales_, [&] { fds_sales_->SetParam("STORAGE_ID", storage); });
  Reopen(*fds_groups_, [&] { fds_groups_->SetParam("STORAGE_ID", storage); });
  ShowSummary();
}

void TfrmRpSaleStat::ScanBarcode(const QString& code) {
  TfrmReportBase::ScanBarcode(code);
  // Scanning moves the cursor to the goods with that code among the rows already loaded; it does
  // not change the filter.
  fds_sales_->Locate("TOVAR_CODE", fb::Value(code.toStdString()));
}

// --- client purchases ---------------------------------------------------------------------------------

TfrmRpClientsPurchases::TfrmRpClientsPurchases(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmRpClientsPurchases, QStringLiteral("Звіт по покупках контрагентів"),
                     parent) {
  fds_purchases_ =
      &NewDataSet("fdsPurchases",
                  "select * from getinfo_by_cagent_purchase(:CAGENT, :CTYPE, :DATE_START, :DATE_STOP) "
                  "order by tovar_name");
  purchases_ = &NewGrid(*fds_purchases_, "egrPurchases", kPurchaseLabels);
  QWidget* bar = NewBar({
      {"btnFirst", QStringLiteral("Перший запис"), [this] { fds_purchases_->First(); }},
      {"btnLast", QStringLiteral("Останній запис"), [this] { fds_purchases_->Last(); }},
      {"btnSelectClient", QStringLiteral("Вибрати контрагента"), [this] { SelectClient(); }},
      {"btnSelectType", QStringLiteral("Вибрати групу контрагентів"), [this] { SelectClientType(); }},
  });
  lbl_totals_ = AddLabel(bar, "lblTotals");
  MainPanel()->AddChild(bar, gui::Align::kTop, 36);
  MainPanel()->AddChild(purchases_->grid.get(), gui::Align::kClient);
  // CAGENT and CTYPE are alternatives: one carries a value and the other is null, here as in
  // SetClient and SetClientType.
  fds_purchases_->SetParam("CAGENT", fb::Value());
  fds_purchases_->SetParam("CTYPE", kRegularBuyers);
  FormCreate();
}

TfrmRpClientsPurchases::~TfrmRpClientsPurchases() = default;

void TfrmRpClientsPurchases::InitChild() {
  DocumentType = kDocumentType;
  TfrmReportBase::InitChild();
  PrintingDS = fds_purchases_;
  // The period goes in here while the client filter keeps the constructor's values, so the first
  // report covers the starting client type.
  Reopen(*fds_purchases_, [this] { SetPeriodParams(*fds_purchases_, "DATE_START", "DATE_STOP"); });
  ShowTotals();
}

void TfrmRpClientsPurchases::ShowTotals() {
  lbl_totals_->setText(QStringLiteral("Сума продаж: %1. Сума націнки: %2.")
                           .arg(Money(ColumnSum(*fds_purchases_, "TOVAR_SUMM")),
                                Money(ColumnSum(*fds_purchases_, "TOVAR_NAVAR"))));
}

void TfrmRpClientsPurchases::PeriodChanged() {
  if (!fds_purchases_->Active()) {
    return;
  }
  TfrmReportBase::PeriodChanged();
  Reopen(*fds_purchases_, [this] { SetPeriodParams(*fds_purchases_, "DATE_START", "DATE_STOP"); });
  ShowTotals();
}

// Switches the report from a client type to one client. Both parameters change inside the same
// Reopen callback, so the old type is not combined with the new client.
void TfrmRpClientsPurchases::SetClient(int client_id) {
  Reopen(*fds_purchases_, [&] {
    fds_purchases_->SetParam("CTYPE", fb::Value());
    fds_purchases_->SetParam("CAGENT", client_id);
  });
  ShowTotals();
}

// The reverse of SetClient: the single client is cleared and the type takes over.
void TfrmRpClientsPurchases::SetClientType(int ctype) {
  Reopen(*fds_purchases_, [&] {
    fds_purchases_->SetParam("CAGENT", fb::Value());
    fds_purchases_->SetParam("CTYPE", ctype);
  });
  ShowTotals();
}

void TfrmRpClientsPurchases::SelectClient() {
  auto& picker = common::SharedDialog<common::TdlgSelCAgent>(this);
  // Cancelling leaves the filter and the rows as they were.
  if (picker.exec() == QDialog::Accepted) {
    SetClient(picker.CID());
  }
}

void TfrmRpClientsPurchases::SelectClientType() {
  auto& types = common::SharedDialog<TdlgSelCAgentType>(this);
  if (types.exec() == QDialog::Accepted) {
    SetClientType(types.CTypeID());
  }
}

// --- sales by supplier --------------------------------------------------------------------------------

TfrmRpSalesByProvider::TfrmRpSalesByProvider(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmRpSalesByProvider,
                     QStringLiteral("Статистика продаж по постачальниках"), parent) {
  fds_suppliers_ =
      &NewDataSet("fdsSuppliers",
                  "select id, name, alias, adress, phone, phax, email, ipn, edrpou, mem_date, code_ean8 "
                  "from r_contragents where deleted = 0 and ctype in (2, 5) order by alias");
  // The where clause compares OPERATOR_ID with itself, which holds for every row, null included,
  // so it filters nothing. It makes OPERATOR_ID a parameter of this query, and the update
  // statement below needs the same parameter for the order.
  fds_goods_ = &NewDataSet("fdsGoods",
                           "select * from get_sales_by_prov(:ID, :DATE_FROM, :STORAGE_ID) where "
                           "cast(:OPERATOR_ID as integer) is not distinct from :OPERATOR_ID");
  // Rereads a single goods row by its TOVAR_ID, the key field set below, instead of the supplier's
  // whole list.
  fds_goods_->SetRefreshSql(
      "select * from get_sales_by_prov(:ID, :DATE_FROM, :STORAGE_ID) where tovar_id = :TOVAR_ID");
  // An order amount goes into the supplier's open order.
  fds_goods_->SetUpdateSql("execute procedure additem_to_order(:ID, :TOVAR_ID, :ORDER_AMOUNT, :OPERATOR_ID)");
  fds_goods_->set_key_fields({"TOVAR_ID"});
  fds_goods_->set_auto_commit(true);
  // No code here sets :ID; it comes from the current supplier, so moving in the left grid changes
  // the goods on the right and the supplier whose order is filled.
  fds_goods_->SetMaster(fds_suppliers_);
  // A typed order amount changes the order sum in the caption, so the totals are added up again
  // after the post.
  fds_goods_->after_post = [this](data::DataSet&) { ShowTotals(); };
  suppliers_ = &NewGrid(*fds_suppliers_, "egrSuppliers", kSupplierLabels);
  goods_ = &NewGrid(*fds_goods_, "egrGoods", kProviderGoodsLabels);
  // Opens the grid for typing as a whole; InitChild then locks the columns other than
  // ORDER_AMOUNT.
  goods_->grid->SetReadOnly(false);
  // The column is ignored, so a whole row gets one style. The text colour warns about dates or the
  // goods type, and the background shows the ABC group, each decided without regard to the other.
  goods_->grid->SetCellStyler([this](int row, int) {
    gui::CellStyle style;
    const data::SqlDataSet& rows = *fds_goods_;
    // A row outside the loaded records, as can be asked for while the data changes, gets the
    // default style instead of a read past the end.
    if (row < 0 || row >= rows.RecordCount()) {
      return style;
    }
    // Reads the row being painted by its index; going through the current record would give each
    // painted row the values of the selected one.
    const auto value = [&](const char* name) { return rows.ValueAt(row, rows.FieldByName(name).index()); };
    // A missing date becomes an invalid QDate, which compares as earlier than any real date.
    // Without the isValid checks below, goods without dates would turn red.
    const auto day = [&](const char* name) -> QDate {
      const fb::Value date = value(name);
      if (!date.Is<fb::Date>()) {
        return {};
      }
      const fb::Date d = date.Get<fb::Date>();
      return QDate(d.year, d.month, d.day);
    };
    const double stock = value("TOVAR_AMOUNT").IsNull() ? 0 : value("TOVAR_AMOUNT").AsDouble();
    const QDate warn = day("TERM_WARN");
    const QDate good = day("TERM_GOOD");
    const QDate today = QDate::currentDate();
    // Red needs stock above 0.01, so sold-out goods are not flagged. The two dates differ by a
    // day: a TERM_WARN of today is not yet red, since it must lie before today, while a TERM_GOOD
    // of today is, since today is before tomorrow. Red wins over the grey of goods type 3.
    if (stock > 0.01 && ((warn.isValid() && warn < today) || (good.isValid() && good < today.addDays(1)))) {
      style.foreground = QColor(255, 0, 0);
    } else if (!value("TOVAR_TYPE").IsNull() && value("TOVAR_TYPE").AsInt64() == 3) {
      style.foreground = QColor(Qt::gray);
    }
    const fb::Value abc = value("ABC_GROUP");
    // Null counts as 0, and a group other than 1, 2 or 3 leaves the background as it is.
    const int group = abc.IsNull() ? 0 : static_cast<int>(abc.AsInt64());
    if (group == 1) {
      style.background = QColor(250, 128, 114);
    } else if (group == 2) {
      style.background = QColor(255, 160, 122);
    } else if (group == 3) {
      style.background = QColor(255, 228, 181);
    }
    return style;
  });
  QWidget* bar = NewBar({
      {"btnHistory", QStringLiteral("Історія руху товару"), [this] { ShowGoodsHistory(); }},
      {"btnGotoOrder", QStringLiteral("Перейти до замовлення"), [this] { GotoOrder(); }},
  });
  cmb_storage_ = AddChoice(bar, "cmbStorage", QStringLiteral("для магазину"), 160);
  connect(cmb_storage_, &QComboBox::activated, this, [this](int index) { ChooseStorage(index); });
  edt_date_ = new QDateEdit(bar);
  edt_date_->setObjectName(QStringLiteral("edtDateFrom"));
  edt_date_->setCalendarPopup(true);
  // The cast is unchecked and relies on NewBar giving the bar a QHBoxLayout. Both widgets are
  // inserted at position 0, the date first and its label second, so the label ends up to the left
  // of the date.
  auto* layout = static_cast<QHBoxLayout*>(bar->layout());
  layout->insertWidget(0, edt_date_);
  layout->insertWidget(0, new QLabel(QStringLiteral("Аналізувати від"), bar));
  // editingFinished comes on Enter or when the field loses focus, so the goods are not queried
  // again for each digit typed.
  connect(edt_date_, &QDateEdit::editingFinished, this, [this] { SetAnalysisDate(edt_date_->date()); });
  lbl_totals_ = AddLabel(bar, "lblTotals");
  MainPanel()->AddChild(bar, gui::Align::kTop, 36);
  MainPanel()->AddChild(suppliers_->grid.get(), gui::Align::kLeft, 240);
  MainPanel()->AddSplitter(gui::Align::kLeft);
  MainPanel()->AddChild(goods_->grid.get(), gui::Align::kClient);
  // The totals cover the goods of one supplier, so they are redone when another is selected.
  connect(suppliers_->grid.get(), &gui::DataGrid::CurrentRowChanged, this, [this] { ShowTotals(); });
  FormCreate();
}

TfrmRpSalesByProvider::~TfrmRpSalesByProvider() = default;

void TfrmRpSalesByProvider::InitChild() {
  DocumentType = kDocumentType;
  TfrmReportBase::InitChild();
  PrintingDS = fds_goods_;
  HeaderDS = fds_suppliers_;
  FillStorageChoice(*cmb_storage_, QString(), false, false);
  // The workstation's own storage is preferred; when the list does not have it, the first entry is
  // taken, and an empty list leaves nothing chosen.
  if (!ChooseId(*cmb_storage_, Main().StorageID()) && cmb_storage_->count() > 0) {
    cmb_storage_->setCurrentIndex(0);
  }
  edt_date_->setDate(StartDate());
  // The parameters must be in place before the suppliers are opened below: nothing in this method
  // opens the goods, which come with their master.
  fds_goods_->SetParam("OPERATOR_ID", Main().UserID());
  fds_goods_->SetParam("DATE_FROM", DateParam(StartDate()));
  fds_goods_->SetParam("STORAGE_ID", ChosenId(*cmb_storage_));
  Reopen(*fds_suppliers_, [] {});
  // Only the order amount is typed.
  for (int column = 0; column < goods_->grid->ColumnCount(); ++column) {
    const bool typed = goods_->grid->Column(column).field_name == QLatin1String("ORDER_AMOUNT");
    goods_->grid->UpdateColumn(column, [typed](gui::GridColumn& c) { c.read_only = !typed; });
  }
  ShowTotals();
}

// Runs the goods query again after a parameter change and leaves the suppliers open, so the
// selected supplier stays. While the goods are closed it does nothing, and the new parameter waits
// for the next opening. The settings are saved before the close and loaded after the open, so the
// order of these four calls matters.
void TfrmRpSalesByProvider::Reread() {
  if (!fds_goods_->Active()) {
    return;
  }
  SaveSettings();
  fds_goods_->Close();
  fds_goods_->Open();
  LoadSettings();
  ShowTotals();
}

void TfrmRpSalesByProvider::SetAnalysisDate(const QDate& day) {
  // Setting the date from code does not emit editingFinished, so this does not start a second
  // reread.
  edt_date_->setDate(day);
  fds_goods_->SetParam("DATE_FROM", DateParam(day));
  Reread();
}

void TfrmRpSalesByProvider::ChooseStorage(int index) {
  cmb_storage_->setCurrentIndex(index);
  fds_goods_->SetParam("STORAGE_ID", ChosenId(*cmb_storage_));
  Reread();
}

QString TfrmRpSalesByProvider::TotalsText() {
  return QStringLiteral(
             "Сума товарного залишку від постачальника: прихідна %1, продажна %2. Сума поточного замовлення: "
             "%3.")
      .arg(Money(ColumnSum(*fds_goods_, "SUMM_INC")), Money(ColumnSum(*fds_goods_, "SUMM_SLL")),
           Money(ColumnSum(*fds_goods_, "SUMM_ORDER")));
}

// Called after a post and on each change of supplier, where an exception from a missing field
// would escape into the event handling. A failure is logged and the old caption stays.
void TfrmRpSalesByProvider::ShowTotals() {
  try {
    lbl_totals_->setText(TotalsText());
  } catch (const std::exception&) {
    Main().WriteToLog("Failed to update lblTotals.Caption probably because of failing settings.",
                      common::LogLevel::kDebug);
  }
}

void TfrmRpSalesByProvider::ShowGoodsHistory() {
  // Both checks are needed: without a current row there is no name or id to hand over.
  if (!fds_goods_->Active() || fds_goods_->IsEmpty()) {
    return;
  }
  auto& history = common::SharedDialog<common::TdlgTovarHistory>(this);
  history.SetTovarName(QString::fromStdString(fds_goods_->FieldByName("TOVAR_NAME").AsString()));
  history.SetTovarID(static_cast<int>(fds_goods_->FieldByName("TOVAR_ID").AsInteger()));
  history.exec();
}

void TfrmRpSalesByProvider::GotoOrder() {
  if (!fds_suppliers_->Active() || fds_suppliers_->IsEmpty()) {
    return;
  }
  // Finds the supplier's undeleted order with the highest id among those dated within the last 30
  // days: of orders 40 and 52 it opens 52. Older orders are passed over even if nothing newer
  // exists, and the id is then 0.
  fb::Statement order(Main().ftrRead(),
                      "select first 1 id from out_order where ext_contragent = :ID and deleted = 0 and "
                      "doc_date > dateadd(-30 day to current_date) order by id desc");
  order.SetParam("ID", fds_suppliers_->FieldByName("ID").Value());
  order.Execute();
  const int id = order.Fetch() ? static_cast<int>(order.Get(0).AsInt64()) : 0;
  Main().ShowDocument(id, kSupplierOrder, 0, 0, -1);
}

// --- network marketing --------------------------------------------------------------------------------

TfrmRpNetMarketing::TfrmRpNetMarketing(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmRpNetMarketing, QStringLiteral("Звіт про мережевий маркетинг"),
                     parent) {
  fds_distributors_ = &NewDataSet("fdsDistributors",
                                  "select id, name, alias, adress, phone, phax, email from r_contragents "
                                  "where ctype = 8 and deleted = 0 order by alias");
  fds_report_ = &NewDataSet("fdsReport", "select * from getinfo_by_netmarket(:ID, :START_DATE, :STOP_DATE)");
  fds_report_->SetMaster(fds_distributors_);
  // The report starts with a null period, and InitChild leaves it so; the working period first
  // reaches this query in PeriodChanged.
  fds_report_->SetParam("START_DATE", fb::Value());
  fds_report_->SetParam("STOP_DATE", fb::Value());
  distributors_ = &NewGrid(*fds_distributors_, "egrDistributors", kDistributorLabels);
  report_ = &NewGrid(*fds_report_, "egrReport", kMarketLabels);
  QWidget* bar = NewBar({
      {"btnFirst", QStringLiteral("Перший запис"), [this] { fds_report_->First(); }},
      {"btnLast", QStringLiteral("Останній запис"), [this] { fds_report_->Last(); }},
      {"btnGotoDoc", QStringLiteral("Перейти до виділеного документу"), [this] { GotoDocument(); }},
      {"btnPay", QStringLiteral("Вирівняти до нуля"), [this] { PayDistributor(); }},
  });
  MainPanel()->AddChild(bar, gui::Align::kTop, 36);
  MainPanel()->AddChild(distributors_->grid.get(), gui::Align::kLeft, 240);
  MainPanel()->AddSplitter(gui::Align::kLeft);
  MainPanel()->AddChild(report_->grid.get(), gui::Align::kClient);
  FormCreate();
}

TfrmRpNetMarketing::~TfrmRpNetMarketing() = default;

void TfrmRpNetMarketing::InitChild() {
  DocumentType = kDocumentType;
  TfrmReportBase::InitChild();
  PrintingDS = fds_report_;
  // The distributor query has no parameters, hence the empty callback. The report is the detail of
  // this dataset and is not opened separately.
  Reopen(*fds_distributors_, [] {});
}

void TfrmRpNetMarketing::PeriodChanged() {
  if (!fds_report_->Active()) {
    return;
  }
  TfrmReportBase::PeriodChanged();
  // Only the report depends on the period, so the distributor list keeps its rows and its current
  // one.
  Reopen(*fds_report_, [this] { SetPeriodParams(*fds_report_); });
}

void TfrmRpNetMarketing::GotoDocument() {
  if (!fds_report_->Active() || fds_report_->IsEmpty()) {
    return;
  }
  // The rows may refer to documents of different types, so the type is taken from the row along
  // with the id.
  Main().ShowDocument(static_cast<int>(fds_report_->FieldByName("DOC_ID").AsInteger()),
                      static_cast<int>(fds_report_->FieldByName("DOC_TYPE").AsInteger()), 0, 0, -1);
}

void TfrmRpNetMarketing::PayDistributor() {
  if (!fds_distributors_->Active() || fds_distributors_->IsEmpty()) {
    return;
  }
  auto& payment = common::SharedDialog<common::TdlgPayment>(this);
  // The dialog object is shared, so its fields are set anew before it is shown, rather than left
  // over from an earlier use. The id of -1 marks that no payment exists yet; a positive one is
  // expected back.
  payment.SetPaymentID(-1);
  // Money goes from the internal contragent to the selected distributor, which is why the payment
  // is marked as not incoming.
  payment.SetSenderID(IntCagent());
  payment.SetReceiverID(static_cast<int>(fds_distributors_->FieldByName("ID").AsInteger()));
  payment.SetIncoming(false);
  payment.SetPayForm(2);
  payment.SetPayType(1);
  payment.SetSumm(fb::Numeric{0, -2});
  payment.SetReason(QStringLiteral("Оплата дистриб'ютору"));
  // The number is a scaled integer: 10000 with scale -4 is a rate of 1.0000, just as 0 with scale
  // -2 above is a sum of 0.00.
  payment.SetCource(fb::Numeric{10000, -4});
  payment.SetCurrency(1);
  payment.SetUserID(Main().UserID());
  // Besides a cancelled dialog, this stops an accepted one that gives no payment id, since the
  // updates below would have no row to change.
  if (payment.exec() != QDialog::Accepted || payment.PaymentID() <= 0) {
    return;
  }
  // Booked for the workplace: its storage and cash desk, then posted.
  common::InOwnTransaction(Main().fdbMain(), [&](fb::Transaction& transaction) {
    // The payment is unposted while its storage and cash desk change, and posted by the second
    // statement. Both run in the one transaction, so the unposted state in between is not left
    // behind as a separate step.
    fb::Statement place(
        transaction,
        "update m_money set commited = 0, storage = :STORAGE, cachedesk = coalesce(:CASHDESK, "
        "cachedesk) where id = :ID");
    place.SetParam("STORAGE", Main().StorageID());
    // A workplace without a cash desk sends null, and coalesce then keeps the desk the payment
    // already has: desk 0 changes nothing, desk 4 replaces it. The storage has no such fallback
    // and is overwritten.
    place.SetParam("CASHDESK", Main().CachedeskID() > 0 ? fb::Value(Main().CachedeskID()) : fb::Value());
    place.SetParam("ID", payment.PaymentID());
    place.Execute();
    fb::Statement post(transaction, "update m_money set commited = 1 where id = :ID");
    post.SetParam("ID", payment.PaymentID());
    post.Execute();
  });
  // Rereads with unchanged parameters, after the transaction, so that the rows reflect the payment
  // as booked.
  Reopen(*fds_report_, [] {});
}

}  // namespace warehouse
