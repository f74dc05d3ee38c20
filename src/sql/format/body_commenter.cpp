// Commenting routine bodies out and back in, and cutting a routine into its parts. Everything works
// on the plain token list, so strings, quoted names and comments are never mistaken for code.
#include <regex>

#include "base/text/ascii_case.h"
#include "sql/format/code_formatter.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

constexpr std::string_view kOpenMarker = " /*$$QVS$$ ";
constexpr std::string_view kCloseMarker = " $$QVS$$*/ ";

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  return StrReplace(text, from, to, kReplaceAll);
}

// A string literal must not end the marker comment around it: each comment sequence inside it
// closes the marker comment just before and reopens one after. The reopening marker carries its
// own blank, since uncommenting removes "/*$$QVS$$ " with a blank and would otherwise take one of
// the literal's.
std::string ShieldString(const std::string& literal) {
  return ReplaceAll(ReplaceAll(literal, "/*", "$$QVS$$*//*"), "*/", "*//*$$QVS$$ ");
}

// A line comment's own /* */ pairs become real comments between two marker comments.
std::string ShieldLineComment(const std::string& comment) {
  std::string text = ReplaceAll(ReplaceAll(comment, "/*", "/$$$$$"), "*/", "$$$$$/");
  text = ReplaceAll(text, "/$$$$$", " $$QVS$$*/ /*");
  return ReplaceAll(text, "$$$$$/", "*/ /*$$QVS$$ ");
}

std::string DummyStatement(bool is_trigger, bool is_function, bool has_returns) {
  if (is_trigger) {
    return "POST_EVENT '$$QVS$$';";
  }
  if (is_function) {
    return "RETURN NULL;";
  }
  return has_returns ? "SUSPEND;" : "EXIT;";
}

// Blanks are any characters 1..32.
constexpr const char* kBlank = "[\\x01-\\x20]";

bool IsDummyBody(const std::string& body, bool is_trigger, bool is_function, bool has_returns) {
  const std::string b = kBlank;
  std::string pattern;
  if (is_trigger) {
    pattern = "POST_EVENT" + b + "+'\\$\\$QVS\\$\\$'" + b + "*;";
  } else if (is_function) {
    pattern = "RETURN" + b + "+NULL" + b + "*;";
  } else {
    pattern = std::string(has_returns ? "SUSPEND" : "EXIT") + b + "*;";
  }
  return std::regex_match(body, std::regex(pattern, std::regex::icase));
}

// The dummy statement at the end of an uncommented text, with the END after it kept as group 1.
std::regex DummyTail(bool is_trigger, bool is_function) {
  const std::string b = kBlank;
  if (is_trigger) {
    return std::regex(b + "+POST_EVENT" + b + "+'\\$\\$QVS\\$\\$';(" + b + "+END" + b + "*)$",
                      std::regex::icase);
  }
  if (is_function) {
    return std::regex(b + "*RETURN" + b + "+NULL;(" + b + "+END" + b + "*;*)$", std::regex::icase);
  }
  return std::regex(b + "*(?:EXIT|SUSPEND);(" + b + "+END" + b + "*;*)$", std::regex::icase);
}

bool Is(const SqlToken& token, std::string_view word) {
  return base::AsciiSameText(token.text, word);
}

std::string TrailingSpaces(const std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? text : text.substr(last + 1);
}

using base::TrimRight;

}  // namespace

std::string TQVSCodeFormatter::CommentTokenRange(int first, int last, int& pairs) const {
  pairs = 0;
  std::string pending;
  std::string out;
  const auto flush = [&] {
    if (!base::Trim(pending).empty()) {
      out += std::string(kOpenMarker) + pending + std::string(kCloseMarker);
      ++pairs;
    } else {
      out += pending;
    }
    pending.clear();
  };
  for (int i = std::max(first, 0); i <= last && i < TokenCount(); ++i) {
    const SqlToken& token = tokens_[static_cast<std::size_t>(i)];
    switch (token.kind) {
      case SqlTokenKind::kBlockComment:
        // Existing block comments stay outside the markers.
        flush();
        out += token.text;
        break;
      case SqlTokenKind::kString:
      case SqlTokenKind::kHexString:
        pending += ShieldString(token.text);
        break;
      case SqlTokenKind::kLineComment:
        pending += ShieldLineComment(token.text);
        break;
      default:
        pending += token.text;
        break;
    }
  }
  flush();
  return out;
}

void TQVSCodeFormatter::CommentBody(bool is_trigger, bool is_function) {
  Tokenize();
  int declare = -1;
  int begin = -1;
  int end = -1;
  bool has_returns = false;
  for (int i = 0; i < TokenCount(); ++i) {
    const SqlToken& token = tokens_[static_cast<std::size_t>(i)];
    if (declare < 0 && Is(token, "DECLARE")) {
      declare = i;
    }
    if (begin < 0 && Is(token, "BEGIN")) {
      begin = i;
    }
    has_returns = has_returns || Is(token, "RETURNS");
    if (Is(token, "END")) {
      end = i;
    }
  }
  if (begin < 0 || end <= begin) {
    return;
  }
  std::string body_code;
  for (int i = begin + 1; i < end; ++i) {
    if (!IsComment(tokens_[static_cast<std::size_t>(i)].kind)) {
      body_code += tokens_[static_cast<std::size_t>(i)].text;
    }
  }
  if (IsDummyBody(base::Trim(body_code), is_trigger, is_function, has_returns)) {
    return;
  }

  std::string head;
  if (declare < 0 || declare > begin) {
    head = ConcatTokens(0, begin);
  } else {
    int last_declaration = begin - 1;
    while (last_declaration > declare &&
           tokens_[static_cast<std::size_t>(last_declaration)].kind == SqlTokenKind::kBlank) {
      --last_declaration;
    }
    int unused = 0;
    head = ConcatTokens(0, declare - 1) + CommentTokenRange(declare, last_declaration, unused) +
           ConcatTokens(last_declaration + 1, begin);
  }
  int pairs = 0;
  const std::string body = CommentTokenRange(begin + 1, end - 1, pairs);
  // The END goes on a line of its own, with the text's own line breaks so that uncommenting gives
  // a text with LF breaks back unchanged.
  const bool lf_only = Text.find('\n') != std::string::npos && Text.find("\r\n") == std::string::npos;
  const std::string closing = (lf_only ? "\n" : "\r\n") + TrailingSpaces(GetToken(end - 1)) + GetToken(end);
  Text = head + body + (pairs > 0 ? DummyStatement(is_trigger, is_function, has_returns) : "") + closing;
}

void TQVSCodeFormatter::UnCommentBody(bool is_trigger, bool is_function) {
  std::string text = TrimRight(Text);
  if (base::AsciiUpper(text).find("/*$$QVS$$") == std::string::npos) {
    Text = base::Trim(text);
    return;
  }
  for (const std::string_view marker :
       {" /*$$QVS$$ ", "/*$$QVS$$ ", "/*$$QVS$$", " $$QVS$$*/ ", "$$QVS$$*/"}) {
    text = StrReplace(text, marker, "", kReplaceAll | kIgnoreCase);
  }
  std::smatch match;
  if (std::regex_search(text, match, DummyTail(is_trigger, is_function))) {
    text = match.prefix().str() + match[1].str();
  }
  Text = base::Trim(text);
}

TQVSCodeFormatter::RoutineParts TQVSCodeFormatter::SplitRoutine() {
  Tokenize();
  RoutineParts parts;
  // Each part is cut off the end of what is left, so the order of the cuts matters.
  const auto cut_from = [&](std::string_view word, bool keep_word) {
    const auto found =
        std::find_if(tokens_.begin(), tokens_.end(), [&](const SqlToken& t) { return Is(t, word); });
    if (found == tokens_.end()) {
      return std::string();
    }
    const int at = static_cast<int>(found - tokens_.begin());
    std::string text = ConcatTokens(keep_word ? at : at + 1, TokenCount() - 1);
    tokens_.erase(found, tokens_.end());
    return text;
  };
  parts.Body = cut_from("BEGIN", true);
  parts.Declarations = cut_from("AS", false);
  parts.Returns = cut_from("RETURNS", false);
  parts.Params = cut_from("(", true);
  return parts;
}

namespace {

std::string Commented(std::string_view text, bool is_trigger, bool is_function) {
  TQVSCodeFormatter formatter;
  formatter.Text = std::string(text);
  formatter.CommentBody(is_trigger, is_function);
  return base::Trim(formatter.Text);
}

std::string UnCommented(std::string_view text, bool is_trigger) {
  TQVSCodeFormatter formatter;
  formatter.Text = std::string(text);
  formatter.UnCommentBody(is_trigger, false);
  return formatter.Text;
}

}  // namespace

std::string CommentProcedureBody(std::string_view text) {
  return Commented(text, false, false);
}
std::string CommentFunctionBody(std::string_view text) {
  return Commented(text, false, true);
}
std::string CommentTriggerBody(std::string_view text) {
  return Commented(text, true, false);
}
std::string UnCommentProcedureBody(std::string_view text) {
  return UnCommented(text, false);
}
std::string UnCommentTriggerBody(std::string_view text) {
  return UnCommented(text, true);
}

TQVSCodeFormatter::RoutineParts SplitRoutineDefinition(std::string_view text) {
  TQVSCodeFormatter formatter;
  formatter.Text = std::string(text);
  return formatter.SplitRoutine();
}

}  // namespace qvs
