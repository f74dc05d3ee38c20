/*
 * Turns a check's field values into cell styles for the list of checks and for the lines of the
 * current one. Head values come through a lookup function, line styles from the head data set's
 * current row. The rules run in a fixed order and later ones overwrite earlier ones.
 */
#include "cashdesk/sale/check_styles.h"

#include "common/ui/mdi/head_lines_window.h"
#include "data/field.h"

namespace cashdesk {
namespace {

// Deleted checks and lines: red FF, green 70, blue 70.
const QColor kDeletedBackground(0xFF, 0x70, 0x70);

// Stored colours keep red in the low byte and blue in the high one.
QColor StoredColour(int value) {
  // A stored 0x0070FF gives red FF, green 70 and blue 00.
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int IntOf(const fb::Value& value, int fallback = 0) {
  return value.IsNull() ? fallback : static_cast<int>(value.AsInt64());
}

}  // namespace

QColor FiscalWaitColour() {
  return QColor(0xC0, 0x60, 0x00);
}

bool WaitsForFiscalNumber(const std::function<fb::Value(const char* field)>& value) {
  const fb::Value number = value("ORDERTAXNUM");
  // A null COMMITED reads as 0, so such a check counts as open and does not wait.
  return IntOf(value("COMMITED")) != 0 && IntOf(value("RRO_STATUS")) == 1 &&
         (number.IsNull() || number.AsString().empty());
}

gui::CellStyle CheckHeadStyle(const TCashdeskBehaviour& behaviour,
                              const std::function<fb::Value(const char* field)>& value) {
  gui::CellStyle style;
  if (IntOf(value("COMMITED")) == 0) {
    style.foreground = QColor(Qt::red);
  } else if (WaitsForFiscalNumber(value)) {
    style.foreground = FiscalWaitColour();
  }
  if (IntOf(value("DELETED")) != 0) {
    style.background = kDeletedBackground;
  }
  if (behaviour.paint_checks) {
    // The cashier's colour is set after the deleted background and replaces it. If an id is listed
    // twice, the last entry wins.
    const int op = IntOf(value("OPERATOR"), -2);
    for (const auto& [id, colour] : behaviour.operator_colours) {
      if (id == op) {
        style.background = StoredColour(colour);
      }
    }
  }
  // Bold has one meaning at a time: with highlight_fiscals on, the payment form is not looked at.
  // A null PAY_FORM counts as 1 below and stays plain.
  if (behaviour.highlight_fiscals) {
    style.bold = !value("ORDERTAXNUM").IsNull() && !value("ORDERTAXNUM").AsString().empty();
  } else if (behaviour.highlight_noncash) {
    style.bold = IntOf(value("PAY_FORM"), 1) >= 2;
  }
  return style;
}

gui::CellStyle CheckLineStyle(const data::DataSet& heads) {
  gui::CellStyle style;
  if (!heads.Active() || heads.IsEmpty()) {
    return style;
  }
  using common::TfrmHeadLines;
  if (TfrmHeadLines::IntField(heads, "COMMITED") == 0) {
    style.foreground = QColor(Qt::red);
  }
  if (TfrmHeadLines::IntField(heads, "DELETED") != 0) {
    style.background = kDeletedBackground;
  }
  return style;
}

}  // namespace cashdesk
