/*
 * Shows one stored check in a read-only table under a header line. The constructor builds the
 * widgets, and SetCheckID then loads lines and caption through a TCheckStore. The return button
 * only ends the dialog with its own result code; making the return is left to the caller, which
 * can read the id from CheckID.
 */
#include "cashdesk/sale/closing/check_viewer_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

#include "cashdesk/sale/check/check_store.h"
#include "cashdesk/windows/window_classes.h"
#include "common/ui/host/main_host.h"

namespace cashdesk {
namespace {

struct TLineColumn {
  const char* field;
  const char* caption;
};

// The order here is the order of the table's columns and of the fields asked of the store. Both
// are built from this array, so a new entry needs no other change in this dialog.
constexpr TLineColumn kColumns[] = {
    {"PAPER_POS", "No п/п"},
    {"TOVAR_CODE", "Код товару"},
    {"TOVAR_NAME", "Назва товару"},
    {"TOVAR_SECNAME", "Додаткова назва"},
    {"AMOUNT", "Кількість"},
    {"OUT_PRICE", "Відпускна ціна"},
    {"SLL_PRICE", "Продажна ціна"},
    {"SLL_SUMM", "Продажна сума"},
    {"PDV_SUMM", "Сума ПДВ"},
    {"SER_NUMB", "Серійний номер"},
    {"WARRANTY_MONTHS", "Гарантія, місяців"},
    {"PTYPE", "Тип позиції"},
    {"NOTE", "Примітка"},
};

}  // namespace

// An empty fiscal number alone decides which wording is used.
QString CheckHeaderText(const QString& fiscal_number, const QString& number, const QString& client) {
  const QString head = fiscal_number.isEmpty() ? QStringLiteral("Нефіскальний чек №") + number
                                               : QStringLiteral("Фіскальний чек ") + fiscal_number +
                                                     QStringLiteral(" №") + number;
  return head + QStringLiteral(". Клієнт ") + client;
}

TdlgShowCheck::TdlgShowCheck(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgShowCheck), QStringLiteral("dlgShowCheck"), parent) {
  setWindowTitle(QStringLiteral("Перегляд чеку"));
  pnl_headerinfo_ = new QLabel(this);
  pnl_headerinfo_->setObjectName(QStringLiteral("pnlHeaderinfo"));
  ContentLayout()->addWidget(pnl_headerinfo_);
  lines_ = new QTableWidget(this);
  lines_->setObjectName(QStringLiteral("grdLines"));
  lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lines_->setColumnCount(static_cast<int>(std::size(kColumns)));
  QStringList captions;
  for (const TLineColumn& column : kColumns) {
    captions << QString::fromUtf8(column.caption);
  }
  lines_->setHorizontalHeaderLabels(captions);
  ContentLayout()->addWidget(lines_, 1);
  btn_return_ = new QPushButton(QStringLiteral("Повернення"), this);
  btn_return_->setObjectName(QStringLiteral("btnReturn"));
  btn_return_->setToolTip(QStringLiteral("Сформувати повернення"));
  ContentLayout()->addWidget(btn_return_);
  // The code 12 differs from QDialog's Accepted (1) and Rejected (0), so the caller can tell a
  // wanted return from a plain close.
  connect(btn_return_, &QPushButton::clicked, this, [this] { done(kReturnResult); });
}

// Can be called again for another check: the id is replaced and the old rows are removed before
// new ones are added.
void TdlgShowCheck::SetCheckID(int check_id) {
  check_id_ = check_id;
  common::TMainHost* main = &common::MainHost();
  TCheckStore store(main->fdbMain(), main->ftrWrite());
  std::vector<std::string> fields;
  for (const TLineColumn& column : kColumns) {
    fields.emplace_back(column.field);
  }
  lines_->setRowCount(0);
  for (const std::vector<std::string>& line : store.LineTexts(check_id, fields)) {
    const int row = lines_->rowCount();
    lines_->insertRow(row);
    for (int column = 0; column < lines_->columnCount(); ++column) {
      // Texts are matched to columns by position, so each line must hold at least as many texts as
      // there are columns. The table takes ownership of the item.
      lines_->setItem(row, column, new QTableWidgetItem(QString::fromStdString(line[column])));
    }
  }
  // Captions and values whole.
  lines_->resizeColumnsToContents();
  if (const std::optional<TCheckCaption> caption = store.Caption(check_id)) {
    pnl_headerinfo_->setText(CheckHeaderText(QString::fromStdString(caption->fiscal_number),
                                             QString::fromStdString(caption->number),
                                             QString::fromStdString(caption->client)));
  }
}

QString TdlgShowCheck::HeaderText() const {
  return pnl_headerinfo_->text();
}

void TdlgShowCheck::FormShow() {
  TfrmParentDlg::FormShow();
  // Takes 80% of the area left free by panels and taskbars, on each show: 1920 x 1040 gives 1536 x
  // 832. Without a primary screen the size stays as it is.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    resize(screen->availableSize() * 0.8);
  }
}

}  // namespace cashdesk
