/*
 * Turns a string into page items by having Zint build a vector drawing of the symbol in memory and
 * scaling that drawing's rectangles and strings to the target box. Empty data or a box without
 * area yields no items, while data that cannot be encoded throws a ReportError.
 */
#include "report/barcode.h"

#include <zint.h>

#include <algorithm>
#include <memory>

#include "report/report_value.h"

namespace report {
namespace {

// Text heights come out in the box's unit, millimetres, and font sizes are in points: a height of
// 3.53 mm divided by this gives about 10 points.
constexpr double kMmPerPoint = 25.4 / 72.0;

struct SymbolFree {
  void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

int Symbology(BarcodeType type) {
  switch (type) {
    case BarcodeType::kEan13:
      return BARCODE_EANX;
    case BarcodeType::kCode128:
      return BARCODE_CODE128;
    case BarcodeType::kQr:
      return BARCODE_QRCODE;
  }
  return BARCODE_CODE128;
}

}  // namespace

std::vector<PageItem> DrawBarcode(BarcodeType type, const std::string& data, const Rect& bounds,
                                  bool show_text) {
  std::vector<PageItem> items;
  if (data.empty() || bounds.width <= 0 || bounds.height <= 0) {
    return items;
  }
  if (type == BarcodeType::kEan13 &&
      (data.size() < 12 || data.size() > 13 || !std::all_of(data.begin(), data.end(), ::isdigit))) {
    throw ReportError("barcode: EAN-13 needs 12 or 13 digits, got '" + data + "'");
  }
  std::unique_ptr<zint_symbol, SymbolFree> symbol(ZBarcode_Create());
  if (!symbol) {
    throw ReportError("barcode: out of memory");
  }
  symbol->symbology = Symbology(type);
  symbol->input_mode = UNICODE_MODE;
  symbol->show_hrt = show_text && type != BarcodeType::kQr ? 1 : 0;
  const int status = ZBarcode_Encode_and_Buffer_Vector(
      symbol.get(), reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()), 0);
  // Codes below ZINT_ERROR are warnings, for which the symbol is still drawn.
  if (status >= ZINT_ERROR || symbol->vector == nullptr) {
    throw ReportError("barcode: cannot encode '" + data + "': " + symbol->errtxt);
  }
  const zint_vector& vector = *symbol->vector;
  double sx = bounds.width / vector.width;
  double sy = bounds.height / vector.height;
  double left = bounds.left;
  double top = bounds.top;
  // One scale for both axes keeps the modules square: a 50 by 50 drawing in a 40 by 20 box gets
  // 0.4, so it is 20 wide and moves right by 10.
  if (type == BarcodeType::kQr) {
    sx = sy = std::min(sx, sy);
    left += (bounds.width - vector.width * sx) / 2;
    top += (bounds.height - vector.height * sy) / 2;
  }
  for (const zint_vector_rect* r = vector.rectangles; r != nullptr; r = r->next) {
    RectItem item;
    item.bounds = {left + r->x * sx, top + r->y * sy, r->width * sx, r->height * sy};
    item.fill = r->colour == -1 ? 0x000000 : 0xFFFFFF;
    items.emplace_back(item);
  }
  for (const zint_vector_string* s = vector.strings; s != nullptr; s = s->next) {
    TextItem text;
    text.font.size = std::max(1.0, s->fsize * sy / kMmPerPoint);
    text.height = s->fsize * sy;
    text.text = reinterpret_cast<const char*>(s->text);
    // Zint places strings by their baseline and horizontal centre.
    const double width = (s->width > 0 ? s->width : s->fsize * s->length) * sx;
    text.align = s->halign == 1 ? HAlign::kLeft : s->halign == 2 ? HAlign::kRight : HAlign::kCenter;
    // The item needs its left edge, so a centred string moves back by half its width and a
    // right-aligned one by the full width.
    text.left = left + s->x * sx - (s->halign == 0 ? width / 2 : s->halign == 2 ? width : 0);
    text.width = width;
    text.top = top + s->y * sy - text.height * 0.8;
    items.emplace_back(text);
  }
  return items;
}

}  // namespace report
