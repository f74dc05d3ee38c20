#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace common {

// One letter as the programs send it.
struct TMailMessage {
  std::string subject;
  std::string from;  // "Name <address>" or a bare address
  std::string to;    // one or more addresses, comma-separated; one "To" header as given
  std::string cc;    // header only: copies are not delivered
  std::string text_body;
  std::string html_body;  // used when text_body is empty
  std::string attach;     // a file path, or empty
};

// The address inside angle brackets, else the text itself, trimmed.
std::string BareAddress(std::string_view text);

// The pieces of a recipient list split at commas outside double quotes, trimmed (empty pieces kept).
std::vector<std::string> SplitRecipients(std::string_view list);

// The letter as MIME text with CR LF line ends: a multipart/mixed message holding the plain-text part
// (or, without one, the HTML part), then the attachment read from its file. UTF-8 throughout,
// headers encoded where they are not ASCII. Raises std::runtime_error when the attachment cannot be
// read.
std::string ComposeMime(const TMailMessage& message, std::string_view boundary);

}  // namespace common
