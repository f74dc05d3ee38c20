/*
 * Reads JSON text into a TJsonItem tree by recursive descent and turns such a tree into XML.
 * NextToken keeps one token ahead in shared fields; each parsing method starts on the first token
 * of its part and, on success, leaves the token behind it for its caller. Errors are not thrown
 * but flagged on the root node, so a caller must ask the root whether the tree is valid; the nodes
 * read up to the error stay in it.
 */
#include "scriptrunner/builtins/json/json_parser.h"

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"

namespace qvs {
namespace {

// Includes the bounds check, so callers may ask about a position past the end.
bool IsDigitAt(std::string_view text, std::size_t i) {
  return i < text.size() && base::IsAsciiDigit(text[i]);
}

std::size_t SkipDigits(std::string_view text, std::size_t i) {
  while (IsDigitAt(text, i)) {
    ++i;
  }
  return i;
}

}  // namespace

void TJsonParser::Parse() {
  pos_ = 0;
  depth_ = 0;
  NextToken();
  // Only an object may stand at the top; an array or a single value is flagged as an error.
  if (token_ != Token::kOpenObject) {
    root_.SetError();
    return;
  }
  ParseObject(root_);
}

void TJsonParser::NextToken() {
  // Code 0 is not skipped: it reads as an unknown literal and ends the text.
  while (pos_ < text_.size() && text_[pos_] != '\0' && base::IsBlank(text_[pos_])) {
    ++pos_;
  }
  // Cleared for each token, so punctuation never carries the text or type of the token before.
  token_text_.clear();
  token_type_ = JsonValueType::kNone;
  if (pos_ >= text_.size()) {
    token_ = Token::kEnd;
    return;
  }
  switch (text_[pos_]) {
    case '"':
      // ReadString and ReadLiteral move the position themselves, hence the returns that bypass the
      // step at the end.
      ReadString();
      token_ = Token::kString;
      token_type_ = JsonValueType::kString;
      return;
    case ',':
      token_ = Token::kComma;
      break;
    case ':':
      token_ = Token::kColon;
      break;
    case '[':
      token_ = Token::kOpenArray;
      break;
    case ']':
      token_ = Token::kCloseArray;
      break;
    case '{':
      token_ = Token::kOpenObject;
      break;
    case '}':
      token_ = Token::kCloseObject;
      break;
    default:
      ReadLiteral();
      // Neither ParseNested nor TakeValue accepts kEnd, so an unknown word in the place of a value
      // ends in an error.
      token_ = token_type_ == JsonValueType::kNone ? Token::kEnd : Token::kLiteral;
      return;
  }
  ++pos_;
}

void TJsonParser::ReadString() {
  const std::size_t start = ++pos_;
  while (pos_ < text_.size() && text_[pos_] != '"') {
    // An escaped character never ends the string; both stay in the stored text.
    pos_ += (text_[pos_] == '\\' && pos_ + 1 < text_.size()) ? 2 : 1;
  }
  token_text_ = text_.substr(start, std::min(pos_, text_.size()) - start);
  if (pos_ < text_.size()) {
    ++pos_;  // the closing quote
  }
}

bool TJsonParser::ReadNumber() {
  // Works on a copy, so a failed attempt leaves pos_ at the start and ReadLiteral can take the
  // whole word as unknown.
  std::size_t i = pos_;
  if (text_[i] == '-') {
    ++i;
  }
  if (!IsDigitAt(text_, i)) {
    return false;
  }
  i = SkipDigits(text_, i);
  bool integer = true;
  // A fraction or an exponent makes the number a float: "12" is an integer, "1.5" and "1e2" are
  // floats. "1." and "1e" fail, as a digit must follow.
  if (i < text_.size() && text_[i] == '.') {
    if (!IsDigitAt(text_, i + 1)) {
      return false;
    }
    i = SkipDigits(text_, i + 1);
    integer = false;
  }
  if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
    ++i;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) {
      ++i;
    }
    if (!IsDigitAt(text_, i)) {
      return false;
    }
    i = SkipDigits(text_, i);
    integer = false;
  }
  token_text_ = text_.substr(pos_, i - pos_);
  token_type_ = integer ? JsonValueType::kInteger : JsonValueType::kFloat;
  pos_ = i;
  return true;
}

void TJsonParser::ReadLiteral() {
  const char first = text_[pos_];
  if (first == '-' || base::IsAsciiDigit(first)) {
    if (ReadNumber()) {
      return;
    }
  } else {
    static constexpr std::pair<std::string_view, JsonValueType> kWords[] = {
        {"true", JsonValueType::kTrue}, {"false", JsonValueType::kFalse}, {"null", JsonValueType::kNull}};
    for (const auto& [word, type] : kWords) {
      // Compares in lower case only and looks no further than the word; what follows directly is
      // read as the next token.
      if (text_.substr(pos_, word.size()) == word) {
        token_text_ = word;
        token_type_ = type;
        pos_ += word.size();
        return;
      }
    }
  }
  // The position is not moved past an unknown word, so every further NextToken finds it again and
  // gives kEnd.
  std::size_t end = pos_;
  while (end < text_.size() && !base::IsBlank(text_[end]) && text_[end] != ',' && text_[end] != ']' &&
         text_[end] != '}') {
    ++end;
  }
  token_text_ = text_.substr(pos_, end - pos_);
  token_type_ = JsonValueType::kNone;
}

// On false the token is left untouched, so the caller can still report it. The text may be moved
// out because NextToken clears it at once.
bool TJsonParser::TakeValue(TJsonItem& item) {
  if (token_ != Token::kString && token_ != Token::kLiteral) {
    return false;
  }
  item.SetValue(std::move(token_text_), token_type_);
  NextToken();
  return true;
}

// True means that a bracket was found, not that its content was valid; callers learn of an error
// through Failed.
bool TJsonParser::ParseNested(TJsonItem& item) {
  if (token_ != Token::kOpenObject && token_ != Token::kOpenArray) {
    return false;
  }
  // Bounds the recursion so that deeply nested input cannot exhaust the stack. The root object is
  // not counted, as Parse enters it directly.
  if (depth_ >= kMaxJsonDepth) {
    root_.SetError();
    return true;
  }
  ++depth_;
  token_ == Token::kOpenObject ? ParseObject(item) : ParseArray(item);
  --depth_;
  return true;
}

void TJsonParser::ParseObject(TJsonItem& item) {
  item.SetKind(JsonKind::kObject);
  NextToken();
  // The empty object is handled ahead of the loop, because inside it a name must follow: in
  // {"a":1,} the bracket after the comma is an error.
  if (token_ == Token::kCloseObject) {
    NextToken();
    return;
  }
  while (token_ != Token::kEnd) {
    if (token_ == Token::kString) {
      ParsePair(item);
    } else {
      root_.SetError();
    }
    if (Failed()) {
      return;
    }
    if (token_ == Token::kCloseObject) {
      NextToken();
      return;
    }
    if (token_ != Token::kComma) {
      root_.SetError();
      return;
    }
    NextToken();
  }
}

void TJsonParser::ParsePair(TJsonItem& item) {
  // The child is added before its value is read, so it remains in the tree without one after an
  // error. A repeated name adds another child and replaces nothing.
  TJsonItem* child = item.CreateChild(JsonKind::kElement);
  child->SetName(std::move(token_text_));
  NextToken();
  if (token_ != Token::kColon) {
    root_.SetError();
    return;
  }
  NextToken();
  if (!ParseNested(*child) && !TakeValue(*child)) {
    root_.SetError();
  }
}

void TJsonParser::ParseArray(TJsonItem& item) {
  item.SetKind(JsonKind::kArray);
  NextToken();
  if (token_ == Token::kCloseArray) {
    NextToken();
    return;
  }
  while (token_ != Token::kEnd) {
    // Begins as an element; ParseNested changes the kind if the item turns out to be an object or
    // array. It gets no name.
    TJsonItem* child = item.CreateChild(JsonKind::kElement);
    if (!ParseNested(*child) && !TakeValue(*child)) {
      root_.SetError();
    }
    if (Failed()) {
      return;
    }
    if (token_ == Token::kCloseArray) {
      NextToken();
      return;
    }
    if (token_ != Token::kComma) {
      root_.SetError();
      return;
    }
    NextToken();
  }
}

// The result is never null. UTF-8 is verified first, which lets the parser work byte by byte:
// quotes and brackets cannot occur inside a multi-byte character.
std::unique_ptr<TJsonItem> ParseJson(std::string_view text) {
  auto root = std::make_unique<TJsonItem>();
  root->SetKind(JsonKind::kObject);
  if (!base::IsValidUtf8(text)) {
    root->SetError();
    return root;
  }
  TJsonParser(text, *root).Parse();
  return root;
}

// The error flag is not consulted: text that is not valid UTF-8 gives an empty object element.
std::string ConvertJsonToXml(std::string_view text) {
  const std::unique_ptr<TJsonItem> root = ParseJson(text);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + root->ToXml();
}

}  // namespace qvs
