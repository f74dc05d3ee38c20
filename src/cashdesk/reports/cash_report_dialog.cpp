/*
 * Shows the daily report of one cash desk as a goods table with a total, plus paired text columns
 * for the day's summary and for the sums per cashier. Opening the window and pressing the refresh
 * button take the same path: the report is read from the main database into report_, and the
 * widgets are then rebuilt from that copy alone. A scan does not read the report again but
 * searches the text of the table's first column, so it finds only goods listed by the last
 * refresh. A serial number is first turned into a goods code by a query and then follows the
 * barcode path.
 */
#include "cashdesk/reports/cash_report_dialog.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

#include "base/numbers/format_float.h"
#include "base/time/date_serial.h"
#include "cashdesk/windows/window_classes.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"

namespace cashdesk {
namespace {

constexpr int kCodeColumn = 0;

QString Money(base::Currency value) {
  return QString::fromStdString(base::FormatCurr("0.00", value));
}

// The parent owns the label, so nothing here deletes it; the object name makes it reachable
// through findChild.
QLabel* NamedLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

TdlgCashReport::TdlgCashReport(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgCashReport), QStringLiteral("dlgCashReport"), parent) {
  setWindowTitle(QStringLiteral("Звіт по касі за день"));
  goods_ = new QTableWidget(this);
  goods_->setObjectName(QStringLiteral("edbIncoming"));
  goods_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  goods_->setSelectionBehavior(QAbstractItemView::SelectRows);
  goods_->setColumnCount(6);
  goods_->setHorizontalHeaderLabels({QStringLiteral("Код товару"), QStringLiteral("Назва товару"),
                                     QStringLiteral("Продажна ціна"), QStringLiteral("Кількість"),
                                     QStringLiteral("Сума"), QStringLiteral("Валюта")});
  // Section 1 is the goods name: it takes whatever width the other columns leave.
  goods_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  ContentLayout()->addWidget(goods_, 1);
  lbl_goods_total_ = NamedLabel("lblGoodsTotal", this);
  lbl_goods_total_->setAlignment(Qt::AlignRight);
  ContentLayout()->addWidget(lbl_goods_total_);
  auto* totals = new QGridLayout();
  lbl_results_ = NamedLabel("lblResults", this);
  lbl_digits_ = NamedLabel("lblDigits", this);
  lbl_digits_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  lbl_surname_ = NamedLabel("lblSurname", this);
  lbl_sum_per_worker_ = NamedLabel("lblSumPerWorker", this);
  lbl_sum_per_worker_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  totals->addWidget(lbl_results_, 0, 0, Qt::AlignTop);
  totals->addWidget(lbl_digits_, 0, 1);
  totals->addWidget(lbl_surname_, 0, 2, Qt::AlignTop);
  totals->addWidget(lbl_sum_per_worker_, 0, 3);
  // Column 4 holds no widget. As the only column with a stretch factor it takes the spare width
  // and keeps the four labels together on the left.
  totals->setColumnStretch(4, 1);
  totals->setHorizontalSpacing(10);
  ContentLayout()->addLayout(totals);
  btn_refresh_ = new QPushButton(QStringLiteral("Оновити"), this);
  btn_refresh_->setObjectName(QStringLiteral("btnRefresh"));
  btn_refresh_->setToolTip(QStringLiteral("Оновити звіт"));
  // Keeps Enter from pressing this button as a dialog's automatic default, which would read the
  // report again.
  btn_refresh_->setAutoDefault(false);
  ContentLayout()->addWidget(btn_refresh_, 0, Qt::AlignLeft);
  connect(btn_refresh_, &QPushButton::clicked, this, &TdlgCashReport::btnRefreshClick);
}

void TdlgCashReport::FormShow() {
  TfrmParentDlg::FormShow();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Nine tenths of the area the desktop leaves free: 1920 x 1040 available gives 1728 x 936.
    resize(screen->availableSize() * 0.9);
  }
  // The first reading happens here and not in the constructor, so report_ is still empty in a
  // dialog that has not been shown.
  btnRefreshClick();
}

void TdlgCashReport::btnRefreshClick() {
  common::TMainHost* main = &common::MainHost();
  // The current moment is passed at each refresh, not the one when the window was opened. If the
  // reading throws, ShowReport is not reached and the table keeps its rows.
  report_ = ReadCashReport(main->fdbMain(), main->StorageID(), main->CachedeskID(), base::Now());
  ShowReport();
}

void TdlgCashReport::ShowReport() {
  // Dropping the rows first makes a repeated refresh replace the list instead of adding to it; the
  // table deletes its old items itself.
  goods_->setRowCount(0);
  base::Currency total;
  for (const TCashReportGoods& line : report_.goods) {
    const int row = goods_->rowCount();
    goods_->insertRow(row);
    // The order must match the header labels set in the constructor and the range of right-aligned
    // columns below.
    const QString cells[] = {QString::fromStdString(line.code),
                             QString::fromStdString(line.name),
                             Money(line.price),
                             QString::fromStdString(base::FormatFloat("0.###", line.amount)),
                             Money(line.summ),
                             QString::fromStdString(line.currency)};
    for (int column = 0; column < 6; ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      if (column >= 2 && column <= 4) {
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      }
      // The table takes ownership of the item.
      goods_->setItem(row, column, item);
    }
    total = total + line.summ;
  }
  // A goods code cut is no code.
  goods_->resizeColumnToContents(kCodeColumn);
  lbl_goods_total_->setText(QStringLiteral("Разом: ") + Money(total));
  QStringList texts;
  QStringList digits;
  // The two labels meet only by line number, so each pair must add exactly one entry to both
  // lists. The cashier lists below follow the same rule.
  for (const auto& [text, value] : report_.summary) {
    texts << QString::fromStdString(text);
    digits << Money(value);
  }
  lbl_results_->setText(texts.join(QLatin1Char('\n')));
  lbl_digits_->setText(digits.join(QLatin1Char('\n')));
  QStringList names;
  QStringList sums;
  for (const auto& [name, value] : report_.per_cashier) {
    names << QString::fromStdString(name);
    sums << Money(value);
  }
  lbl_surname_->setText(names.join(QLatin1Char('\n')));
  lbl_sum_per_worker_->setText(sums.join(QLatin1Char('\n')));
}

void TdlgCashReport::ScanBarcode(const QString& code) {
  for (int row = 0; row < goods_->rowCount(); ++row) {
    // ShowReport fills every cell of a row it inserts, so item() is not null here. The comparison
    // is exact, with no padding or trimming.
    if (goods_->item(row, kCodeColumn)->text() == code) {
      goods_->selectRow(row);
      goods_->scrollToItem(goods_->item(row, kCodeColumn));
      return;
    }
  }
  gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалось знайти товар з штрих-кодом ") + code);
}

void TdlgCashReport::ScanOtherCode(const QString& code) {
  std::string goods_code;
  // A failed query and an unknown serial number end alike: the code stays empty and the one
  // message below serves both.
  try {
    common::TMainHost* main = &common::MainHost();
    fb::Statement query(main->ftrRead(),
                        "select first 1 ean13 from c_eansn where ser_numb = :S order by id desc");
    query.SetParam("S", code.toStdString());
    query.Execute();
    // A missing row and a row whose code is null both leave goods_code empty. Of several rows with
    // the same serial number, the query takes the one with the highest id.
    if (query.Fetch() && !query.IsNull(0)) {
      goods_code = query.Get(0).AsString();
    }
    query.Close();
  } catch (const std::exception&) {
    goods_code.clear();
  }
  if (goods_code.empty()) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалось знайти товар з серійним номером ") + code);
    return;
  }
  // Goods that are known but not in the list get the message of ScanBarcode, which names the goods
  // code and not the serial number.
  ScanBarcode(QString::fromStdString(goods_code));
}

}  // namespace cashdesk
