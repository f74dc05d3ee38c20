#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace gui {

enum class Align { kTop, kBottom, kLeft, kRight, kClient };

// Docks its children like the old form designer's Align: in the order they were added, top and
// bottom children take their height off the free area, left and right ones their width, and the
// client child fills what is left. Splitters resize the docked child added just before them.
class AlignContainer : public QWidget {
  Q_OBJECT
 public:
  explicit AlignContainer(QWidget* parent = nullptr);

  // The container takes ownership. `size` is the height (top, bottom) or width (left, right).
  void AddChild(QWidget* child, Align align, int size = 0);
  // A drag handle that resizes the docked child added before it.
  QWidget* AddSplitter(Align align, int thickness = 4);
  // A child that shrinks to 1 pixel: a click on it opens it to `open_size`, a click on its first
  // pixel column closes it again.
  void SetCollapsible(QWidget* child, int open_size);

  Align AlignOf(const QWidget* child) const;
  // Height for top and bottom children, width for left and right ones.
  int DockedSize(const QWidget* child) const;
  void SetDockedSize(QWidget* child, int size);
  // The docked children (not splitters, not the client) in the order they were added.
  std::vector<QWidget*> DockedChildren() const;

  void Relayout();

 Q_SIGNALS:
  void DockedSizeChanged(QWidget* child, int size);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Item {
    QPointer<QWidget> widget;
    Align align;
    int size;
    bool splitter = false;
    int open_size = 0;  // collapsible children only
  };
  Item* Find(const QWidget* child);
  const Item* Find(const QWidget* child) const;
  void DragSplitter(Item& splitter, QPoint global_pos);

  std::vector<Item> items_;
  QPoint drag_start_;
  int drag_start_size_ = 0;
};

}  // namespace gui
