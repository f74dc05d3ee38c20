#pragma once

#include <QHeaderView>
#include <QLineEdit>
#include <vector>

namespace gui {

class GridProxyModel;

// Column titles of the data grid with sort markers (direction and priority) and, when shown, a row
// of filter editors under the titles.
class GridHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit GridHeader(QWidget* parent = nullptr);

  void SetProxy(const GridProxyModel* proxy) { proxy_ = proxy; }
  void SetFilterRowVisible(bool visible);
  bool filter_row_visible() const { return filter_visible_; }
  // The editor of a column (created on demand).
  QLineEdit* FilterEditor(int column);
  // Places the editors over their sections after a resize or move; a scroll of the viewport moves
  // them along by itself.
  void UpdateEditors();
  void RebuildEditors();

  QSize sizeHint() const override;
  void setModel(QAbstractItemModel* model) override;

 Q_SIGNALS:
  void FilterEdited(int column, const QString& text);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;

 private:
  int TitleHeight() const;
  int FilterHeight() const;

  const GridProxyModel* proxy_ = nullptr;
  bool filter_visible_ = false;
  std::vector<QLineEdit*> editors_;  // owned by the viewport
};

}  // namespace gui
