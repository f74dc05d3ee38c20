/*
 * Hides passwords passed as literals to built-in functions in a block's text, and blanks such
 * values in messages. The first function finds calls by name in the registry, learns from the
 * description which arguments are passwords, and overwrites those literals with asterisks. The
 * values it collects on the way are the kind of list MaskSecretWords then looks for.
 */
#include "scriptrunner/engine/execution/block_secrets.h"

#include <strings.h>

#include "base/text/ascii_case.h"
#include "base/text/sql_chars.h"
#include "base/text/sql_scan.h"
#include "scriptrunner/block/run/builtin_registry.h"

namespace qvs {
namespace {

using base::IsSqlNameChar;

// Positions of the parameters whose names hold "password", from the built-in's parameter text
// ("\"Host : string\", \"Password : string\"" or "\"A : string; var B : integer\"").
std::vector<std::size_t> PasswordParameters(const std::string& description) {
  std::vector<std::size_t> found;
  std::size_t index = 0;
  std::string name;
  // Ends one parameter: drops the type after the colon and tests the name. Blank pieces don't
  // advance the index, so it stays in step with the argument positions. "Host : string, Password :
  // string" yields position 1.
  const auto finish = [&] {
    const std::string trimmed = base::Trim(name.substr(0, name.find(':')));
    if (!trimmed.empty()) {
      if (base::AsciiUpper(trimmed).find("PASSWORD") != std::string::npos) {
        found.push_back(index);
      }
      ++index;
    }
    name.clear();
  };
  for (const char c : description) {
    if (c == ',' || c == ';') {
      finish();
    } else if (c != '"') {
      name += c;
    }
  }
  // The last parameter has no separator behind it.
  finish();
  return found;
}

// The arguments of the call whose "(" is at `open`: their spans, at the call's own level.
std::vector<std::pair<std::size_t, std::size_t>> Arguments(std::string_view text, std::size_t open) {
  std::vector<std::pair<std::size_t, std::size_t>> arguments;
  int depth = 0;
  std::size_t start = open + 1;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      // Commas and brackets inside a string don't split arguments. The 1 is taken off because the
      // loop adds it again.
      i = base::SkipSqlInert(text, i) - 1;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && depth-- == 0) {
      // Only a bracket met at depth 0 closes the call; inner ones just lower the depth. f(a, g(b,
      // c), d) gives three spans, the second being the whole inner call.
      arguments.emplace_back(start, i);
      break;
    } else if (c == ',' && depth == 0) {
      arguments.emplace_back(start, i);
      start = i + 1;
    } else if (c == ';') {
      arguments.emplace_back(start, i);  // a call cut off by the end of its statement
      break;
    }
  }
  return arguments;
}

}  // namespace

std::string MaskBuiltinPasswordArguments(std::string_view text, std::vector<std::string>& secrets) {
  // The scan reads `text` while the changes go into this copy; both keep the same length, so
  // positions found in one hold in the other.
  std::string result(text);
  const TQVSBlockFunctions& functions = BlockFunctionRegistry();
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      // What looks like a call inside a string is not one.
      i = base::SkipSqlInert(text, i);
      continue;
    }
    if (!IsSqlNameChar(c) || (i > 0 && IsSqlNameChar(text[i - 1]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && IsSqlNameChar(text[end])) {
      ++end;
    }
    std::size_t open = end;
    while (open < text.size() && base::IsBlank(text[open])) {
      ++open;
    }
    const TBlockFunc* function =
        open < text.size() && text[open] == '(' ? functions.Find(text.substr(i, end - i)) : nullptr;
    if (function != nullptr) {
      const auto arguments = Arguments(text, open);
      for (const std::size_t index : PasswordParameters(function->Description)) {
        // The call may have fewer arguments than the description lists.
        if (index >= arguments.size()) {
          continue;
        }
        auto [from, to] = arguments[index];
        while (from < to && base::IsBlank(text[from])) {
          ++from;
        }
        while (to > from && base::IsBlank(text[to - 1])) {
          --to;
        }
        // A literal in single or double quotes, or a Q-string: what lies between its quotes.
        const bool q_string =
            to - from >= 3 && (text[from] == 'q' || text[from] == 'Q') && text[from + 1] == '\'';
        const std::size_t quote = q_string ? from + 1 : from;
        // Needs an opening and a matching closing quote; a variable or an expression is left as
        // written.
        if (to - quote >= 2 && (text[quote] == '\'' || text[quote] == '"') && text[to - 1] == text[quote]) {
          const std::string secret(text.substr(quote + 1, to - quote - 2));
          if (!secret.empty()) {
            // MaskSecretWords relies on entries not being empty: an empty one is found at every
            // position, so its search might not move on.
            secrets.push_back(secret);
          }
          result.replace(quote + 1, to - quote - 2, std::string(to - quote - 2, '*'));  // offsets stay
        }
      }
    }
    // Goes on right after the name, not after the call, so calls nested in the arguments are
    // examined too.
    i = end;
  }
  return result;
}

// A match that touches another name character is passed over: the secret "abc" is replaced in
// "user abc" but not in "abcd". The replacement has eight asterisks whatever the secret's length.
std::string MaskSecretWords(std::string message, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    for (std::size_t at = message.find(secret); at != std::string::npos; at = message.find(secret, at)) {
      const std::size_t end = at + secret.size();
      if ((at > 0 && IsSqlNameChar(message[at - 1])) ||
          (end < message.size() && IsSqlNameChar(message[end]))) {
        at = end;
        continue;
      }
      message.replace(at, secret.size(), "********");
      // Steps over the asterisks just written, so that they are not searched again.
      at += 8;
    }
  }
  return message;
}

}  // namespace qvs
