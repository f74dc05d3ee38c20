/*
 * Parses expressions into trees of Expr nodes and splits texts with bracketed expressions into
 * segments. The parser looks one token ahead: the constructor reads the first, and each parse
 * method begins at the current token and leaves the one after its construct current. Precedence
 * lies in the chain of calls, from OR, the loosest, over AND, NOT, comparisons, sums and products
 * to signs. Both the parser's recursion and the depth of the tree are limited, and errors are
 * thrown as ReportError.
 */
#include "report/expression.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "base/text/ascii_case.h"

namespace report {
namespace {

// Each parenthesis costs three levels of ParseOr, ParseNot and ParseUnary.
constexpr int kMaxParserNesting = 3 * kMaxExpressionDepth;

// A name in double quotes is a kind of its own, so that it is never taken for a keyword or a
// function.
enum class Tok { kEnd, kNumber, kString, kQuotedName, kName, kSymbol };

// For quoted tokens the text is the content, without the outer quotes and with doubled ones made
// single. The position is a byte offset into the expression.
struct Token {
  Tok type = Tok::kEnd;
  std::string text;
  std::size_t pos = 0;
};

// Bytes from 0x80 count as letters, so names in UTF-8 pass whole without being decoded. The
// parameter is unsigned because isalpha is undefined for negative values.
bool NameStart(unsigned char c) {
  return std::isalpha(c) || c == '_' || c >= 0x80;
}
bool NameChar(unsigned char c) {
  return NameStart(c) || std::isdigit(c);
}

// Holds only a view of the text, which must outlive the parser. The tokens and the tree have
// copies of their own.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) { Advance(); }

  ExprPtr ParseAll() {
    ExprPtr expr = ParseOr();
    // Whatever the grammar could not use is an error: in "1 2" the 2 is left over.
    if (token_.type != Tok::kEnd) {
      Fail("unexpected '" + token_.text + "'");
    }
    return expr;
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const {
    // A long expression is shown by its start only.
    const std::string shown =
        text_.size() > 80 ? std::string(text_.substr(0, 77)) + "..." : std::string(text_);
    throw ReportError("expression '" + shown + "' at " + std::to_string(token_.pos + 1) + ": " + message);
  }

  void Advance() {
    while (pos_ < text_.size() && std::strchr(" \t\r\n", text_[pos_]) != nullptr) {
      ++pos_;
    }
    // Set before the scan, so that an error within the token is reported at its first character.
    // At the end of the text it is the result.
    token_ = Token{Tok::kEnd, "end", pos_};
    if (pos_ >= text_.size()) {
      return;
    }
    const unsigned char c = text_[pos_];
    if (std::isdigit(c)) {
      std::size_t end = pos_;
      while (end < text_.size() && std::isdigit(static_cast<unsigned char>(text_[end]))) {
        ++end;
      }
      // A dot belongs to the number only when a digit follows: "1.5" is one token, while "1." is
      // the number 1 and a dot.
      if (end + 1 < text_.size() && text_[end] == '.' &&
          std::isdigit(static_cast<unsigned char>(text_[end + 1]))) {
        ++end;
        while (end < text_.size() && std::isdigit(static_cast<unsigned char>(text_[end]))) {
          ++end;
        }
      }
      token_ = {Tok::kNumber, std::string(text_.substr(pos_, end - pos_)), pos_};
      pos_ = end;
    } else if (c == '\'' || c == '"') {
      // Quotes inside are doubled, as in SQL and Pascal.
      std::string value;
      std::size_t i = pos_ + 1;
      for (;;) {
        if (i >= text_.size()) {
          Fail("unterminated quote");
        }
        // A quote ends the string only if no second one follows: 'it''s' gives it's.
        if (text_[i] == static_cast<char>(c)) {
          if (i + 1 < text_.size() && text_[i + 1] == static_cast<char>(c)) {
            value += static_cast<char>(c);
            i += 2;
            continue;
          }
          break;
        }
        value += text_[i++];
      }
      token_ = {c == '\'' ? Tok::kString : Tok::kQuotedName, value, pos_};
      pos_ = i + 1;
    } else if (NameStart(c)) {
      std::size_t end = pos_;
      while (end < text_.size() && NameChar(static_cast<unsigned char>(text_[end]))) {
        ++end;
      }
      token_ = {Tok::kName, std::string(text_.substr(pos_, end - pos_)), pos_};
      pos_ = end;
    } else {
      // Tried before the single characters, or "<=" would be read as "<" and "=".
      static const char* const kTwo[] = {"<>", "<=", ">="};
      for (const char* two : kTwo) {
        if (text_.substr(pos_, 2) == two) {
          token_ = {Tok::kSymbol, two, pos_};
          pos_ += 2;
          return;
        }
      }
      if (std::strchr("()+-*/=<>,.", c) == nullptr) {
        Fail(std::string("unexpected character '") + static_cast<char>(c) + "'");
      }
      token_ = {Tok::kSymbol, std::string(1, static_cast<char>(c)), pos_};
      ++pos_;
    }
  }

  bool IsSymbol(const char* s) const { return token_.type == Tok::kSymbol && token_.text == s; }
  // The argument must be in upper case, as the token is raised to it before comparing.
  bool IsKeyword(const char* k) const { return token_.type == Tok::kName && UpperAscii(token_.text) == k; }

  void Expect(const char* s) {
    if (!IsSymbol(s)) {
      Fail(std::string("expected '") + s + "'");
    }
    Advance();
  }

  // Sets the depth from the arguments; fails when the tree gets too deep.
  ExprPtr Finish(std::shared_ptr<Expr> e) const {
    // A node is one level deeper than its deepest argument. Chains count too: 1+2+3 is built as
    // (1+2)+3, so a long sum can reach the limit without a single parenthesis, which the guard on
    // the recursion would not notice.
    for (const auto& arg : e->args) {
      e->depth = std::max(e->depth, arg->depth + 1);
    }
    if (e->depth > kMaxExpressionDepth) {
      Fail("the expression is nested too deeply");
    }
    return e;
  }

  ExprPtr MakeBinary(Expr::Op op, ExprPtr a, ExprPtr b) const {
    auto e = std::make_shared<Expr>();
    e->kind = Expr::Kind::kBinary;
    e->op = op;
    e->args = {std::move(a), std::move(b)};
    return Finish(std::move(e));
  }

  ExprPtr MakeUnary(Expr::Op op, ExprPtr a) const {
    auto e = std::make_shared<Expr>();
    e->kind = Expr::Kind::kUnary;
    e->op = op;
    e->args = {std::move(a)};
    return Finish(std::move(e));
  }

  // Guards the recursion of the parser itself (parentheses, signs, "not").
  struct Nesting {
    explicit Nesting(const Parser& parser) : parser_(parser) {
      // When this throws, the destructor does not run and the count stays raised, but the
      // exception ends the parse anyway.
      if (++parser_.nesting_ > kMaxParserNesting) {
        parser_.Fail("the expression is nested too deeply");
      }
    }
    ~Nesting() { --parser_.nesting_; }
    const Parser& parser_;
  };

  ExprPtr ParseOr() {
    const Nesting nesting(*this);
    ExprPtr left = ParseAnd();
    while (IsKeyword("OR")) {
      Advance();
      // AND is read by the inner call and so binds tighter: a or b and c becomes a or (b and c).
      left = MakeBinary(Expr::Op::kOr, left, ParseAnd());
    }
    return left;
  }

  ExprPtr ParseAnd() {
    ExprPtr left = ParseNot();
    while (IsKeyword("AND")) {
      Advance();
      left = MakeBinary(Expr::Op::kAnd, left, ParseNot());
    }
    return left;
  }

  ExprPtr ParseNot() {
    const Nesting nesting(*this);
    if (IsKeyword("NOT")) {
      Advance();
      // The operand takes in a whole comparison, so "not a = b" negates the result of a = b.
      // Calling itself allows "not not a".
      return MakeUnary(Expr::Op::kNot, ParseNot());
    }
    return ParseComparison();
  }

  ExprPtr ParseComparison() {
    ExprPtr left = ParseAdditive();
    static const std::pair<const char*, Expr::Op> kOps[] = {{"=", Expr::Op::kEq}, {"<>", Expr::Op::kNe},
                                                            {"<", Expr::Op::kLt}, {"<=", Expr::Op::kLe},
                                                            {">", Expr::Op::kGt}, {">=", Expr::Op::kGe}};
    for (const auto& [symbol, op] : kOps) {
      if (IsSymbol(symbol)) {
        Advance();
        // Takes one comparison at most. In "a < b < c" the second "<" stays unread, and ParseAll
        // reports it unless an enclosing construct fails first.
        return MakeBinary(op, left, ParseAdditive());
      }
    }
    return left;
  }

  ExprPtr ParseAdditive() {
    ExprPtr left = ParseMultiplicative();
    // The loop groups from the left: 10-4-3 is (10-4)-3, which is 3. Recursion on the right side
    // would give 9.
    for (;;) {
      if (IsSymbol("+")) {
        Advance();
        left = MakeBinary(Expr::Op::kAdd, left, ParseMultiplicative());
      } else if (IsSymbol("-")) {
        Advance();
        left = MakeBinary(Expr::Op::kSub, left, ParseMultiplicative());
      } else {
        return left;
      }
    }
  }

  ExprPtr ParseMultiplicative() {
    ExprPtr left = ParseUnary();
    for (;;) {
      Expr::Op op = Expr::Op::kNone;
      if (IsSymbol("*")) {
        op = Expr::Op::kMul;
      } else if (IsSymbol("/")) {
        op = Expr::Op::kDiv;
      } else if (IsKeyword("DIV")) {
        op = Expr::Op::kIntDiv;
      } else if (IsKeyword("MOD")) {
        op = Expr::Op::kMod;
      } else {
        return left;
      }
      Advance();
      // Groups from the left as well: 8/4*2 is (8/4)*2, which is 4.
      left = MakeBinary(op, left, ParseUnary());
    }
  }

  ExprPtr ParseUnary() {
    const Nesting nesting(*this);
    if (IsSymbol("-")) {
      Advance();
      // The sign binds tighter than a product, so -a*b is (-a)*b. Number tokens have no sign,
      // which makes -5 a negation of 5.
      return MakeUnary(Expr::Op::kNeg, ParseUnary());
    }
    if (IsSymbol("+")) {
      Advance();
      // A plus sign leaves no node in the tree.
      return ParseUnary();
    }
    return ParsePrimary();
  }

  ExprPtr ParsePrimary() {
    auto e = std::make_shared<Expr>();
    switch (token_.type) {
      case Tok::kNumber:
        e->literal = NumberValue(token_.text);
        Advance();
        return e;
      case Tok::kString:
        e->literal = Value(token_.text);
        Advance();
        return e;
      case Tok::kSymbol:
        if (IsSymbol("(")) {
          Advance();
          ExprPtr inner = ParseOr();
          Expect(")");
          // Parentheses leave no node either; they only shape the tree.
          return inner;
        }
        // Fail does not return, so control never runs on into the next case.
        Fail("unexpected '" + token_.text + "'");
      case Tok::kEnd:
        Fail("unexpected end");
      case Tok::kName:
      case Tok::kQuotedName:
        break;
    }
    // Kind and name are copied first, as the next Advance replaces the token.
    const bool quoted = token_.type == Tok::kQuotedName;
    const std::string name = token_.text;
    const std::string upper = UpperAscii(name);
    Advance();
    // The token after the name decides: before a dot, true is the name of a dataset and not the
    // constant.
    if (!quoted && !IsSymbol(".") && !IsSymbol("(")) {
      if (upper == "TRUE" || upper == "FALSE") {
        e->literal = Value(upper == "TRUE");
        return e;
      }
      if (upper == "NULL") {
        // The node goes back untouched: null is the literal that was never set.
        return e;
      }
      if (upper == "AND" || upper == "OR" || upper == "NOT" || upper == "DIV" || upper == "MOD") {
        Fail("unexpected '" + name + "'");
      }
    }
    if (IsSymbol(".")) {
      Advance();
      // Any name will do after the dot, even a word such as mod that is an operator elsewhere.
      // Only one dot is taken, so a.b.c fails at the second.
      if (token_.type != Tok::kName && token_.type != Tok::kQuotedName) {
        Fail("expected a field name after '.'");
      }
      e->kind = Expr::Kind::kField;
      e->dataset = name;
      e->name = token_.text;
      Advance();
      return e;
    }
    if (!quoted && IsSymbol("(")) {
      Advance();
      e->kind = Expr::Kind::kCall;
      e->name = name;
      // An empty list is allowed, but each comma must be followed by an argument: "f(a,)" fails at
      // the parenthesis.
      if (!IsSymbol(")")) {
        e->args.push_back(ParseOr());
        while (IsSymbol(",")) {
          Advance();
          e->args.push_back(ParseOr());
        }
      }
      Expect(")");
      // A call has arguments and must get its depth from them; names and fields have none and are
      // returned directly.
      return Finish(std::move(e));
    }
    e->kind = Expr::Kind::kName;
    e->name = name;
    return e;
  }

  Value NumberValue(const std::string& text) const {
    // Without a dot the number becomes an integer if it fits 64 bits. 9223372036854775808 is one
    // too many and becomes a double, as does 1.0 because of its dot.
    if (text.find('.') == std::string::npos) {
      std::int64_t value = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (error == std::errc() && end == text.data() + text.size()) {
        return Value(value);
      }
    }
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return Value(value);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  Token token_;
  // Mutable because the guard counts through a const reference to the parser.
  mutable int nesting_ = 0;
};

// Finds the ']' that closes the expression starting at `start`, skipping quoted text and nested brackets.
std::size_t ClosingBracket(std::string_view text, std::size_t start) {
  int depth = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      // A doubled quote needs no case of its own: 'a''b' is skipped as two quoted pieces in a row.
      const std::size_t close = text.find(c, i + 1);
      if (close == std::string_view::npos) {
        // An unclosed quote hides any bracket behind it, so the caller reports the bracket as not
        // closed.
        return close;
      }
      i = close;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (depth == 0) {
        return i;
      }
      --depth;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  return base::AsciiUpper(text);
}

ExprPtr ParseExpression(std::string_view text) {
  return Parser(text).ParseAll();
}

// Literal text and expressions alternate as they come: "Sum: [x] EUR" gives a literal, an
// expression and a literal. An empty text gives no segments.
std::vector<TextSegment> ParseText(std::string_view text) {
  std::vector<TextSegment> segments;
  std::string literal;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '[') {
      literal += text[i++];
      continue;
    }
    // A doubled bracket stands for one in the text, while a closing bracket outside an expression
    // is an ordinary character: "[[x]" gives "[x]".
    if (i + 1 < text.size() && text[i + 1] == '[') {
      literal += '[';
      i += 2;
      continue;
    }
    const std::size_t close = ClosingBracket(text, i + 1);
    if (close == std::string_view::npos) {
      throw ReportError("text '" + std::string(text) + "': '[' without a closing ']'");
    }
    // Two expressions side by side get no empty literal between them. The clear gives the moved
    // string a known state again.
    if (!literal.empty()) {
      segments.push_back({std::move(literal), nullptr});
      literal.clear();
    }
    // Empty brackets fail here with "unexpected end". Positions in error messages count from the
    // character after the bracket, not from the start of the whole text.
    segments.push_back({{}, ParseExpression(text.substr(i + 1, close - i - 1))});
    i = close + 1;
  }
  if (!literal.empty()) {
    segments.push_back({std::move(literal), nullptr});
  }
  return segments;
}

}  // namespace report
