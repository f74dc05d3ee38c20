#pragma once

#include <QList>
#include <QSplitter>

namespace gui {

// A splitter whose panes keep the sizes they were given or dragged to when the splitter itself grows
// or shrinks: one pane alone takes the difference. Qt's own share-out, by stretch factors over the
// current sizes, moves every pane a little at each resize, so nothing on the panes stays in place.
class AbsorbingSplitter : public QSplitter {
  Q_OBJECT
 public:
  AbsorbingSplitter(Qt::Orientation orientation, int absorbing_pane, QWidget* parent = nullptr);

  // The panes' sizes from now on; the absorbing pane's own is whatever the others leave.
  void SetPaneSizes(const QList<int>& sizes);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Apply();

  int absorbing_pane_;
  QList<int> wanted_;
};

}  // namespace gui
