#pragma once

#include <vector>

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QString>

#include "dbmodel/core/geometry.h"
#include "dbmodel/core/log_font.h"
#include "dbmodel/editor/editor_geometry.h"

namespace dbm {
class TCaseNote;
class TCaseTable;
class TCaseView;
class TDocument;
class TGraphicalObject;
class TLink;
class TShape;
}  // namespace dbm

namespace dbm::editor {

// How the document maps to the pixels being painted.
struct PaintContext {
  double scale = 1;
  int h_position = 0;
  int v_position = 0;
  const TDocument* document = nullptr;
  const std::vector<QPixmap>* key_images = nullptr;  // icons of key columns, 12 by 12

  int ToScreenX(double x) const { return Trunc(x * scale + 0.5) - h_position; }
  int ToScreenY(double y) const { return Trunc(y * scale + 0.5) - v_position; }
  QPoint ToScreen(const TModelPoint& point) const { return {ToScreenX(point.X), ToScreenY(point.Y)}; }
  // The rectangle whose outline, drawn with a one-pixel pen, runs through the pixels of its
  // top-left and bottom-right corners.
  QRect ToScreen(const TModelRect& rect) const {
    const int left = ToScreenX(rect.Left);
    const int top = ToScreenY(rect.Top);
    return QRect(left, top, ToScreenX(rect.Right) - left, ToScreenY(rect.Bottom) - top);
  }
  int PenWidth(int line_width, bool at_least_one) const;
  // The object's font at the scale; its pixel size is 0 when the text would not show.
  QFont FontOf(const TLogFont& font, int* pixel_size = nullptr) const;
};

// A printer page drawn as boundary lines over the diagram; the sizes are in thousandths of a
// millimetre, and either one at 0 or no pen draws none.
struct PageGrid {
  double width = 0;
  double height = 0;
  QColor color = Qt::black;
  Qt::PenStyle style = Qt::SolidLine;
};

// Draws the model's objects as the diagram editor shows them.
class DiagramPainter {
 public:
  DiagramPainter(QPainter& painter, const PaintContext& context) : painter_(painter), context_(context) {}

  void PaintShape(TShape& shape);
  void PaintTable(TCaseTable& table);
  void PaintNote(TCaseNote& note);
  void PaintView(TCaseView& view);
  void PaintGeneralLink(TLink& link);
  void PaintTableLink(TLink& link);
  void PaintPageGrid(const PageGrid& page, const QRect& update, const QSize& client, double dots_per_inch);

 private:
  void PaintShadowedBox(const QRect& box, bool shadow);
  void PaintLockMarker(const TGraphicalObject& object);
  void PaintEndMarker(int code, bool source_end, const TLink& link, QBrush& brush);

  QPainter& painter_;
  const PaintContext& context_;
};

// A model text as the diagram shows it.
QString DisplayText(const std::string& utf8);
// The caption of a table or view by the document's caption flags; `as_stored` keeps the
// description whole (the natural size measures it so).
QString CaptionText(const TDocument& document, const std::string& name, const std::string& description,
                    bool as_stored = false);

// The natural size of a table and of a view: the box their texts need, the top-left kept.
TModelRect AutoSizeTable(TCaseTable& table, const std::vector<QPixmap>* key_images);
TModelRect AutoSizeView(TCaseView& view, double scale);

// Pieces of a dashed line that continue across bends: for each segment of the polyline, the
// stretches that are drawn. Pieces within `solid_reach` of either end point are drawn whole.
struct DashPattern {
  std::vector<int> lengths;  // dash, gap, dash, gap ...; empty for a solid line
};
DashPattern PatternOfStyle(int line_style, double scale);
std::vector<std::pair<QPointF, QPointF>> DashedPieces(const std::vector<QPointF>& line,
                                                      const DashPattern& pattern, const QPointF& start_cross,
                                                      const QPointF& end_cross, double solid_reach);

}  // namespace dbm::editor
