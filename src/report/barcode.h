#pragma once

#include <string>
#include <vector>

#include "report/prepared.h"
#include "report/template.h"

namespace report {

// Draws a barcode into `bounds` as filled rectangles and its human-readable text. QR codes keep
// square modules and are centred. Data the symbology cannot encode is an error naming the data.
std::vector<PageItem> DrawBarcode(BarcodeType type, const std::string& data, const Rect& bounds,
                                  bool show_text);

}  // namespace report
