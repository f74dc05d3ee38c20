/*
 * Draws barcodes into a fixed box and judges them by the page items that come back: how many bars
 * there are, how far they reach and which text stands with them. Inspect boils the items down to
 * those figures. Data a symbology cannot encode must raise a ReportError that quotes it.
 */
#include <gtest/gtest.h>

#include "report/barcode.h"
#include "report/report_value.h"

namespace report {
namespace {

struct Counts {
  int bars = 0;
  std::string text;
  // Starts inside out, so the first bar sets all four sides; without bars it stays that way.
  Rect extent{1e9, 1e9, -1e9, -1e9};  // left, top, right, bottom
};

Counts Inspect(const std::vector<PageItem>& items) {
  Counts c;
  for (const PageItem& item : items) {
    if (const auto* rect = std::get_if<RectItem>(&item)) {
      ++c.bars;
      c.extent.left = std::min(c.extent.left, rect->bounds.left);
      c.extent.top = std::min(c.extent.top, rect->bounds.top);
      // width and height hold the right and bottom edges here, so a symbol's real height is height
      // - top.
      c.extent.width = std::max(c.extent.width, rect->bounds.left + rect->bounds.width);
      c.extent.height = std::max(c.extent.height, rect->bounds.top + rect->bounds.height);
    } else if (const auto* text = std::get_if<TextItem>(&item)) {
      c.text += text->text;
    }
  }
  return c;
}

TEST(Barcode, SymbolsFillTheirBoxWithTheirText) {
  const Rect box{10, 20, 40, 20};
  const Counts ean = Inspect(DrawBarcode(BarcodeType::kEan13, "482000000001", box, true));
  EXPECT_GT(ean.bars, 20);
  EXPECT_EQ(ean.text, "4820000000017");  // the check digit is added
  EXPECT_GE(ean.extent.left, 10 - 1e-3);
  EXPECT_LE(ean.extent.height, 40 + 1e-3);

  const Counts code = Inspect(DrawBarcode(BarcodeType::kCode128, "KASA-1", box, false));
  EXPECT_GT(code.bars, 10);
  EXPECT_EQ(code.text, "");

  // QR modules stay square: the symbol is 20 x 20 centred in the 40 mm wide box.
  const Counts qr = Inspect(DrawBarcode(BarcodeType::kQr, "https://cabinet.example/check?id=42", box, true));
  EXPECT_NEAR(qr.extent.left, 20, 1e-3);
  EXPECT_NEAR(qr.extent.width, 40, 1e-3);
  EXPECT_NEAR(qr.extent.height - qr.extent.top, 20, 1e-3);

  EXPECT_TRUE(DrawBarcode(BarcodeType::kQr, "", box, true).empty());
}

TEST(Barcode, DataTheSymbologyCannotCarryIsAnErrorNamingIt) {
  // In turn: 11 digits, one short of the 12 before the check digit; letters; 13 digits ending in 3
  // where 482000000001 calls for 7; Cyrillic, which Code 128 lacks.
  const std::pair<BarcodeType, const char*> cases[] = {{BarcodeType::kEan13, "48200000000"},
                                                       {BarcodeType::kEan13, "48200000000AB"},
                                                       {BarcodeType::kEan13, "4820000000013"},
                                                       {BarcodeType::kCode128, "Каса"}};
  for (const auto& [type, bad] : cases) {
    try {
      DrawBarcode(type, bad, {0, 0, 40, 20}, true);
      ADD_FAILURE() << bad;
    } catch (const ReportError& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace report
