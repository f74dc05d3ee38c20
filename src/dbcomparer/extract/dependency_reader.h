#pragma once

#include "dbcomparer/extract/extract_run.h"

namespace dbc {

// Links every extracted object to what it uses, from the dependencies the server records for the
// compiled bodies, views, computed columns and expression indices.
void LinkDependencies(TExtractRun& run);

}  // namespace dbc
