// The module of HTTP and FTP sessions, mail, mailboxes and archives: curl, GMime, OpenSSL and
// libarchive.
#include "scriptrunner/block/modules/module_entry.h"
#include "scriptrunner/block/run/builtin_registry.h"

TORNEL_BLOCK_MODULE(functions) {
  qvs::RegisterArchiveBuiltins(functions);
  qvs::RegisterFtpBuiltins(functions);
  qvs::RegisterHttpBuiltins(functions);
  qvs::RegisterMailBuiltins(functions);
  qvs::RegisterMailboxBuiltins(functions);
}
