#pragma once

#include <type_traits>

#include "fb/attachment.h"
#include "fb/transaction.h"

namespace common {

// Runs `work` in a write transaction of its own: committed after it, rolled back when it fails, so
// work of several statements is stored whole or not at all.
template <typename Work>
auto InOwnTransaction(fb::Attachment& attachment, Work work) {
  fb::Transaction transaction(attachment, fb::TransactionParams::WriteReadCommitted());
  transaction.Start();
  if constexpr (std::is_void_v<decltype(work(transaction))>) {
    work(transaction);
    transaction.Commit();
  } else {
    auto result = work(transaction);
    transaction.Commit();
    return result;
  }
}

}  // namespace common
