#pragma once

#include <QColor>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

#include "bar/touch_orders.h"

class QPushButton;

namespace bar {

// Where the plan's pieces stand, by their names ("Hall101", "Table111", "Bar104"), and the colour
// of each hall that was given one.
struct TPlanLayout {
  QMap<QString, QRect> geometry;
  QMap<QString, QColor> colours;
};

// The plan of the café on the touch screen: a panel for each hall with a button for each of its
// tables, and a button for each bar counter. While editing is allowed, a press drags a piece and a
// press at its lower right corner resizes it.
class TTouchPlan : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTableSize = 64;

  explicit TTouchPlan(QWidget* parent = nullptr);

  // Lays the places out: where the layout has a piece it stands there, the others in rows.
  void Build(const std::vector<TPlanPlace>& places, const TPlanLayout& layout);
  // The pieces where they stand now.
  TPlanLayout Layout() const;
  // The caption of a place: its name, and the sum of its open checks under it.
  void ShowSums(const std::vector<TPlanPlace>& places);
  // A new table button in a hall, at (22, 22).
  QPushButton* AddTableButton(QWidget& hall, int table_id, const QString& name);

  bool EditAllowed() const { return edit_allowed_; }
  void SetEditAllowed(bool allowed) { edit_allowed_ = allowed; }
  // Marks the place chosen.
  void MarkSelected(int place_id);

  QWidget* Hall(int hall_id) const;
  QPushButton* Place(int place_id) const;
  std::vector<QPushButton*> PlaceButtons() const;

 Q_SIGNALS:
  void PlaceClicked(int place_id, const QString& caption);
  // A right click (or a long press) on a piece of the plan, or on the plan itself.
  void MenuAsked(QWidget* target, const QPoint& global);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QPushButton* NewPlaceButton(QWidget& parent, const QString& name, int place_id, const QString& caption);
  void Watch(QWidget& piece);

  bool edit_allowed_ = false;
  QWidget* moving_ = nullptr;
  bool resizing_ = false;
  QPoint press_;
};

}  // namespace bar
