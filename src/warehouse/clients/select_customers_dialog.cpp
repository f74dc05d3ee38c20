/*
 * Asks for up to four criteria for picking clients and turns the ticked ones into a TSmsSelection.
 * Each check box switches its own inputs on and off, and OK is available only while at least one
 * box is ticked. The dialog can be reused: ResetCriteria puts back the defaults before each
 * showing, and Selection is read after it was accepted. Selection leaves unticked criteria unset,
 * whatever their inputs still hold, and refuses a sum that is not a number.
 */
#include "warehouse/clients/select_customers_dialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/ui/windows/input_error.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

// How far before the current year the default range of years begins; it ends with last year, so in
// 2024 it runs from 2022 to 2023.
constexpr int kYearsBack = 2;

QDateEdit* NewDateEdit(const char* name, QWidget* parent) {
  auto* edit = new QDateEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  return edit;
}

QSpinBox* NewYearEdit(const char* name, QWidget* parent) {
  auto* edit = new QSpinBox(parent);
  edit->setObjectName(QString::fromLatin1(name));
  // A value set outside these limits is brought to the nearest one by the spin box.
  edit->setRange(1900, 2200);
  return edit;
}

fb::Date DateOf(const QDate& date) {
  return {date.year(), date.month(), date.day()};
}

}  // namespace

TdlgSelCustomers::TdlgSelCustomers(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgSelCustomers), QStringLiteral("dlgSelCustomers"),
                            parent) {
  setWindowTitle(QStringLiteral("Вкажіть параметри відбору клієнтів"));
  auto* grid = new QGridLayout;
  chb_mem_date_ = new QCheckBox(QStringLiteral("Пам'ятна дата у проміжку від"), this);
  chb_mem_year_ = new QCheckBox(QStringLiteral("Пам'ятний рік у проміжку від"), this);
  chb_purchase_date_ = new QCheckBox(QStringLiteral("Зроблена хоч одна покупка після"), this);
  chb_purchase_summ_ = new QCheckBox(QStringLiteral("Загальна сума покупок не менша ніж"), this);
  chb_mem_date_->setObjectName(QStringLiteral("chbMemDate"));
  chb_mem_year_->setObjectName(QStringLiteral("chbMemYear"));
  chb_purchase_date_->setObjectName(QStringLiteral("chbPurchaseDate"));
  chb_purchase_summ_->setObjectName(QStringLiteral("chbPurchaseSumm"));
  edt_mem_date_from_ = NewDateEdit("edtMemDateFrom", this);
  edt_mem_date_to_ = NewDateEdit("edtMemDateTo", this);
  edt_mem_year_from_ = NewYearEdit("edtMemYearFrom", this);
  edt_mem_year_to_ = NewYearEdit("edtMemYearTo", this);
  edt_purchase_date_ = NewDateEdit("edtPurchaseDate", this);
  edt_purchase_summ_ = new QLineEdit(this);
  edt_purchase_summ_->setObjectName(QStringLiteral("edtPurchaseSumm"));
  grid->addWidget(chb_mem_date_, 0, 0);
  grid->addWidget(edt_mem_date_from_, 0, 1);
  grid->addWidget(edt_mem_date_to_, 0, 2);
  grid->addWidget(chb_mem_year_, 1, 0);
  grid->addWidget(edt_mem_year_from_, 1, 1);
  grid->addWidget(edt_mem_year_to_, 1, 2);
  grid->addWidget(chb_purchase_date_, 2, 0);
  grid->addWidget(edt_purchase_date_, 2, 1);
  grid->addWidget(chb_purchase_summ_, 3, 0);
  grid->addWidget(edt_purchase_summ_, 3, 1);
  ContentLayout()->addLayout(grid);
  ContentLayout()->addStretch(1);
  // One handler serves all four boxes, since the state of OK depends on them together.
  for (QCheckBox* box : {chb_mem_date_, chb_mem_year_, chb_purchase_date_, chb_purchase_summ_}) {
    connect(box, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  }
  ResetCriteria(QDate::currentDate());
  FormCreate();
}

// Takes the day as a parameter, so the defaults follow from the argument and not from the clock.
void TdlgSelCustomers::ResetCriteria(const QDate& today) {
  const QDate month_start(today.year(), today.month(), 1);
  edt_mem_date_from_->setDate(month_start);
  // The first of the next month less one day gives the month's last day whatever its length: from
  // 1 February 2024, 1 March less a day is 29 February.
  edt_mem_date_to_->setDate(month_start.addMonths(1).addDays(-1));
  edt_mem_year_from_->setValue(today.year() - kYearsBack);
  edt_mem_year_to_->setValue(today.year() - 1);
  edt_purchase_date_->setDate(QDate(today.year(), 1, 1));
  edt_purchase_summ_->clear();
  for (QCheckBox* box : {chb_mem_date_, chb_mem_year_, chb_purchase_date_, chb_purchase_summ_}) {
    box->setChecked(false);
  }
  // Needed even after the loop: setChecked on a box that is already clear sends no toggled signal,
  // so in a new dialog the inputs and OK would stay enabled.
  UpdateControls();
}

void TdlgSelCustomers::UpdateControls() {
  edt_mem_date_from_->setEnabled(MemDateUsed());
  edt_mem_date_to_->setEnabled(MemDateUsed());
  edt_mem_year_from_->setEnabled(MemYearUsed());
  edt_mem_year_to_->setEnabled(MemYearUsed());
  edt_purchase_date_->setEnabled(PurchaseDateUsed());
  edt_purchase_summ_->setEnabled(PurchaseSummUsed());
  // Without a ticked box the selection would hold no criterion, and QueueClientsBySelection would
  // then queue every client with a sales check.
  btnOK()->setEnabled(MemDateUsed() || MemYearUsed() || PurchaseDateUsed() || PurchaseSummUsed());
}

bool TdlgSelCustomers::MemDateUsed() const {
  return chb_mem_date_->isChecked();
}
bool TdlgSelCustomers::MemYearUsed() const {
  return chb_mem_year_->isChecked();
}
bool TdlgSelCustomers::PurchaseDateUsed() const {
  return chb_purchase_date_->isChecked();
}
bool TdlgSelCustomers::PurchaseSummUsed() const {
  return chb_purchase_summ_->isChecked();
}
QDate TdlgSelCustomers::MemDateFrom() const {
  return edt_mem_date_from_->date();
}
QDate TdlgSelCustomers::MemDateTo() const {
  return edt_mem_date_to_->date();
}
int TdlgSelCustomers::MemYearFrom() const {
  return edt_mem_year_from_->value();
}
int TdlgSelCustomers::MemYearTo() const {
  return edt_mem_year_to_->value();
}
QDate TdlgSelCustomers::PurchaseDate() const {
  return edt_purchase_date_->date();
}
QString TdlgSelCustomers::PurchaseSumm() const {
  return edt_purchase_summ_->text();
}

// The ends of a range are passed on as entered, without comparing them; with the first later than
// the second, the SQL's "between" finds nobody.
TSmsSelection TdlgSelCustomers::Selection() const {
  TSmsSelection selection;
  if (MemDateUsed()) {
    selection.mem_dates = std::pair{DateOf(MemDateFrom()), DateOf(MemDateTo())};
  }
  if (MemYearUsed()) {
    selection.mem_years = std::pair{MemYearFrom(), MemYearTo()};
  }
  if (PurchaseDateUsed()) {
    selection.purchase_after = DateOf(PurchaseDate());
  }
  if (PurchaseSummUsed()) {
    // "1 000,50" arrives in the selection as "1000.50". An empty input gives nothing, like any
    // other text without digits.
    selection.purchase_sum = AmountOf(PurchaseSumm().toStdString());
    // An unset sum means "no such criterion" to the query, so passing it on would silently widen
    // the selection to clients of any total. The error carries the input field it concerns.
    if (!selection.purchase_sum) {
      throw common::TInputError(edt_purchase_summ_, QStringLiteral("Сума покупок має бути числом."));
    }
  }
  return selection;
}

}  // namespace warehouse
