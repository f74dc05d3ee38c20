/*
 * Declares the readers that fill the container with indices, keys and check constraints.
 */
#pragma once

#include "dbcomparer/extract/extract_run.h"

namespace dbc {

void ReadIndices(TExtractRun& run);
void ReadUniqueConstraints(TExtractRun& run);
void ReadPrimaryKeys(TExtractRun& run);
void ReadForeignKeys(TExtractRun& run);
void ReadChecks(TExtractRun& run);

}  // namespace dbc
