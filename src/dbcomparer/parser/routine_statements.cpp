// Procedures, functions, packages and external functions.
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/external_function.h"
#include "dbcomparer/model/package.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/view.h"
#include "dbcomparer/parser/clause_readers.h"

namespace dbc {
namespace {

// The verb for which ReadRoutine makes a new object without looking for one of the same name.
constexpr std::uint8_t kCreate = 0;

// ReadExternalFunction uses these words to see where the argument list ends: the first word not
// found here, normally RETURNS, closes it. IsWord compares whole words, so the order is free.
constexpr std::string_view kExternalTypeWords[] = {
    "BLOB",   "CHAR",      "CHARACTER", "CSTRING", "DATE",    "DECIMAL", "DEC",
    "DOUBLE", "FLOAT",     "INTEGER",   "INT",     "NUMERIC", "REAL",    "SMALLINT",
    "TIME",   "TIMESTAMP", "VARCHAR",   "NCHAR",   "BIGINT",  "BOOLEAN"};

}  // namespace

// The parameter keeps a bare pointer to its routine and a copy of its name, so the name must be
// set before parameters are read. Moving the owning unique_ptr into Add later does not change the
// address. A domain used as the type is linked from the routine, not from the parameter.
std::unique_ptr<TFldData> TIbParser::RoutineStatement::ReadParameter(TPrcData& routine) {
  auto param = std::make_unique<TFldData>(objects_);
  param->SetName(ReadName());
  param->ParentName = routine.Name;
  param->ParentObject = &routine;
  ColumnClause(p_).ReadDataType(*param, false);
  if (!param->DomainName.empty() && objects_ != nullptr) {
    AddDependency(&routine, objects_->FindDomain(param->DomainName));
  }
  return param;
}

void TIbParser::RoutineStatement::ReadParameters(TPrcData& routine) {
  // Called on the opening parenthesis. An empty list passes, because the loop needs a name to
  // start. For (A INTEGER, B DATE) the comma leads to a second round, and the missing comma after
  // DATE ends it.
  const auto read_list = [&](bool output) {
    Next();  // (
    while (Kind() == tok::kIdent) {
      auto param = ReadParameter(routine);
      output ? routine.AddOutput(std::move(param)) : routine.AddInput(std::move(param));
      if (Kind() != tok::kComma) {
        break;
      }
      Next();
    }
    ExpectAndNext(tok::kCloseParen);
  };
  if (Kind() == tok::kOpenParen) {
    read_list(false);
  }
  if (!IsWord("RETURNS")) {
    return;
  }
  Next();
  // A parenthesis after RETURNS opens a list of named outputs, as for a procedure; anything else
  // is read as the bare type of a single value.
  if (Kind() == tok::kOpenParen) {
    read_list(true);
    return;
  }
  // A function's value: one nameless output, named as the system tables name it.
  auto value = std::make_unique<TFldData>(objects_);
  value->SetName("RETURNS");
  value->ParentName = routine.Name;
  value->ParentObject = &routine;
  ColumnClause(p_).ReadDataType(*value, false);
  if (!value->DomainName.empty() && objects_ != nullptr) {
    AddDependency(&routine, objects_->FindDomain(value->DomainName));
  }
  routine.AddOutput(std::move(value));
  // Looked for only after a bare return type, since the list form has already returned.
  if (IsWord("DETERMINISTIC")) {
    routine.Deterministic = true;
    Next();
  }
}

void TIbParser::RoutineStatement::ReadRoutine(bool is_function, std::uint8_t verb) {
  Next();
  const std::string name = ReadName();
  TPrcData* routine = nullptr;
  std::unique_ptr<TPrcData> created;
  // ALTER and the other verbs reuse the routine already read, so links to it stay valid. If there
  // is none, a new object is made and the statement counts as a creation.
  if (verb != kCreate && objects_ != nullptr) {
    routine = is_function ? objects_->FindFunction(name) : objects_->FindProcedure(name);
  }
  if (routine == nullptr) {
    created = std::make_unique<TPrcData>(objects_);
    created->SetIsFunction(is_function);
    created->SetName(name);
    routine = created.get();
  } else {
    routine->Source.clear();
  }
  Log((is_function ? "Function: " : "Procedure: ") + name);
  // Parameters are added one by one, so those of an earlier declaration must go before the new
  // ones are read.
  routine->ClearParams();
  ReadParameters(*routine);
  while (IsWord("SQL")) {  // SQL SECURITY DEFINER / INVOKER
    Next();
    Next();
    Next();
  }
  // Three shapes are possible: EXTERNAL NAME with an engine, a body after AS, or neither, which is
  // reported and skipped. The optional AS of an external routine holds its text in a string
  // literal, so SetSource takes it from the token instead of ReadBody scanning for it.
  if (IsWord("EXTERNAL")) {
    Next();
    ExpectWord("NAME");
    Next();
    routine->EntryPoint = Token().Literal;
    Next();
    ExpectWord("ENGINE");
    Next();
    routine->EngineName = ReadName();
    if (IsWord("AS")) {
      Next();
      routine->SetSource(Token().Literal);
      Next();
    }
  } else if (IsWord("AS")) {
    ReadBody(*routine, std::string::npos);
  } else {
    Expect(tok::kIdent);
    SkipToTerminator();
  }
  // Must precede the move below, which empties created and would make a new routine look like a
  // changed one.
  Statement(TStatementKind::Statement, created ? 1 : 2, is_function ? 28 : 2, name);
  if (created) {
    Add(std::move(created));
  }
  ConsumeTerminator();
}

void TIbParser::RoutineStatement::ReadPackage(std::uint8_t verb) {
  Next();
  const bool body = IsWord("BODY");
  if (body) {
    Next();
  }
  const std::string name = ReadName();
  TPkgData* package = nullptr;
  std::unique_ptr<TPkgData> created;
  // Header and body arrive as two statements for one package, so CREATE PACKAGE BODY also looks
  // for the object that the header made.
  if ((verb != kCreate || body) && objects_ != nullptr) {
    package = objects_->FindPackage(name);
  }
  if (package == nullptr) {
    created = std::make_unique<TPkgData>(objects_);
    created->SetName(name);
    package = created.get();
  } else if (verb != kCreate) {
    package->Source.clear();
  }
  Log("Package: " + name);
  if (IsWord("AS")) {
    if (body) {
      ReadBody(*package, std::string::npos);
    } else {
      // The header is read like a body, then moved to its own field.
      const std::string kept = package->Source;
      ReadBody(*package, std::string::npos);
      package->Header = package->Source;
      package->Source = verb == kCreate ? kept : std::string();
    }
  } else {
    Expect(tok::kIdent);
    SkipToTerminator();
  }
  Statement(TStatementKind::Statement, created ? 1 : 2, 25, name);
  if (created) {
    Add(std::move(created));
  }
  ConsumeTerminator();
}

// Starts on the function's name, not on a keyword. Argument types are listed without names, as in
// CSTRING(80), INTEGER.
void TIbParser::RoutineStatement::ReadExternalFunction() {
  auto function = std::make_unique<TUdfData>(objects_);
  function->SetName(ReadName());
  const auto is_type_word = [this]() {
    for (const std::string_view word : kExternalTypeWords) {
      if (IsWord(word)) {
        return true;
      }
    }
    return false;
  };
  while (is_type_word()) {
    auto argument = std::make_unique<TFldData>(objects_);
    ColumnClause(p_).ReadDataType(*argument, false);
    function->AddArgument(std::move(argument));
    // The comma is stepped over if present but not demanded; the loop goes on only if another type
    // word follows.
    if (Kind() == tok::kComma) {
      Next();
    }
  }
  ExpectWord("RETURNS");
  Next();
  // RETURNS PARAMETER 2 means the result comes back through the second argument, so a position is
  // stored in place of a type.
  if (IsWord("PARAMETER")) {
    Next();
    function->ReturnValue->ReturnsParameter = static_cast<int>(Token().IntValue);
    Next();
  } else {
    ColumnClause(p_).ReadDataType(*function->ReturnValue, false);
  }
  // The closing clauses may come in any order. An unknown word is reported once, and the skip to
  // the terminator then ends the loop.
  while (!AtStatementEnd()) {
    if (IsWord("FREE_IT")) {
      function->FreeIt = true;
      Next();
    } else if (IsWord("ENTRY_POINT")) {
      Next();
      function->EntryPoint = Token().Literal;
      Next();
    } else if (IsWord("MODULE_NAME")) {
      Next();
      function->ModuleName = Token().Literal;
      Next();
    } else {
      Error("Missing: <TERM> (" + tok::KindName(Kind()) + ")");
      SkipToTerminator();
    }
  }
  const std::string name = function->Name;
  Log("External function: " + function->GetCaption());
  Statement(TStatementKind::Statement, 1, 4, name);
  Add(std::move(function));
  ConsumeTerminator();
}

}  // namespace dbc
