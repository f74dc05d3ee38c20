/*
 * Builds short-lived store objects on the main host's connection and transactions; lookups borrow
 * the statements kept here, so they must not outlive this object.
 */
#include "cashdesk/sale/check/sale_stores.h"

#include "common/ui/host/main_host.h"

namespace cashdesk {

TCheckStore TSaleStores::Checks() const {
  common::TMainHost& main = common::MainHost();
  return TCheckStore(main.fdbMain(), main.ftrWrite());
}

TSaleLookups TSaleStores::Lookups() const {
  common::TMainHost& main = common::MainHost();
  return TSaleLookups(main.fdbMain(), main.ftrRead(), main.ftrWrite(), &lookup_statements_);
}

}  // namespace cashdesk
