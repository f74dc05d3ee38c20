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

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  GridView* view_;
  TextSource source_;
};

}  // namespace gui
