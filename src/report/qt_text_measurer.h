#pragma once

#include <QFont>
#include <QImage>

#include "report/prepared.h"

namespace report {

// QFont for a template font, unhinted so that measured and printed widths agree at any resolution.
QFont ToQFont(const Font& font);

// Measures text with the fonts the PDF and image output use. Needs a QGuiApplication.
class QtTextMeasurer : public TextMeasurer {
 public:
  QtTextMeasurer();
  double TextWidth(const Font& font, const std::string& text) const override;
  double LineHeight(const Font& font) const override;

 private:
  QImage device_;  // a paint device at the PDF resolution
};

}  // namespace report
