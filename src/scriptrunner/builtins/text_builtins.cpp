// Text built-ins: trimming, case, substrings, search and replace, templates, splitting, CSV
// lines, identifiers, code pages, Base64 and MD5, and the two type-text functions.
#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "base/crypto/base64.h"
#include "base/crypto/digest.h"
#include "base/numbers/format.h"
#include "base/numbers/format_float.h"
#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "scriptrunner/block/vm/variant_text.h"
#include "scriptrunner/builtins/ansi_chars.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/builtins/builtin_families.h"
#include "scriptrunner/builtins/csv_line.h"
#include "scriptrunner/toolbox/fb_types.h"
#include "scriptrunner/toolbox/reserved_word_list.h"
#include "sql/sql_text.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

// Parameter text for a table entry whose function pops no argument.
constexpr std::string_view kNoParameters = "** No parameters expected **";
// The line length that MIME sets for Base64. As a multiple of four it keeps every group of four
// characters on one line.
constexpr std::size_t kMimeLineLength = 76;

// Pops an argument, so each call moves one parameter to the left: the last parameter of a table
// entry comes off first. Where a function needs several arguments, it must pop them in separate
// statements, because C++ does not fix the order within one call's argument list.
std::string TextOf(EvalStack& stack) {
  return PopArg(stack).ToString();
}

// Null passes through as null instead of turning into text.
void Trim(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant text = PopArg(stack);
  result = text.IsNull() ? text : Variant(base::Trim(text.ToString()));
}

// Positions and lengths count characters of the UTF-8 text, never bytes, so a cut keeps letters
// whole. Bytes that are no UTF-8 text (a file's data) count one each.
std::size_t CharCount(std::string_view text) {
  // "aé" has three bytes and counts as 2.
  return base::IsValidUtf8(text) ? base::Utf8CharCount(text) : text.size();
}
// Turns a character count into a byte offset for cutting: two characters of "aéb" take 3 bytes.
std::size_t PrefixBytes(std::string_view text, std::size_t count) {
  return base::IsValidUtf8(text) ? base::Utf8PrefixBytes(text, count) : std::min(count, text.size());
}

void Length(EvalStack& stack, BlockHost*, Variant& result) {
  result = Variant(static_cast<std::int32_t>(CharCount(TextOf(stack))));
}

// The 1-based character position of `sub` in `text` from character `start`; 0 when absent.
std::int32_t CharPos(const std::string& sub, const std::string& text, std::size_t start) {
  // `start` must be at least 1, since 0 would wrap around in the unsigned subtraction. Pos passes
  // 1 and PosEx turns smaller values away beforehand.
  const std::size_t from = PrefixBytes(text, start - 1);
  // An empty `sub` counts as absent, although std::string::find would report a match for it. The
  // second test also covers an empty text.
  if (sub.empty() || from >= text.size()) {
    return 0;
  }
  // A plain byte search is enough, because in UTF-8 the first byte of a character never equals a
  // continuation byte, so valid text cannot match in the middle of a letter.
  const std::size_t at = text.find(sub, from);
  if (at == std::string::npos) {
    return 0;
  }
  // The byte offset is turned back into a count of characters. For "b" in "aéb" the match is at
  // byte 3 with two characters before it, which gives position 3.
  const std::size_t before =
      base::IsValidUtf8(text) ? base::Utf8CharCount(std::string_view(text).substr(0, at)) : at;
  return static_cast<std::int32_t>(before + 1);
}

// Despite the name, the case change is done on UTF-8 text and not on a code page.
void AnsiUpperCase(EvalStack& stack, BlockHost*, Variant& result) {
  result = Variant(base::Utf8UpperCase(TextOf(stack)));
}

void AnsiLowerCase(EvalStack& stack, BlockHost*, Variant& result) {
  result = Variant(base::Utf8LowerCase(TextOf(stack)));
}

void IntToHex(EvalStack& stack, BlockHost*, Variant& result) {
  // Digits is the last parameter and therefore comes off before the value.
  const std::int32_t digits = IntArg(PopArg(stack));
  result = Variant(base::IntToHex(IntArg(PopArg(stack)), digits));
}

void QuotedStr(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string quote = TextOf(stack);
  const Variant text = PopArg(stack);
  // Without a quote character the argument is handed back untouched, so it keeps its type and a
  // null stays null.
  if (quote.empty()) {
    result = text;
    return;
  }
  const std::string q(base::Utf8CharAt(quote, 0));  // a whole character, so UTF-8 stays well-formed
  // Quotes inside the text are doubled before the outer pair is added: it's with the quote '
  // becomes 'it''s'.
  result = Variant(q + StrReplace(text.ToString(), q, q + q, kReplaceAll) + q);
}

void CrLf(EvalStack&, BlockHost*, Variant& result) {
  result = Variant("\r\n");
}

// Cuts by characters in valid UTF-8 text and by bytes in other data. An index below 1 is treated
// as 1, with the count left as it is.
void Copy(EvalStack& stack, BlockHost*, Variant& result) {
  const std::int64_t count = IntArg(PopArg(stack));
  const std::int64_t index = std::max<std::int64_t>(1, IntArg(PopArg(stack)));
  const std::string text = TextOf(stack);
  // This has to come before the conversion to std::size_t, which would turn a negative count into
  // a huge one.
  if (count <= 0) {
    result = Variant("");
    return;
  }
  const auto first = static_cast<std::size_t>(index - 1);
  const auto length = static_cast<std::size_t>(count);
  if (!base::IsValidUtf8(text)) {
    // std::string::substr throws when the start lies beyond the end, hence the test; a length that
    // reaches too far is simply cut off.
    result = Variant(first < text.size() ? text.substr(first, length) : std::string());
    return;
  }
  // Two steps: drop the characters before the index, then measure the wanted ones in what is left.
  // For "aéb" with index 2 and count 1, one byte is dropped and the first character of "éb" takes
  // two bytes, which gives "é".
  const std::string_view rest = std::string_view(text).substr(base::Utf8PrefixBytes(text, first));
  result = Variant(std::string(rest.substr(0, base::Utf8PrefixBytes(rest, length))));
}

void Chr(EvalStack& stack, BlockHost*, Variant& result) {
  // Only the low byte of the number counts, so 321 gives the same character as 65.
  result = Variant(AnsiCharText(static_cast<unsigned char>(IntArg(PopArg(stack)) & 0xFF)));
}

void Ord(EvalStack& stack, BlockHost*, Variant& result) {
  result = Variant(static_cast<std::int32_t>(AnsiCharCode(TextOf(stack))));
}

// The arguments are joined in the order of the call. A call without arguments gives an empty
// string, not null.
void Concat(EvalStack& stack, BlockHost*, Variant& result) {
  std::string out;
  for (const Variant& arg : PopVariableArgs(stack)) {
    out += arg.ToString();
  }
  result = Variant(out);
}

// Floating values are passed as doubles so that no digits are lost; %d still refuses them.
base::FormatArg ToFormatArg(const Variant& value, std::vector<std::string>& texts) {
  switch (value.Type()) {
    case VarType::kSmallInt:
    case VarType::kInteger:
      return base::FormatArg(value.ToInt32());
    case VarType::kSingle:
    case VarType::kDouble:
    case VarType::kDate:
      return base::FormatArg(value.ToDouble());
    case VarType::kDecimal: {
      // Money-sized decimals stay exact; longer ones go as doubles.
      const base::Decimal decimal = value.DecimalValue();
      // Rescaling to four places yields the raw number that Currency is built from: 12.5 becomes
      // the mantissa 125000. If that overflows, the empty handler lets control run on to the
      // double below.
      if (decimal.Scale() <= 4) {
        try {
          return base::FormatArg(base::Currency::FromRaw(decimal.Rescaled(4).Mantissa()));
        } catch (const base::DecimalOverflow&) {
        }
      }
      return base::FormatArg(decimal.ToDouble());
    }
    case VarType::kString:
      // A marked string does not go in as its text; MarkedValue supplies what is formatted.
      if (value.IsMarked()) {
        return base::FormatArg(MarkedValue(value));
      }
      // The argument returned only views the stored string. The caller must keep `texts` alive and
      // reserve room for it beforehand, since a reallocation would move short strings, whose
      // characters lie inside the string object.
      texts.push_back(value.StringValue());
      return base::FormatArg(std::string_view(texts.back()));
    // Null and the other types without a case of their own are formatted as the integer 0.
    default:
      return base::FormatArg(0);
  }
}

void Format(EvalStack& stack, BlockHost*, Variant& result) {
  std::vector<Variant> args = PopVariableArgs(stack);
  // A lone argument is returned as it is and never read as a pattern, so a doubled percent sign in
  // it stays doubled. No argument at all gives null.
  if (args.size() < 2) {
    result = args.empty() ? Variant::Null() : args.front();
    return;
  }
  std::vector<std::string> texts;
  texts.reserve(args.size());  // the arguments keep views into these
  std::vector<base::FormatArg> list;
  // The first argument is the pattern, so the values start at index 1.
  for (std::size_t i = 1; i < args.size(); ++i) {
    list.push_back(ToFormatArg(args[i], texts));
  }
  result = Variant(base::FormatV(args.front().ToString(), list, BlockValueSettings()));
}

void Explode(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string text = TextOf(stack);
  const std::string separator = TextOf(stack);
  VariantArray pieces;
  std::size_t start = 0;
  // An empty separator gives the whole text as a single piece. Without this test the search would
  // match at `start` again and again and the loop would never end.
  if (!separator.empty()) {
    for (std::size_t found = text.find(separator); found != std::string::npos;
         found = text.find(separator, start)) {
      pieces.elements.emplace_back(text.substr(start, found - start));
      start = found + separator.size();
    }
  }
  // The rest is appended even when it is empty, so the array has at least one element: "a,b,"
  // split at "," gives "a", "b" and "".
  pieces.elements.emplace_back(text.substr(start));
  result = Variant(std::move(pieces));
}

void StringReplace(EvalStack& stack, BlockHost*, Variant& result) {
  // Only the two lowest bits reach StrReplace; the flags 6 act like 2.
  const int flags = IntArg(PopArg(stack)) & 3;
  const std::string replacement = TextOf(stack);
  const std::string pattern = TextOf(stack);
  result = Variant(StrReplace(TextOf(stack), pattern, replacement, flags));
}

void FormatFloat(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant value = PopArg(stack);
  const std::string pattern = TextOf(stack);
  // A decimal is formatted from its mantissa and scale, so it does not pass through a double,
  // which could not hold a value such as 0.1 exactly.
  if (value.Type() == VarType::kDecimal) {
    const base::Decimal exact = value.DecimalValue();
    result = Variant(base::FormatScaled(pattern, exact.Mantissa(), exact.Scale(), BlockValueSettings()));
    return;
  }
  // Null and empty values are formatted as zero, with the same pattern.
  result = Variant(
      base::FormatFloat(pattern, IsNullOrEmpty(value) ? 0.0 : value.ToDouble(), BlockValueSettings()));
}

void Pos(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant text = PopArg(stack);
  const Variant sub = PopArg(stack);
  // A null on either side counts as not found instead of giving a null result.
  if (text.IsNull() || sub.IsNull()) {
    result = Variant(0);
    return;
  }
  result = Variant(CharPos(sub.ToString(), text.ToString(), 1));
}

void PosEx(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant start = PopArg(stack);
  const Variant text = PopArg(stack);
  const Variant sub = PopArg(stack);
  // A start below 1 finds nothing. The test also keeps the subtraction in CharPos from wrapping
  // around.
  if (start.IsNull() || text.IsNull() || sub.IsNull() || start.ToInt32() < 1) {
    result = Variant(0);
    return;
  }
  const auto from = static_cast<std::size_t>(start.ToInt32());
  // The result counts from the beginning of the text, not from the start position: "a" in "éaéa"
  // from character 3 gives 4.
  result = Variant(CharPos(sub.ToString(), text.ToString(), from));
}

// Whole characters are reversed, so UTF-8 text stays well-formed.
void StringTurn(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string text = TextOf(stack);
  std::string out;
  out.reserve(text.size());
  // Walks from the end, taking one character each time. For "aé" the first round copies bytes 1
  // and 2, the second byte 0, giving "éa". The boundary is at most end - 1, so `end` shrinks in
  // every round.
  for (std::size_t end = text.size(); end > 0;) {
    const std::size_t start = base::Utf8BoundaryAtOrBefore(text, end - 1);
    out.append(text, start, end - start);
    end = start;
  }
  result = Variant(out);
}

void AnsiStringToUtf8(EvalStack& stack, BlockHost*, Variant& result) {
  result = Variant(AnsiToUTF8Str(TextOf(stack), false));
}

void Utf8ToAnsiString(EvalStack& stack, BlockHost*, Variant& result) {
  result = Variant(Utf8ToAnsiLossy(TextOf(stack)));
}

bool IsReservedWord(std::string_view word) {
  // The set is built on the first call and kept; C++ makes the initialisation of a local static
  // thread-safe. Since the word looked up is put in upper case, the list must hold its words in
  // upper case too.
  static const std::set<std::string> words = [] {
    const std::vector<std::string> list = FillReservedWords();
    return std::set<std::string>(list.begin(), list.end());
  }();
  return words.contains(base::AsciiUpper(word));
}

// True for a name that can stand in SQL without quotes, apart from the reserved words. Lower-case
// letters fail because Firebird folds unquoted names to upper case: CUSTOMER_1 passes, while
// Customer, 1A and _A do not. An empty name passes, and FormatIdent relies on that to return it
// without quotes.
bool IsBareIdentifier(std::string_view name) {
  if (name.empty()) {
    return true;
  }
  if (name.front() == '$' || name.front() == '_' || base::IsAsciiDigit(name.front())) {
    return false;
  }
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || base::IsAsciiDigit(c) || c == '$' || c == '_';
  });
}

void FormatIdent(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string name = TextOf(stack);
  if (IsBareIdentifier(name) && (name.empty() || !IsReservedWord(name))) {
    result = Variant(name);
    return;
  }
  // Quotes inside the name are doubled, as SQL requires: My"Col becomes "My""Col".
  result = Variant("\"" + StrReplace(name, "\"", "\"\"", kReplaceAll) + "\"");
}

// Splits one line into the caller's array and returns the number of fields. The destination is
// popped as a variable, not as a value, because its items are written here.
void ParseCsvLine(EvalStack& stack, BlockHost*, Variant& result) {
  const std::int32_t options = IntArg(PopArg(stack));
  std::string delimiters = TextOf(stack);
  const std::string quote_text = TextOf(stack);
  const std::string line = TextOf(stack);
  TVar* dest = PopArgVar(stack);
  if (delimiters.empty()) {
    delimiters = ",";
  }
  // Only the first character of the quote text is used, whereas all of the delimiter text is
  // passed on. Of the options only bit 0 is looked at.
  const auto fields = SplitCsvLine(line, base::Utf8CharAt(quote_text, 0), delimiters, (options & 1) != 0);
  if (dest != nullptr) {
    // Earlier items go first; otherwise a line with three fields would leave the fourth field of a
    // longer line before it in place.
    dest->ClearItems(false);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // A field without a value becomes null, which a script can tell from an empty string.
      dest->SetItem(static_cast<int>(i), fields[i] ? Variant(*fields[i]) : Variant::Null());
    }
  }
  // The count is returned even when there is no destination variable to fill.
  result = Variant(static_cast<std::int32_t>(fields.size()));
}

// Never raises: a column description it cannot read gives null.
void IbTypeToStr(EvalStack& stack, BlockHost*, Variant& result) {
  std::array<Variant, 8> args;  // AType .. ASQLDialect
  // Filling from the back undoes the order of the stack: args[0] is AType and args[7] ASQLDialect.
  // All eight are popped before anything can fail in the conversion.
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    *it = PopArg(stack);
  }
  result = Variant::Null();
  try {
    const auto number = [&args](std::size_t i) {
      // Null or empty counts as 0 for the middle parameters. The type and the dialect are
      // converted as they come, and an exception raised by that ends in the handler below.
      return (i != 0 && i != 7 && IsNullOrEmpty(args[i])) ? 0 : args[i].ToInt32();
    };
    const std::string text = qvs::IBTypeToStr(number(0), number(1), number(2), number(3), number(4),
                                              number(5), number(6), number(7), true, ServerCode::kNone);
    // An empty description leaves the null set above.
    if (!text.empty()) {
      result = Variant(text);
    }
  } catch (const std::exception&) {
    result = Variant::Null();
  }
}

void IbTriggerTypeToStr(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant type = PopArg(stack);
  // The type is read as a large integer because Firebird's DDL trigger types need more than 32
  // bits. Null and empty count as 0.
  result = Variant(qvs::IBTriggerTypeToStr(false, IsNullOrEmpty(type) ? 0 : VarToLargeInt(type)));
}

// Base64 in lines of 76 characters, without a break after the last line.
std::string MimeLines(const std::string& encoded) {
  std::string out;
  // Room for two bytes per full line, which is never too little: 200 characters make lines of 76,
  // 76 and 48, with two breaks and 4 extra bytes.
  out.reserve(encoded.size() + encoded.size() / kMimeLineLength * 2);
  for (std::size_t i = 0; i < encoded.size(); i += kMimeLineLength) {
    // The break goes before each line except the first, so the text does not end in one and empty
    // input stays empty.
    if (i > 0) {
      out += "\r\n";
    }
    out.append(encoded, i, kMimeLineLength);
  }
  return out;
}

void MimeEncode(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant text = PopArg(stack);
  result = text.IsNull() ? text : Variant(MimeLines(base::Base64Encode(text.ToString())));
}

void MimeEncodeNoCrLf(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant text = PopArg(stack);
  result = text.IsNull() ? text : Variant(base::Base64Encode(text.ToString()));
}

// Characters outside the alphabet are skipped, as in mail bodies with odd line breaks.
void MimeDecode(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant text = PopArg(stack);
  if (text.IsNull()) {
    result = text;
    return;
  }
  std::string clean;
  for (const char c : text.ToString()) {
    // Dropping the line breaks is what lets the output of MimeEncode be decoded again.
    if (base::IsAsciiLetter(c) || base::IsAsciiDigit(c) || c == '+' || c == '/' || c == '=') {
      clean += c;
    }
  }
  result = Variant(base::Base64Decode(clean));
}

void Md5(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant text = PopArg(stack);
  // The digest is taken over the bytes of the text and given as 32 upper-case hex digits. Null
  // stays null.
  result = text.IsNull() ? text : Variant(base::AsciiUpper(base::Md5Hex(text.ToString())));
}

// Each entry holds the script name, the argument count, the parameter text and the function. The
// count must agree with what the function pops; -1 marks a variable number, and those functions
// use PopVariableArgs.
const BuiltinEntry kTextBuiltins[] = {
    {"qvsc_Trim", 1, "\"S : string\"", Trim},
    {"qvsc_Length", 1, "\"S : string\"", Length},
    {"qvsc_AnsiUpperCase", 1, "\"S : string\"", AnsiUpperCase},
    {"qvsc_AnsiLowerCase", 1, "\"S : string\"", AnsiLowerCase},
    {"qvsc_IntToHex", 2, "\"Value: Integer\", \"Digits: Integer\"", IntToHex},
    {"qvsc_QuotedStr", 2, "\"S : String\", \"Quote : Char\"", QuotedStr},
    {"qvsc_CRLF", 0, kNoParameters, CrLf},
    {"qvsc_Copy", 3, "\"S : string\", \"Index : Integer\", \"Count : Integer\"", Copy},
    {"qvsc_Chr", 1, "", Chr},
    {"qvsc_Ord", 1, "", Ord},
    {"qvsc_Concat", -1, "", Concat},
    {"qvsc_Format", -1, "", Format},
    {"qvsc_Explode", 2, "\"Separator : string\", \"Str : string\"", Explode},
    {"qvsc_StringReplace", 4,
     "\"S : string\", \"OldPattern : string\", \"NewPattern : string\", \"Flags : integer\"", StringReplace},
    {"qvsc_FormatFloat", 2, "\"Format : string\", \"Value : float\"", FormatFloat},
    {"qvsc_Pos", 2, "\"Substr : string\", \"S : string\"", Pos},
    {"qvsc_PosEx", 3, "\"Substr : string\", \"S : string\", \"StartPos : integer\"", PosEx},
    {"qvsc_StringTurn", 1, "\"InputString : string\"", StringTurn},
    {"qvsc_AnsiStringToUTF8", 1, "\"AnsiString : string\"", AnsiStringToUtf8},
    {"qvsc_UTF8ToAnsiString", 1, "\"UTF8String : string\"", Utf8ToAnsiString},
    {"qvsc_FormatIdent", 1, "\"Identifier : string\"", FormatIdent},
    {"qvsc_ParseCSVLine", 5,
     "\"DestValues : array of variants\", \"CSVLine : string\", \"QuoteChar : string\", \"Delimiter : "
     "string\", "
     "\"Options : cardinal\"",
     ParseCsvLine},
    {"qvsc_IBTypeToStr", 8,
     "\"AType : integer\", \"ASubType : integer\", \"ALength : integer\", \"AScale : integer\", "
     "\"ASegmentLength : integer\", \"ACharacterLength : integer\", \"APrecision : integer\", "
     "\"ASQLDialect : integer\"",
     IbTypeToStr},
    {"qvsc_IBTriggerTypeToStr", 1, "\"TriggerType : integer\"", IbTriggerTypeToStr},
    {"qvsc_mime_Encode", 1, "\"Str : string\"", MimeEncode},
    {"qvsc_mime_EncodeNoCRLF", 1, "\"Str : string\"", MimeEncodeNoCrLf},
    {"qvsc_mime_Decode", 1, "\"Str : string\"", MimeDecode},
    {"qvsc_md5", 1, "\"Value : string\"", Md5},
};

}  // namespace

void RegisterTextBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kTextBuiltins);
}

}  // namespace qvs
