// Table, database and DDL triggers.
#include "base/text/ascii_case.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/trigger.h"
#include "dbcomparer/model/view.h"
#include "dbcomparer/parser/clause_readers.h"
#include "fb/trigger_type.h"

namespace dbc {
namespace {

constexpr std::uint8_t kCreate = 0;

// One event after ON; second is empty when a single word names the event.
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

}  // namespace

// Decodes the trigger's present type, changes the parts the text names and encodes it again.
// Database events skip this and set their type straight from the table.
void TIbParser::TriggerStatement::ReadEvents(TTrgData& trigger, bool creating) {
  fb::TriggerType type = fb::DecodeTriggerType(trigger.TriggerType);
  bool changed = creating;
  if (IsWord("ON")) {
    Next();
    bool found = false;
    for (const DatabaseEvent& event : kDatabaseEvents) {
      if (IsWord(event.first)) {
        Next();
        if (!event.second.empty()) {
          // The outer loop stops at the first TRANSACTION entry, so the second word is looked up
          // over the whole table. For ON TRANSACTION COMMIT the outer match is the START entry,
          // 8194, and this loop finds 8195.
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
        // The token has moved on by now, so the remaining entries must not be compared with it.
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
  // The word after BEFORE or AFTER separates the two families: these four begin a DDL event,
  // anything else is read as a list of row actions.
  if (changed && (IsWord("CREATE") || IsWord("ALTER") || IsWord("DROP") || IsWord("ANY"))) {
    type.kind = fb::TriggerKind::kDdl;
    // Events decoded from an earlier definition are dropped, so the new list replaces the old one
    // instead of adding to it.
    type.ddl_events.reset();
    type.any_ddl = false;
    ReadDdlEvents(type);
  } else if (changed) {
    type.kind = fb::TriggerKind::kDml;
    type.actions = 0;
    // Each action sets its bit, so INSERT OR UPDATE ends with both set; the list stops at the
    // first action not followed by OR.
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

void TIbParser::TriggerStatement::ReadDdlEvents(fb::TriggerType& type) {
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
    // Builds the event name in upper case from two tokens, such as CREATE TABLE, and adds a third
    // word below for CHARACTER SET and PACKAGE BODY, so that it can be compared with DdlEventName.
    event = base::AsciiUpper(event) + " " + base::AsciiUpper(Token().Raw);
    Next();
    if (event.ends_with(" CHARACTER")) {
      event += " SET";
      Next();
    } else if (event.ends_with(" PACKAGE") && IsWord("BODY")) {
      event += " BODY";
      Next();
    }
    // Event numbers start at 1 and serve directly as the index into ddl_events.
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

// Changes a trigger the model already has in place, or fills a new one that created owns until
// Add. trigger points to whichever of the two is in use.
void TIbParser::TriggerStatement::Read(std::uint8_t verb) {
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
  // False only for ALTER of a trigger that was found. CREATE OR ALTER of a known trigger makes no
  // new object but still counts as creating, and so does ALTER of an unknown one.
  const bool creating = created != nullptr || verb != 1;
  if (IsWord("FOR") && verb != 1) {
    Next();
    trigger->SetRelationName(ReadName());
    trigger->TriggerKind = 1;
  }
  // Header clauses are accepted in any order until the body, the external part or the end of the
  // statement.
  while (!AtStatementEnd() && !IsWord("AS") && !IsWord("EXTERNAL")) {
    if (IsWord("ACTIVE") || IsWord("INACTIVE")) {
      trigger->Active = IsWord("ACTIVE");
      Next();
    } else if (IsWord("POSITION")) {
      Next();
      if (Expect(tok::kInteger)) {
        trigger->TriggerPosition = static_cast<int>(Token().IntValue);
      }
      // What ON means depends on what the trigger already holds, so these branches must keep their
      // order: a table while creating makes it an error, a type already set makes it name the
      // table, and otherwise ReadEvents takes it as a database event.
      Next();
    } else if (IsWord("ON") && !trigger->RelationName.empty() && trigger->TriggerKind == 1 && creating) {
      Error("Unknown event for database trigger");
      Next();
    } else if (IsWord("ON") && trigger->TriggerType != 0 && trigger->TriggerKind == 1) {
      Next();  // the newer form names the table after the events
      trigger->SetRelationName(ReadName());
    } else if (IsWord("ON") || IsWord("BEFORE") || IsWord("AFTER")) {
      ReadEvents(*trigger, creating);
    } else if (IsWord("SQL")) {
      // Passes over SQL and the two words after it, as in SQL SECURITY DEFINER, without storing
      // them.
      Next();
      Next();
      Next();
    } else {
      Error("BEFORE / AFTER expected");
      Next();
    }
  }
  if (objects_ != nullptr && !trigger->RelationName.empty()) {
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
    // Hands over the offset of AS in the source as the start of the body.
    ReadBody(*trigger, Token().Start);
  }
  // Must come before the move below, which empties created: a new object is recorded with action
  // 1, a changed one with 2.
  Statement(TStatementKind::Statement, created ? 1 : 2, 3, name);
  if (created) {
    Add(std::move(created));
  }
  ConsumeTerminator();
}

}  // namespace dbc
