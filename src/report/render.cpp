/*
 * Draws prepared pages with QPainter, either into a PDF file or onto an image. Both outputs go
 * through PaintPage, which visits the items of a page and picks the Paint overload for each type;
 * they differ in the device and in the scale from millimetres to pixels. Nothing is laid out again
 * here: positions and line breaks come from the prepared report.
 */
#include "report/render.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "base/text/xml_text.h"
#include "report/qt_text_measurer.h"
#include "report/report_value.h"

namespace report {
namespace {

constexpr int kPdfDpi = 1200;

// The top byte is ignored and the colour is opaque, so 0 is solid black.
QColor ToQColor(std::uint32_t rgb) {
  return QColor::fromRgb(static_cast<QRgb>(rgb));
}

QRectF Scaled(const Rect& r, double s) {
  return QRectF(r.left * s, r.top * s, r.width * s, r.height * s);
}

void Paint(QPainter& painter, const TextItem& item, double s) {
  painter.setFont(ToQFont(item.font));
  painter.setPen(ToQColor(item.color));
  // An item is already one line, so it is not wrapped again, and text slightly wider than its box
  // is drawn whole instead of being cut.
  int flags = Qt::TextSingleLine | Qt::TextDontClip | Qt::AlignVCenter;
  flags |= item.align == HAlign::kCenter  ? Qt::AlignHCenter
           : item.align == HAlign::kRight ? Qt::AlignRight
                                          : Qt::AlignLeft;
  painter.drawText(QRectF(item.left * s, item.top * s, item.width * s, item.height * s), flags,
                   QString::fromStdString(item.text));
}

void Paint(QPainter& painter, const LineItem& item, double s) {
  QPen pen(ToQColor(item.color));
  pen.setWidthF(item.thickness * s);
  // A flat cap ends the stroke exactly at the end points; a square one would lengthen it by half
  // the thickness at both ends.
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  painter.drawLine(QPointF(item.x1 * s, item.y1 * s), QPointF(item.x2 * s, item.y2 * s));
}

void Paint(QPainter& painter, const RectItem& item, double s) {
  if (item.thickness > 0) {
    QPen pen(ToQColor(item.color));
    pen.setWidthF(item.thickness * s);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
  } else {
    // A pen of width 0 would still draw a one-pixel outline in Qt, so no outline needs NoPen.
    painter.setPen(Qt::NoPen);
  }
  painter.setBrush(item.fill ? QBrush(ToQColor(*item.fill)) : QBrush(Qt::NoBrush));
  painter.drawRect(Scaled(item.bounds, s));
  // The painter is shared by the items of a page, so the fill is not left set for the next one.
  painter.setBrush(Qt::NoBrush);
}

void Paint(QPainter& painter, const ImageItem& item, double s) {
  const QImage image =
      QImage::fromData(reinterpret_cast<const uchar*>(item.data.data()), static_cast<int>(item.data.size()));
  if (image.isNull()) {
    throw ReportError("a picture cannot be decoded");
  }
  QRectF target = Scaled(item.bounds, s);
  if (item.keep_aspect) {
    // The largest size of the same proportions that fits, centred in the box: a 400 x 200 picture
    // in a 100 x 100 box becomes 100 x 50, with 25 free above and below.
    const QSizeF size = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatio);
    target = QRectF(target.center() - QPointF(size.width() / 2, size.height() / 2), size);
  }
  painter.drawImage(target, image);
}

// The writer keeps no subject of its own; the metadata stream carries it as the description.
QByteArray XmpMetadata(const std::string& title, const std::string& subject) {
  const auto alt = [](const char* element, const std::string& text) {
    return std::string("<dc:") + element + "><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
           base::XmlEscape(text) + "</rdf:li></rdf:Alt></dc:" + element + ">";
  };
  const std::string xmp =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
      alt("title", title) + alt("description", subject) +
      "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
  return QByteArray::fromStdString(xmp);
}

}  // namespace

void PaintPage(QPainter& painter, const PreparedPage& page, double pixels_per_mm) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Items are painted in their stored order, so a later one covers an earlier one.
  for (const PageItem& item : page.items) {
    std::visit([&](const auto& i) { Paint(painter, i, pixels_per_mm); }, item);
  }
}

void WritePdf(const PreparedReport& report, const std::filesystem::path& file, const std::string& title,
              const std::string& subject) {
  QPdfWriter writer(QString::fromStdString(file.string()));
  writer.setResolution(kPdfDpi);
  writer.setCreator(QStringLiteral("Tornel"));
  writer.setTitle(QString::fromStdString(title));
  if (!subject.empty()) {
    // A packet set here is used in place of the writer's own, which is why it repeats the title.
    writer.setDocumentXmpMetadata(XmpMetadata(title, subject));
  }
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  const auto page_size = [](const PreparedPage& page) {
    return QPageSize(QSizeF(page.width, page.height), QPageSize::Millimeter, QString(),
                     QPageSize::ExactMatch);
  };
  // The first page starts with painter.begin, so its size has to be set before that.
  if (!report.pages.empty()) {
    writer.setPageSize(page_size(report.pages.front()));
  }
  QPainter painter;
  if (!painter.begin(&writer)) {
    throw ReportError("cannot write PDF file '" + file.string() + "'");
  }
  const double pixels_per_mm = kPdfDpi / 25.4;
  for (std::size_t i = 0; i < report.pages.size(); ++i) {
    if (i > 0) {
      // The size applies from the next page on, so it is set before newPage.
      writer.setPageSize(page_size(report.pages[i]));
      writer.newPage();
    }
    PaintPage(painter, report.pages[i], pixels_per_mm);
  }
  if (!painter.end()) {
    throw ReportError("cannot write PDF file '" + file.string() + "'");
  }
}

QImage RenderPageImage(const PreparedPage& page, int dpi) {
  const double pixels_per_mm = dpi / 25.4;
  // Rounded to whole pixels: at 96 dpi a page of 210 x 297 mm gives 793.7 x 1122.5, so 794 x 1123.
  QImage image(static_cast<int>(page.width * pixels_per_mm + 0.5),
               static_cast<int>(page.height * pixels_per_mm + 0.5), QImage::Format_RGB32);
  // Fonts are sized in points, which Qt converts by the image's own resolution; without it the
  // text would not match the scaled boxes. It must be set before the painter starts.
  const int dots_per_meter = static_cast<int>(dpi / 0.0254 + 0.5);
  image.setDotsPerMeterX(dots_per_meter);
  image.setDotsPerMeterY(dots_per_meter);
  // A new QImage has uninitialised pixels.
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintPage(painter, page, pixels_per_mm);
  painter.end();
  return image;
}

}  // namespace report
