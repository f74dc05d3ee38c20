/*
 * Declares the readers that handle tables and views in an extraction run.
 */
#pragma once

#include "dbcomparer/extract/extract_run.h"

namespace dbc {

void ReadTables(TExtractRun& run);
void ReadViews(TExtractRun& run);

}  // namespace dbc
