#include "scriptrunner/extract/metadata/metadata_extractor.h"
namespace qvs {
void TpFIBExtract::ExtractPrivileges() {}
void TpFIBExtract::ExtractDDLPrivileges() {}
void TpFIBExtract::ExtractAllDescriptions() {}
void TpFIBExtract::ExtractDescriptions(TExtractObject) {}
void TpFIBExtract::ExtractData() {}
}  // namespace qvs
