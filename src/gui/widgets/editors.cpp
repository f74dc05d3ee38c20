/*
 * Small input and display widgets on top of Qt's own. The date edit turns the hiding of its popup
 * into a signal. The combo reads keys straight from its model, its own two-column one or a
 * caller's, and keeps its signals blocked while the rows are replaced. The check list stores a
 * number beside each text, and the picture box holds either an image or an error text and paints
 * whichever is set.
 */
#include "gui/widgets/editors.h"

#include <QBuffer>
#include <QCalendarWidget>
#include <QEvent>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace gui {

DateEdit::DateEdit(QWidget* parent) : QDateEdit(parent) {
  setCalendarPopup(true);
  setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  setDate(QDate::currentDate());
  // The popup's window is created with the calendar; its hiding is the close of the calendar.
  calendarWidget()->window()->installEventFilter(this);
}

// The last test keeps the hiding of the edit's own window from counting as a closed calendar. The
// event is passed on in either case.
bool DateEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide && watched == calendarWidget()->window() && watched != window()) {
    Q_EMIT CalendarClosed();
  }
  return QDateEdit::eventFilter(watched, event);
}

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent) {
  setModel(&own_);
  // The signal follows the row, not the key: moving to another row with an equal key emits it too.
  connect(this, &QComboBox::currentIndexChanged, this, [this](int) { Q_EMIT KeyChanged(Key()); });
}

void LookupCombo::SetItems(const std::vector<std::pair<QVariant, QString>>& items) {
  // SetSource sets a second blocker, which on leaving restores the blocked state it found, so
  // listeners hear nothing until the end of this method.
  const QSignalBlocker block(this);
  own_.clear();
  own_.setColumnCount(2);
  for (const auto& [key, text] : items) {
    auto* key_item = new QStandardItem;
    // Key and SetKey read with the default role of data(), which is DisplayRole, so the key has to
    // be stored under it.
    key_item->setData(key, Qt::DisplayRole);
    own_.appendRow({key_item, new QStandardItem(text)});
  }
  SetSource(&own_, 0, 1);
}

void LookupCombo::SetSource(QAbstractItemModel* model, int key_column, int display_column) {
  const QSignalBlocker block(this);
  setModel(model);
  setModelColumn(display_column);
  key_column_ = key_column;
  // QComboBox may choose a first row by itself when it gets a model; this undoes that, and the
  // blocker keeps both changes silent.
  setCurrentIndex(-1);
}

QVariant LookupCombo::Key() const {
  if (currentIndex() < 0) {
    return {};
  }
  return model()->index(currentIndex(), key_column_, rootModelIndex()).data();
}

// The first row with an equal key wins. KeyChanged goes out only if the current row really
// changes.
bool LookupCombo::SetKey(const QVariant& key) {
  const QAbstractItemModel* m = model();
  for (int row = 0; row < m->rowCount(rootModelIndex()); ++row) {
    if (m->index(row, key_column_, rootModelIndex()).data() == key) {
      setCurrentIndex(row);
      return true;
    }
  }
  setCurrentIndex(-1);
  return false;
}

SortedCheckList::SortedCheckList(QWidget* parent) : QListWidget(parent) {
  setSortingEnabled(true);
}

void SortedCheckList::AddItem(const QString& text, int value, bool checked) {
  auto* item = new QListWidgetItem(text);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setData(Qt::UserRole, value);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  // Added last, with its text already set, because a sorted list chooses the row at insertion.
  addItem(item);
}

void SortedCheckList::SetAllChecked(bool checked) {
  CheckWhere([checked](const QString&, int) { return checked; });
}

void SortedCheckList::CheckWhere(const std::function<bool(const QString&, int)>& check) {
  for (int row = 0; row < count(); ++row) {
    QListWidgetItem* it = item(row);
    it->setCheckState(check(it->text(), it->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
  }
}

std::vector<std::pair<QString, int>> SortedCheckList::CheckedItems() const {
  std::vector<std::pair<QString, int>> out;
  for (int row = 0; row < count(); ++row) {
    const QListWidgetItem* it = item(row);
    if (it->checkState() == Qt::Checked) {
      out.emplace_back(it->text(), it->data(Qt::UserRole).toInt());
    }
  }
  return out;
}

// `row` must lie in 0 to count() - 1: item() gives null for other rows, and the result is used
// unchecked.
bool SortedCheckList::IsChecked(int row) const {
  return item(row)->checkState() == Qt::Checked;
}

ImageBox::ImageBox(QWidget* parent) : QWidget(parent) {}

void ImageBox::SetImage(const QImage& image) {
  image_ = image;
  error_text_.clear();
  update();
}

// The reader works out the format from the bytes, as there is no file name. A failure also drops
// the picture shown before, through SetErrorText.
bool ImageBox::LoadFromData(const QByteArray& bytes, const QString& error_text) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  // Photos carry their orientation in EXIF.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) {
    SetErrorText(error_text);
    return false;
  }
  SetImage(image);
  return true;
}

void ImageBox::SetErrorText(const QString& text) {
  image_ = QImage();
  error_text_ = text;
  update();
}

void ImageBox::Clear() {
  image_ = QImage();
  error_text_.clear();
  update();
}

void ImageBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!image_.isNull()) {
    // The largest size of the same proportions that fits, centred; small pictures are enlarged. A
    // 400x200 image in a 100x100 box becomes 100x50 and is drawn at (0, 25).
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
  } else if (!error_text_.isEmpty()) {
    painter.setPen(Qt::red);
    painter.drawText(rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, error_text_);
  }
}

void AcceptAmountsOnly(QLineEdit* edit, AmountSign sign) {
  // Each part may be empty, so the field can be cleared. "12,5" and ".5" match, "1,2.3" does not.
  const QString digits = QStringLiteral("[0-9]*[,.]?[0-9]*");
  edit->setValidator(new QRegularExpressionValidator(
      QRegularExpression(sign == AmountSign::kAny ? QStringLiteral("-?") + digits : digits), edit));
}

}  // namespace gui
