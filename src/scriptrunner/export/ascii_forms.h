#pragma once

#include "scriptrunner/export/ascii_export.h"
#include "scriptrunner/export/export_file.h"

// The five forms of TVASCIIExport, one writer each. The dataset stands on its first row. Each returns
// false when a stop request ended it early.
namespace qvs::ascii_forms {

bool WriteFixedWidth(TVASCIIExport& writer, ExportFile& out);
bool WriteSeparated(TVASCIIExport& writer, ExportFile& out);
bool WriteDif(TVASCIIExport& writer, ExportFile& out);
bool WriteSylk(TVASCIIExport& writer, ExportFile& out);
bool WriteJsonRecordSet(TVASCIIExport& writer, ExportFile& out);

}  // namespace qvs::ascii_forms
