/*
 * Speaks the client side of IMAP over a line socket and turns the server's answers into strings,
 * numbers and lists. A public call builds its command as a list of parts, and Exchange sends them
 * under a fresh tag, gathers the untagged answers and judges the tagged one. ReadAnswer takes
 * literals out of the answer lines first, so the parsing code works on single-line text. Connect
 * has to succeed before other commands, and Select before those that work on messages. A socket
 * error closes the connection, and commands then fail until Connect is called again.
 */
#include "net/imap_session.h"

#include <algorithm>
#include <cctype>

#include "base/text/ascii_case.h"
#include "net/curl_easy.h"
#include "net/imap_utf7.h"

namespace net {
namespace {

// First byte of a part to be sent as a literal; Exchange strips it before counting. Quoted strings
// begin with a quote, and text holding this byte fails the plain test in ImapString, so the two
// forms stay distinct.
constexpr char kLiteral = '\x01';

// Takes the answer with its tag already cut off. The blank after OK is part of the test, so a
// longer word beginning with those letters does not pass.
bool IsOk(std::string_view answer) {
  return base::AsciiUpper(answer.substr(0, 3)) == "OK " || base::AsciiUpper(answer) == "OK";
}

// "{123}" at the end of a line announces that many bytes.
std::optional<std::size_t> LiteralSize(std::string_view line) {
  if (!line.ends_with('}')) {
    return std::nullopt;
  }
  const auto open = line.rfind('{');
  // "{}" has no digits and gives no size. For "BODY {12}" the brace is at 5 and the length is 9,
  // so the loop below reads the two characters from 6 on.
  if (open == std::string_view::npos || open + 2 > line.size() - 1) {
    return std::nullopt;
  }
  std::size_t size = 0;
  for (const char c : line.substr(open + 1, line.size() - open - 2)) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    size = size * 10 + static_cast<std::size_t>(c - '0');
  }
  return size;
}

// Stops at the first character that is no digit and gives 0 when there is none, so a caller that
// must tell a missing number from zero checks beforehand, as Size does.
std::int64_t NumberAt(std::string_view text, std::size_t at) {
  std::int64_t value = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    value = value * 10 + (text[at++] - '0');
  }
  return value;
}

// The value of a quoted string, an atom or a literal that starts at `at`.
std::string AStringAt(std::string_view text, std::size_t at, const std::vector<std::string>& literals,
                      std::size_t& literal_index) {
  while (at < text.size() && text[at] == ' ') {
    ++at;
  }
  // ReadAnswer left "{}" where a literal stood; the index moves on so that a further call would
  // take the next literal.
  if (text.substr(at).starts_with("{}")) {
    return literal_index < literals.size() ? literals[literal_index++] : std::string();
  }
  std::string value;
  if (at < text.size() && text[at] == '"') {
    for (++at; at < text.size() && text[at] != '"'; ++at) {
      // A backslash makes the next character part of the value, so an escaped quote does not end
      // the string.
      if (text[at] == '\\' && at + 1 < text.size()) {
        ++at;
      }
      value += text[at];
    }
    return value;
  }
  while (at < text.size() && text[at] != ' ' && text[at] != ')') {
    value += text[at++];
  }
  return value;
}

std::string FolderName(std::string_view utf8) {
  return EncodeImapUtf7(utf8);
}

}  // namespace

std::vector<std::string> ImapString(std::string_view text) {
  // Control characters, CR and LF among them, and DEL also force the literal form. Empty text
  // counts as plain and becomes a pair of quotes.
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7F;
  });
  if (!plain) {
    return {std::string(1, kLiteral) + std::string(text)};
  }
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
    }
    quoted += c;
  }
  return {quoted + "\""};
}

// A line ending in a size is followed by that many raw bytes and then by the rest of the same
// answer. "* 3 FETCH (RFC822 {5}", five bytes and ")" become the text "* 3 FETCH (RFC822 {})" with
// one literal. Reading by count keeps message content from being taken for answer lines.
ImapSession::Untagged ImapSession::ReadAnswer(std::string first_line) {
  Untagged answer;
  std::string line = std::move(first_line);
  for (;;) {
    const std::optional<std::size_t> size = LiteralSize(line);
    if (!size) {
      answer.text += line;
      return answer;
    }
    answer.text += line.substr(0, line.rfind('{')) + "{}";
    answer.literals.push_back(socket_.ReadBytes(*size));
    line = socket_.ReadLine();
  }
}

bool ImapSession::Exchange(const std::vector<std::string>& parts, std::vector<Untagged>* untagged) {
  if (!socket_.IsOpen()) {
    return false;
  }
  // Checked before anything is written, so a refused command leaves the connection as it was.
  // Literal parts may hold line breaks because their length is announced.
  for (const std::string& part : parts) {
    if ((part.empty() || part[0] != kLiteral) && part.find_first_of("\r\n") != std::string::npos) {
      last_response_ = "A command cannot hold a line break";
      return false;
    }
  }
  // Comparisons include the blank after the tag, so A1 is not mistaken for A12.
  const std::string tag = "A" + std::to_string(++tag_);
  const auto handle_untagged = [&](const std::string& line) {
    // Read even when the caller wants no answers: the literal's bytes must leave the stream, or
    // they would be taken for the next lines.
    Untagged answer = ReadAnswer(line);
    if (untagged != nullptr && line.starts_with("* ")) {
      untagged->push_back(std::move(answer));
    }
  };
  try {
    std::string pending = tag + " ";
    for (const std::string& part : parts) {
      if (part.empty() || part[0] != kLiteral) {
        pending += part;
        continue;
      }
      const std::string_view bytes = std::string_view(part).substr(1);
      // The size counts bytes, not characters: a UTF-8 password "pä" is announced as {3}. The
      // bytes wait for the server's "+" line.
      socket_.Write(pending + "{" + std::to_string(bytes.size()) + "}\r\n");
      // What follows the literal continues the same command, so it gets no new tag.
      pending.clear();
      for (std::string line = socket_.ReadLine();; line = socket_.ReadLine()) {
        last_response_ = line;
        if (line.starts_with("+")) {
          break;
        }
        // A tagged answer in place of the go-ahead ends the command; sending the literal now would
        // make the server read it as commands.
        if (line.starts_with(tag + " ")) {
          return false;
        }
        handle_untagged(line);
      }
      socket_.Write(bytes);
    }
    socket_.Write(pending + "\r\n");
    for (std::string line = socket_.ReadLine();; line = socket_.ReadLine()) {
      last_response_ = line;
      if (line.starts_with(tag + " ")) {
        return IsOk(std::string_view(line).substr(tag.size() + 1));
      }
      handle_untagged(line);
    }
  } catch (const std::exception& e) {
    last_response_ = e.what();
    // After a failure midway it is unknown how much of an answer is still to come, so the
    // connection cannot be reused.
    socket_.Close();
    return false;
  }
}

bool ImapSession::Connect() {
  socket_.Close();
  bool preauth = false;
  try {
    socket_.Connect(settings_.host, settings_.port, kTimeoutSeconds);
    if (settings_.full_ssl) {
      socket_.StartTls(settings_.host, settings_.verify_peer);
    }
    const std::string greeting = socket_.ReadLine();
    last_response_ = greeting;
    const std::string upper = base::AsciiUpper(greeting);
    // A PREAUTH greeting means the server already regards the session as logged in, so LOGIN is
    // skipped at the end.
    preauth = upper.starts_with("* PREAUTH");
    if (!preauth && !upper.starts_with("* OK")) {
      socket_.Close();
      return false;
    }
  } catch (const std::exception& e) {
    last_response_ = e.what();
    socket_.Close();
    return false;
  }
  std::vector<Untagged> capabilities;
  if (!Exchange({"CAPABILITY"}, &capabilities)) {
    return false;
  }
  const bool offers_tls = std::any_of(capabilities.begin(), capabilities.end(), [](const Untagged& u) {
    return base::AsciiUpper(u.text).find(" STARTTLS") != std::string::npos;
  });
  // Without an offer the session goes on unencrypted, and Login then decides whether the password
  // may be sent.
  if (!settings_.full_ssl && settings_.auto_tls && offers_tls) {
    if (!Exchange({"STARTTLS"})) {
      return false;
    }
    try {
      socket_.StartTls(settings_.host, settings_.verify_peer);
    } catch (const std::exception& e) {
      last_response_ = e.what();
      return false;
    }
  }
  return preauth || Login();
}

bool ImapSession::Login() {
  // Tested after Connect has had its chance to start TLS, and before the password enters a
  // command.
  if (!socket_.IsTls() && !IsLoopbackHost(settings_.host)) {
    last_response_ = "The password is not sent to " + settings_.host + " without TLS";
    return false;
  }
  std::vector<std::string> parts = {"LOGIN "};
  for (const std::string& part : ImapString(settings_.user_name)) {
    parts.push_back(part);
  }
  parts.emplace_back(" ");
  for (const std::string& part : ImapString(settings_.password)) {
    parts.push_back(part);
  }
  return Exchange(parts);
}

// No value means the command failed; an empty list means the server named no folders.
std::optional<std::vector<std::string>> ImapSession::List(std::string_view from_folder) {
  std::vector<std::string> parts = {"LIST "};
  for (const std::string& part : ImapString(FolderName(from_folder))) {
    parts.push_back(part);
  }
  parts.emplace_back(" \"*\"");
  std::vector<Untagged> answers;
  if (!Exchange(parts, &answers)) {
    return std::nullopt;
  }
  std::vector<std::string> folders;
  for (const Untagged& answer : answers) {
    if (!base::AsciiUpper(answer.text).starts_with("* LIST ")) {
      continue;
    }
    // * LIST (\flags) "delimiter" name
    const auto flags_end = answer.text.find(')');
    if (flags_end == std::string::npos) {
      continue;
    }
    std::size_t literal = 0;
    std::size_t at = flags_end + 1;
    while (at < answer.text.size() && answer.text[at] == ' ') {
      ++at;
    }
    if (answer.text.compare(at, 3, "NIL") == 0) {
      at += 3;
    } else if (at < answer.text.size() && answer.text[at] == '"') {
      // Finds the delimiter's closing quote and steps past it. In "/" it is two places after the
      // opening quote, in "\\" three, since the backslash is escaped.
      at = answer.text.find('"', answer.text[at + 1] == '\\' ? at + 3 : at + 2) + 1;
    }
    folders.push_back(DecodeImapUtf7(AStringAt(answer.text, at, answer.literals, literal)));
  }
  return folders;
}

std::optional<std::vector<std::int64_t>> ImapSession::Search(std::string_view criteria) {
  std::vector<Untagged> answers;
  if (!Exchange({std::string(settings_.uid ? "UID " : "") + "SEARCH " + std::string(criteria)}, &answers)) {
    return std::nullopt;
  }
  std::vector<std::int64_t> ids;
  for (const Untagged& answer : answers) {
    if (!base::AsciiUpper(answer.text).starts_with("* SEARCH")) {
      continue;
    }
    // Skips the eight characters of "* SEARCH". From "* SEARCH 4 9" remains " 4 9": the leading
    // blank yields an empty item, which is passed over, then 4 and 9 follow.
    std::string_view rest = std::string_view(answer.text).substr(8);
    while (!rest.empty()) {
      const auto blank = rest.find(' ');
      const std::string_view item = rest.substr(0, blank);
      if (!item.empty()) {
        const bool number =
            std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; });
        // An item that is not all digits is entered as 0, not dropped.
        ids.push_back(number ? NumberAt(item, 0) : 0);
      }
      if (blank == std::string_view::npos) {
        break;
      }
      rest.remove_prefix(blank + 1);
    }
  }
  return ids;
}

bool ImapSession::Select(std::string_view folder) {
  std::vector<std::string> parts = {"SELECT "};
  for (const std::string& part : ImapString(FolderName(folder))) {
    parts.push_back(part);
  }
  return Exchange(parts);
}

std::int64_t ImapSession::Status(std::string_view folder, std::string_view item) {
  const std::string upper = base::AsciiUpper(item);
  std::vector<std::string> parts = {"STATUS "};
  for (const std::string& part : ImapString(FolderName(folder))) {
    parts.push_back(part);
  }
  parts.push_back(" (" + upper + ")");
  std::vector<Untagged> answers;
  if (!Exchange(parts, &answers)) {
    return -1;
  }
  for (const Untagged& answer : answers) {
    const std::string text = base::AsciiUpper(answer.text);
    // Starting at the parenthesis keeps a folder named "UNSEEN mail" from matching the item. "*
    // STATUS INBOX (UNSEEN 17)" gives 17.
    const auto at = text.find(upper + " ", text.find('('));
    if (text.starts_with("* STATUS") && at != std::string::npos) {
      return NumberAt(text, at + upper.size() + 1);
    }
  }
  return -1;
}

// The server removes the selected folder's messages flagged \Deleted. Sequence numbers of later
// messages shift down afterwards, while unique ids stay.
bool ImapSession::Expunge() {
  return Exchange({"EXPUNGE"});
}

// With uid set the id is a unique id, as in "UID FETCH 42"; otherwise it is a sequence number.
// Search follows the same setting, so its results fit here.
std::string ImapSession::MessageCommand(std::string_view command, std::int64_t id) const {
  return std::string(settings_.uid ? "UID " : "") + std::string(command) + " " + std::to_string(id);
}

std::optional<std::string> ImapSession::FetchLiteral(std::int64_t id, std::string_view item) {
  std::vector<Untagged> answers;
  if (!Exchange({MessageCommand("FETCH", id) + " (" + std::string(item) + ")"}, &answers)) {
    return std::nullopt;
  }
  for (const Untagged& answer : answers) {
    // FETCH answers without a literal, such as flag updates the server adds unasked, are passed
    // over.
    if (base::AsciiUpper(answer.text).find(" FETCH ") != std::string::npos && !answer.literals.empty()) {
      return answer.literals.front();
    }
  }
  return std::nullopt;
}

std::optional<std::string> ImapSession::FetchItem(std::int64_t id, std::string_view item) {
  std::vector<Untagged> answers;
  if (!Exchange({MessageCommand("FETCH", id) + " (" + std::string(item) + ")"}, &answers)) {
    return std::nullopt;
  }
  for (const Untagged& answer : answers) {
    const std::string upper = base::AsciiUpper(answer.text);
    const auto at = upper.find(base::AsciiUpper(item) + " ", upper.find(" FETCH "));
    if (upper.find(" FETCH ") != std::string::npos && at != std::string::npos) {
      // Cut from the original text to keep its letter case, and running to the end of the answer:
      // for RFC822.SIZE, "* 3 FETCH (UID 42 RFC822.SIZE 1234)" gives "1234)". Callers trim the
      // rest.
      return answer.text.substr(at + item.size() + 1);
    }
  }
  return std::nullopt;
}

std::optional<std::string> ImapSession::Fetch(std::int64_t id) {
  return FetchLiteral(id, "RFC822");
}

std::optional<std::string> ImapSession::FetchHeader(std::int64_t id) {
  return FetchLiteral(id, "RFC822.HEADER");
}

std::int64_t ImapSession::Size(std::int64_t id) {
  const std::optional<std::string> value = FetchItem(id, "RFC822.SIZE");
  // The digit test separates a true size of 0 from a value that is no number, which gives -1.
  return value && !value->empty() && std::isdigit(static_cast<unsigned char>((*value)[0]))
             ? NumberAt(*value, 0)
             : -1;
}

std::string ImapSession::Flags(std::int64_t id) {
  const std::optional<std::string> value = FetchItem(id, "FLAGS");
  if (!value || !value->starts_with("(")) {
    return {};
  }
  // Drops the parentheses and what follows: "(\Seen))" becomes "\Seen". An empty result can mean
  // no flags or a failed fetch.
  return value->substr(1, value->find(')') - 1);
}

bool ImapSession::Append(std::string_view folder, std::string_view message) {
  std::vector<std::string> parts = {"APPEND "};
  for (const std::string& part : ImapString(FolderName(folder))) {
    parts.push_back(part);
  }
  parts.emplace_back(" ");
  // The message goes as a literal even when it is plain ASCII. Its lines are rejoined first, so
  // the announced size counts the final bytes.
  parts.push_back(std::string(1, kLiteral) + JoinLines(SplitLines(message)) + "\r\n");
  return Exchange(parts);
}

bool ImapSession::Copy(std::int64_t id, std::string_view folder) {
  std::vector<std::string> parts = {MessageCommand("COPY", id) + " "};
  for (const std::string& part : ImapString(FolderName(folder))) {
    parts.push_back(part);
  }
  return Exchange(parts);
}

// Expects the flags without parentheses, the form Flags returns.
bool ImapSession::Store(std::int64_t id, std::string_view how, std::string_view flags) {
  return Exchange({MessageCommand("STORE", id) + " " + std::string(how) + " (" + std::string(flags) + ")"});
}

}  // namespace net
