#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace net {

enum class MailPriority { kUnknown = 0, kHighest = 1, kHigh = 2, kNormal = 3, kLow = 4, kLowest = 5 };

// A letter to compose. Texts are UTF-8; header values that are not ASCII are encoded as mail
// readers expect, file names of attachments too.
struct MailLetter {
  std::string from;  // "Name <address>" or an address
  std::string to;    // as the To header shows it; several addresses separated by commas
  std::string cc;
  std::string subject;
  std::string body;
  bool html = false;
  std::string x_mailer;
  MailPriority priority = MailPriority::kUnknown;
  bool confirm_receipt = false;
  std::vector<std::string> custom_headers;  // "Name: value", after the others
  std::vector<std::string> attachments;     // paths of files, attached under their names
};

// The letter as message text with CR LF line ends: one text or HTML part, or with attachments a
// multipart/mixed message. Line breaks in header values never start new headers. Raises when an
// attachment cannot be read.
std::string ComposeLetter(const MailLetter& letter);

struct MimeAttachment {
  std::string file_name;
  std::string data;  // decoded
};

// The parts of a message marked as attachments, each part before the parts inside it.
std::vector<MimeAttachment> MessageAttachments(std::string_view message);

// The address inside angle brackets, else the text itself, trimmed.
std::string BareAddress(std::string_view text);
// The pieces of an address list split at commas outside double quotes, trimmed (empty pieces kept).
std::vector<std::string> SplitAddressList(std::string_view list);

}  // namespace net
