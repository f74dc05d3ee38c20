#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/syntax/keywords.h"
#include "sql/format/code_formatter.h"

namespace qvs::testing {

// The keyword list of a Firebird 3 dialect 3 connection, as a formatter caller hands it over.
inline const std::vector<std::string>& ServerKeywords() {
  static const std::vector<std::string> words = [] {
    KeywordList list;
    FillKeywordList(ServerCode::kFB30, 3, list);
    std::vector<std::string> out;
    for (const auto& entry : list.Entries()) {
      out.push_back(entry.first);
    }
    // Words that the parser keeps as context keywords; a formatter caller lists them as keywords.
    for (const char* word :
         {"ADD", "AUTONOMOUS", "BLOCK", "BODY", "CALLER", "COMMENT", "COMMON", "CONSTRAINT", "FIRST",
          "MATCHED", "NEW", "OLD", "PACKAGE", "PRIMARY", "RECURSIVE", "SECURITY", "SKIP", "SQL"}) {
      out.push_back(word);
    }
    return out;
  }();
  return words;
}

// Expected output written with \n; the formatter writes CR LF.
inline std::string Crlf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}

// Formats `text` with the options in `ini` (any keys may be missing).
inline std::string Format(std::string_view text, std::string_view ini = "") {
  TQVSCodeFormatter formatter;
  formatter.SetKeywords(ServerKeywords());
  formatter.Options.LoadFromText(ini);
  formatter.Text = std::string(text);
  return formatter.FormatCode();
}

}  // namespace qvs::testing

namespace qvs::testing {

// What a statement means to the server: its tokens without blanks, words and keywords compared
// upper-cased (identifier and keyword case may change), everything else exactly.
inline std::vector<std::string> Meaning(std::string_view text) {
  std::vector<std::string> out;
  for (const SqlToken& token : TokenizeSql(text)) {
    if (token.kind == SqlTokenKind::kBlank) {
      continue;
    }
    std::string item = token.kind == SqlTokenKind::kWord ? base::AsciiUpper(token.text) : token.text;
    out.push_back(std::to_string(static_cast<int>(token.kind)) + ":" + item);
  }
  return out;
}

// Statements of a script, split at its terminator (SET TERM honoured, a terminator may be several
// characters), without the terminator.
inline std::vector<std::string> SplitStatements(std::string_view script) {
  std::vector<std::string> statements;
  std::string terminator = ";";
  std::string current;
  const SqlTokens tokens = TokenizeSql(script);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::string spelled;
    std::size_t k = i;
    while (k < tokens.size() && spelled.size() < terminator.size() &&
           tokens[k].kind != SqlTokenKind::kBlank && !IsComment(tokens[k].kind) &&
           tokens[k].kind != SqlTokenKind::kString) {
      spelled += tokens[k++].text;
    }
    if (spelled != terminator) {
      current += tokens[i].text;
      continue;
    }
    i = k - 1;
    // SET TERM <new> <old>: what stands between TERM and the old terminator is the new one.
    const SqlTokens words = TokenizeSql(current);
    std::vector<std::string> significant;
    std::string after_term;
    for (const SqlToken& t : words) {
      if (!IsInsignificant(t.kind)) {
        significant.push_back(base::AsciiUpper(t.text));
        if (significant.size() > 2) {
          after_term += t.text;
        }
      }
    }
    if (significant.size() >= 3 && significant[0] == "SET" && significant[1] == "TERM") {
      terminator = after_term;
    } else if (!significant.empty()) {
      statements.push_back(current);
    }
    current.clear();
  }
  if (!base::Trim(current).empty()) {
    statements.push_back(current);
  }
  return statements;
}

// The meaning of every statement of a script: a formatter that joins two statements or breaks a
// terminator changes it though every token survives.
inline std::vector<std::vector<std::string>> ScriptMeaning(std::string_view script) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& statement : SplitStatements(script)) {
    out.push_back(Meaning(statement));
  }
  return out;
}

}  // namespace qvs::testing

namespace qvs::testing {

// One formatting case: text, option text and the expected output with \n line ends.
struct Golden {
  const char* name;
  const char* text;
  const char* options;
  const char* expected;
};

inline void ExpectGoldens(const std::vector<Golden>& cases) {
  for (const Golden& c : cases) {
    EXPECT_EQ(Format(c.text, c.options), Crlf(c.expected)) << c.name;
  }
}

}  // namespace qvs::testing
