/*
 * Keeps the state that a PSQL parse builds up, one context per routine or nested block, linked
 * into a tree through parent and sub_contexts. Statements, variables and open parts stay in the
 * context being parsed, while errors, warnings and replacement records climb to the root. Names
 * are normalised before they are compared with own_name, so sub-routines can be told apart from
 * database objects. CreateSubContext must record a start position before CloseSubContext can cut
 * the block's text out of the source.
 */
#include "scriptrunner/block/syntax/parse_context.h"

#include <algorithm>
#include "base/text/ascii_case.h"

namespace qvs {
namespace {

// Bits 1 to 62 except bit 13; bits 0 and 63 are clear, so the value stays positive.
constexpr std::int64_t kAnyDdlStatement = 0x7FFFFFFFFFFFDFFE;
constexpr std::int64_t kFragmentFactor = 99999;

// Clamps both ends into the source, so substr cannot throw. With 10 characters, 4 to 20 yields the
// last 6, and an end before the start yields an empty view.
std::string_view Slice(std::string_view source, int start, int end) {
  const auto clamp = [&](int at) {
    return std::min(static_cast<std::size_t>(std::max(at, 0)), source.size());
  };
  const std::size_t from = clamp(start);
  return source.substr(from, std::max(from, clamp(end)) - from);
}

}  // namespace

TParseContext::~TParseContext() = default;

// A context without a parent is its own root.
TParseContext* TParseContext::Root() {
  TParseContext* root = this;
  while (root->parent != nullptr) {
    root = root->parent;
  }
  return root;
}

TQVSProcStatement& TParseContext::NewStatement() {
  TQVSProcStatement& statement = statements.Add(std::make_unique<TQVSProcStatement>(this));
  // The new statement is not pushed onto the open list here, so owner and level describe what
  // encloses it; with nothing open they are null and 0.
  statement.owner = CurrentOpenStatement();
  statement.level = static_cast<int>(open.statements.size());
  // Placeholders belong to the calls of the statement compiled before, so they must not leak into
  // this one.
  open.placeholders.clear();
  return statement;
}

TQVSProcStatement* TParseContext::DefaultAssignment(const TVar& var) const {
  for (const auto& assignment : default_assignments) {
    // Matches by address, not by name; every stored assignment needs at least one target.
    if (assignment->target_vars.front() == &var) {
      return assignment.get();
    }
  }
  return nullptr;
}

TSQLCursor* TParseContext::FindCursorRef(TQVSProcStatement& statement, std::string_view name) const {
  TSQLCursor* cursor = cursors.FindCursor(name, false, dialect);
  // On a miss the statement keeps the cursor it had.
  if (cursor != nullptr) {
    statement.cursor = cursor;
  }
  return cursor;
}

void TParseContext::AddWhenException(std::string_view name) {
  if (TQVSProcStatement* handler = CurrentOpenStatement()) {
    // The number tags the condition's kind: 1 exception, 2 GDS code, 3 SQLCODE, 4 SQLSTATE. The
    // handler keeps the name as written.
    handler->when_list.emplace_back(std::string(name), 1);
  }
  // Recorded even when no handler is open.
  AddReferencedObject(name, kObjException);
}

void TParseContext::AddWhenGdsCode(std::string_view name) {
  if (TQVSProcStatement* handler = CurrentOpenStatement()) {
    handler->when_list.emplace_back(std::string(name), 2);
  }
}

void TParseContext::AddWhenSqlCode(std::int64_t code) {
  if (TQVSProcStatement* handler = CurrentOpenStatement()) {
    handler->when_list.emplace_back(std::to_string(code), 3);
  }
}

void TParseContext::AddWhenSqlState(std::string_view state) {
  if (TQVSProcStatement* handler = CurrentOpenStatement()) {
    handler->when_list.emplace_back(std::string(state), 4);
  }
}

bool TParseContext::IsDeclaredVar(std::string_view name) const {
  std::string wanted;
  // Outside dialect 1 a quoted name keeps its case: "abc" looks up abc, while plain abc looks up
  // ABC. The size check keeps size() - 2 from wrapping around.
  if (dialect != 1 && name.size() >= 2 && name.front() == '"') {
    wanted = std::string(name.substr(1, name.size() - 2));
  } else {
    wanted = base::AsciiUpper(name);
  }
  return vars.FindVar(wanted, true, dialect) != nullptr;
}

bool TParseContext::IsDeclaredCursor(std::string_view name) const {
  return cursors.FindCursor(name, false, dialect) != nullptr;
}

TVar* TParseContext::FindVar(std::string_view name, bool normalise) const {
  // The list's flag has the opposite sense: true means the name is already in its final form.
  return vars.FindVar(name, !normalise, dialect);
}

TQVSProcStatement* TParseContext::CurrentOpenStatement() const {
  return open.statements.empty() ? nullptr : open.statements.back();
}

void TParseContext::ReportSyntaxError(int error_kind, std::string text, int position, int length) {
  TParseContext* root = Root();
  TParserError& error =
      root->errors.AddError(error_kind, std::move(text), 0, kSeverityError, length, position);
  error.message_limit = root->message_limit;
  // The finding is stored at the root, but the last position is kept on the context that reported
  // it.
  last_error_position = position;
  last_error_length = length;
}

void TParseContext::ReportSyntaxWarning(int error_kind, std::string text, int position, int length) {
  TParseContext* root = Root();
  TParserError& error =
      root->errors.AddError(error_kind, std::move(text), 0, kSeverityWarning, length, position);
  error.message_limit = root->message_limit;
  last_error_position = position;
  last_error_length = length;
}

bool TParseContext::IsSubRoutineName(std::string_view normalised) const {
  // Looks at direct sub-contexts only.
  return std::any_of(sub_contexts.begin(), sub_contexts.end(),
                     [&](const auto& sub) { return sub->own_name == normalised; });
}

void TParseContext::AddReferencedObject(std::string_view name, int type) {
  const std::string normalised = Normalize(name);
  if (IsSubRoutineName(normalised)) {
    return;
  }
  const std::pair<std::string, int> entry{normalised, type};
  // Name and type are compared together, so one name used as two object types gives two entries.
  if (std::find(referenced_objects.begin(), referenced_objects.end(), entry) == referenced_objects.end()) {
    referenced_objects.push_back(entry);
  }
}

void TParseContext::AddAffectedObject(TQVSProcStatement& statement, std::string_view name, int type) {
  const std::string normalised = Normalize(name);
  if (IsSubRoutineName(normalised)) {
    return;
  }
  // Unlike referenced objects, repeats are kept here, one entry per call.
  statement.affected_objects.emplace_back(normalised, type);
  if (normalised == own_name) {
    self_reference = true;
  }
}

void AddTextFragment(TQVSProcStatement& statement, std::string_view source, int start, int end) {
  // Start is widened before multiplying, since 30000 * 99999 already exceeds a 32-bit int. A span
  // from 2 to 10 packs as 200008.
  statement.text_fragments.emplace_back(std::string(Slice(source, start, end)),
                                        end + static_cast<std::int64_t>(start) * kFragmentFactor);
}

TParseContext& TParseContext::CreateSubContext(std::string_view name, int sub_kind, int start) {
  auto sub = std::make_unique<TParseContext>(dialect, server_code);
  sub->block_mode = sub_kind == kContextBlock;
  sub->parent = this;
  sub->kind = sub_kind;
  sub->own_name = Normalize(name);
  sub->start_position = start;
  sub->message_limit = message_limit;
  sub_contexts.push_back(std::move(sub));
  // The context lives on the heap, so this reference survives later growth of the vector.
  return *sub_contexts.back();
}

void TParseContext::CloseSubContext(bool forward, int end, std::string_view source) {
  if (forward) {
    flags |= kCtxForward;
  }
  // Must be set before the slice below, which reads it.
  end_position = end;
  if (kind == kContextBlock && parent != nullptr) {
    TVar& var = parent->NewVar();
    var.direction = kDirLocal;
    var.data_type = kTypeUntyped;
    // own_name is normalised already; quote it so that its case survives.
    std::string quoted = "\"";
    for (const char c : own_name) {
      quoted += c;
      if (c == '"') {
        quoted += '"';
      }
    }
    quoted += '"';
    // Dialect 1 takes the bare name; otherwise a"b is passed as "a""b".
    var.SetName(parent->dialect == 1 ? own_name : quoted, parent->dialect);
    var.display_name = own_name;
    var.SetValue(Variant(std::string(Slice(source, start_position, end_position))));
  }
}

void RoutineHeader::SetTriggerEventBit(int n) {
  // Other numbers are ignored; 3 sets the value 8.
  if (n >= 1 && n <= 62) {
    trigger_type |= std::int64_t{1} << n;
  } else if (n == -1) {
    // Every event bit; or-ed so that bits already set cannot carry into others.
    trigger_type |= kAnyDdlStatement;
  }
}

void TParseContext::RecordReplacement(std::string_view name, std::string_view qualifier, int position) {
  TParseContext* root = Root();
  // Names met before the root has its first sub-context are not recorded.
  if (root->sub_contexts.empty()) {
    return;
  }
  TReplaceData record;
  if (!qualifier.empty()) {
    // A qualified name counts only when its qualifier is the root's own name.
    if (root->Normalize(qualifier) != root->own_name) {
      return;
    }
    record.kind = 0;
    record.old_text = std::string(qualifier) + "." + std::string(name);
  } else {
    // In a package body every unqualified name is recorded; elsewhere only names of the root's
    // sub-routines.
    if (root->kind != kContextPackageBody && !root->IsSubRoutineName(root->Normalize(name))) {
      return;
    }
    record.kind = 2;
    record.old_text = std::string(name);
  }
  record.position = position;
  // PKG.RUN at 40 ends at 47, one past its last character.
  record.end_position = position + static_cast<int>(record.old_text.size());
  // Inserting before the first later record keeps ascending order; equal positions stay in order
  // of arrival.
  const auto at = std::find_if(root->replacements.begin(), root->replacements.end(),
                               [&](const TReplaceData& r) { return r.position > position; });
  root->replacements.insert(at, std::move(record));
}

void TParseContext::RecordSpan(TParseContext& caller, int start, int end) {
  TReplaceData record;
  record.kind = 1;
  record.position = start;
  record.end_position = end;
  // True when the caller is itself a sub-context.
  record.nested = caller.parent != nullptr;
  Root()->replacements.push_back(std::move(record));
}

bool OpenParts::PopScannerFlag() {
  // Calling back() on an empty string is undefined, so an unmatched pop returns false.
  if (scanner_flags.empty()) {
    return false;
  }
  const bool value = scanner_flags.back() == '1';
  scanner_flags.pop_back();
  return value;
}

void OpenParts::Clear() {
  statements.clear();
  names.clear();
  scanner_flags.clear();
  placeholders.clear();
}

void TParseContext::Clear() {
  kind = kContextNone;
  last_error_position = 0;
  last_error_length = 0;
  // Goes before the statement list is cleared, because the open parts hold raw pointers into it.
  // Errors, cursors, flags, header and referenced objects are left as they are.
  open.Clear();
  statements.Clear();
  default_assignments.clear();
  vars.Clear();
  calls.Clear();
  sub_contexts.clear();
  context_keywords.Clear();
  replacements.clear();
}

int TParseContext::CountOutputParams() const {
  int count = 0;
  for (std::size_t i = 0; i < vars.Count(); ++i) {
    count += vars[i].direction == kDirOutput ? 1 : 0;
  }
  return count;
}

void TParseContext::AddUnusedVariableWarnings(TParseContext& target) const {
  for (std::size_t i = 0; i < vars.Count(); ++i) {
    TVar& var = vars[i];
    const bool written = (var.flags & kVarWritten) != 0;
    const bool read = (var.flags & kVarRead) != 0;
    int warning = 0;
    if (!written && !read) {
      // An external routine may leave its variables untouched without a warning.
      warning = (flags & kCtxExternal) != 0 ? 0 : kErrUnusedVariable;
    } else if (written && !read && var.direction != kDirOutput) {
      warning = kErrAssignedNeverUsed;
    } else if (read && !written && var.direction != kDirInput) {
      warning = kErrNotInitialized;
    }
    if (warning != 0) {
      TParserError& error = target.errors.AddError(warning, var.Name(), var.direction, kSeverityWarning,
                                                   var.declaration_length, var.declaration_position);
      // The warning points into this context's variables, so they must outlive its use in the
      // target's list.
      error.variable = &var;
    }
  }
}

}  // namespace qvs
