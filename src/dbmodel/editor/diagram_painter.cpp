/*
 * Draws the diagram's objects and page grid with QPainter, and computes the sizes at which tables
 * and views fit their content. Model rectangles become pixels through PaintContext, which also
 * scales pens and fonts. Tables go through one layout step that both the painting and the
 * automatic size use, so a change to row or column spacing reaches both. Links are first cut into
 * visible pieces, then get their name, then the end markers over the line. Lock markers come last,
 * after the object's clipping is lifted.
 */
#include "dbmodel/editor/diagram_painter.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPainterPath>

#include "base/text/ascii_case.h"
#include "dbmodel/model/case_objects.h"
#include "dbmodel/model/document.h"
#include "dbmodel/model/link.h"
#include "dbmodel/model/shapes.h"
#include "sql/utf8_text.h"

namespace dbm::editor {
namespace {

// Red is the lowest byte and blue the third, so 0xFF0000 is blue, not red.
QColor ToQColor(TColor color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// In document units; painting multiplies it by the scale, while the automatic sizes add it
// unscaled to a model rectangle.
constexpr int kShadowUnits = 4;

// The last pixel column and row that a box's outline runs through.
int Right(const QRect& box) {
  // QRect::right() would be one less, short of the column where drawRect with a thin pen puts the
  // right edge.
  return box.left() + box.width();
}
int Bottom(const QRect& box) {
  return box.top() + box.height();
}
const QColor kShadowColor(128, 128, 128);

// One table row's texts and icons.
struct Row {
  QString name;
  QString domain;
  QString type;
  QString not_null;
  QString description;
  // Index into the key images; -1 means that the row has no such icon.
  int primary_icon = -1;
  int foreign_icon = -1;
};

// Where the parts of a table go, relative to its box.
struct TableLayout {
  QString caption;
  int header_height = 0;
  int row_height = 0;
  int margin = 0;
  int icon_columns = 0;
  int icon_size = 0;
  int icon_gap = 0;
  // Set only at scale 1, where the icon has a fixed size and is centred in the row; at other
  // scales it stays 0.
  int icon_offset = 0;
  std::vector<Row> rows;
  // Left edge (from the row's left) and width of each text column: name, domain, type, NN,
  // description; width 0 for a column not shown.
  int column_left[5] = {};
  int column_width[5] = {};
  int content_right = 0;  // from the box's left
};

// A negative count means no limit, while 0 leaves an empty text.
QString CutToChars(const QString& text, int count) {
  return count >= 0 && text.size() > count ? text.left(count) : text;
}

bool SameName(const std::string& a, const std::string& b) {
  return base::AsciiSameText(a, b);
}

// Measures everything in pixels of the given font and places it relative to the box, without
// drawing. With natural_size the caption is taken uncut, and primary key icons get room even when
// their display flag is off.
TableLayout LayoutTable(TCaseTable& table, const TDocument& document, const QFontMetrics& metrics,
                        int pen_width, double scale, const std::vector<QPixmap>* key_images,
                        bool natural_size) {
  const DocumentSettings& settings = document.Settings();
  const int options = settings.FieldDisplayFlags;
  TableLayout layout;
  layout.caption = CaptionText(document, table.Name(), table.Description(), natural_size);
  // An empty caption still needs a header, so its height then comes from a sample with a tall and
  // a descending letter.
  const int text_height =
      metrics.boundingRect(layout.caption.isEmpty() ? QStringLiteral("Lp") : layout.caption).height();
  layout.header_height = text_height * 3 / 2;
  layout.margin = pen_width / 2 + 3;
  layout.row_height = metrics.boundingRect(QStringLiteral("Lp")).height();
  // At scale 1 the icons are 12 pixels high, so a row must not be lower than that.
  if (std::abs(scale - 1) < 1e-4) {
    layout.row_height = std::max(layout.row_height, 12);
  }
  // Without rows the header measures above are still valid, but content_right stays 0 and the
  // caption alone decides the automatic width.
  if (settings.ShortView || layout.row_height <= 2) {
    return layout;
  }
  const TCKey* primary = table.Keys.PrimaryKey();
  const bool icons = key_images != nullptr && !key_images->empty() &&
                     ((options & kRowPrimaryKeyIcon) != 0 || (options & kRowForeignKeyIcon) != 0 ||
                      (natural_size && primary != nullptr));
  bool any_not_null = false;
  int most_icons = 0;
  for (const auto& field : table.Fields.Items()) {
    Row row;
    row.name = DisplayText(field->Name);
    row.domain = DisplayText(field->DomainName);
    row.type = DisplayText(field->TypeText());
    row.not_null = field->NotNull ? QStringLiteral("NN") : QString();
    any_not_null = any_not_null || field->NotNull;
    row.description = CutToChars(DisplayText(field->Description), settings.MaximalDescriptionLength);
    if (icons && primary != nullptr && ((options & kRowPrimaryKeyIcon) != 0 || natural_size)) {
      // The icon number is the column's place in the key, so the second key column gets image 1.
      // From the ninth key column on there is no primary icon.
      for (std::size_t k = 0; k < primary->Columns.size() && k < 8; ++k) {
        if (SameName(primary->Columns[k], field->Name)) {
          row.primary_icon = static_cast<int>(k);
        }
      }
    }
    if (icons && (options & kRowForeignKeyIcon) != 0 && table.Keys.IsForeignKeyColumn(field->Name)) {
      // Foreign key columns share image 9. The painter checks the index against the list, so a
      // shorter list leaves the icon out, though its room stays reserved.
      row.foreign_icon = 9;
    }
    // The widest row decides for the whole table, so that the texts of rows with fewer icons still
    // start in the same column.
    most_icons = std::max(most_icons, (row.primary_icon >= 0 ? 1 : 0) + (row.foreign_icon >= 0 ? 1 : 0));
    layout.rows.push_back(row);
  }
  layout.icon_columns = most_icons;
  if (std::abs(scale - 1) < 1e-4) {
    layout.icon_size = 12;
    layout.icon_gap = 2;
    layout.icon_offset = (layout.row_height - 12) / 2;
  } else {
    layout.icon_size = layout.row_height - 4;
    layout.icon_gap = 5;
  }
  // Two icon columns at scale 1 push the first text to 2 * (12 + 2) = 28 pixels; without icons the
  // texts start at 3.
  int x = layout.icon_columns > 0 ? layout.icon_columns * (layout.icon_size + layout.icon_gap) : 3;
  const int gap = metrics.horizontalAdvance(QStringLiteral("Lp"));
  // The NN column needs its flag and at least one field that is not null; otherwise it would be an
  // empty strip.
  const bool shown[5] = {(options & kRowName) != 0, (options & kRowDomain) != 0, (options & kRowType) != 0,
                         (options & kRowNotNull) != 0 && any_not_null, (options & kRowDescription) != 0};
  for (int column = 0; column < 5; ++column) {
    if (!shown[column]) {
      continue;
    }
    int width = 0;
    for (const Row& row : layout.rows) {
      const QString* texts[5] = {&row.name, &row.domain, &row.type, &row.not_null, &row.description};
      width = std::max(width, metrics.horizontalAdvance(*texts[column]));
    }
    layout.column_left[column] = x;
    layout.column_width[column] = width;
    // A column that is switched on but has only empty texts has width 0 and still moves the next
    // one by a gap.
    x += width + gap;
  }
  // The sum includes the gap after the last column, which serves as the right margin in the
  // automatic width.
  layout.content_right = layout.margin + x;
  return layout;
}

double Distance(const QPointF& a, const QPointF& b) {
  return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QPointF Lerp(const QPointF& a, const QPointF& b, double t) {
  return a + (b - a) * t;
}

}  // namespace

QString DisplayText(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The stored form keeps the whole description, for measuring. The other form trims it, stops at
// the first carriage return and cuts it to the set length: name "Orders" with description "All
// orders", a line break and more text gives "Orders: All orders". The colon appears only when both
// parts have text.
QString CaptionText(const TDocument& document, const std::string& name, const std::string& description,
                    bool as_stored) {
  const DocumentSettings& settings = document.Settings();
  QString caption;
  if ((settings.CaptionFlags & kCaptionName) != 0) {
    caption = DisplayText(name);
  }
  if ((settings.CaptionFlags & kCaptionDescription) != 0) {
    QString text;
    if (as_stored) {
      text = DisplayText(description);
    } else {
      std::string trimmed = base::Trim(description);
      // Without a carriage return find gives npos, and substr then keeps the whole text.
      trimmed = trimmed.substr(0, trimmed.find('\r'));
      text = CutToChars(DisplayText(trimmed), settings.MaximalDescriptionLength);
    }
    if (!caption.isEmpty() && !text.isEmpty()) {
      caption += QStringLiteral(": ");
    }
    caption += text;
  }
  return caption;
}

// Truncation can reach 0: a width of 1 at scale 0.5 gives 0, which QPen draws as a one-pixel
// cosmetic line. Callers that compute insets or margins from the width ask for at least 1.
int PaintContext::PenWidth(int line_width, bool at_least_one) const {
  const int width = Trunc(line_width * scale);
  return at_least_one ? std::max(width, 1) : width;
}

// pixel_size receives the size before it is raised to 1. A caller that sees 0 there leaves the
// text out, as it would be too small at this scale.
QFont PaintContext::FontOf(const TLogFont& font, int* pixel_size) const {
  QFont qfont(DisplayText(qvs::EnsureUTF8(font.FaceName())));  // stored as ANSI
  // A font height may be stored as negative, so only its magnitude counts.
  const int size = Trunc(std::abs(font.Height()) * scale);
  if (pixel_size != nullptr) {
    *pixel_size = size;
  }
  // Qt accepts only pixel sizes above 0.
  qfont.setPixelSize(std::max(size, 1));
  qfont.setBold(font.Weight() >= 600);
  qfont.setItalic(font.Italic());
  qfont.setUnderline(font.Underline());
  qfont.setStrikeOut(font.StrikeOut());
  return qfont;
}

// The given box includes the shadow, so the body is drawn smaller. At scale 1 a box of 100 by 50
// at the origin gets a body of 96 by 46, a right strip over columns 97 to 100 from row 4 down, and
// a bottom strip over rows 47 to 50 from column 4 on.
void DiagramPainter::PaintShadowedBox(const QRect& box, bool shadow) {
  if (!shadow) {
    painter_.drawRect(box);
    return;
  }
  const int units = Trunc(kShadowUnits * context_.scale);
  const QRect body(box.left(), box.top(), box.width() - units, box.height() - units);
  // The body needs the pen and brush that the caller set, so the shadow's own are undone before it
  // is drawn.
  painter_.save();
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(kShadowColor);
  const QPoint corner(Right(box), Bottom(box));
  painter_.drawRect(QRect(QPoint(Right(body) + 1, box.top() + units), corner));
  painter_.drawRect(QRect(QPoint(box.left() + units, Bottom(body) + 1), corner));
  painter_.restore();
  painter_.drawRect(body);
}

void DiagramPainter::PaintLockMarker(const TGraphicalObject& object) {
  if (!object.Locked()) {
    return;
  }
  // GetRect is not const, hence the cast. The marker is a red square of 5 units, set 5 units in
  // from the top left corner, and it scales with the diagram.
  const TModelRect rect = const_cast<TGraphicalObject&>(object).GetRect();
  painter_.save();
  painter_.setPen(QColor(255, 0, 0));
  painter_.setBrush(QColor(255, 0, 0));
  painter_.drawRect(
      context_.ToScreen(TModelRect{rect.Left + 5, rect.Top + 5, rect.Left + 10, rect.Top + 10}));
  painter_.restore();
}

void DiagramPainter::PaintShape(TShape& shape) {
  const int width = context_.PenWidth(shape.BorderWidth(), true);
  QRect box = context_.ToScreen(shape.GetRect());
  const int half = width / 2;
  // A pen is centred on its path, so half its width is taken off each side to keep the outline
  // inside the shape's rectangle: a 4-pixel pen moves each edge in by 2.
  box.adjust(half, half, -half, -half);
  painter_.setPen(QPen(ToQColor(shape.BorderColor()), width));
  painter_.setBrush(Qt::white);
  if (shape.ShapeKind() == TShape::Kind::kEllipse) {
    painter_.drawEllipse(box);
  } else {
    painter_.drawRect(box);
  }
}

void DiagramPainter::PaintTable(TCaseTable& table) {
  const TDocument& document = *context_.document;
  const int pen_width = context_.PenWidth(table.BorderWidth(), true);
  QRect box = context_.ToScreen(table.GetRect());
  if (table.Shadow()) {
    const int units = Trunc(kShadowUnits * context_.scale);
    painter_.setPen(QPen(ToQColor(table.BorderColor()), pen_width));
    painter_.setBrush(ToQColor(table.Fill()));
    PaintShadowedBox(box, true);
    // From here on box is the body without its shadow, so header, rows and overflow mark stay off
    // the shadow.
    box.adjust(0, 0, -units, -units);
  } else {
    painter_.setPen(QPen(ToQColor(table.BorderColor()), pen_width));
    painter_.setBrush(ToQColor(table.Fill()));
    painter_.drawRect(box);
  }
  painter_.save();
  // The outline runs one pixel past the QRect on the right and bottom, so the clip is widened by
  // one or it would cut the header's edges there.
  painter_.setClipRect(box.adjusted(0, 0, 1, 1), Qt::IntersectClip);
  int pixel_size = 0;
  const QFont font = context_.FontOf(table.Font(), &pixel_size);
  painter_.setFont(font);
  const QFontMetrics metrics(font);
  const TableLayout layout =
      LayoutTable(table, document, metrics, pen_width, context_.scale, context_.key_images, false);
  // A table lower than its header shows only as much of the header as fits in the box.
  const int header_bottom = std::min(box.top() + layout.header_height, Bottom(box));
  const QRect header(box.left(), box.top(), box.width(), header_bottom - box.top());
  painter_.drawRect(header);
  if (pixel_size > 0) {
    painter_.setPen(ToQColor(table.FontColor()));
    // Two pixels stay free on each side, and the width passed on is never negative even when the
    // box is very narrow.
    painter_.drawText(header, Qt::AlignCenter | Qt::TextSingleLine,
                      metrics.elidedText(layout.caption, Qt::ElideRight, std::max(header.width() - 4, 0)));
  }
  int y = header_bottom + layout.margin;
  const int left = box.left() + layout.margin;
  bool overflow = false;
  for (const Row& row : layout.rows) {
    // A row that starts inside the box is still drawn and clipped; one that starts below it ends
    // the loop. With the bottom at 100 and rows of 15, the row at 90 shows in part and sets
    // overflow, and the next, at 105, stops.
    if (y + layout.row_height > Bottom(box)) {
      overflow = true;
      if (y > Bottom(box)) {
        break;
      }
    }
    int icon_x = left;
    // The primary icon comes first. One that is absent takes no space, so the foreign icon moves
    // to the left edge.
    for (const int icon : {row.primary_icon, row.foreign_icon}) {
      if (icon < 0 || context_.key_images == nullptr ||
          icon >= static_cast<int>(context_.key_images->size())) {
        continue;
      }
      // The icon is put on a cell of the table's fill colour first, so its transparent parts show
      // the fill, and the finished cell is then scaled to the icon size.
      QPixmap cell(12, 12);
      cell.fill(ToQColor(table.Fill()));
      {
        // The inner block ends this painter before the pixmap is drawn elsewhere; a pixmap must
        // not be used as a source while a painter is active on it.
        QPainter cell_painter(&cell);
        cell_painter.drawPixmap(0, 0, (*context_.key_images)[static_cast<std::size_t>(icon)]);
      }
      painter_.drawPixmap(QRect(icon_x, y + layout.icon_offset, layout.icon_size, layout.icon_size), cell);
      icon_x += layout.icon_size + layout.icon_gap;
    }
    if (pixel_size > 0) {
      painter_.setPen(ToQColor(table.FontColor()));
      const QString* texts[5] = {&row.name, &row.domain, &row.type, &row.not_null, &row.description};
      for (int column = 0; column < 5; ++column) {
        if (layout.column_width[column] > 0 && !texts[column]->isEmpty()) {
          const QRect cell(left + layout.column_left[column], y, layout.column_width[column] + 1,
                           layout.row_height);
          painter_.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *texts[column]);
        }
      }
    }
    y += layout.row_height;
  }
  // The mark is a square in the lower right corner with a triangle pointing down. At scale 1, with
  // a pen of 1 and a box of 100 by 80 at the origin, right and bottom are 98 and 78, the square
  // starts at 88, 68, and the triangle runs from 90, 72 and 96, 72 to its tip at 93, 75.
  if (overflow && document.Settings().ShowOverflowMark) {
    const int s = Trunc(context_.scale + 0.5);
    const int t = Trunc(10 * context_.scale + 0.5);
    const int right = box.left() + box.width() - pen_width - s;
    const int bottom = box.top() + box.height() - pen_width - s;
    const QRect square(right - t, bottom - t, t, t);
    painter_.setPen(Qt::black);
    painter_.setBrush(QColor(255, 255, 206));
    painter_.drawRect(square);
    const int side = Trunc(2 * context_.scale + 0.5);
    const int top = Trunc(4 * context_.scale + 0.5);
    const int tip = Trunc(3 * context_.scale + 0.5);
    const QPoint triangle[3] = {{square.left() + side, square.top() + top},
                                {right - side, square.top() + top},
                                {(square.left() + right) / 2, bottom - tip}};
    painter_.setBrush(Qt::black);
    painter_.drawPolygon(triangle, 3);
  }
  // Lifts the clip set for the table's content before the lock marker is drawn.
  painter_.restore();
  PaintLockMarker(table);
}

void DiagramPainter::PaintNote(TCaseNote& note) {
  const int pen_width = context_.PenWidth(note.BorderWidth(), true);
  QRect box = context_.ToScreen(note.GetRect());
  painter_.setPen(QPen(ToQColor(note.BorderColor()), pen_width));
  painter_.setBrush(ToQColor(note.Fill()));
  PaintShadowedBox(box, note.Shadow());
  if (note.Shadow()) {
    const int units = Trunc(kShadowUnits * context_.scale);
    box.adjust(0, 0, -units, -units);
  }
  int pixel_size = 0;
  const QFont font = context_.FontOf(note.Font(), &pixel_size);
  if (pixel_size > 0 && !note.Text().empty()) {
    painter_.save();
    painter_.setClipRect(box, Qt::IntersectClip);
    painter_.setFont(font);
    painter_.setPen(ToQColor(note.FontColor()));
    // Stored texts use carriage return and line feed pairs; reducing them to a line feed leaves
    // one break per line.
    const QString text = DisplayText(note.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QRect inner = box.adjusted(2, 2, -2, -2);
    // The wrapped text is measured first, because word wrap and vertical centring are worked out
    // separately here. A text 40 high in a box of 100 starts 30 below the top; one higher than the
    // box starts above it, and the clip cuts both ends.
    const QRect needed = QFontMetrics(font).boundingRect(inner, Qt::TextWordWrap | Qt::AlignHCenter, text);
    const QRect centred(inner.left(), box.top() + (box.height() - needed.height()) / 2, inner.width(),
                        needed.height());
    painter_.drawText(centred, Qt::TextWordWrap | Qt::AlignHCenter, text);
    painter_.restore();
  }
  PaintLockMarker(note);
}

void DiagramPainter::PaintView(TCaseView& view) {
  const TDocument& document = *context_.document;
  const int pen_width = context_.PenWidth(view.BorderWidth(), true);
  QRect box = context_.ToScreen(view.GetRect());
  const int corner = std::max(Trunc(20 * context_.scale), 1);
  const int units = Trunc(kShadowUnits * context_.scale);
  if (view.Shadow()) {
    painter_.save();
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(kShadowColor);
    // The shadow is the body's shape moved right and down by the shadow width, and its far edges
    // end where the full box ends. It must be painted before the body, which then covers all but
    // the lower right rim.
    painter_.drawRoundedRect(box.translated(units, units).adjusted(0, 0, -units, -units), corner / 2.0,
                             corner / 2.0);
    painter_.restore();
    box.adjust(0, 0, -units, -units);
  }
  painter_.setPen(QPen(ToQColor(view.BorderColor()), pen_width));
  painter_.setBrush(ToQColor(view.Fill()));
  painter_.drawRoundedRect(box, corner / 2.0, corner / 2.0);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(box), corner / 2.0, corner / 2.0);
  painter_.save();
  // Text and the separating line would otherwise run over the rounded corners.
  painter_.setClipPath(clip, Qt::IntersectClip);
  int pixel_size = 0;
  const QFont font = context_.FontOf(view.Font(), &pixel_size);
  painter_.setFont(font);
  const QFontMetrics metrics(font);
  const QString caption = CaptionText(document, view.Name(), view.Description());
  const int text_height = metrics.boundingRect(caption.isEmpty() ? QStringLiteral("Lp") : caption).height();
  // The caption band is one and a half text heights, but at least as high as the corner's radius,
  // so that the line below it starts on the straight part of the sides.
  const int band = std::max(text_height * 3 / 2, corner / 2);
  QRect caption_rect = box;
  // If the band does not fit, there is no line and no SQL text, and the caption is centred in the
  // whole box.
  if (box.top() + band < Bottom(box)) {
    caption_rect.setHeight(band);
    painter_.drawLine(box.left(), box.top() + band, Right(box), box.top() + band);
    const double r = corner / 2.0;
    // Finds how far the corner's arc cuts in at the height of the text's top edge. At scale 1 the
    // radius is 10; a text height of 16 gives a band of 24 and o = 10 - 4 = 6, so the arc stands
    // 10 - 8 = 2 pixels in, and the caption loses 2 pixels on each side. When o is 0 or less, the
    // text starts below the arc.
    const double o = r - (band - text_height) / 2.0;
    if (o > 0) {
      const int inset = Trunc(r - std::sqrt(std::max(r * r - o * o, 0.0)) + 0.5);
      caption_rect.adjust(inset, 0, -inset, 0);
    }
  }
  if (pixel_size > 0) {
    painter_.setPen(ToQColor(view.FontColor()));
    painter_.drawText(caption_rect, Qt::AlignCenter | Qt::TextSingleLine,
                      metrics.elidedText(caption, Qt::ElideRight, std::max(caption_rect.width(), 0)));
    if (!document.Settings().ShortView && box.top() + band < Bottom(box)) {
      const QRect sql(QPoint(box.left() + 2, box.top() + band + 2), QPoint(Right(box) - 2, Bottom(box) - 2));
      painter_.drawText(sql, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                        DisplayText(view.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
  }
  painter_.restore();
  PaintLockMarker(view);
}

namespace {

// The line through the link's display points on the current area, in pixels.
std::vector<QPointF> DisplayLine(TLink& link, const PaintContext& context) {
  std::vector<QPointF> line;
  // A broken line runs through the link's stored points; other links supply a separate list of
  // points to draw.
  if (link.IsBrokenLine()) {
    for (int i = 0; i < link.GetPointCount(); ++i) {
      line.push_back(context.ToScreen(link.GetPoint(i)));
    }
  } else {
    for (int i = 0; i < link.GetDrawPointCount(); ++i) {
      line.push_back(context.ToScreen(link.GetDrawPoint(i)));
    }
  }
  return line;
}

}  // namespace

void DiagramPainter::PaintGeneralLink(TLink& link) {
  const std::vector<QPointF> line = DisplayLine(link, context_);
  // The width may come out as 0 at small scales; Qt then still draws a line one pixel wide.
  QPen pen(ToQColor(link.BorderColor()), context_.PenWidth(link.BorderWidth(), false));
  pen.setStyle(Qt::DotLine);
  painter_.setPen(pen);
  painter_.drawPolyline(line.data(), static_cast<int>(line.size()));
}

// Lengths are in pixels and alternate between drawn and left out. Each is at least 1, because a
// length of 0 would keep the walk in DashedPieces from moving on: at scale 0.25 the values are 2,
// 1 and 1 instead of 2, 1 and 0. Styles other than 1 and 2 give an empty pattern, which means a
// solid line.
DashPattern PatternOfStyle(int line_style, double scale) {
  const int dash = std::max(Trunc(10 * scale), 1);
  const int gap = std::max(Trunc(5 * scale), 1);
  const int dot = std::max(Trunc(3 * scale), 1);
  switch (line_style) {
    case 1:
      return {{dash, gap}};
    case 2:
      return {{dash, gap, dot, gap}};
    default:
      return {};
  }
}

// Walks the line segment by segment and cuts it wherever a pattern piece or a segment ends. With
// dash 10 and gap 5, a segment of 12 gives a dash of 10 and 2 of the gap; the next segment starts
// with the remaining 3 of the gap, then a new dash.
std::vector<std::pair<QPointF, QPointF>> DashedPieces(const std::vector<QPointF>& line,
                                                      const DashPattern& pattern, const QPointF& start_cross,
                                                      const QPointF& end_cross, double solid_reach) {
  std::vector<std::pair<QPointF, QPointF>> pieces;
  if (pattern.lengths.empty()) {
    for (std::size_t i = 1; i < line.size(); ++i) {
      pieces.emplace_back(line[i - 1], line[i]);
    }
    return pieces;
  }
  // Gaps with an end within solid_reach of either crossing point are drawn too, so that the end
  // markers meet an unbroken line.
  const auto near_end = [&](const QPointF& a, const QPointF& b) {
    return Distance(a, start_cross) <= solid_reach || Distance(b, start_cross) <= solid_reach ||
           Distance(a, end_cross) <= solid_reach || Distance(b, end_cross) <= solid_reach;
  };
  std::size_t piece = 0;
  double left_in_piece = pattern.lengths[0];
  for (std::size_t i = 1; i < line.size(); ++i) {
    const QPointF a = line[i - 1];
    const QPointF b = line[i];
    const double length = Distance(a, b);
    double done = 0;
    // A segment of length 0 is passed over and uses up nothing of the pattern.
    while (done < length) {
      const double step = std::min(left_in_piece, length - done);
      const QPointF from = length > 0 ? Lerp(a, b, done / length) : a;
      const QPointF to = length > 0 ? Lerp(a, b, (done + step) / length) : b;
      // Even pieces are dashes (or dots), odd ones gaps; the rest of a piece runs on round a bend.
      if (piece % 2 == 0 || near_end(from, to)) {
        pieces.emplace_back(from, to);
      }
      done += step;
      left_in_piece -= step;
      // Repeated subtraction can leave a tiny remainder instead of 0; the tolerance keeps it from
      // becoming a piece of its own.
      if (left_in_piece <= 1e-9) {
        piece = (piece + 1) % pattern.lengths.size();
        left_in_piece = pattern.lengths[piece];
      }
    }
  }
  return pieces;
}

void DiagramPainter::PaintTableLink(TLink& link) {
  const std::vector<QPointF> line = DisplayLine(link, context_);
  const QColor color = ToQColor(link.BorderColor());
  const int width = context_.PenWidth(link.BorderWidth(), false);
  // Flat caps end each dash exactly at its length; the square caps that QPen uses by default would
  // stretch it into the gaps.
  painter_.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
  const QPointF source_cross = context_.ToScreen(link.GetSourceCross());
  const QPointF dest_cross = context_.ToScreen(link.GetDestCross());
  for (const auto& [from, to] : DashedPieces(line, PatternOfStyle(link.LineStyle(), context_.scale),
                                             source_cross, dest_cross, Trunc(20 * context_.scale))) {
    painter_.drawLine(from, to);
  }
  if (link.ShowName() && !link.LinkName().empty()) {
    QPointF position;
    // A link with fewer than three points has no middle point, so the name goes halfway between
    // the crossings, or between the two points while the ends are not valid. With five points it
    // sits on the one with index 2.
    if (link.GetPointCount() < 3) {
      position = link.EndsValid() ? (source_cross + dest_cross) / 2
                                  : (QPointF(context_.ToScreen(link.GetPoint(0))) +
                                     QPointF(context_.ToScreen(link.GetPoint(1)))) /
                                        2;
    } else {
      position = context_.ToScreen(link.GetPoint(link.GetPointCount() / 2));
    }
    int pixel_size = 0;
    const QFont font = context_.FontOf(link.Font(), &pixel_size);
    if (pixel_size > 0) {
      const QString caption = DisplayText(link.LinkName());
      const QFontMetrics metrics(font);
      // Adds two pixels on each side of the text; the rectangle is then centred on the position.
      const QSize size = metrics.size(Qt::TextSingleLine, caption) + QSize(4, 4);
      painter_.save();
      painter_.setFont(font);
      painter_.setPen(ToQColor(link.FontColor()));
      painter_.drawText(QRectF(position.x() - size.width() / 2.0, position.y() - size.height() / 2.0,
                               size.width(), size.height()),
                        Qt::AlignCenter | Qt::TextSingleLine, caption);
      painter_.restore();
    }
  }
  if (!link.EndsValid()) {
    return;
  }
  painter_.setPen(QPen(color, std::max(width, 1)));
  // Both marker calls share this brush by reference, so a fill that the source marker sets is
  // still in force at the destination: begin style 4 makes an end style 1 triangle white.
  QBrush brush(color);
  PaintEndMarker(link.BeginStyle(), true, link, brush);
  PaintEndMarker(link.EndStyle(), false, link, brush);
}

// In pixels, e is where the link meets the object's edge, a and b are the wing tips, and m is the
// middle between them. The markers are built from these four, so they turn with the link, except
// the diamond, which follows the object's side.
void DiagramPainter::PaintEndMarker(int code, bool source_end, const TLink& link, QBrush& brush) {
  const TModelPoint e_model = source_end ? link.GetSourceCross() : link.GetDestCross();
  const auto wings = source_end ? link.GetSourceArrow() : link.GetDestArrow();
  const QPointF e = context_.ToScreen(e_model);
  const QPointF a = context_.ToScreen(wings[0]);
  const QPointF b = context_.ToScreen(wings[1]);
  const QPointF m = (a + b) / 2;
  const double r = Trunc(5 * context_.scale);
  const double width = link.Document().Triangles().Width;
  const double u = 5 / (width + 5);
  // Solves m = e * u + z * (1 - u) for z, a point beyond m on the line from e. With a Width of 10,
  // u is 1/3 and z lies 1.5 times as far from e as m does, leaving room for the circle outside the
  // bar.
  const QPointF z = (m - e * u) / (1 - u);
  // If e and m coincide there is no direction, and a zero vector avoids a division by 0.
  const QPointF toward_m = Distance(e, m) > 0 ? (m - e) / Distance(e, m) : QPointF(0, 0);
  const QPointF inner_a = e + toward_m * 5 * context_.scale;
  const QPointF inner_b = e - toward_m * 5 * context_.scale;
  // Of the two points 5 units from e, the one nearer to the wing tip is taken, so the dot lies on
  // the wings' side and touches the edge.
  const QPointF inner = Distance(inner_a, a) <= Distance(inner_b, a) ? inner_a : inner_b;
  // Doubles the distance of each wing tip from m, which gives a crossbar twice as long as the span
  // between the wings.
  const auto bar = [&] { painter_.drawLine(a * 2 - m, b * 2 - m); };
  const auto crow = [&] {
    // Mirrors a point three half-spans from m through e, so the two lines spread from m towards
    // the object and pass e one and a half half-spans to either side.
    painter_.drawLine(m, e * 2 - (b * 3 - m * 2));
    painter_.drawLine(m, e * 2 - (a * 3 - m * 2));
  };
  const auto circle = [&](const QPointF& centre, const QBrush& fill) {
    painter_.setBrush(fill);
    painter_.drawEllipse(centre, r, r);
  };
  switch (code) {
    case 0:
      // Styles 0 and 11 draw only at the source and style 1 only at the destination; at the other
      // end the line stays bare.
      if (source_end) {
        circle(e, brush);
      }
      break;
    case 1:
      if (!source_end) {
        painter_.setBrush(brush);
        const QPointF triangle[3] = {e, a, b};
        painter_.drawPolygon(triangle, 3);
      }
      break;
    case 2:
      bar();
      break;
    case 3:
      bar();
      crow();
      break;
    case 4:
      brush = QBrush(Qt::white);
      circle(m, brush);
      break;
    case 5:
      brush = QBrush(Qt::white);
      crow();
      circle(m, brush);
      break;
    case 6: {
      brush = QBrush(Qt::white);
      // The diamond points away from the object whose edge E lies on.
      const TLinkableObject* end = source_end ? link.Source() : link.Destination();
      const TModelRect rect =
          end != nullptr ? end->GetRectOnArea(link.Document().CurrentArea()) : TModelRect{};
      QPointF out(0, 1);
      // The side is found by comparing e with the rectangle, within 1 unit, in the order left,
      // top, right. A corner therefore goes to the earlier side, and whatever matches none is
      // taken as the bottom.
      if (std::abs(e_model.X - rect.Left) <= 1) {
        out = {-1, 0};
      } else if (std::abs(e_model.Y - rect.Top) <= 1) {
        out = {0, -1};
      } else if (std::abs(e_model.X - rect.Right) <= 1) {
        out = {1, 0};
      }
      const double d = Trunc(5 * context_.scale);
      // Swapping the coordinates gives a perpendicular here only because out lies along one axis.
      const QPointF side(out.y(), out.x());
      // At scale 1, with e at 100, 50 on a right edge, the corners are 100, 50, then 105, 55, then
      // 110, 50 and 105, 45.
      const QPointF diamond[4] = {e, e + out * d + side * d, e + out * 2 * d, e + out * d - side * d};
      painter_.setBrush(brush);
      painter_.drawPolygon(diamond, 4);
      break;
    }
    case 7:
      // The circle stays hollow, so the link's line remains visible through it.
      brush = QBrush(Qt::NoBrush);
      bar();
      circle(z, brush);
      break;
    case 8:
      brush = QBrush(Qt::NoBrush);
      crow();
      bar();
      circle(z, brush);
      break;
    case 9:
      circle(inner, brush);
      break;
    case 11:
      if (source_end) {
        crow();
      }
      break;
    default:
      break;
  }
}

void DiagramPainter::PaintPageGrid(const PageGrid& page, const QRect& update, const QSize& client,
                                   double dots_per_inch) {
  // Page sizes near 0 would put the lines on top of one another and run the loops to their limit.
  if (page.style == Qt::NoPen || std::abs(page.width) < 1e-6 || std::abs(page.height) < 1e-6) {
    return;
  }
  painter_.save();
  painter_.setPen(QPen(page.color, 1, page.style));
  const int origin_x = context_.ToScreenX(0);
  const int origin_y = context_.ToScreenY(0);
  for (int k = 1;; ++k) {
    // Page sizes are in thousandths of a millimetre: 210000 at 96 dots per inch gives 793.7,
    // truncated to 793. Each line is computed from the origin by its number k, so the rounding
    // does not add up from page to page.
    const int x = context_.ToScreenX(Trunc(k * page.width / 1000 / 25.4 * dots_per_inch));
    // Lines past the updated area are not needed; the limit on k ends the loop when the positions
    // never get that far.
    if (x >= update.right() || k > 10000) {
      break;
    }
    painter_.drawLine(x, origin_y, x, client.height());
  }
  for (int k = 1;; ++k) {
    const int y = context_.ToScreenY(Trunc(k * page.height / 1000 / 25.4 * dots_per_inch));
    if (y >= update.bottom() || k > 10000) {
      break;
    }
    painter_.drawLine(origin_x, y, client.width(), y);
  }
  painter_.restore();
}

// Returns the rectangle without setting it; the top left corner stays and only the width and
// height follow the content. The layout is measured at scale 1, so its pixels count as document
// units.
TModelRect AutoSizeTable(TCaseTable& table, const std::vector<QPixmap>* key_images) {
  PaintContext unit;
  unit.document = &table.Document();
  unit.key_images = key_images;
  const QFont font = unit.FontOf(table.Font());
  const QFontMetrics metrics(font);
  const int margin = std::max(table.BorderWidth(), 1) / 2 + 3;
  const TableLayout layout =
      LayoutTable(table, table.Document(), metrics, std::max(table.BorderWidth(), 1), 1, key_images, true);
  const int width = std::max(metrics.horizontalAdvance(layout.caption) + 2 * margin, layout.content_right);
  // With the short view the layout has no rows, so the fields must not add height either.
  const int rows = table.Document().Settings().ShortView ? 0 : table.Fields.Count();
  // With a margin of 3, a header of 21 and four rows of 14, the height is 6 + 21 + 56 = 83, or 87
  // with a shadow.
  const int height = 2 * margin + layout.header_height + rows * layout.row_height;
  const TModelRect rect = table.GetRect();
  const int shadow = table.Shadow() ? kShadowUnits : 0;
  return {rect.Left, rect.Top, rect.Left + width + shadow, rect.Top + height + shadow};
}

// Measures with the font as it appears at the given scale, then divides by the scale to return
// document units. The scale must therefore not be 0.
TModelRect AutoSizeView(TCaseView& view, double scale) {
  PaintContext context;
  context.scale = scale;
  context.document = &view.Document();
  const QFont font = context.FontOf(view.Font());
  const QFontMetrics metrics(font);
  QString caption = CaptionText(view.Document(), view.Name(), view.Description());
  // With neither caption part shown, one character is measured so that the view keeps a sensible
  // width and band.
  if ((view.Document().Settings().CaptionFlags & (kCaptionName | kCaptionDescription)) == 0) {
    caption = QStringLiteral("?");
  }
  const int corner = Trunc(20 * scale);
  const QRect caption_size = metrics.boundingRect(caption);
  // Only the caption decides the width; long SQL lines do not widen the view. At scale 2 a caption
  // of 100 pixels plus a corner of 40 gives 70 units.
  const int width = caption_size.width() + corner;
  int height = std::max(caption_size.height(), corner);
  if (!view.Document().Settings().ShortView && !view.Text().empty()) {
    const QString sql = DisplayText(view.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The band of one and a half caption heights matches the painted one. The SQL is measured in a
    // huge rectangle without word wrap, so only its own line breaks add height.
    height = caption_size.height() * 3 / 2 +
             metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, sql).height() + corner;
  }
  const TModelRect rect = view.GetRect();
  // Already in document units, so it is added after the division by the scale.
  const double shadow = view.Shadow() ? kShadowUnits : 0;
  return {rect.Left, rect.Top, rect.Left + width / scale + shadow, rect.Top + height / scale + shadow};
}

}  // namespace dbm::editor
