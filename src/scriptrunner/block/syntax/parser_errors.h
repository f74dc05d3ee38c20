#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvs {

class TVar;

// Raised when the parser stack is full (only extremely deep nesting reaches it).
class ParserOverflowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Error kinds the parse records; the message of each is built by TParserError::GetMessageText.
enum ParserErrorKind : int {
  kErrSyntax = 0,
  kErrUnknownVariable = 1,
  kErrVariableRedeclared = 2,
  kErrUnusedVariable = 3,
  kErrTimeNeedsDialect3 = 4,
  kErrAsterisk = 5,    // a warning
  kErrEmptyBlock = 6,  // a warning
  kErrBigIntNotSupported = 7,
  kErrExecuteStatement = 8,
  kErrDynamicMessage = 9,
  kErrBooleanNotSupported = 11,
  kErrFeatureNotSupported = 12,
  kErrMoneyNotSupported = 14,
  kErrSavepoints = 15,
  kErrDefaultNotSupported = 16,
  kErrSideNotAllowed = 17,
  kErrMessageTooLong = 18,  // a warning
  kErrSemicolonAfterEnd = 21,
  kErrUnknownOption = 22,
  kErrUnknownBlock = 23,
  kErrUnknownCursor = 24,
  kErrDerivedTable = 25,
  kErrOrderByInView = 26,
  kErrPointlessSuspend = 27,  // a warning
  kErrNotInitialized = 28,
  kErrAssignedNeverUsed = 29,
  kErrMissingWhere = 30,  // a warning
  kErrMatchedExpected = 31,
  kErrCreateOrAlter = 32,
  kErrAutonomousExpected = 33,
  kErrWhenInBlock = 34,
  kErrTypeOfExpected = 35,
  kErrNotWindowFunction = 38,
  kErrIntoOrCursorExpected = 40,
  kErrIntoExpected = 41,
  kErrNameTooLong = 42,
  kErrDecFloatPrecision = 43,
  kErrDomainIgnored = 44,
  kErrUnknownBlockFunction = 45,
  kErrUnknownNamespace = 46,
};

enum ParserErrorSeverity : int { kSeverityError = 0, kSeverityWarning = 1 };

// One finding of a parse.
class TParserError {
 public:
  int kind = kErrSyntax;
  int position = 0;  // 0-based character offset
  int length = 0;
  int severity = kSeverityError;
  std::string text;  // the message's argument; for kind 0 the whole message
  int value = 0;     // kind 3: the variable's direction
  TVar* variable = nullptr;
  // Exception-message limit shown by kind 18.
  int message_limit = 78;

  std::string GetMessageText() const;
};

// The findings of a parse in the order recorded.
class TParserErrors {
 public:
  TParserError& AddError(int kind, std::string text, int value, int severity, int length, int position);
  std::size_t Count() const { return errors_.size(); }
  const TParserError& operator[](std::size_t index) const { return *errors_[index]; }
  int ErrorCount() const;
  int WarningCount() const;
  void Clear() { errors_.clear(); }

 private:
  std::vector<std::unique_ptr<TParserError>> errors_;
};

}  // namespace qvs
