#include "scriptrunner/engine/execution/mask_passwords.h"

#include <strings.h>

#include <vector>

#include "base/text/ascii_case.h"
#include "base/text/sql_chars.h"
#include "base/text/sql_scan.h"

namespace qvs {
namespace {

constexpr std::string_view kWord = "PASSWORD";
constexpr std::string_view kMasked = "PASSWORD '********'";

using base::IsBlank;
using base::IsSqlNameChar;

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) {
    ++at;
  }
  return at;
}

// Words that follow a column named PASSWORD; any other bare word after it is a secret written
// without quotes (isql takes PASSWORD masterkey, key lists take Password=masterkey).
bool IsClauseWord(std::string_view word) {
  static constexpr std::string_view kWords[] = {
      "FROM",    "WHERE",    "AND",        "OR",      "IS",      "IN",   "NOT",    "LIKE",
      "AS",      "ORDER",    "GROUP",      "HAVING",  "NULL",    "INTO", "VALUES", "SET",
      "BETWEEN", "STARTING", "CONTAINING", "SIMILAR", "COLLATE", "DESC", "ASC"};
  for (const std::string_view known : kWords) {
    if (word.size() == known.size() && strncasecmp(word.data(), known.data(), known.size()) == 0) {
      return true;
    }
  }
  return false;
}

// End of the secret starting at `at`: a quoted string (an unterminated one runs to the end) or a bare
// word; `at` itself when nothing there is a secret.
std::size_t SecretEnd(std::string_view text, std::size_t at) {
  if (at >= text.size()) {
    return at;
  }
  if (text[at] == '\'' || text[at] == '"') {
    return base::SkipSqlInert(text, at);
  }
  std::size_t end = at;
  while (end < text.size() && !IsBlank(text[end]) &&
         std::string_view(";,()'\"").find(text[end]) == std::string_view::npos) {
    ++end;
  }
  return IsClauseWord(text.substr(at, end - at)) ? at : end;
}

// The secrets of a text: for each PASSWORD word, its position and the span of the secret after it.
struct SecretSpan {
  std::size_t word = 0;
  std::size_t start = 0;
  std::size_t stop = 0;
};

std::vector<SecretSpan> FindSecrets(std::string_view text) {
  std::vector<SecretSpan> spans;
  for (std::size_t i = 0; i + kWord.size() <= text.size(); ++i) {
    if (strncasecmp(text.data() + i, kWord.data(), kWord.size()) != 0 ||
        (i > 0 && IsSqlNameChar(text[i - 1])) ||
        (i + kWord.size() < text.size() && IsSqlNameChar(text[i + kWord.size()]))) {
      continue;
    }
    std::size_t at = SkipBlanks(text, i + kWord.size());
    if (at < text.size() && text[at] == '=') {
      at = SkipBlanks(text, at + 1);
    }
    const std::size_t stop = SecretEnd(text, at);
    if (stop == at) {
      continue;
    }
    spans.push_back({i, at, stop});
    i = stop - 1;
  }
  return spans;
}

// The secret as the server may quote it back: without its quotes.
std::string BareSecret(std::string_view secret) {
  if (secret.size() >= 2 && (secret.front() == '\'' || secret.front() == '"') &&
      secret.back() == secret.front()) {
    return std::string(secret.substr(1, secret.size() - 2));
  }
  return std::string(secret);
}

}  // namespace

std::string MaskPasswords(std::string_view text) {
  std::string result;
  std::size_t copied = 0;
  for (const SecretSpan& span : FindSecrets(text)) {
    std::size_t start = span.word;
    while (start > copied && IsBlank(text[start - 1])) {
      --start;
    }
    result.append(text.substr(copied, start - copied));
    result += start < span.word ? " " : "";
    result += kMasked;
    copied = span.stop;
  }
  result.append(text.substr(copied));
  return result;
}

std::string MaskStatementSecrets(std::string_view message, std::string_view statement) {
  std::string result(message);
  for (const SecretSpan& span : FindSecrets(statement)) {
    const std::string secret = BareSecret(statement.substr(span.start, span.stop - span.start));
    if (secret.empty()) {
      continue;
    }
    // Whole words only: a secret such as "a" must not blot out the rest of the message.
    for (std::size_t at = result.find(secret); at != std::string::npos; at = result.find(secret, at)) {
      const std::size_t end = at + secret.size();
      if ((at > 0 && IsSqlNameChar(result[at - 1])) || (end < result.size() && IsSqlNameChar(result[end]))) {
        at = end;
        continue;
      }
      result.replace(at, secret.size(), "********");
      at += 8;
    }
  }
  return result;
}

}  // namespace qvs
