/*
 * Declares the routine and trigger readers; packages must be read before them.
 */
#pragma once

#include "dbcomparer/extract/extract_run.h"

namespace dbc {

void ReadProcedures(TExtractRun& run);
void ReadFunctions(TExtractRun& run);
void ReadTriggers(TExtractRun& run);

}  // namespace dbc
