#pragma once

namespace fb {
class Transaction;
}

namespace common {

// Whether the worker still has the password the demo publishes (R_WORKERS.DEMO_PASS): anyone may log
// in as him until it is changed.
bool UsesDemoPassword(fb::Transaction& read, int worker_id);

}  // namespace common
