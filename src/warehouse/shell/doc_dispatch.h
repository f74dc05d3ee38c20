#pragma once

#include <optional>
#include <span>

#include "warehouse/shell/tarvo_windows.h"

namespace warehouse {

// The window of a document type; nothing outside 1..70.
std::optional<TTarvoWindow> DocWindowOf(int doc_type);
// Every type of the dispatch, in type order.
std::span<const TTarvoWindow> DocWindows();

}  // namespace warehouse
