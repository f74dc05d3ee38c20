#pragma once

#include <QWidget>
#include <functional>

namespace gui {

class GridView;

// The footer row under the data grid: one cell per column, aligned with the columns as they are
// resized, moved and scrolled.
class GridFooter : public QWidget {
  Q_OBJECT
 public:
  using TextSource = std::function<QString(int column)>;

  GridFooter(GridView* view, QWidget* parent);
  void SetTextSource(TextSource source);
  QSize sizeHint() const override;
  // The width a column needs to show its text whole.
  int WidthFor(const QString& text) const;
  // The text as the cell shows it: whole, or cut at the front behind "…" when the column is too
  // narrow, so that a cut total never reads as a smaller number.
  QString ShownText(int column) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A cut total is shown whole in the cell's tool tip.
  bool event(QEvent* event) override;

 private:
  QFont CellFont() const;
  int ColumnAt(int x) const;

  GridView* view_;
  TextSource source_;
};

}  // namespace gui
