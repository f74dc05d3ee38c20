// How the sale window draws its checks and lines: open ones in red, deleted ones on red, the
// cashiers' colours, fiscal or non-cash checks in bold.
#include "cashdesk/sale/cashdesk_window.h"

namespace cashdesk {
namespace {

// Deleted checks and lines: red FF, green 70, blue 70.
const QColor kDeletedBackground(0xFF, 0x70, 0x70);

// Stored colours keep red in the low byte and blue in the high one.
QColor StoredColour(int value) {
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int IntOf(const fb::Value& value, int fallback = 0) {
  return value.IsNull() ? fallback : static_cast<int>(value.AsInt64());
}

}  // namespace

gui::CellStyle TfrmCashdesk::HeaderStyle(int row) const {
  gui::CellStyle style;
  if (row < 0 || row >= fdsHeaders().RecordCount()) {
    return style;
  }
  const auto value = [&](const char* field) { return HeadValueAt(row, field); };
  if (IntOf(value("COMMITED")) == 0) {
    style.foreground = QColor(Qt::red);
  }
  if (IntOf(value("DELETED")) != 0) {
    style.background = kDeletedBackground;
  }
  if (behaviour_.paint_checks) {
    const int op = IntOf(value("OPERATOR"), -2);
    for (const auto& [id, colour] : behaviour_.operator_colours) {
      if (id == op) {
        style.background = StoredColour(colour);
      }
    }
  }
  if (behaviour_.highlight_fiscals) {
    style.bold = !value("ORDERTAXNUM").IsNull() && !value("ORDERTAXNUM").AsString().empty();
  } else if (behaviour_.highlight_noncash) {
    style.bold = IntOf(value("PAY_FORM"), 1) >= 2;
  }
  return style;
}

gui::CellStyle TfrmCashdesk::LineStyle() const {
  gui::CellStyle style;
  if (!fdsHeaders().Active() || fdsHeaders().IsEmpty()) {
    return style;
  }
  if (IntField(fdsHeaders(), "COMMITED") == 0) {
    style.foreground = QColor(Qt::red);
  }
  if (IntField(fdsHeaders(), "DELETED") != 0) {
    style.background = kDeletedBackground;
  }
  return style;
}

}  // namespace cashdesk
