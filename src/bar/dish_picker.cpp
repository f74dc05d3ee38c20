/*
 * Shows the menu as touch buttons and collects the tapped dishes with their counts in tovar_list_.
 * BuildMenu reads the groups first, making a button and a page for each, and then places the
 * dishes on those pages. A tap on a dish puts it in the list and its id in count_tag_, which says
 * whose count the buttons and the calculator change. Those handlers set the count through
 * ShowCount and then store it through CountChanged. The list outlives a showing until
 * ClearTovarList empties it.
 */
#include "bar/dish_picker.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

#include "bar/touch_dialogs.h"
#include "bar/window_classes.h"
#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/plural.h"
#include "fb/statement.h"

namespace bar {
namespace {

constexpr int kGroupWidth = 150;
constexpr int kGroupHeight = 40;
constexpr int kDishWidth = 128;
constexpr int kDishHeight = 64;
constexpr double kScreenShare = 0.95;

QString CountText(double count) {
  return QString::fromStdString(base::FloatToStr(count, base::UkrainianFormatSettings()));
}

// Lays buttons out in rows of as many as fit the width.
class TButtonRows : public QWidget {
 public:
  TButtonRows(int cell_width, QWidget* parent)
      : QWidget(parent), cell_width_(cell_width), grid_(new QGridLayout(this)) {
    grid_->setSpacing(2);
    grid_->setContentsMargins(1, 1, 1, 1);
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  // Places the button in the next free cell, counting those already in the grid. With cells of 128
  // and a width of 900 there are 900 / 130 = 6 columns, so the eighth button (index 7) goes to row
  // 1, column 1. At least one column is kept, which also rules out a division by zero.
  void Add(QPushButton* button, int available_width) {
    const int columns = std::max(1, available_width / (cell_width_ + 2));
    const int index = grid_->count();
    grid_->addWidget(button, index / columns, index % columns);
  }

 private:
  int cell_width_;
  QGridLayout* grid_;
};

// The caption broken into lines at its blanks so that it fits the button, the font made smaller
// while it does not: a push button draws its text on one line, cut at both ends.
QString WrapToFit(const QString& caption, QFont& font, const QSize& box) {
  constexpr int kPadding = 8;
  constexpr int kSmallest = 7;
  // Each pass lays the whole caption out again at the current font size. It ends when the text
  // fits or the size is down to kSmallest, and then returns the lines even if they are still too
  // big. A font sized in pixels reports a point size of -1 and so returns at the first pass.
  for (;;) {
    const QFontMetrics metrics(font);
    QStringList lines;
    bool fits = true;
    for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      // A single word wider than the button cannot be broken, so it fails the pass and calls for a
      // smaller font.
      fits = fits && metrics.horizontalAdvance(word) <= box.width() - kPadding;
      if (!lines.isEmpty() &&
          metrics.horizontalAdvance(lines.back() + QLatin1Char(' ') + word) <= box.width() - kPadding) {
        lines.back() += QLatin1Char(' ') + word;
      } else {
        lines << word;
      }
    }
    // A button 64 high leaves 56 for text: at a line spacing of 20 two lines fit and three do not.
    fits = fits && lines.size() * metrics.lineSpacing() <= box.height() - kPadding;
    if (fits || font.pointSize() <= kSmallest) {
      return lines.join(QLatin1Char('\n'));
    }
    // The font is the caller's own, passed by reference, so the reduced size reaches the button.
    font.setPointSize(font.pointSize() - 1);
  }
}

}  // namespace

// Longer captions start smaller: 17 characters give 14 points, 18 give 12, and 30 give 10. An
// empty caption or one over 50 keeps the default. WrapToFit may reduce the size further.
int DishCaptionFontSize(int caption_length, int default_size) {
  if (caption_length >= 1 && caption_length <= 17) {
    return 14;
  }
  if (caption_length >= 18 && caption_length <= 29) {
    return 12;
  }
  if (caption_length >= 30 && caption_length <= 50) {
    return 10;
  }
  return default_size;
}

QString DishCaption(const QString& name) {
  QString caption = name;
  // A hyphenated name may break after its first hyphen.
  if (const qsizetype hyphen = caption.indexOf(QLatin1Char('-')); hyphen >= 0) {
    // The blank is what WrapToFit splits at, so "Кава-лате" becomes "Кава- лате" and may take two
    // lines. It also counts in the caption's length: a hyphenated name of 17 characters starts at
    // 12 points, not 14.
    caption.insert(hyphen + 1, QLatin1Char(' '));
  }
  return caption;
}

TdlgSelTovarTouch::TdlgSelTovarTouch(TdlgCalc* calculator, int storage_id, QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgSelTovarTouch),
                            QStringLiteral("dlgSelTovarTouch"), parent),
      calculator_(calculator),
      storage_id_(storage_id),
      pnl_main_(new QWidget(this)),
      pgc_menu_(new QStackedWidget(this)),
      lbl_order_info_(new QLabel(QStringLiteral("Замовлення порожнє."), this)),
      edt_count_(new QLineEdit(QStringLiteral("1"), this)) {
  setWindowTitle(QStringLiteral("Меню"));
  pnl_main_->setObjectName(QStringLiteral("pnlMain"));
  pgc_menu_->setObjectName(QStringLiteral("pgcMenu"));
  lbl_order_info_->setObjectName(QStringLiteral("lblOrderInfo"));
  edt_count_->setObjectName(QStringLiteral("edtCount"));
  edt_count_->setReadOnly(true);
  edt_count_->setAlignment(Qt::AlignCenter);
  edt_count_->setFixedWidth(100);
  QFont big = edt_count_->font();
  big.setPointSize(18);
  edt_count_->setFont(big);
  lbl_order_info_->setFont(big);
  // A QLineEdit has no clicked signal, so the press is caught in eventFilter.
  edt_count_->installEventFilter(this);

  auto* count_row = new QHBoxLayout;
  count_row->addWidget(lbl_order_info_, 1);
  const auto count_button = [&](const char* name, const char* text, void (TdlgSelTovarTouch::*run)()) {
    auto* button = new QPushButton(QString::fromUtf8(text), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(kGroupHeight * 2, kDishHeight);
    button->setFont(big);
    connect(button, &QPushButton::clicked, this, run);
    count_row->addWidget(button);
  };
  count_button("btnDecr", "-", &TdlgSelTovarTouch::btnDecrClick);
  count_button("btnLess", "<", &TdlgSelTovarTouch::btnLessClick);
  count_row->addWidget(edt_count_);
  count_button("btnMore", ">", &TdlgSelTovarTouch::btnMoreClick);
  count_button("btnIncr", "+", &TdlgSelTovarTouch::btnIncrClick);

  auto* body = new QHBoxLayout;
  body->addWidget(pnl_main_);
  body->addWidget(pgc_menu_, 1);
  ContentLayout()->addLayout(body, 1);
  ContentLayout()->addLayout(count_row);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize size = screen->availableSize();
    resize(qRound(size.width() * kScreenShare), qRound(size.height() * kScreenShare));
  }
  FormCreate();
  // Comes after the resize, because BuildMenu works out the columns from width().
  BuildMenu();
}

void TdlgSelTovarTouch::BuildMenu() {
  // A widget holds one layout at a time, so the old one must go before a new one is set on the
  // panel. On the first call there is none, and deleting null does nothing.
  delete pnl_main_->layout();
  // Direct children only: deleting a child deletes its own children too, and a recursive list
  // would then hold dangling pointers.
  for (QWidget* child : pnl_main_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    delete child;
  }
  while (pgc_menu_->count() > 0) {
    QWidget* page = pgc_menu_->widget(0);
    // removeWidget takes the page out of the stack without deleting it, hence the delete that
    // follows.
    pgc_menu_->removeWidget(page);
    delete page;
  }
  auto* groups = new QVBoxLayout(pnl_main_);
  groups->setContentsMargins(1, 2, 1, 2);
  groups->setSpacing(2);
  common::TfrmParentMain* main = MainForm();
  // The join keeps just the groups named in s_settings under CBR_MENU_GROUP.
  fb::Statement menu_groups(main->ftrRead(),
                            "select g.oid, g.oname from generate_groupstree(0) g join s_settings s "
                            "on s.key_value = g.oid and s.key_name = 'CBR_MENU_GROUP' order by g.oname");
  menu_groups.Execute();
  while (menu_groups.Fetch()) {
    const int group = static_cast<int>(menu_groups.Get(0).AsInt64());
    const QString name =
        QString::fromStdString(menu_groups.IsNull(1) ? std::string() : menu_groups.Get(1).AsString());
    auto* button = new QPushButton(name, pnl_main_);
    button->setObjectName(QStringLiteral("btnGroup") + QString::number(group));
    button->setFixedSize(kGroupWidth, kGroupHeight);
    QFont font = button->font();
    font.setPointSize(12);
    button->setFont(font);
    connect(button, &QPushButton::clicked, this, [this, group] { GroupButtonClick(group); });
    groups->addWidget(button);
    auto* page = new TButtonRows(kDishWidth, pgc_menu_);
    page->setObjectName(QStringLiteral("tabGroup") + QString::number(group));
    // GroupPage finds the page by this property, both for the dishes below and for the group
    // buttons.
    page->setProperty("group", group);
    page->setWindowTitle(name);
    pgc_menu_->addWidget(page);
  }
  groups->addStretch(1);

  // Takes off the group column and 40 pixels for the rest: a dialog 1824 wide leaves 1634, which
  // gives 1634 / 130 = 12 columns. The columns are fixed here and do not follow a later resize.
  const int page_width = std::max(kDishWidth, width() - kGroupWidth - 40);
  fb::Statement dishes(main->ftrRead(),
                       "select out_tid, out_gid, out_tname from cbr_showmenu(current_date, :S)");
  dishes.SetParam("S", storage_id_);
  dishes.Execute();
  TButtonRows* active = nullptr;
  while (dishes.Fetch()) {
    const int dish = static_cast<int>(dishes.Get(0).AsInt64());
    // A dish goes on the page of its group; one of another group stays on the page before.
    if (!dishes.IsNull(1)) {
      // The static cast holds because the pages put into pgc_menu_ are all TButtonRows.
      if (auto* page = static_cast<TButtonRows*>(GroupPage(static_cast<int>(dishes.Get(1).AsInt64())))) {
        active = page;
      }
    }
    // Dishes that come before the first known group have no page to go on and are skipped.
    if (active == nullptr) {
      continue;
    }
    const QString caption =
        DishCaption(QString::fromStdString(dishes.IsNull(2) ? std::string() : dishes.Get(2).AsString()));
    auto* button = new QPushButton(active);
    button->setObjectName(QStringLiteral("btnDish") + QString::number(dish));
    button->setFixedSize(kDishWidth, kDishHeight);
    QFont font = button->font();
    font.setPointSize(DishCaptionFontSize(static_cast<int>(caption.size()), font.pointSize()));
    // WrapToFit may shrink the font, so setFont has to come after this call.
    button->setText(WrapToFit(caption, font, button->size()));
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("text-align: center;"));
    connect(button, &QPushButton::clicked, this, [this, dish] { TovarButtonClick(dish); });
    active->Add(button, page_width);
  }
}

// The search goes down through the pages, since each dish button is a child of its page, and gives
// null for a dish that is not on the menu.
QPushButton* TdlgSelTovarTouch::DishButton(int tovar_id) const {
  return pgc_menu_->findChild<QPushButton*>(QStringLiteral("btnDish") + QString::number(tovar_id));
}

QWidget* TdlgSelTovarTouch::GroupPage(int group_id) const {
  for (int i = 0; i < pgc_menu_->count(); ++i) {
    if (pgc_menu_->widget(i)->property("group").toInt() == group_id) {
      return pgc_menu_->widget(i);
    }
  }
  return nullptr;
}

// Resets the shown count and the selected dish but keeps tovar_list_, so an order begun in an
// earlier showing is still there.
void TdlgSelTovarTouch::FormShow() {
  TfrmParentDlg::FormShow();
  count_tag_ = 0;
  ShowCount(1);
  ShowOrderInfo();
}

void TdlgSelTovarTouch::ClearTovarList() {
  tovar_list_.clear();
  count_tag_ = 0;
  ShowCount(1);
  ShowOrderInfo();
}

void TdlgSelTovarTouch::GroupButtonClick(int group_id) {
  // With no dish selected, the count buttons change just the shown number, not a dish on the page
  // being left.
  count_tag_ = 0;
  if (QWidget* page = GroupPage(group_id)) {
    pgc_menu_->setCurrentWidget(page);
  }
}

void TdlgSelTovarTouch::TovarButtonClick(int tovar_id) {
  // The tapped dish is ordered; tapped again, it shows its count to change.
  count_tag_ = tovar_id;
  // A dish is listed once. The first tap adds it with a count of 1; if that is then raised to 3, a
  // later tap shows 3 again and adds nothing.
  const auto listed = std::find_if(tovar_list_.begin(), tovar_list_.end(),
                                   [tovar_id](const auto& entry) { return entry.first == tovar_id; });
  if (listed == tovar_list_.end()) {
    tovar_list_.emplace_back(tovar_id, 1.0);
    ShowCount(1);
  } else {
    ShowCount(listed->second);
  }
  ShowOrderInfo();
}

void TdlgSelTovarTouch::ShowOrderInfo() {
  const auto n = static_cast<int>(tovar_list_.size());
  lbl_order_info_->setText(
      n == 0 ? QStringLiteral("Замовлення порожнє.")
             : QStringLiteral("Замовлено %1 %2.")
                   .arg(n)
                   .arg(common::PluralForm(n, QStringLiteral("позицію"), QStringLiteral("позиції"),
                                           QStringLiteral("позицій"))));
}

// Changes the shown count alone; a handler that means to change the order must call CountChanged
// afterwards.
void TdlgSelTovarTouch::ShowCount(double count) {
  count_ = count;
  edt_count_->setText(CountText(count));
}

// Writes the shown count to the selected dish, and does nothing while none is selected.
void TdlgSelTovarTouch::CountChanged() {
  if (count_tag_ <= 0) {
    return;
  }
  for (auto& entry : tovar_list_) {
    if (entry.first == count_tag_) {
      entry.second = count_;
    }
  }
}

void TdlgSelTovarTouch::btnIncrClick() {
  ShowCount(count_ + 1);
  CountChanged();
}

void TdlgSelTovarTouch::btnDecrClick() {
  // Stops above zero: 1.5 goes to 0.5, while 1 and anything below it stay as they are.
  if (count_ > 1) {
    ShowCount(count_ - 1);
  }
  CountChanged();
}

void TdlgSelTovarTouch::btnMoreClick() {
  ShowCount(count_ + 0.5);
  CountChanged();
}

void TdlgSelTovarTouch::btnLessClick() {
  // Here 1 goes to 0.5, and 0.5 stays, so a dish is not taken off the list by these buttons.
  if (count_ > 0.5) {
    ShowCount(count_ - 0.5);
  }
  CountChanged();
}

void TdlgSelTovarTouch::edtCountClick() {
  // A missing calculator, a cancelled popup or an empty result leaves the count unchanged.
  if (calculator_ != nullptr && calculator_->PopupUnder(*edt_count_) && calculator_->ExpResult()) {
    // Rounded to hundredths: 1.236 becomes 123.6, then 124, then 1.24.
    ShowCount(std::round(*calculator_->ExpResult() * 100) / 100);
    edt_count_->setText(
        QString::fromStdString(base::FormatFloat("0.##", count_, base::UkrainianFormatSettings())));
  }
  CountChanged();
}

bool TdlgSelTovarTouch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edt_count_ && event->type() == QEvent::MouseButtonPress) {
    edtCountClick();
    // Returning true ends the event here, so the edit itself never handles the press.
    return true;
  }
  return TfrmParentDlg::eventFilter(watched, event);
}

}  // namespace bar
