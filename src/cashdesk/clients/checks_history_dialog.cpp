/*
 * Shows what a client bought in three tables: the checks and bonus entries, the discount rules,
 * and the lines of the selected check. SetClientID loads history_ and fills the first two tables;
 * the lines are read only when a row of the checks table becomes current. Rows of that table match
 * history_.purchases by index, which both ShowLinesOf and Locate rely on. Scanned cards, checks
 * and goods codes end up in SetClientID or Locate.
 */
#include "cashdesk/clients/checks_history_dialog.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/numbers/format_float.h"
#include "cashdesk/sale/check/check_store.h"
#include "cashdesk/windows/window_classes.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/host/main_host.h"
#include "gui/app/prompter.h"

namespace cashdesk {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

QString Money(base::Currency value) {
  return Q(base::FormatCurr("0.00", value));
}

// The table is read-only and selects one whole row at a time. The number of captions sets the
// number of columns, so the rows given to AddRow must have their cells in caption order.
QTableWidget* ReadOnlyTable(const char* name, const QStringList& captions, QWidget* parent) {
  auto* table = new QTableWidget(parent);
  table->setObjectName(QString::fromLatin1(name));
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setColumnCount(static_cast<int>(captions.size()));
  table->setHorizontalHeaderLabels(captions);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

void AddRow(QTableWidget& table, const QStringList& cells) {
  const int row = table.rowCount();
  table.insertRow(row);
  for (int column = 0; column < cells.size(); ++column) {
    table.setItem(row, column, new QTableWidgetItem(cells[column]));
  }
}

// The order must match the captions of egrContents, since ShowLinesOf puts the texts into the
// cells as they come.
const std::vector<std::string> kLineFields = {"TOVAR_CODE", "TOVAR_NAME", "AMOUNT", "SLL_PRICE", "SLL_SUMM"};

}  // namespace

TdlgChecksHistory::TdlgChecksHistory(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgChecksHistory), QStringLiteral("dlgChecksHistory"),
                    parent) {
  setWindowTitle(QStringLiteral("Список покупок постійного клієнта"));
  lbl_client_info_ = new QLabel(this);
  lbl_client_info_->setObjectName(QStringLiteral("lblClientInfo"));
  ContentLayout()->addWidget(lbl_client_info_);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  checks_ = ReadOnlyTable(
      "edbChecksHistory",
      {QStringLiteral("Номер чеку"), QStringLiteral("Дата"), QStringLiteral("Час"),
       QStringLiteral("Відпуск.сума"), QStringLiteral("Продаж.сума"), QStringLiteral("Місце продажу")},
      splitter);
  rules_ = ReadOnlyTable(
      "egrDiscountInfo",
      {QStringLiteral("Пріоритет"), QStringLiteral("Мінімальна сума"), QStringLiteral("Відсоток знижки"),
       QStringLiteral("Примітка"), QStringLiteral("На що знижка"), QStringLiteral("Отримувач знижки")},
      splitter);
  lines_ = ReadOnlyTable(
      "egrContents",
      {QStringLiteral("Код товару"), QStringLiteral("Назва товару"), QStringLiteral("Кількість"),
       QStringLiteral("Продажна ціна"), QStringLiteral("Продажна сума")},
      splitter);
  splitter->addWidget(checks_);
  splitter->addWidget(rules_);
  splitter->addWidget(lines_);
  splitter->setStretchFactor(0, 3);
  ContentLayout()->addWidget(splitter, 1);
  lbl_summ_ = new QLabel(this);
  lbl_summ_->setObjectName(QStringLiteral("lblSumm"));
  ContentLayout()->addWidget(lbl_summ_);
  // The signal passes the new row first and the lambda drops the rest. The row is -1 when no cell
  // is current, for example once the table is emptied.
  connect(checks_, &QTableWidget::currentCellChanged, this, [this](int row) { ShowLinesOf(row); });
}

// Takes 80 percent of the free screen area: 1920 by 1040 gives 1536 by 832.
void TdlgChecksHistory::FormShow() {
  TfrmParentDlg::FormShow();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    resize(screen->availableSize() * 0.8);
  }
}

// Replaces the history before touching the tables. Emptying checks_ can call ShowLinesOf, which by
// then checks its row against the new purchases.
void TdlgChecksHistory::SetClientID(int client_id) {
  history_ = ReadClientHistory(common::MainHost().fdbMain(), client_id);
  checks_->setRowCount(0);
  rules_->setRowCount(0);
  lines_->setRowCount(0);
  // Filled before the test for a regular client, so the discount rules appear for other clients
  // too.
  for (const TClientDiscountRule& rule : history_.rules) {
    AddRow(*rules_, {Q(rule.priority), Q(rule.minimal_summ), Q(rule.percent), Q(rule.note), Q(rule.for_what),
                     Q(rule.for_whom)});
  }
  // An empty name means the client was not found or has neither alias nor name. The purchases are
  // empty here, so the checks table stays empty and the totals are cleared.
  if (!history_.regular) {
    lbl_client_info_->setText(history_.name.empty()
                                  ? QStringLiteral("Клієнта не вказано")
                                  : Q(history_.name) + QStringLiteral(" не є постійним клієнтом"));
    lbl_summ_->clear();
    return;
  }
  lbl_client_info_->setText(Q(history_.name));
  // One row per purchase in the order of the vector; skipping or sorting rows here would break the
  // match by index.
  for (const TClientPurchase& purchase : history_.purchases) {
    AddRow(*checks_, {Q(purchase.number), Q(purchase.date), Q(purchase.time), Money(purchase.out_summ),
                      Money(purchase.sll_summ), Q(purchase.storage)});
  }
  lbl_summ_->setText(QStringLiteral("Оплачено клієнтом: %1 ₴, надано знижок: %2 ₴")
                         .arg(Money(history_.paid), Money(history_.discounts)));
}

// The old lines go first, so a bonus entry or an invalid row leaves the table empty instead of
// showing the lines of the previous check.
void TdlgChecksHistory::ShowLinesOf(int row) {
  lines_->setRowCount(0);
  if (row < 0 || row >= static_cast<int>(history_.purchases.size())) {
    return;
  }
  const int check = history_.purchases[static_cast<std::size_t>(row)].check_id;
  if (check <= 0) {
    return;  // a bonus entry has no lines
  }
  common::TMainHost* main = &common::MainHost();
  TCheckStore store(main->fdbMain(), main->ftrWrite());
  for (const std::vector<std::string>& line : store.LineTexts(check, kLineFields)) {
    QStringList cells;
    for (const std::string& text : line) {
      cells << Q(text);
    }
    AddRow(*lines_, cells);
  }
}

// Making the cell current fires currentCellChanged, and that loads the lines, so callers need not
// call ShowLinesOf. When nothing matches, the selection stays as it was. Bonus entries have check
// id 0, so the id passed in should be a positive one.
bool TdlgChecksHistory::Locate(int check_id) {
  for (std::size_t row = 0; row < history_.purchases.size(); ++row) {
    if (history_.purchases[row].check_id == check_id) {
      checks_->setCurrentCell(static_cast<int>(row), 0);
      return true;
    }
  }
  return false;
}

// A client card replaces the whole history, while a sales check is only searched for in the
// history already loaded. Other document types go to the base dialog.
void TdlgChecksHistory::OpenScannedDocument(int doc_type, int doc_id) {
  if (doc_type == common::CodeOf(common::DocType::kCounterparty)) {
    SetClientID(doc_id);
  } else if (doc_type == common::CodeOf(common::DocType::kSalesCheck)) {
    if (!Locate(doc_id)) {
      gui::CurrentPrompter().ShowError(QStringLiteral("Клієнт не отримував даний чек."));
    }
  } else {
    TfrmParentDlg::OpenScannedDocument(doc_type, doc_id);
  }
}

// The check has to be found by the query and also be in the loaded history. For a client who is
// not regular the history has no purchases, so the message appears even if the query finds a
// check.
void TdlgChecksHistory::ScanBarcode(const QString& code) {
  const std::optional<int> check =
      NewestCheckWithCode(common::MainHost().fdbMain(), history_.client_id, code.toStdString());
  // The test for an empty result comes first, as *check is valid only when there is a value.
  if (!check || !Locate(*check)) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Клієнт не купував даний товар."));
  }
}

}  // namespace cashdesk
