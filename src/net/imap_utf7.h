#pragma once

#include <string>
#include <string_view>

namespace net {

// Mailbox names in IMAP's modified UTF-7: printable ASCII stands as it is ("&" as "&-"), anything
// else as "&", modified Base64 of its UTF-16 and "-".
std::string EncodeImapUtf7(std::string_view utf8);
std::string DecodeImapUtf7(std::string_view text);

}  // namespace net
