/*
 * Shows a prepared report as a column of pages in a scrollable dialog, with zoom, page navigation,
 * text search and buttons that hand the report to print and export callbacks. PagesCanvas turns
 * page sizes in millimetres into pixels, remembers where each page starts and paints the visible
 * ones. PreviewWindow keeps no page number of its own: the current page follows from the scroll
 * position, so navigation moves the scroll bar and the label is worked out from it. Search marks
 * its match on the canvas and scrolls it into view.
 */
#include "report/ui/preview_window.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "report/render.h"

namespace report {

namespace {
// At zoom 1 a millimetre is 96 / 25.4, about 3.78 pixels.
constexpr double kScreenDpi = 96;
constexpr int kGap = 12;  // pixels between pages and around them
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;
}  // namespace

// Paints only the pages in view, so a long report costs no memory for images.
class PagesCanvas : public QWidget {
 public:
  // The report is held by reference, so it must outlive the canvas's painting and layout, and its
  // pages must not change without a new Relayout.
  PagesCanvas(const PreparedReport& report, QWidget* parent) : QWidget(parent), report_(report) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(p);
    Relayout();
  }

  double Zoom() const { return zoom_; }
  void SetZoom(double zoom) {
    // Clamped here, so the buttons and FitWidth may ask for any zoom.
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    Relayout();
  }
  double PixelsPerMm() const { return kScreenDpi / 25.4 * zoom_; }
  int PageTop(std::size_t index) const { return tops_.at(index); }
  int PageAt(int y) const {
    // Finds the first page that starts below y and steps back one. With tops 12 and 1146, y = 1145
    // gives page 0 and y = 1146 gives page 1. A y above the first page, or a report without pages,
    // gives 0.
    const auto it = std::upper_bound(tops_.begin(), tops_.end(), y);
    return std::max(0, static_cast<int>(it - tops_.begin()) - 1);
  }
  void Mark(std::optional<std::pair<std::size_t, QRectF>> mark) {
    // The rectangle is in millimetres from the page's corner, so the mark stays right when the
    // zoom changes.
    mark_ = std::move(mark);
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    const double s = PixelsPerMm();
    for (std::size_t i = 0; i < report_.pages.size(); ++i) {
      const PreparedPage& page = report_.pages[i];
      // The size is truncated to whole pixels just as in Relayout, which keeps the drawn paper in
      // line with the stored tops.
      const QRect paper(kGap, tops_[i], static_cast<int>(page.width * s), static_cast<int>(page.height * s));
      if (!paper.intersects(event->rect())) {
        continue;
      }
      painter.fillRect(paper, Qt::white);
      painter.save();
      // The page is painted from its own corner, and the clip keeps items that reach past the
      // paper off the gap and the neighbouring pages. restore() undoes both before the next page.
      painter.translate(paper.topLeft());
      painter.setClipRect(QRect(QPoint(0, 0), paper.size()));
      PaintPage(painter, page, s);
      // Painted after the page and half transparent, so the found text shows through.
      if (mark_ && mark_->first == i) {
        const QRectF& r = mark_->second;
        painter.fillRect(QRectF(r.left() * s, r.top() * s, r.width() * s, r.height() * s),
                         QColor(255, 230, 0, 110));
      }
      painter.restore();
    }
  }

 private:
  void Relayout() {
    tops_.clear();
    const double s = PixelsPerMm();
    int y = kGap;
    int width = 0;
    for (const PreparedPage& page : report_.pages) {
      tops_.push_back(y);
      // At zoom 1 an A4 page 297 mm high takes 1122 pixels, so the second page starts at 12 + 1122
      // + 12 = 1146.
      y += static_cast<int>(page.height * s) + kGap;
      width = std::max(width, static_cast<int>(page.width * s));
    }
    // The scroll area takes its range from this fixed size, which fits the widest page. A report
    // without pages still gets a square of two gaps.
    setFixedSize(width + 2 * kGap, std::max(y, 2 * kGap));
    update();
  }

  const PreparedReport& report_;
  double zoom_ = 1.0;
  std::vector<int> tops_;
  std::optional<std::pair<std::size_t, QRectF>> mark_;
};

PreviewWindow::PreviewWindow(PreparedReport report, const QString& title, QWidget* parent)
    : QDialog(parent), report_(std::move(report)) {
  setObjectName(QStringLiteral("frmPreview"));
  setWindowTitle(title.isEmpty() ? QStringLiteral("Попередній перегляд") : title);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Given the member, not the parameter, which has already been moved from.
  canvas_ = new PagesCanvas(report_, this);
  scroll_ = new QScrollArea(this);
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll_->setWidget(canvas_);
  scroll_->setBackgroundRole(QPalette::Dark);
  // Called before the scroll area joins the layout, so the bar sits on top, and before anything
  // calls UpdatePageLabel, which needs page_label_.
  BuildToolBar();
  layout->addWidget(scroll_, 1);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdatePageLabel(); });
  resize(900, 1000);
  UpdatePageLabel();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::BuildToolBar() {
  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("tbPreview"));
  layout()->addWidget(bar);
  // Icons from the desktop's theme by their standard names, the style's own where the theme has none.
  const auto add = [&](const QString& name, const QString& text,
                       std::pair<const char*, QStyle::StandardPixmap> icon, const QKeySequence& key,
                       auto slot) {
    // Each button takes its object name, shortcut and tooltip from one call, with the shortcut
    // added to the tooltip in the platform's notation.
    QAction* action = bar->addAction(
        QIcon::fromTheme(QString::fromLatin1(icon.first), style()->standardIcon(icon.second)), text);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setToolTip(key.isEmpty() ? text : text + " (" + key.toString(QKeySequence::NativeText) + ")");
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  add("actPrint", "Друк", {"document-print", QStyle::SP_DialogSaveButton}, QKeySequence::Print, [this] {
    // With no callback set the button does nothing.
    if (print_)
      print_(report_);
  });
  add("actExport", "Експорт", {"document-save-as", QStyle::SP_DriveFDIcon},
      QKeySequence(Qt::CTRL | Qt::Key_E), [this] {
        if (export_)
          export_(report_);
      });
  bar->addSeparator();
  add("actZoomIn", "Збільшити", {"zoom-in", QStyle::SP_ArrowUp}, QKeySequence::ZoomIn,
      [this] { SetZoom(Zoom() * 1.25); });
  add("actZoomOut", "Зменшити", {"zoom-out", QStyle::SP_ArrowDown}, QKeySequence::ZoomOut,
      [this] { SetZoom(Zoom() / 1.25); });
  add("actFitWidth", "По ширині", {"zoom-fit-width", QStyle::SP_TitleBarMaxButton},
      QKeySequence(Qt::CTRL | Qt::Key_0), [this] { FitWidth(); });
  bar->addSeparator();
  add("actFirst", "Перша сторінка", {"go-first", QStyle::SP_MediaSkipBackward},
      QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { GoToPage(0); });
  add("actPrior", "Попередня сторінка", {"go-previous", QStyle::SP_MediaSeekBackward},
      QKeySequence(Qt::Key_PageUp), [this] { GoToPage(CurrentPage() - 1); });
  page_label_ = new QLabel(bar);
  page_label_->setObjectName(QStringLiteral("lblPage"));
  page_label_->setContentsMargins(8, 0, 8, 0);
  bar->addWidget(page_label_);
  add("actNext", "Наступна сторінка", {"go-next", QStyle::SP_MediaSeekForward},
      QKeySequence(Qt::Key_PageDown), [this] { GoToPage(CurrentPage() + 1); });
  add("actLast", "Остання сторінка", {"go-last", QStyle::SP_MediaSkipForward},
      QKeySequence(Qt::CTRL | Qt::Key_End), [this] { GoToPage(PageCount() - 1); });
  bar->addSeparator();
  find_edit_ = new QLineEdit(bar);
  find_edit_->setObjectName(QStringLiteral("edtFind"));
  find_edit_->setPlaceholderText(QStringLiteral("Пошук"));
  find_edit_->setMaximumWidth(200);
  bar->addWidget(find_edit_);
  connect(find_edit_, &QLineEdit::returnPressed, this, [this] { FindNext(find_edit_->text()); });
  add("actFind", "Знайти далі", {"edit-find", QStyle::SP_FileDialogContentsView}, QKeySequence::FindNext,
      [this] { FindNext(find_edit_->text()); });
  // This action has no button; adding it to the window is what makes its shortcut work.
  auto* focus_find = new QAction(this);
  focus_find->setShortcut(QKeySequence::Find);
  connect(focus_find, &QAction::triggered, this, [this] { find_edit_->setFocus(); });
  addAction(focus_find);
}

int PreviewWindow::CurrentPage() const {
  // Undoes the gap GoToPage leaves above a page: a page whose top is 1146 is scrolled to 1134, and
  // adding 12 finds it again.
  return canvas_->PageAt(scroll_->verticalScrollBar()->value() + kGap);
}

void PreviewWindow::GoToPage(int index) {
  if (report_.pages.empty()) {
    return;
  }
  index = std::clamp(index, 0, PageCount() - 1);
  scroll_->verticalScrollBar()->setValue(canvas_->PageTop(static_cast<std::size_t>(index)) - kGap);
  // Needed even though scrolling updates the label, because setValue sends no signal when the
  // value stays the same.
  UpdatePageLabel();
}

double PreviewWindow::Zoom() const {
  return canvas_->Zoom();
}

void PreviewWindow::SetZoom(double zoom) {
  // Read before zooming, since the new layout moves the page tops and the old scroll position
  // would point elsewhere. The view returns to the top of that page.
  const int page = CurrentPage();
  canvas_->SetZoom(zoom);
  GoToPage(page);
}

void PreviewWindow::FitWidth() {
  if (report_.pages.empty()) {
    return;
  }
  // The first page's width at zoom 1 stands for the whole report. An A4 page is about 794 pixels,
  // so a viewport of 900 gives (900 - 24) / 794, roughly 1.10.
  const double page_pixels = report_.pages.front().width * kScreenDpi / 25.4;
  SetZoom((scroll_->viewport()->width() - 2.0 * kGap) / page_pixels);
}

bool PreviewWindow::FindNext(const QString& text) {
  if (text.isEmpty()) {
    return false;
  }
  // Every text line once, starting after the last match and wrapping around.
  std::vector<std::pair<std::size_t, std::size_t>> order;
  for (std::size_t p = 0; p < report_.pages.size(); ++p) {
    for (std::size_t i = 0; i < report_.pages[p].items.size(); ++i) {
      order.emplace_back(p, i);
    }
  }
  std::size_t start = 0;
  // The position outlives a change of search text, so a new word is looked for from the last match
  // onward, not from the first page.
  if (last_match_) {
    start = static_cast<std::size_t>(std::find(order.begin(), order.end(), *last_match_) - order.begin()) + 1;
  }
  for (std::size_t n = 0; n < order.size(); ++n) {
    // The remainder wraps the search: after a match at the last of five positions, start is 5 and
    // the first look is at 0. The last match itself comes up last, so a single occurrence is found
    // again.
    const auto [p, i] = order[(start + n) % order.size()];
    // Items of other kinds give null and are passed over, though they hold a place in the order.
    const auto* line = std::get_if<TextItem>(&report_.pages[p].items[i]);
    if (line && QString::fromStdString(line->text).contains(text, Qt::CaseInsensitive)) {
      last_match_ = std::make_pair(p, i);
      canvas_->Mark(std::make_pair(p, QRectF(line->left, line->top, line->width, line->height)));
      const double s = canvas_->PixelsPerMm();
      // The mark is in millimetres but the scroll area works in canvas pixels, hence the scale,
      // the side gap and the page top. The margins keep 50 pixels beside the match and 100 above
      // or below it in view where there is room.
      scroll_->ensureVisible(kGap + static_cast<int>(line->left * s),
                             canvas_->PageTop(p) + static_cast<int>(line->top * s), 50, 100);
      UpdatePageLabel();
      return true;
    }
  }
  // Only the highlight goes; last_match_ stays, so the next search continues from the same place.
  canvas_->Mark(std::nullopt);
  return false;
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  UpdatePageLabel();
}

void PreviewWindow::UpdatePageLabel() {
  // Pages are numbered from 1 for the reader, and 0 is shown when there are none.
  page_label_->setText(
      QStringLiteral("Сторінка %1 з %2").arg(report_.pages.empty() ? 0 : CurrentPage() + 1).arg(PageCount()));
}

}  // namespace report
