// Procedures, functions, packages, triggers and external functions.
#include "base/text/ascii_case.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/external_function.h"
#include "dbcomparer/model/package.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/trigger.h"
#include "dbcomparer/model/view.h"
#include "dbcomparer/parser/ddl_parser.h"
#include "fb/trigger_type.h"

namespace dbc {
namespace {

// The verb of a plain CREATE. With another verb the readers look for an existing object first and
// change it in place.
constexpr std::uint8_t kCreate = 0;

// An event of a database trigger: its one or two words and the trigger type stored for it. An
// empty second word marks an event of one word.
struct DatabaseEvent {
  std::string_view first;
  std::string_view second;
  std::int64_t type;
};
constexpr DatabaseEvent kDatabaseEvents[] = {{"CONNECT", "", 8192},
                                             {"DISCONNECT", "", 8193},
                                             {"TRANSACTION", "START", 8194},
                                             {"TRANSACTION", "COMMIT", 8195},
                                             {"TRANSACTION", "ROLLBACK", 8196}};

// Words that can open an argument's type. The argument list has no parentheses, so it ends at the
// first word not found here, normally RETURNS.
constexpr std::string_view kExternalTypeWords[] = {
    "BLOB",   "CHAR",      "CHARACTER", "CSTRING", "DATE",    "DECIMAL", "DEC",
    "DOUBLE", "FLOAT",     "INTEGER",   "INT",     "NUMERIC", "REAL",    "SMALLINT",
    "TIME",   "TIMESTAMP", "VARCHAR",   "NCHAR",   "BIGINT",  "BOOLEAN"};

}  // namespace

// The parameter keeps a plain pointer to its routine. That holds after the routine is added, since
// moving its unique_ptr does not move the object.
std::unique_ptr<TFldData> TIbParser::ParseParameter(TPrcData& routine) {
  auto param = std::make_unique<TFldData>(objects_);
  param->SetName(ReadName());
  param->ParentName = routine.Name;
  param->ParentObject = &routine;
  ParseDataType(*param, false);
  if (!param->DomainName.empty() && objects_ != nullptr) {
    AddDependency(&routine, objects_->FindDomain(param->DomainName));
  }
  return param;
}

// Reads "(inputs)" and then either "RETURNS (outputs)" or "RETURNS type"; each part may be absent,
// and an empty pair of parentheses gives no parameters. For "(A INTEGER) RETURNS INTEGER" the
// routine gets the input A and one output called RETURNS.
void TIbParser::ParseParameters(TPrcData& routine) {
  const auto read_list = [&](bool output) {
    Next();  // (
    while (Kind() == tok::kIdent) {
      auto param = ParseParameter(routine);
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
  if (Kind() == tok::kOpenParen) {
    read_list(true);
    return;
  }
  // A function's value: one nameless output, named as the system tables name it.
  auto value = std::make_unique<TFldData>(objects_);
  value->SetName("RETURNS");
  value->ParentName = routine.Name;
  value->ParentObject = &routine;
  ParseDataType(*value, false);
  if (!value->DomainName.empty() && objects_ != nullptr) {
    AddDependency(&routine, objects_->FindDomain(value->DomainName));
  }
  routine.AddOutput(std::move(value));
  if (IsWord("DETERMINISTIC")) {
    routine.Deterministic = true;
    Next();
  }
}

// Reads from the name to the terminator. An existing routine is reused, so pointers to it stay
// valid, but its source and parameters are cleared because the statement gives them anew. If the
// lookup finds nothing, or there is no container, a new routine is made whatever the verb.
void TIbParser::ParseRoutine(bool is_function, std::uint8_t verb) {
  Next();
  const std::string name = ReadName();
  TPrcData* routine = nullptr;
  std::unique_ptr<TPrcData> created;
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
  routine->ClearParams();
  ParseParameters(*routine);
  while (IsWord("SQL")) {  // SQL SECURITY DEFINER / INVOKER
    Next();
    Next();
    Next();
  }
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
    // With npos the text starts after the word AS, which is not part of the stored source.
    ReadBody(*routine, std::string::npos);
  } else {
    Expect(tok::kIdent);
    SkipToTerminator();
  }
  // Must come before Add, which empties created and would turn the action from 1 into 2, and
  // before the terminator is consumed, since the statement's text is cut at the cursor.
  Statement(TStatementKind::Statement, created ? 1 : 2, is_function ? 28 : 2, name);
  if (created) {
    Add(std::move(created));
  }
  ConsumeTerminator();
}

void TIbParser::ParsePackage(std::uint8_t verb) {
  Next();
  const bool body = IsWord("BODY");
  if (body) {
    Next();
  }
  const std::string name = ReadName();
  TPkgData* package = nullptr;
  std::unique_ptr<TPkgData> created;
  // Header and body are two statements that share one object, so even a plain CREATE PACKAGE BODY
  // looks for the package its header made.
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
      // ReadBody writes to Source, the field of the package body, so the old value has to be saved
      // before this call.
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

// Works on the decoded form of the trigger's present type and encodes it again only if something
// changed, so an ALTER that names no events keeps the old ones. "BEFORE INSERT OR UPDATE" clears
// after, joins the insert and update flags and stores the encoded result. A database event after
// ON bypasses this and stores its number directly.
void TIbParser::ParseTriggerEvents(TTrgData& trigger, bool creating) {
  fb::TriggerType type = fb::DecodeTriggerType(trigger.TriggerType);
  bool changed = creating;
  if (IsWord("ON")) {
    Next();
    bool found = false;
    for (const DatabaseEvent& event : kDatabaseEvents) {
      if (IsWord(event.first)) {
        Next();
        if (!event.second.empty()) {
          // The outer loop stops at the first row with the same first word, so the second word is
          // searched among all rows of that group. For "TRANSACTION COMMIT" the outer loop stops
          // at the START row and this one goes on to COMMIT, giving 8195.
          for (const DatabaseEvent& second : kDatabaseEvents) {
            if (second.first == event.first && IsWord(second.second)) {
              trigger.SetTriggerType(second.type);
              found = true;
              break;
            }
          }
          Next();
        } else {
          trigger.SetTriggerType(event.type);
          found = true;
        }
        break;
      }
    }
    if (!found) {
      Error("Unknown event for database trigger");
    }
    trigger.TriggerKind = 2;
    return;
  }
  if (IsWord("BEFORE") || IsWord("AFTER")) {
    type.after = IsWord("AFTER");
    changed = true;
    Next();
  } else if (creating) {
    Error("BEFORE / AFTER expected");
  }
  if (changed && (IsWord("CREATE") || IsWord("ALTER") || IsWord("DROP") || IsWord("ANY"))) {
    type.kind = fb::TriggerKind::kDdl;
    type.ddl_events.reset();
    type.any_ddl = false;
    ParseDdlEvents(type);
  } else if (changed) {
    type.kind = fb::TriggerKind::kDml;
    type.actions = 0;
    while (IsWord("INSERT") || IsWord("UPDATE") || IsWord("DELETE")) {
      type.actions |= IsWord("INSERT")   ? fb::kTriggerInsert
                      : IsWord("UPDATE") ? fb::kTriggerUpdate
                                         : fb::kTriggerDelete;
      Next();
      if (!IsWord("OR")) {
        break;
      }
      Next();
    }
  }
  if (changed) {
    trigger.SetTriggerType(fb::EncodeTriggerType(type));
  }
}

// Reads events joined by OR and adds their bits; the caller clears the set beforehand. Each event
// is rebuilt in upper case with single spaces to match the name table: "create package  body"
// becomes "CREATE PACKAGE BODY". ANY DDL STATEMENT sets its own flag and ends the list.
void TIbParser::ParseDdlEvents(fb::TriggerType& type) {
  for (;;) {
    if (IsWord("ANY")) {
      Next();  // DDL
      Next();  // STATEMENT
      Next();
      type.any_ddl = true;
      return;
    }
    std::string event = Token().Raw;
    Next();
    event = base::AsciiUpper(event) + " " + base::AsciiUpper(Token().Raw);
    Next();
    if (event.ends_with(" CHARACTER")) {
      event += " SET";
      Next();
    } else if (event.ends_with(" PACKAGE") && IsWord("BODY")) {
      event += " BODY";
      Next();
    }
    // Event bits count from 1 up to and including kDdlEventCount.
    for (int bit = 1; bit <= fb::kDdlEventCount; ++bit) {
      if (fb::DdlEventName(bit) == event) {
        type.ddl_events[static_cast<std::size_t>(bit)] = true;
      }
    }
    if (!IsWord("OR")) {
      return;
    }
    Next();
  }
}

void TIbParser::ParseTrigger(std::uint8_t verb) {
  Next();
  const std::string name = ReadName();
  TTrgData* trigger = nullptr;
  std::unique_ptr<TTrgData> created;
  if (verb != kCreate && objects_ != nullptr) {
    trigger = objects_->FindTrigger(name);
  }
  if (trigger == nullptr) {
    created = std::make_unique<TTrgData>(objects_);
    created->SetName(name);
    trigger = created.get();
  }
  // False only when verb 1 finds the trigger. What the statement leaves out then keeps its value:
  // ALTER TRIGGER T INACTIVE changes Active and leaves events, position and source alone.
  const bool creating = created != nullptr || verb != 1;
  if (IsWord("FOR") && verb != 1) {
    Next();
    trigger->SetRelationName(ReadName());
    trigger->TriggerKind = 1;
  }
  while (!AtStatementEnd() && !IsWord("AS") && !IsWord("EXTERNAL")) {
    if (IsWord("ACTIVE") || IsWord("INACTIVE")) {
      trigger->Active = IsWord("ACTIVE");
      Next();
    } else if (IsWord("POSITION")) {
      Next();
      if (Expect(tok::kInteger)) {
        trigger->TriggerPosition = static_cast<int>(Token().IntValue);
      }
      Next();
    } else if (IsWord("ON") && !trigger->RelationName.empty() && trigger->TriggerKind == 1 && creating) {
      // The table was already named by FOR, so ON cannot name it a second time.
      Error("Unknown event for database trigger");
      Next();
    } else if (IsWord("ON") && trigger->TriggerType != 0 && trigger->TriggerKind == 1) {
      // Reached only once the events are known: in "BEFORE INSERT ON T" the first words set the
      // type, and ON then names T. While the type is still 0, ON goes to ParseTriggerEvents as the
      // start of a database event.
      Next();  // the newer form names the table after the events
      trigger->SetRelationName(ReadName());
    } else if (IsWord("ON") || IsWord("BEFORE") || IsWord("AFTER")) {
      ParseTriggerEvents(*trigger, creating);
    } else if (IsWord("SQL")) {
      Next();
      Next();
      Next();
    } else {
      Error("BEFORE / AFTER expected");
      // Stepping over the unknown word is what lets the loop reach the end of the statement.
      Next();
    }
  }
  if (objects_ != nullptr && !trigger->RelationName.empty()) {
    // Done after the loop because the table may be named before or after the events. For an
    // altered trigger AddDependency drops the repeated link.
    AddDependency(trigger, objects_->FindObjectOfKinds(trigger->RelationName, ObjKind::Table, ObjKind::View));
  }
  Log("Trigger: " + trigger->GetCaption());
  if (IsWord("EXTERNAL")) {
    Next();
    ExpectWord("NAME");
    Next();
    trigger->EntryPoint = Token().Literal;
    Next();
    ExpectWord("ENGINE");
    Next();
    trigger->EngineName = ReadName();
    SkipToTerminator();
  } else if (IsWord("AS")) {
    // Unlike routines and packages, a trigger keeps the word AS in its source.
    ReadBody(*trigger, Token().Start);
  }
  Statement(TStatementKind::Statement, created ? 1 : 2, 3, name);
  if (created) {
    Add(std::move(created));
  }
  ConsumeTerminator();
}

// Expects the cursor on the function's name already, while the other readers here first step over
// a keyword. The function is always made new, without a lookup. Arguments have types but no names,
// and the clauses after the return value may come in any order.
void TIbParser::ParseExternalFunction() {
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
    ParseDataType(*argument, false);
    function->AddArgument(std::move(argument));
    if (Kind() == tok::kComma) {
      Next();
    }
  }
  ExpectWord("RETURNS");
  Next();
  if (IsWord("PARAMETER")) {
    Next();
    // RETURNS PARAMETER 2 stores 2, the number of the argument that carries the result; no return
    // type is read in this form.
    function->ReturnValue->ReturnsParameter = static_cast<int>(Token().IntValue);
    Next();
  } else {
    ParseDataType(*function->ReturnValue, false);
  }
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
      // Puts the cursor at the statement's end, so the loop stops after one error.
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
