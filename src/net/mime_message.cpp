/*
 * Composes letters into message text and takes the attachments out of message text, both through
 * GMime's tree of parts. ComposeLetter adds the headers in order, builds the text part, puts it
 * with the attachments into a multipart if there are any, and writes the tree out.
 * MessageAttachments parses a message and walks its tree down into nested messages. GPtr releases
 * the reference held here, while a container keeps its own to the parts it is given. The address
 * helpers work on plain text without GMime.
 */
#include "net/mime_message.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "base/text/ascii_case.h"

namespace net {
namespace {

void InitGMime() {
  // ComposeLetter and MessageAttachments both start here, perhaps on several threads at once; the
  // flag lets one of them initialise while the others wait.
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// Gives back one reference, not the object itself: a part already added to a message lives on
// through the message's reference.
struct Unref {
  void operator()(gpointer object) const {
    if (object != nullptr) {
      g_object_unref(object);
    }
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, Unref>;

// Strings that GLib allocated have to go back through g_free, not delete.
struct GFree {
  void operator()(char* text) const { g_free(text); }
};

// A header value on one line: a line break inside it would start a header of its own.
std::string OneLine(std::string_view value) {
  std::string line(value);
  // Each character is replaced by itself, so a CR LF pair leaves two spaces.
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return line;
}

// Appends without replacing, so headers stand in the order of the calls and a repeated name gives
// a second header.
void AddHeader(GMimeObject* object, std::string_view name, std::string_view value) {
  g_mime_object_append_header(object, std::string(name).c_str(), OneLine(value).c_str(), "UTF-8");
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) {
    bytes << in.rdbuf();
  }
  // Tests `in` and not `bytes`: copying an empty file sets the fail bit of `bytes`, yet the file
  // was read and gives an empty attachment.
  if (!in || in.bad()) {
    throw std::runtime_error("Cannot read the attachment \"" + path + "\"");
  }
  return bytes.str();
}

// The media type of an attachment by its extension; anything unknown is plain bytes.
std::pair<std::string, std::string> MediaType(const std::string& file_name) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".pdf", "application/pdf"},
      {".zip", "application/zip"},
      {".xml", "text/xml"},
      {".txt", "text/plain"},
      {".csv", "text/csv"},
      {".htm", "text/html"},
      {".html", "text/html"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".json", "application/json"},
      {".xls", "application/vnd.ms-excel"},
      {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {".doc", "application/msword"},
      {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
  };
  // Just the last extension counts, in any case of letters: "Report.PDF" is found as ".pdf", while
  // "a.tar.gz" is looked up as ".gz" and stays plain bytes.
  const std::string extension = base::AsciiLower(std::filesystem::path(file_name).extension().string());
  std::string_view type = "application/octet-stream";
  for (const auto& [known, media] : kTypes) {
    if (known == extension) {
      type = media;
    }
  }
  // Every type in the table and the default hold a slash, so the search cannot fail.
  const auto slash = type.find('/');
  return {std::string(type.substr(0, slash)), std::string(type.substr(slash + 1))};
}

// Returns a new part whose reference the caller has to release.
GMimeObject* TextPart(const MailLetter& letter) {
  GMimeTextPart* part = g_mime_text_part_new_with_subtype(letter.html ? "html" : "plain");
  // The body is handed over as a C string, so it ends at its first zero byte.
  g_mime_text_part_set_text(part, letter.body.c_str());
  g_mime_text_part_set_charset(part, "UTF-8");
  // Quoted-printable wraps long lines and writes other than ASCII bytes as escapes; plain text
  // goes out with its bytes unchanged.
  g_mime_part_set_content_encoding(
      GMIME_PART(part), letter.html ? GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE : GMIME_CONTENT_ENCODING_8BIT);
  return GMIME_OBJECT(part);
}

GMimeObject* AttachmentPart(const std::string& path) {
  // Reading the file and choosing the type come before the part is made. `part` is a bare pointer,
  // and an exception after its creation would leak it.
  const std::string bytes = ReadWholeFile(path);
  const std::string name = std::filesystem::path(path).filename().string();
  const auto [type, subtype] = MediaType(name);
  GMimePart* part = g_mime_part_new_with_type(type.c_str(), subtype.c_str());
  // The stream takes a copy, so the part does not depend on `bytes`, which ends with this
  // function.
  GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  // DEFAULT says that the bytes in the stream are not encoded yet. The BASE64 set below is how
  // they are written into the message.
  GPtr<GMimeDataWrapper> content(
      g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(part, content.get());
  g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
  g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
  g_mime_part_set_filename(part, name.c_str());
  return GMIME_OBJECT(part);
}

// Folds the five levels into three words for two of the headers, while X-Priority keeps the exact
// number: kHigh gives "High", "urgent" and 2. For kUnknown there is no word and X-Priority is 0.
void PriorityHeaders(GMimeObject* message, MailPriority priority) {
  switch (priority) {
    case MailPriority::kHighest:
    case MailPriority::kHigh:
      AddHeader(message, "X-MSMail-Priority", "High");
      AddHeader(message, "Priority", "urgent");
      break;
    case MailPriority::kNormal:
      AddHeader(message, "X-MSMail-Priority", "Normal");
      AddHeader(message, "Priority", "Normal");
      break;
    case MailPriority::kLow:
    case MailPriority::kLowest:
      AddHeader(message, "X-MSMail-Priority", "Low");
      AddHeader(message, "Priority", "non-urgent");
      break;
    case MailPriority::kUnknown:
      break;
  }
  AddHeader(message, "X-Priority", std::to_string(static_cast<int>(priority)));
}

// Walks the tree depth first and adds to `found`. The parts reached are lent by their parents, so
// none is released here.
void CollectAttachments(GMimeObject* part, std::vector<MimeAttachment>& found) {
  // Ends the branch for a message without a body and for a message part that holds no message.
  if (part == nullptr) {
    return;
  }
  const char* disposition = g_mime_object_get_disposition(part);
  // A part without a Content-Disposition header has a null disposition. Containers are not
  // GMIME_IS_PART, so they are not listed themselves but searched below.
  if (GMIME_IS_PART(part) && disposition != nullptr && base::AsciiUpper(disposition) == "ATTACHMENT") {
    MimeAttachment attachment;
    const char* name = g_mime_part_get_filename(GMIME_PART(part));
    // An attachment without a name is still reported, with an empty one.
    attachment.file_name = name != nullptr ? name : "";
    if (GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part))) {
      GPtr<GMimeStream> decoded(g_mime_stream_mem_new());
      // Writing the content out undoes its transfer encoding: the Base64 text "QUJD" arrives as
      // "ABC".
      g_mime_data_wrapper_write_to_stream(content, decoded.get());
      const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(decoded.get()));
      // The byte array belongs to `decoded`, so its bytes are copied before that stream goes.
      attachment.data.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
    }
    found.push_back(std::move(attachment));
  }
  if (GMIME_IS_MULTIPART(part)) {
    const int count = g_mime_multipart_get_count(GMIME_MULTIPART(part));
    for (int i = 0; i < count; ++i) {
      CollectAttachments(g_mime_multipart_get_part(GMIME_MULTIPART(part), i), found);
    }
  } else if (GMIME_IS_MESSAGE_PART(part)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
    CollectAttachments(inner != nullptr ? g_mime_message_get_mime_part(inner) : nullptr, found);
  }
}

}  // namespace

std::string ComposeLetter(const MailLetter& letter) {
  InitGMime();
  // FALSE keeps GMime from arranging the headers in an order of its own; they stand as added
  // below.
  GPtr<GMimeMessage> message(g_mime_message_new(FALSE));
  // The same object under its base type, without a reference of its own; `message` has to outlive
  // it.
  GMimeObject* head = GMIME_OBJECT(message.get());
  AddHeader(head, "From", letter.from);
  if (!base::Trim(letter.to).empty()) {
    AddHeader(head, "To", letter.to);
  }
  if (!letter.subject.empty()) {
    AddHeader(head, "Subject", letter.subject);
  }
  GDateTime* now = g_date_time_new_now_local();
  std::unique_ptr<char, GFree> date(g_mime_utils_header_format_date(now));
  g_date_time_unref(now);
  AddHeader(head, "Date", date.get());
  if (!base::Trim(letter.cc).empty()) {
    AddHeader(head, "Cc", letter.cc);
  }
  AddHeader(head, "MIME-Version", "1.0");
  AddHeader(head, "X-mailer", letter.x_mailer.empty() ? "Tornel" : letter.x_mailer);
  PriorityHeaders(head, letter.priority);
  // The receipt goes to the sender, so without a From address there is nowhere to ask it to be
  // sent.
  if (letter.confirm_receipt && !base::Trim(letter.from).empty()) {
    AddHeader(head, "Disposition-Notification-To", letter.from);
  }
  for (const std::string& line : letter.custom_headers) {
    // The first colon splits the line: "X-Tag: a:b" gives the name "X-Tag" and the value "a:b". A
    // line without a colon, or with nothing before it, is left out silently.
    const auto colon = line.find(':');
    if (colon != std::string::npos && colon > 0) {
      AddHeader(head, base::Trim(std::string_view(line).substr(0, colon)),
                base::Trim(std::string_view(line).substr(colon + 1)));
    }
  }
  GPtr<GMimeObject> text(TextPart(letter));
  if (letter.attachments.empty()) {
    g_mime_message_set_mime_part(message.get(), text.get());
  } else {
    GPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    // Text before the first part, seen in programs that do not understand MIME.
    g_mime_multipart_set_prologue(mixed.get(), "This is a multipart MIME message.");
    g_mime_multipart_add(mixed.get(), text.get());
    for (const std::string& path : letter.attachments) {
      // An unreadable file raises here; the smart pointers then release all that was built, and no
      // partial letter is returned.
      GPtr<GMimeObject> attachment(AttachmentPart(path));
      g_mime_multipart_add(mixed.get(), attachment.get());
    }
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
  }
  GMimeFormatOptions* options = g_mime_format_options_new();
  g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
  // Mail readers of the shops show RFC 2047 file names; RFC 2231 ones they do not all read.
  g_mime_format_options_set_param_encoding_method(options, GMIME_PARAM_ENCODING_METHOD_RFC2047);
  // GMime hands over a string that has to be freed; a null result becomes an empty letter.
  std::unique_ptr<char, GFree> composed(g_mime_object_to_string(head, options));
  g_mime_format_options_free(options);
  return composed ? std::string(composed.get()) : std::string();
}

std::vector<MimeAttachment> MessageAttachments(std::string_view text) {
  InitGMime();
  GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(text.data(), text.size()));
  GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
  std::vector<MimeAttachment> found;
  // Text that the parser makes no message of gives an empty list, not an error.
  if (message) {
    CollectAttachments(g_mime_message_get_mime_part(message.get()), found);
  }
  return found;
}

std::string BareAddress(std::string_view text) {
  const auto open = text.find('<');
  if (open != std::string_view::npos) {
    // In "Shop <x@y>" the brackets stand at 5 and 9, so three characters from 6 are taken. Without
    // a closing bracket the rest of the text counts as the address.
    const auto close = text.find('>', open);
    return base::Trim(
        text.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
  }
  return base::Trim(text);
}

// Splits in one pass, with `quoted` turning over at each double quote; the quotes stay in the
// piece. "\"Sales, North\" <x@y>, z@y" gives two pieces. After a quote that is never closed, the
// rest is one piece.
std::vector<std::string> SplitAddressList(std::string_view list) {
  std::vector<std::string> pieces;
  std::string piece;
  bool quoted = false;
  for (const char c : list) {
    if (c == '"') {
      quoted = !quoted;
    }
    if (c == ',' && !quoted) {
      pieces.push_back(base::Trim(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
  // The last piece has no comma behind it. An empty list therefore gives one empty piece.
  pieces.push_back(base::Trim(piece));
  return pieces;
}

}  // namespace net
