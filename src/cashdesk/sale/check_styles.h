#pragma once

#include <functional>

#include "cashdesk/sale/check/cashdesk_behaviour.h"
#include "data/dataset.h"
#include "fb/value.h"
#include "gui/grid/grid_column.h"

namespace cashdesk {

// A closed check sent to the fiscal register whose answer is not known yet: it waits for its number.
bool WaitsForFiscalNumber(const std::function<fb::Value(const char* field)>& value);
// The colour such a check is drawn in, and its message.
QColor FiscalWaitColour();

// How the sale window draws a check of its list, from that check's values: open ones in red, ones
// waiting for their fiscal number in orange, deleted ones on red, the cashiers' colours, fiscal or
// non-cash checks in bold.
gui::CellStyle CheckHeadStyle(const TCashdeskBehaviour& behaviour,
                              const std::function<fb::Value(const char* field)>& value);
// The lines follow their check: red while it is open, on red while it is deleted.
gui::CellStyle CheckLineStyle(const data::DataSet& heads);

}  // namespace cashdesk
