#pragma once

#include <optional>

namespace common {

// What the goods picker draws a goods row with: a cell colour and a text colour.
enum class GoodsBack { kWindow, kNewPrice };
enum class GoodsText { kNormal, kZeroStock, kExpiring };

struct GoodsMarks {
  GoodsBack back = GoodsBack::kWindow;
  GoodsText text = GoodsText::kNormal;
  bool operator==(const GoodsMarks&) const = default;
};

// The settings behind the marks (Behaviour: seltovar.highlightnewprice, seltovar.highlightzeroamount).
struct GoodsMarkSettings {
  int new_price_days = -1;  // a price changed fewer days ago is marked; -1 never
  bool zero_stock = true;
};

// Dates are day numbers (any fixed origin, the same for all of them).
struct GoodsRowFacts {
  double stock = 0;
  std::optional<long> price_date;
  std::optional<long> term_good;  // best before
  std::optional<long> term_warn;  // warn from
};

GoodsMarks MarkGoodsRow(const GoodsRowFacts& row, long today, const GoodsMarkSettings& settings);

}  // namespace common
