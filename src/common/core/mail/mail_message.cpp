/*
 * Composes a mail as MIME text with one body part and at most one attachment, and takes address
 * lists apart. ComposeMime writes the headers, then each part after a boundary line, then the
 * closing boundary; body and attachment travel as Base64. The attachment is read from disk while
 * composing, so an unreadable file raises there. Nothing is sent or kept here.
 */
#include "common/core/mail/mail_message.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/ascii_case.h"
#include "base/base64.h"
#include "common/core/http_request.h"

namespace common {
namespace {

using base::Trim;

// The cast matters where char is signed: a byte of 0x80 or more would be negative and pass the
// comparison.
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A header value that is not ASCII as one RFC 2047 encoded word (the letter's headers are short).
std::string HeaderText(std::string_view text) {
  // Line breaks in a header value would start new headers.
  std::string clean(text);
  std::replace_if(
      clean.begin(), clean.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  if (IsAscii(clean)) {
    return clean;
  }
  return "=?UTF-8?B?" + base::Base64Encode(clean) + "?=";
}

// "Name <address>" with the name encoded when needed.
std::string AddressHeader(std::string_view text) {
  const std::string trimmed = Trim(text);
  const auto open = trimmed.find('<');
  // Only the name before '<' may be encoded, because an address inside an encoded word could not
  // be read as one. Pure ASCII texts and those without '<' go to HeaderText whole.
  if (open == std::string::npos || IsAscii(trimmed)) {
    return HeaderText(trimmed);
  }
  return HeaderText(Trim(std::string_view(trimmed).substr(0, open))) + " <" + BareAddress(trimmed) + ">";
}

// A MIME body part: the Base64 lines, the last one ended too.
std::string Base64Lines(std::string_view bytes) {
  std::string lines = BytesToBase64(bytes.data(), bytes.size());
  // The boundary line that follows must start on a line of its own, so a missing line end is added
  // and an existing one is not doubled.
  if (!lines.ends_with("\r\n")) {
    lines += "\r\n";
  }
  return lines;
}

std::string ReadWholeFile(const std::string& path) {
  // Binary mode keeps Windows from translating line ends inside the attachment.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read the attachment '" + path + "'");
  }
  std::ostringstream bytes;
  // For an empty file this sets the fail state of `bytes`, not of `in`, so the result is an empty
  // string and no error.
  bytes << in.rdbuf();
  if (in.bad()) {
    throw std::runtime_error("cannot read the attachment '" + path + "'");
  }
  return bytes.str();
}

}  // namespace

// For "Shop <box>" the brackets are at 5 and 9, so three characters from position 6 give "box".
// Without a closing '>' the rest of the text is taken.
std::string BareAddress(std::string_view text) {
  const auto open = text.find('<');
  if (open != std::string_view::npos) {
    const auto close = text.find('>', open);
    return Trim(
        text.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
  }
  return Trim(text);
}

// Commas inside double quotes do not split: `"Sales, East" <a>, b` gives two pieces, with the
// quotes kept. An empty list or a trailing comma yields an empty piece, which callers must expect.
std::vector<std::string> SplitRecipients(std::string_view list) {
  std::vector<std::string> pieces;
  std::string piece;
  bool quoted = false;
  for (char c : list) {
    if (c == '"') {
      quoted = !quoted;
    }
    if (c == ',' && !quoted) {
      pieces.push_back(Trim(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
  pieces.push_back(Trim(piece));
  return pieces;
}

std::string ComposeMime(const TMailMessage& message, std::string_view boundary) {
  const std::string b(boundary);
  std::string mime = "From: " + AddressHeader(message.from) + "\r\nTo: " + HeaderText(message.to) + "\r\n";
  if (!message.cc.empty()) {
    mime += "Cc: " + HeaderText(message.cc) + "\r\n";
  }
  mime += "Subject: " + HeaderText(message.subject) +
          "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n";
  // The plain text wins when both bodies are set; with neither, an empty HTML part is written.
  const bool plain = !message.text_body.empty();
  mime += "--" + b + "\r\nContent-Type: text/" + (plain ? "plain" : "html") +
          "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
          Base64Lines(plain ? message.text_body : message.html_body);
  if (!message.attach.empty()) {
    std::string name = std::filesystem::path(message.attach).filename().string();
    std::replace(name.begin(), name.end(), '"', '_');  // the name is quoted in the headers
    const std::string encoded_name = IsAscii(name) ? name : "=?UTF-8?B?" + base::Base64Encode(name) + "?=";
    mime += "--" + b + "\r\nContent-Type: application/octet-stream; name=\"" + encoded_name +
            "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" +
            encoded_name + "\"\r\n\r\n" + Base64Lines(ReadWholeFile(message.attach));
  }
  // The two hyphens after the boundary mark the end of the last part.
  return mime + "--" + b + "--\r\n";
}

}  // namespace common
