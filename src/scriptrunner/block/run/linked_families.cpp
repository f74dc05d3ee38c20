// The families of heavy libraries linked into the program itself (see RegisterModuleFamilies).
#include "scriptrunner/block/run/builtin_registry.h"

namespace qvs {

void RegisterModuleFamilies(TQVSBlockFunctions& functions) {
#ifdef TORNEL_QVS_REPORTS
  RegisterReportBuiltins(functions);
#endif
  RegisterImportDataBuiltins(functions);
  RegisterHttpBuiltins(functions);
  RegisterFtpBuiltins(functions);
  RegisterArchiveBuiltins(functions);
  RegisterMailBuiltins(functions);
  RegisterMailboxBuiltins(functions);
}

}  // namespace qvs
