#pragma once

#include "fb/transaction.h"
#include "kelvarn/fiscal_params.h"

namespace cashdesk {

// The fiscal register's state as the database records it: organisation and fiscal number of the
// cash desk's register ("Unknown" without one), an unclosed shift of an earlier day, and today's
// open shift with the status of its opening document. With the service disabled only `Available`
// (false) is set.
kelvarn::TPRROStatus LoadPRROStatus(fb::Transaction& transaction, bool service_enabled, int cachedesk_id,
                                    int rro_id);

}  // namespace cashdesk
