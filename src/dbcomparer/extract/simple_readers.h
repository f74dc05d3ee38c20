/*
 * Declares the readers of the simpler object kinds and of grants, each taking the extract run by
 * mutable reference.
 */
#pragma once

#include "dbcomparer/extract/extract_run.h"

namespace dbc {

void ReadDomains(TExtractRun& run);
void ReadCollations(TExtractRun& run);
void ReadUDFs(TExtractRun& run);
void ReadGenerators(TExtractRun& run);
void ReadExceptions(TExtractRun& run);
void ReadRoles(TExtractRun& run);
void ReadPackages(TExtractRun& run);
void ReadGrants(TExtractRun& run);

}  // namespace dbc
