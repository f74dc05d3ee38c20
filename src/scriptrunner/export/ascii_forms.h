#pragma once

#include "scriptrunner/export/ascii_export.h"
#include "scriptrunner/export/export_file.h"

// The five forms of TVASCIIExport, one writer each. The dataset stands on its first row.
namespace qvs::ascii_forms {

void WriteFixedWidth(const TVASCIIExport& writer, ExportFile& out);
void WriteSeparated(const TVASCIIExport& writer, ExportFile& out);
void WriteDif(const TVASCIIExport& writer, ExportFile& out);
void WriteSylk(const TVASCIIExport& writer, ExportFile& out);
void WriteJsonRecordSet(const TVASCIIExport& writer, ExportFile& out);

}  // namespace qvs::ascii_forms
