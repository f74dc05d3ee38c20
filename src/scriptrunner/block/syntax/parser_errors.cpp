/*
 * Stores the findings of a parse and turns each into its message when asked. Recording keeps only
 * a kind, an argument and a place; GetMessageText builds the wording later, first from the kinds
 * that take arguments and then from a table indexed by kind. The position of a table entry is
 * therefore its kind number, and a new kind without arguments needs its text at exactly that
 * index. Errors and warnings share one list and are told apart by severity alone.
 */
#include "scriptrunner/block/syntax/parser_errors.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qvs {
namespace {

// Messages without arguments, by kind; empty where the kind takes arguments or has no message.
constexpr std::array<std::string_view, 47> kPlainMessages = {
    "",
    "",
    "",
    "",
    "Datatype TIME is available only in SQL Dialect 3!",
    "Asterisk in SELECT statement may cause problems later",
    "Empty BEGIN...END statement",
    "BIGINT datatype isn't supported",
    "EXECUTE STATEMENT statements aren't supported",
    "Dynamic exception messages aren't supported",
    "GROUP BY <expression> aren't supported",
    "BOOLEAN datatype not supported",
    "Feature not supported",
    "Expressions in ORDER BY not supported",
    "MONEY datatypes aren't supported",
    "Savepoints not supported",
    "Default values not supported",
    "LEADING/TRAILING/BOTH not allowed",
    "",
    "Not enough actual parameters",
    "Too many parameters",
    "Semicolon after the END not allowed",
    "",
    "",
    "",
    "SELECT ... FROM (SELECT ...) not supported",
    "ORDER BY within views not allowed",
    "Pointless SUSPEND - no output parameters",
    "",
    "",
    "DELETE/UPDATE statement with missing WHERE clause",
    "",
    "CREATE OR ALTER not supported",
    "",
    "WHEN operator is not supported within QVSBlock",
    "TYPE OF expected",
    "Not enough actual parameters. qvsc_decode function expects at least 3 input parameters",
    "Invalid number of input parameters. qvsc_decode function expects 3, 5, 7 etc. input "
    "parameters",
    "",
    "FROM FIRST/LAST clause allowed only for NTH_VALUE function",
    "INTO or AS CURSOR clause expected",
    "INTO clause expected",
    "Variable name is longer than database column size",
    "DecFloat precision must be 16 or 34",
    "Domain based datatypes are ignored in QVSBlock. VARIANT datatype will be used instead",
    "",
    "",
};

// Doubles each apostrophe inside the text, so A'B comes out as 'A''B'.
std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    out += c;
    if (c == '\'') {
      out += '\'';
    }
  }
  out += '\'';
  return out;
}

// Values other than 1 and 2 fall to "Variable", which covers the default value 0 of a finding.
std::string_view DirectionWord(int direction) {
  switch (direction) {
    case 1:
      return "Input parameter";
    case 2:
      return "Output parameter";
    default:
      return "Variable";
  }
}

}  // namespace

std::string TParserError::GetMessageText() const {
  const std::string q = Quoted(text);
  switch (kind) {
    case 0:
      return text.empty() ? "Parsing error!" : text;
    case 1:
      return "Unknown variable: '" + text + "'";
    case 2:
      return "Variable redeclared: '" + text + "'";
    case 3:
      // Here value is the direction: value 1 with text ID gives "Input parameter 'ID' declared,
      // but never used".
      return std::string(DirectionWord(value)) + " " + q + " declared, but never used";
    case 18:
      // The number comes from the finding itself, 78 unless whoever recorded it set another limit.
      return "Exception message too long, only " + std::to_string(message_limit) + " chars allowed";
    case 22:
      return "Unknown option: " + text;
    case 23:
      return "Unknown QVSBlock: " + text;
    case 24:
      return "Unknown cursor: " + text;
    case 28:
      return "Variable " + q + " might not have been initialized";
    case 29:
      return "Value assigned to " + q + " never used";
    case 31:
      return "MATCHED expected, but " + q + " found";
    case 33:
      return "AUTONOMOUS expected, but " + q + " found";
    case 38:
      return "Function " + q + " is not a window function, OVER clause cannot be used";
    case 45:
      return "Unknown QVSBlock function/constant: " + text;
    case 46:
      return "Unknown QVSBlock namespace: " + text;
    default:
      break;
  }
  // Keeps the lookup inside the 47 entries, so the last valid kind is 46; a kind outside the table
  // gives an empty message, as does one whose entry is empty.
  if (kind < 0 || static_cast<std::size_t>(kind) >= kPlainMessages.size()) {
    return {};
  }
  return std::string(kPlainMessages[static_cast<std::size_t>(kind)]);
}

// Each finding has its own heap object, so the returned reference stays valid while the list
// grows, until Clear or the list's end. Callers need it to set the fields that are not parameters
// here, variable and message_limit.
TParserError& TParserErrors::AddError(int kind, std::string text, int value, int severity, int length,
                                      int position) {
  auto error = std::make_unique<TParserError>();
  error->kind = kind;
  error->text = std::move(text);
  error->value = value;
  error->severity = severity;
  error->length = length;
  error->position = position;
  errors_.push_back(std::move(error));
  return *errors_.back();
}

// Counts by scanning the list on each call. Severity decides, not kind, so the same kind can count
// as an error in one finding and as a warning in another.
int TParserErrors::ErrorCount() const {
  return static_cast<int>(std::count_if(errors_.begin(), errors_.end(),
                                        [](const auto& e) { return e->severity == kSeverityError; }));
}

int TParserErrors::WarningCount() const {
  return static_cast<int>(std::count_if(errors_.begin(), errors_.end(),
                                        [](const auto& e) { return e->severity == kSeverityWarning; }));
}

}  // namespace qvs
