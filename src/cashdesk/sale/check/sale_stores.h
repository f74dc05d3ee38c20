#pragma once

#include "cashdesk/sale/check/check_store.h"
#include "cashdesk/sale/check/sale_lookups.h"
#include "fb/kept_statements.h"

namespace cashdesk {

// The sale's reads and writes on the program's database: the checks, and what a line, a buyer or a
// payment looks up. What the sale reads at every line is prepared once, here.
class TSaleStores {
 public:
  TCheckStore Checks() const;
  TSaleLookups Lookups() const;

 private:
  mutable fb::KeptStatements lookup_statements_;
};

}  // namespace cashdesk
