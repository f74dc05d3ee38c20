#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "scriptrunner/builtins/json/json_item.h"

namespace qvs {

// Objects and arrays nested deeper than this make the text an error rather than a deep recursion.
inline constexpr int kMaxJsonDepth = 512;

// Fills a tree from JSON text. Lenient the way stored block inputs were written: the text must
// open with an object, a text cut off after "{" or "," is accepted, and a string may run to the
// end of the text. A syntax error sets the root's error flag; what was read before it stays.
class TJsonParser {
 public:
  TJsonParser(std::string_view text, TJsonItem& root) : text_(text), root_(root) {}
  void Parse();

 private:
  enum class Token {
    kEnd,
    kOpenObject,
    kCloseObject,
    kOpenArray,
    kCloseArray,
    kString,
    kLiteral,
    kComma,
    kColon
  };

  void NextToken();
  void ReadString();
  void ReadLiteral();
  bool ReadNumber();
  void ParseObject(TJsonItem& item);
  void ParsePair(TJsonItem& item);
  void ParseArray(TJsonItem& item);
  // A string or literal token becomes the value of `item`; false for any other token.
  bool TakeValue(TJsonItem& item);
  // Fills `item` from the token that opens an object or array; false for any other token.
  bool ParseNested(TJsonItem& item);
  bool Failed() const { return root_.HasError(); }

  std::string_view text_;
  TJsonItem& root_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  Token token_ = Token::kEnd;
  std::string token_text_;
  JsonValueType token_type_ = JsonValueType::kNone;
};

// A new root filled from the text; the caller checks HasError. Text that is not well-formed UTF-8
// is an error and is not read.
std::unique_ptr<TJsonItem> ParseJson(std::string_view text);
// The XML form of the JSON text, after an XML declaration; an error stops the conversion where
// the parse stopped.
std::string ConvertJsonToXml(std::string_view text);

}  // namespace qvs
