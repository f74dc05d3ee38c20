/*
 * Stores parsed statements as a flat list in which nesting is expressed by level, and works out
 * from it which statement runs next. After the parse, PrepareSQLTexts caches the successors and
 * cuts each statement's SQL out of the source, with parameters replaced by question marks. Adding
 * or deleting a statement drops the cached successors until PrepareSQLTexts runs again.
 */
#include "scriptrunner/block/syntax/statements.h"

#include <algorithm>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/syntax/keywords.h"
#include "scriptrunner/block/syntax/loop_analysis.h"
#include "scriptrunner/block/syntax/parse_context.h"
#include "scriptrunner/block/vm/variables.h"

namespace qvs {
namespace {

// Limits only the text after the last parameter, or the whole text if there is none; the pieces
// between parameters are copied in full.
constexpr std::size_t kMaxSqlTail = 100000;
constexpr int kUsedViaPackage = 30;

bool IsWideType(const TVar* var) {
  return var != nullptr && (var->data_type == kTypeDecFloat16 || var->data_type == kTypeDecFloat34 ||
                            var->data_type == kTypeInt128);
}

// Replaces the first `name.` (ignoring case) by a blank.
void RemoveConnectionPrefix(std::string& sql, std::string_view connection) {
  // The dot is part of the match, so the bare connection name stays. With db1, "into db1.items"
  // becomes "into  items".
  const std::string wanted = base::AsciiUpper(connection) + ".";
  const std::string upper = base::AsciiUpper(sql);
  if (const auto at = upper.find(wanted); at != std::string::npos) {
    sql.replace(at, wanted.size(), " ");
  }
}

}  // namespace

TQVSProcStatement::TQVSProcStatement(TParseContext* context) : condition(context), context_(context) {}

TQVSProcStatement::~TQVSProcStatement() {
  if (connection_query && connection_query->IsOpen()) {
    connection_query->Close();
  }
}

void TQVSProcStatement::AddUsedObject(std::string_view object_name, std::string_view object_owner, int type) {
  const int dialect = context_ != nullptr ? context_->dialect : 3;
  const std::string name_norm = NormalizeIdentifier(object_name, dialect);
  const std::string owner_norm = NormalizeIdentifier(object_owner, dialect);
  const std::string key = object_owner.empty()
                              ? name_norm + "::" + std::to_string(type)
                              : owner_norm + "::" + std::string(object_name) + "::" + std::to_string(type);
  // A repeated object keeps its first entry. The check below still runs for repeats, so local
  // evaluation is turned off either way.
  if (used_objects.find(key) == used_objects.end()) {
    used_objects.emplace(key, TQVSUsedObjectData{type, name_norm, owner_norm});
  }
  if (type == kUsedViaPackage) {
    ClearLocalEvaluation();
  }
}

// Only ever turns local evaluation off, so it can be called again whenever variables were added.
// Null variables count as not wide.
void TQVSProcStatement::ClearLocalForWideTypes() {
  if (!LocalEvaluation()) {
    return;
  }
  if (std::any_of(target_vars.begin(), target_vars.end(), IsWideType) ||
      std::any_of(param_vars.begin(), param_vars.end(), IsWideType)) {
    ClearLocalEvaluation();
  }
}

// Takes ownership. The list holds pointers, so the returned reference stays valid while the list
// grows.
TQVSProcStatement& TQVSProcStatements::Add(std::unique_ptr<TQVSProcStatement> statement) {
  complete_ = false;
  items_.push_back(std::move(statement));
  return *items_.back();
}

TQVSProcStatement* TQVSProcStatements::GetItem(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
    return nullptr;
  }
  return items_[static_cast<std::size_t>(index)].get();
}

int TQVSProcStatements::IndexOf(const TQVSProcStatement* statement) const {
  // Asked for every statement run: the hint makes it constant time once the list stands.
  if (statement != nullptr && statement->list_index >= 0 &&
      static_cast<std::size_t>(statement->list_index) < items_.size() &&
      items_[static_cast<std::size_t>(statement->list_index)].get() == statement) {
    return statement->list_index;
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == statement) {
      statement->list_index = static_cast<int>(i);
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Frees the statement, so pointers to it held elsewhere must be reset by the caller. An index out
// of range removes nothing.
void TQVSProcStatements::Delete(int index) {
  complete_ = false;
  if (index >= 0 && static_cast<std::size_t>(index) < items_.size()) {
    items_.erase(items_.begin() + index);
  }
}

// Skips the statement's own body: with levels 1, 2, 2, 1 the first statement leads to the fourth.
TQVSProcStatement* TQVSProcStatements::NextAtOrBelowLevel(const TQVSProcStatement* statement) const {
  const int index = IndexOf(statement);
  if (index < 0) {
    return nullptr;
  }
  for (std::size_t i = static_cast<std::size_t>(index) + 1; i < items_.size(); ++i) {
    if (items_[i]->level <= statement->level) {
      return items_[i].get();
    }
  }
  return nullptr;
}

// The parent is the nearest earlier statement with a smaller level: with levels 0, 1, 2, 2 the
// last one belongs to the second.
TQVSProcStatement* TQVSProcStatements::GetParent(const TQVSProcStatement* statement) const {
  const int index = IndexOf(statement);
  if (index < 0 || statement->level == 0) {
    return nullptr;
  }
  for (int i = index - 1; i >= 0; --i) {
    if (items_[static_cast<std::size_t>(i)]->level < statement->level) {
      return items_[static_cast<std::size_t>(i)].get();
    }
  }
  return nullptr;
}

// BREAK and CONTINUE both stop at the innermost loop of any kind, FOR EXECUTE STATEMENT included.
TQVSProcStatement* TQVSProcStatements::EnclosingLoop(const TQVSProcStatement* statement) const {
  for (TQVSProcStatement* parent = GetParent(statement); parent != nullptr; parent = GetParent(parent)) {
    if (IsLoopKind(parent->kind)) {
      return parent;
    }
  }
  return nullptr;
}

// Gives the statement to run after this one has finished, or null at the end. The body of a
// compound is passed over, since entering it is not decided here.
TQVSProcStatement* TQVSProcStatements::GetNextStatement(const TQVSProcStatement* statement) const {
  if (complete_ && statement != nullptr && statement->has_following) {
    return statement->following;
  }
  if (IndexOf(statement) < 0) {
    return nullptr;
  }
  if (statement->kind == BlockStatementKind::kBreak) {
    TQVSProcStatement* loop = EnclosingLoop(statement);
    if (loop == nullptr) {
      return nullptr;
    }
    // BREAK leaves the loop before its rows are used up, so the query is closed here. Asking for
    // the successor of a BREAK therefore has an effect and must happen only when it runs.
    if ((loop->kind == BlockStatementKind::kForSelect || loop->kind == BlockStatementKind::kForExecute) &&
        loop->connection_query) {
      loop->connection_query->Close();
      loop->connection_query.reset();
    }
    return GetNextStatement(loop);
  }
  if (statement->kind == BlockStatementKind::kContinue) {
    // The loop itself comes next, so that it can decide on another pass.
    return EnclosingLoop(statement);
  }
  TQVSProcStatement* next = NextAtOrBelowLevel(statement);
  if (next != nullptr && next->level == statement->level && statement->level > 0) {
    TQVSProcStatement* parent = GetParent(statement);
    // For IF x THEN a ELSE b; c the statement after a is b, the second part, so the way goes
    // through the IF to c. FINALLY is a third part and is not caught here, so TRY runs on into it.
    if (parent == nullptr || parent->second_part == nullptr || next != parent->second_part) {
      return next;
    }
    return GetNextStatement(parent);  // the THEN or TRY part ends where the other part begins
  }
  // Only level 0 arrives here with a match: the result is the next top-level statement, or null at
  // the end of the list.
  if ((next != nullptr && next->level >= statement->level) || (next == nullptr && statement->level == 0)) {
    return next;
  }
  TQVSProcStatement* parent = GetParent(statement);
  if (parent == nullptr) {
    return next;
  }
  // The last statement of a loop body returns to the loop; in any other compound the search goes
  // on from the parent.
  if (IsLoopKind(parent->kind)) {
    return parent;
  }
  return GetNextStatement(parent);
}

void TQVSProcStatements::PrepareSQLTexts(std::string_view source) {
  // Makes GetNextStatement compute afresh below and not return links from an earlier run.
  complete_ = false;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // Only the directly following item counts, so a statement with a body has no next sibling.
    const bool sibling = i + 1 < items_.size() && items_[i + 1]->level == items_[i]->level;
    items_[i]->next_sibling = sibling ? items_[i + 1].get() : nullptr;
  }
  // The way on from a statement is asked for at every step of a run: work it out once.
  for (const auto& statement : items_) {
    // BREAK is left out of the cache because looking up its successor closes the loop's query.
    statement->has_following = statement->kind != BlockStatementKind::kBreak;
    statement->following = statement->has_following ? GetNextStatement(statement.get()) : nullptr;
  }
  complete_ = true;
  MarkLoopBodies(*this);
  for (const auto& statement : items_) {
    statement->elapsed_ms = 0;
    // Positions come from the parse of this very text; clamp them all the same.
    const auto clamp = [&](int at) {
      return std::min(static_cast<std::size_t>(std::max(at, 0)), source.size());
    };
    const std::size_t start = clamp(statement->text_start);
    const std::size_t end = std::max(start, clamp(statement->text_end));
    const std::string_view text = source.substr(start, end - start);
    std::string sql;
    std::size_t current = 0;
    // Offsets are relative to the statement's text. For "a = :x + 1" the span 4 to 6 gives "a =  ?
    // + 1".
    for (const auto& [from, resume] : statement->param_spans) {
      const std::size_t span_from = std::min(static_cast<std::size_t>(std::max(from, 0)), text.size());
      if (span_from >= current) {
        sql.append(text.substr(current, span_from - current));
      }
      sql += " ? ";
      // Never moves back, so overlapping spans do not copy text twice. It also stays within the
      // text, as substr below requires.
      current = std::max(current, std::min(static_cast<std::size_t>(std::max(resume, 0)), text.size()));
    }
    sql.append(text.substr(current, kMaxSqlTail));
    // Only these three kinds lose the connection name before their table; other statements keep
    // their text as cut.
    if (!statement->connection_name.empty() &&
        (statement->kind == BlockStatementKind::kDelete || statement->kind == BlockStatementKind::kInsert ||
         statement->kind == BlockStatementKind::kUpdate)) {
      RemoveConnectionPrefix(sql, statement->connection_name);
    }
    statement->sql_text = std::move(sql);
  }
}

}  // namespace qvs
