/*
 * Maps document types to windows by their offset from kFirstDispatchType, so kTarvoWindows must
 * begin with the dispatch types in type order.
 */
#include "warehouse/shell/doc_dispatch.h"

namespace warehouse {

std::optional<TTarvoWindow> DocWindowOf(int doc_type) {
  if (doc_type < kFirstDispatchType || doc_type > kLastDispatchType) {
    return std::nullopt;
  }
  return kTarvoWindows[static_cast<std::size_t>(doc_type - kFirstDispatchType)];
}

std::span<const TTarvoWindow> DocWindows() {
  return kTarvoWindows.first(kLastDispatchType - kFirstDispatchType + 1);
}

}  // namespace warehouse
