// The cursor steps and reports that every clause reader shares.
#include "base/text/ascii_case.h"
#include "dbcomparer/options/reserved_words.h"
#include "dbcomparer/parser/clause_readers.h"

namespace dbc {

// Gives the clause readers their shared steps over the parser's cursor: expecting a token, reading
// names and name lists, ending a statement and filing an object. ExpectAndNext moves on even when
// the token is wrong, while ExpectWord and a failed ReadName leave the cursor where it is. Bad
// input is reported and reading goes on, so a caller learns of it from a false or empty result.
bool TIbParser::ClauseReader::ExpectAndNext(int kind) {
  const bool found = Expect(kind);
  Next();
  return found;
}

bool TIbParser::ClauseReader::ExpectWord(std::string_view upper_word) {
  if (IsWord(upper_word)) {
    return true;
  }
  Error("Must be: " + std::string(upper_word));
  return false;
}

std::string TIbParser::ClauseReader::ReadName() {
  if (!Expect(tok::kIdent)) {
    return {};
  }
  // Copied before Next, since Token() refers to the cursor's current token.
  std::string name = Token().Text;
  Next();
  return name;
}

void TIbParser::ClauseReader::ConsumeTerminator() {
  if (Kind() == tok::kEnd) {
    return;  // the last statement of a script may go without one
  }
  ExpectAndNext(tok::kTerminator);
}

void TIbParser::ClauseReader::SkipStatement(TStatementKind kind, std::uint8_t action, std::uint8_t type,
                                            const std::string& name, const std::string& parent) {
  SkipToTerminator();
  // Made while the cursor still stands on the terminator, which is consumed only afterwards.
  Statement(kind, action, type, name, parent);
  ConsumeTerminator();
}

std::string TIbParser::ClauseReader::FormatName(const std::string& name) const {
  return FormatIdentifier(name, p_.ServerOptions.SQLDialect, p_.ServerOptions.SQLServerVersion);
}

bool TIbParser::ClauseReader::IgnoreQVS() const {
  return objects_ != nullptr && objects_->ServerOptions.IBCompareOptions.IgnoreQVSObjects;
}

TDbObj* TIbParser::ClauseReader::Add(std::unique_ptr<TDbObj> object) {
  if (objects_ == nullptr) {
    return nullptr;
  }
  return objects_->AddObject(std::move(object));
}

std::vector<std::string> TIbParser::ClauseReader::ParseNameList() {
  std::vector<std::string> names;
  if (!ExpectAndNext(tok::kOpenParen)) {
    return names;
  }
  for (;;) {
    // A missing name is reported and adds an empty string: (A, ) gives "A" and "".
    names.push_back(ReadName());
    if (Kind() != tok::kComma) {
      break;
    }
    Next();
  }
  ExpectAndNext(tok::kCloseParen);
  return names;
}

}  // namespace dbc
