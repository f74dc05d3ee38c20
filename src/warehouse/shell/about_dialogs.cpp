/*
 * Builds the about box and the window with the database's change history. The history is read when
 * its window is first shown, not when it is built: FormShow fetches the rows in id order, and
 * WhatsNewText turns them into text with the newest on top.
 */
#include "warehouse/shell/about_dialogs.h"

#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "base/time/date_serial.h"
#include "base/time/format_datetime.h"
#include "common/core/program/platform_info.h"
#include "common/ui/shell/main_window_base.h"
#include "fb/statement.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {

// Expects the oldest row first. For versions 1 and 2 the list is empty line, 1, its description
// after the first row, and empty line, 2, its description, empty line, 1, its description after
// the second.
QString WhatsNewText(const std::vector<TUpdateHistoryRow>& rows_in_id_order) {
  QStringList lines;
  for (const TUpdateHistoryRow& row : rows_in_id_order) {
    // Each row goes on top: an empty line, its version line, its description.
    lines.prepend(QString::fromStdString(row.change_desc));
    lines.prepend(QStringLiteral("  Версія ") + QString::fromStdString(row.db_version) +
                  QStringLiteral(" від ") + QString::fromStdString(row.change_date));
    lines.prepend(QString());
  }
  // The newest block also starts with an empty line, which would leave a gap at the top. The check
  // is needed because removeFirst must not be called on an empty list.
  if (!lines.isEmpty()) {
    lines.removeFirst();
  }
  return lines.join(QLatin1Char('\n'));
}

TdlgAbout::TdlgAbout(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgAbout), QStringLiteral("dlgAbout"), parent) {
  setWindowTitle(QStringLiteral("Про програму"));
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("imgLogo"));
  picture->setPixmap(QIcon::fromTheme(QStringLiteral("applications-office")).pixmap(64, 64));
  picture->setAlignment(Qt::AlignCenter);
  ContentLayout()->addWidget(picture);
  for (const char* text : {"Торнель", "Система обліку товарів, грошей та послуг", "на малих підприємствах"}) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setAlignment(Qt::AlignCenter);
    ContentLayout()->addWidget(label);
  }
  auto* version = new QLabel(
      QStringLiteral("2019–2026, версія ") + QString::fromStdString(common::ProgramVersion()), this);
  version->setObjectName(QStringLiteral("lblVersion"));
  version->setAlignment(Qt::AlignCenter);
  ContentLayout()->addWidget(version);
  // One arg call fills both places of %1, the target and the visible text.
  auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(QString::fromLatin1(kMakerUrl)), this);
  link->setObjectName(QStringLiteral("lblLink"));
  link->setAlignment(Qt::AlignCenter);
  link->setCursor(Qt::PointingHandCursor);
  // A QLabel does not open web links by itself unless told to; it only reports the click, and the
  // address is handed to the desktop here.
  connect(link, &QLabel::linkActivated, this,
          [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
  ContentLayout()->addWidget(link);
  btnCancel()->hide();
  FormCreate();
}

TdlgWhatsNew::TdlgWhatsNew(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgWhatsNew), QStringLiteral("dlgWhatsNew"), parent),
      mem_whats_new_(new QPlainTextEdit(this)) {
  setWindowTitle(QStringLiteral("Що нового"));
  mem_whats_new_->setObjectName(QStringLiteral("memWhatsNew"));
  mem_whats_new_->setReadOnly(true);
  mem_whats_new_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ContentLayout()->addWidget(mem_whats_new_, 1);
  btnCancel()->hide();
  resize(560, 420);
  FormCreate();
}

// Fills the window on its first showing and keeps the text for later ones. An empty history leaves
// the text empty, so it is queried again at the next showing.
void TdlgWhatsNew::FormShow() {
  TfrmParentDlg::FormShow();
  if (!mem_whats_new_->toPlainText().isEmpty()) {
    return;
  }
  fb::Statement query(common::ParentMainForm()->ftrRead(),
                      "select db_version, change_date, change_desc from s_updatehistory order by id");
  query.Execute();
  std::vector<TUpdateHistoryRow> rows;
  while (query.Fetch()) {
    // A null column becomes an empty string, so its row still appears in the history.
    const auto text = [&](std::size_t i) {
      return query.IsNull(i) ? std::string() : query.Get(i).AsString();
    };
    std::string date;
    const fb::Value changed = query.Get(1);  // held: the date points into it
    // A null or any value not held as a date leaves the date text empty; the version line then
    // ends after "від".
    if (const auto* day = std::get_if<fb::Date>(&changed.storage())) {
      date = base::DateToStr(base::EncodeDate(day->year, day->month, day->day));
    }
    rows.push_back({text(0), date, text(2)});
  }
  mem_whats_new_->setPlainText(WhatsNewText(rows));
}

}  // namespace warehouse
