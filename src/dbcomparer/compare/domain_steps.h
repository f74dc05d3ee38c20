#pragma once

#include <string>

#include "dbcomparer/compare/step_context.h"

namespace dbc {

// Alters every changed domain aspect by aspect; a CHECK that reads other objects waits for
// AddDeferredDomainChecks.
void AlterDomains(TStepContext& context, const std::string& caption);
// Creates the new domains; a CHECK that reads other objects waits for AddDeferredDomainChecks.
void CreateDomains(TStepContext& context, const std::string& caption);
// The CHECKs held back until the tables, views, routines and sequences they read exist.
void AddDeferredDomainChecks(TStepContext& context, const std::string& caption);

}  // namespace dbc
