/*
 * Decides how a goods row is coloured from its price date, stock and term dates, without keeping
 * state between calls.
 */
#include "common/core/shop/goods_marks.h"

#include <cstdlib>

namespace common {

GoodsMarks MarkGoodsRow(const GoodsRowFacts& row, long today, const GoodsMarkSettings& settings) {
  GoodsMarks marks;
  // The distance in days is absolute: with 3 days set, 2 days either way marks and 3 does not.
  if (row.price_date && settings.new_price_days > std::labs(today - *row.price_date)) {
    marks.back = GoodsBack::kNewPrice;
  }
  // Stock below a hundredth counts as none, whatever the dates say.
  if (settings.zero_stock && row.stock < 0.01) {
    marks.text = GoodsText::kZeroStock;
  } else if (row.term_warn && today > *row.term_warn && row.stock > 0.01) {
    marks.text = GoodsText::kExpiring;
  } else if (row.term_good && *row.term_good < today + 1 && row.stock > 0.01) {
    marks.text = GoodsText::kExpiring;
  }
  return marks;
}

}  // namespace common
