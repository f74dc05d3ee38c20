/*
 * Measures text in millimetres through Qt font metrics. The one-pixel image is never drawn on; it
 * only gives the metrics a resolution at which point sizes become pixels.
 */
#include "report/qt_text_measurer.h"

#include <QFontMetricsF>
#include <QString>

namespace report {
namespace {

constexpr int kDpi = 1200;
// About 0.0212 mm; it must match the resolution set on device_, or the widths come out wrongly
// scaled.
constexpr double kMmPerPixel = 25.4 / kDpi;

}  // namespace

QFont ToQFont(const Font& font) {
  QFont out(QString::fromStdString(font.family));
  out.setPointSizeF(font.size);
  out.setBold(font.bold);
  out.setItalic(font.italic);
  out.setUnderline(font.underline);
  out.setHintingPreference(QFont::PreferNoHinting);
  out.setKerning(true);
  return out;
}

QtTextMeasurer::QtTextMeasurer() : device_(1, 1, QImage::Format_Mono) {
  // Qt takes whole dots per metre: 1200 / 0.0254 = 47244.09, rounded to 47244.
  const int dots_per_meter = static_cast<int>(kDpi / 0.0254 + 0.5);
  device_.setDotsPerMeterX(dots_per_meter);
  device_.setDotsPerMeterY(dots_per_meter);
}

double QtTextMeasurer::TextWidth(const Font& font, const std::string& text) const {
  const QFontMetricsF metrics(ToQFont(font), &device_);
  return metrics.horizontalAdvance(QString::fromStdString(text)) * kMmPerPixel;
}

double QtTextMeasurer::LineHeight(const Font& font) const {
  const QFontMetricsF metrics(ToQFont(font), &device_);
  return metrics.lineSpacing() * kMmPerPixel;
}

}  // namespace report
