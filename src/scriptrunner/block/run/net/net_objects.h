#pragma once

#include <string>

#include "net/ftp_session.h"
#include "net/http_session.h"
#include "scriptrunner/block/run/block_handles.h"
#include "scriptrunner/toolbox/option_lists.h"

namespace qvs {

// The sessions block code holds by handle; each is a block object, so it carries user properties
// and is freed with the block unless its close built-in frees it first.
class THTTPSession : public TQVSBlockObject {
 public:
  explicit THTTPSession(net::HttpSettings settings) : session(std::move(settings)) {}
  net::HttpSession session;
};

class TFTPSession : public TQVSBlockObject {
 public:
  explicit TFTPSession(net::FtpSettings settings) : session(std::move(settings)) {}
  net::FtpSession session;
  std::string upload;  // the buffer uploads take when no local file is named
};

// Certificate checks go off only when asked for, as curl's --insecure does: the bare word
// "Insecure", or Insecure=1 or TRUE.
bool InsecureOption(const TMyStringList& options);

}  // namespace qvs
