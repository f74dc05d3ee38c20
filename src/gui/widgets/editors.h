#pragma once

#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardItemModel>
#include <QVariant>
#include <utility>
#include <vector>

namespace gui {

// A date edit with a drop-down calendar; closing the calendar is reported (windows reload their
// data on it).
class DateEdit : public QDateEdit {
  Q_OBJECT
 public:
  explicit DateEdit(QWidget* parent = nullptr);

 Q_SIGNALS:
  void CalendarClosed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// A combo box that shows one column of a list and stands for the key of the chosen row.
class LookupCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit LookupCombo(QWidget* parent = nullptr);

  // Rows of key and display text, kept in their order.
  void SetItems(const std::vector<std::pair<QVariant, QString>>& items);
  // Rows from any model: the key from one column, the text from another.
  void SetSource(QAbstractItemModel* model, int key_column, int display_column);

  // Null when nothing is chosen.
  QVariant Key() const;
  // False (and nothing chosen) when no row has that key.
  bool SetKey(const QVariant& key);

 Q_SIGNALS:
  void KeyChanged(const QVariant& key);

 private:
  QStandardItemModel own_;
  int key_column_ = 0;
};

// A check list kept sorted by text; each item carries a number (a column index, an id).
class SortedCheckList : public QListWidget {
  Q_OBJECT
 public:
  explicit SortedCheckList(QWidget* parent = nullptr);

  void AddItem(const QString& text, int value, bool checked);
  void SetAllChecked(bool checked);
  // Checks the items for which `check` holds and unchecks the others.
  void CheckWhere(const std::function<bool(const QString& text, int data)>& check);
  // The checked items in list order.
  std::vector<std::pair<QString, int>> CheckedItems() const;
  bool IsChecked(int row) const;
};

// Shows a picture fitted into its area, or a text in place of a picture that could not be read.
class ImageBox : public QWidget {
  Q_OBJECT
 public:
  explicit ImageBox(QWidget* parent = nullptr);

  void SetImage(const QImage& image);
  // Reads a picture in any format Qt knows; on failure shows `error_text` and returns false.
  bool LoadFromData(const QByteArray& bytes, const QString& error_text);
  void SetErrorText(const QString& text);
  void Clear();

  const QImage& image() const { return image_; }
  const QString& error_text() const { return error_text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  QString error_text_;
};

// An amount field: keys that cannot make an amount (letters, a second decimal separator) are refused
// as they are typed, so no text that is no amount is left to be read as one. "," and "." both pass;
// a leading "-" only where amounts may be negative (money paid back).
enum class AmountSign { kNotNegative, kAny };
void AcceptAmountsOnly(QLineEdit* edit, AmountSign sign = AmountSign::kNotNegative);

}  // namespace gui
