/*
 * Writes a complete SQL script that creates the database a document models. GenerateScript runs
 * the passes in an order the server can follow: domains, generators, exceptions and empty
 * procedures, then tables and views sorted by what they read, then constraints, indices, triggers
 * and the real procedure bodies. While tables are written, their keys, checks, indices and
 * descriptions are gathered in member strings and come out later as sections of their own.
 * Designed statements pass through ProcessStatement, where an optional hook may rewrite them, and
 * WriteText is the one way out. Problems go to errors_ or warnings_, mostly without stopping the
 * run.
 */
#include "dbmodel/script/script_producer.h"

#include <algorithm>
#include <stdexcept>

#include "base/text/ascii_case.h"
#include "base/text/codepage.h"
#include "base/text/collation.h"
#include "base/text/sql_scan.h"
#include "base/text/string_list.h"
#include "dbmodel/model/case_objects.h"
#include "dbmodel/script/comparer_ddl.h"
#include "sql/format/code_formatter.h"
#include "sql/sql_text.h"

namespace dbm {
namespace {

constexpr std::string_view kCrLf = "\r\n";
const std::string kTwoLines = "\r\n\r\n";

bool IsBlank(std::string_view text) {
  return base::TrimView(text).empty();
}

// The words and system table that a description statement needs for one kind of object. The words
// for COMMENT ON and DESCRIBE differ for some kinds: a generator is SEQUENCE in the first and
// GENERATOR in the second.
struct DescribedKindInfo {
  DescribedKind kind;
  std::string_view system_table;
  std::string_view name_column;
  std::string_view comment_word;
  std::string_view describe_word;
};

constexpr DescribedKindInfo kDescribedKinds[] = {
    {DescribedKind::kDomain, "RDB$FIELDS", "RDB$FIELD_NAME", "DOMAIN", "DOMAIN"},
    {DescribedKind::kTable, "RDB$RELATIONS", "RDB$RELATION_NAME", "TABLE", "TABLE"},
    {DescribedKind::kProcedure, "RDB$PROCEDURES", "RDB$PROCEDURE_NAME", "PROCEDURE", "PROCEDURE"},
    {DescribedKind::kGenerator, "RDB$GENERATORS", "RDB$GENERATOR_NAME", "SEQUENCE", "GENERATOR"},
    {DescribedKind::kTrigger, "RDB$TRIGGERS", "RDB$TRIGGER_NAME", "TRIGGER", "TRIGGER"},
    {DescribedKind::kView, "RDB$RELATIONS", "RDB$RELATION_NAME", "VIEW", "VIEW"},
    {DescribedKind::kExternalFunction, "RDB$FUNCTIONS", "RDB$FUNCTION_NAME", "EXTERNAL FUNCTION", "FUNCTION"},
    {DescribedKind::kException, "RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME", "EXCEPTION", "EXCEPTION"},
    {DescribedKind::kRole, "RDB$ROLES", "RDB$ROLE_NAME", "ROLE", "ROLE"},
    {DescribedKind::kIndex, "RDB$INDICES", "RDB$INDEX_NAME", "INDEX", "INDEX"},
    {DescribedKind::kColumn, "RDB$RELATION_FIELDS", "RDB$FIELD_NAME", "COLUMN", "COLUMN"},
};

const DescribedKindInfo& InfoOf(DescribedKind kind) {
  for (const DescribedKindInfo& info : kDescribedKinds) {
    if (info.kind == kind) {
      return info;
    }
  }
  // A new DescribedKind needs a row in kDescribedKinds, or describing such an object ends here.
  throw std::invalid_argument("unknown kind of described object");
}

// A formatted name as the model holds it: out of its double quotes.
std::string Unquoted(const std::string& name) {
  return name.starts_with('"') ? qvs::DequotedStr(name, '"') : name;
}

bool IsBlankChar(char c) {
  return c >= '\x01' && c <= '\x20';
}

// The end of a run of blanks (at least one) at i; npos when there is none.
std::size_t SkipBlanks(std::string_view text, std::size_t i) {
  if (i >= text.size() || !IsBlankChar(text[i])) {
    return std::string_view::npos;
  }
  while (i < text.size() && IsBlankChar(text[i])) {
    ++i;
  }
  return i;
}

// Compares in any case and does not look at what follows the word, so callers that need a whole
// word ask SkipBlanks for a blank after it. The test of i comes first because substr throws when i
// lies past the end.
bool WordAt(std::string_view text, std::size_t i, std::string_view word) {
  return i <= text.size() && base::AsciiSameText(text.substr(i, word.size()), word) &&
         text.size() - i >= word.size();
}

bool NameChar(char c, bool any_case) {
  return c == '$' || c == '_' || base::IsAsciiDigit(c) || (c >= 'A' && c <= 'Z') ||
         (any_case && c >= 'a' && c <= 'z');
}

// The end of an identifier at i: a run of name characters or a double-quoted name; npos when none.
std::size_t IdentifierEnd(std::string_view text, std::size_t i, bool any_case) {
  if (i < text.size() && text[i] == '"') {
    for (std::size_t k = i + 1; k < text.size(); ++k) {
      if (text[k] == '"') {
        // A doubled quote belongs to the name. In "A""B" the pair at 2 and 3 is stepped over and
        // the quote at 5 closes the name, so the end is 6. A name that is never closed gives npos.
        if (k + 1 < text.size() && text[k + 1] == '"') {
          ++k;
          continue;
        }
        return k + 1;
      }
    }
    return std::string_view::npos;
  }
  std::size_t k = i;
  while (k < text.size() && NameChar(text[k], any_case)) {
    ++k;
  }
  return k > i ? k : std::string_view::npos;
}

// The end of a TYPE OF [COLUMN] relation.column reference that starts at i; npos when none does.
std::size_t TypeOfReferenceEnd(std::string_view text, std::size_t i) {
  if (!WordAt(text, i, "TYPE")) {
    return std::string_view::npos;
  }
  std::size_t k = SkipBlanks(text, i + 4);
  if (k == std::string_view::npos || !WordAt(text, k, "OF")) {
    return std::string_view::npos;
  }
  k = SkipBlanks(text, k + 2);
  if (k == std::string_view::npos) {
    return std::string_view::npos;
  }
  // Any number of "COLUMN " before the name; the longest run that leaves a reference wins.
  std::vector<std::size_t> starts{k};
  // In TYPE OF COLUMN GOODS.ID the candidates are 8, at COLUMN, and 15, at GOODS. They are tried
  // from the last, and 15 gives the end 23. For COLUMN.ID no blank follows the word, so the first
  // candidate remains and COLUMN is read as the relation's name.
  for (std::size_t at = k; WordAt(text, at, "COLUMN");) {
    const std::size_t next = SkipBlanks(text, at + 6);
    if (next == std::string_view::npos) {
      break;
    }
    starts.push_back(next);
    at = next;
  }
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    const std::size_t relation_end = IdentifierEnd(text, *it, true);
    if (relation_end == std::string_view::npos || relation_end >= text.size() || text[relation_end] != '.') {
      continue;
    }
    const std::size_t column_end = IdentifierEnd(text, relation_end + 1, true);
    if (column_end != std::string_view::npos) {
      return column_end;
    }
  }
  return std::string_view::npos;
}

// The names of a reference after TYPE OF [COLUMN]: the first identifier and the next. Unquoted
// names are written in any case, as SQL reads them: goods.name is GOODS.NAME.
std::vector<std::string> ReferenceNames(std::string_view reference) {
  std::size_t i = 4;  // past TYPE
  i = SkipBlanks(reference, i);
  i += 2;  // past OF
  i = SkipBlanks(reference, i);
  while (WordAt(reference, i, "COLUMN")) {
    i += 6;
    const std::size_t next = SkipBlanks(reference, i);
    if (next == std::string_view::npos) {
      break;
    }
    i = next;
  }
  std::vector<std::string> names;
  while (i < reference.size() && names.size() < 2) {
    const std::size_t end = IdentifierEnd(reference, i, true);
    if (end == std::string_view::npos) {
      // Steps over the dot between the two names.
      ++i;
      continue;
    }
    const std::string_view name = reference.substr(i, end - i);
    names.push_back(name.starts_with('"') ? qvs::DequotedStr(name, '"') : base::AsciiUpper(name));
    i = end;
  }
  return names;
}

// Holds the place of a reference that ResolveTypeOf has cut out of a source.
constexpr std::string_view kTypeOfMarker = "###TYPEOF###";

// Regular expression "[\x01-\x20]+AS[\x01-\x20]+(SELECT|WITH)[\x01-\x20]+" (any case): where the
// select list, or the common table expressions, begin; npos when absent. `with` tells which.
std::size_t AsSelectEnd(std::string_view text, bool& with) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A match is tried just at the first blank of a run; starting again inside the same run would
    // lead to the same word.
    if (!IsBlankChar(text[i]) || (i > 0 && IsBlankChar(text[i - 1]))) {
      continue;
    }
    std::size_t k = SkipBlanks(text, i);
    if (k == std::string_view::npos || !WordAt(text, k, "AS")) {
      continue;
    }
    k = SkipBlanks(text, k + 2);
    if (k == std::string_view::npos) {
      continue;
    }
    with = WordAt(text, k, "WITH");
    if (!with && !WordAt(text, k, "SELECT")) {
      continue;
    }
    k = SkipBlanks(text, k + (with ? 4 : 6));
    if (k != std::string_view::npos) {
      return k;
    }
  }
  return std::string_view::npos;
}

// "^WORD[\x01-\x20]+" in any case.
bool StartsWithWord(std::string_view text, std::string_view word) {
  return WordAt(text, 0, word) && SkipBlanks(text, word.size()) != std::string_view::npos;
}

// The text inside one pair of parentheses around all of it; (A) || (B) keeps its own.
std::string WithoutOuterParentheses(const std::string& text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') {
    return text;
  }
  int depth = 0;
  char quote = 0;
  // The loop stops before the last character, so depth reaches 0 inside it only when the first
  // parenthesis closes early, as in (A) || (B). Parentheses within quotes are not counted. One
  // pair is removed: ((A)) becomes (A).
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      quote = c == quote ? 0 : quote;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return text;
    }
  }
  return base::Trim(std::string_view(text).substr(1, text.size() - 2));
}

std::string WithoutFinalSemicolon(std::string text) {
  if (!text.empty() && text.back() == ';') {
    text.pop_back();
  }
  return text;
}

}  // namespace

std::string SectionBanner(std::string_view title) {
  // Pads the title to 76 characters, with the odd blank on the right: Domains has 7 letters and
  // gets 34 blanks before and 35 after. A longer title gets no blanks and makes its line wider
  // than the stars.
  const int n = static_cast<int>(title.size());
  const int a = std::max(0, (76 - n) / 2);
  const int b = std::max(0, 76 - n - a);
  const std::string stars = "/*" + std::string(76, '*') + "*/";
  return stars + std::string(kCrLf) + "/*" + std::string(static_cast<std::size_t>(a), ' ') +
         std::string(title) + std::string(static_cast<std::size_t>(b), ' ') + "*/" + std::string(kCrLf) +
         stars;
}

TCaseScriptProducer::TCaseScriptProducer(BlockLanguage* language) : language_(language) {}

TCaseScriptProducer::~TCaseScriptProducer() = default;

// Has to be called before GenerateScript. The document is held by pointer and must outlive the
// run. ResolveTypeOf looks tables up in table_list_ as it is set here, while the other passes ask
// the document again.
void TCaseScriptProducer::SetDocument(TDocument& document) {
  document_ = &document;
  table_list_ = document.GetTableList();
}

void TCaseScriptProducer::Progress(const std::string& text) {
  if (OnProgress) {
    OnProgress(text);
  }
}

// Text stays UTF-8 up to this point and is converted here when ANSI output is asked for. Without
// an OutputStream it gathers in output_text_. A stream that fails ends the run with an exception,
// since a script cut short must not pass for a whole one.
void TCaseScriptProducer::WriteText(const std::string& text) {
  if (text.empty()) {
    return;
  }
  const std::string bytes =
      (Flags & kScriptAnsiOutput) != 0 ? base::FromUtf8(text, base::kAnsiCodePage) : text;
  if (OutputStream == nullptr) {
    output_text_ += bytes;
    return;
  }
  OutputStream->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!*OutputStream) {
    throw std::runtime_error("The script cannot be written.");
  }
}

// Gives the hook the whole statement with its terminator and returns what the hook makes of it.
// The text comes back unchanged when there is no hook, when the hook has no input, when it fails
// or when its output is Null. An output that is an empty string does replace the statement, and
// WriteText adds nothing for it beyond the line breaks of the caller.
std::string TCaseScriptProducer::ProcessStatement(std::string text) {
  if (statement_hook_ == nullptr || statement_hook_->InputCount() == 0) {
    return text;
  }
  // The same hook serves statement after statement, so its variables must go back to their start
  // values each time.
  statement_hook_->Reset();
  statement_hook_->SetInputText(0, text);
  if (const std::optional<std::string> error = statement_hook_->Execute()) {
    // The statement the model designed stays; the failure is reported.
    errors_.push_back("The statement hook failed on \"" + text + "\": " + *error);
    return text;
  }
  std::optional<std::string> output = statement_hook_->OutputText(0);
  return output ? std::move(*output) : text;
}

void TCaseScriptProducer::PrepareStatementHook() {
  // Dropped first, so that a hook prepared for an earlier run or document cannot act on this one.
  statement_hook_.reset();
  if (language_ == nullptr || IsBlank(document_->StatementHookBlock)) {
    return;
  }
  try {
    std::unique_ptr<HookBlock> hook = language_->Prepare(document_->StatementHookBlock);
    // ProcessStatement reads output 0 of a hook that has an input, so a hook without outputs is
    // not kept.
    if (hook->InputCount() > 0 && hook->OutputCount() == 0) {
      errors_.push_back("The statement hook has an input but no output variable; statements pass unchanged.");
      return;
    }
    statement_hook_ = std::move(hook);
  } catch (const std::exception& error) {
    errors_.push_back(std::string("The statement hook cannot be prepared; statements pass unchanged: ") +
                      error.what());
  }
}

// Runs the hook once for each generated autoincrement column that is not an identity column, and
// collects what it returns in three texts. They are written by WriteGenerators, WriteTriggers and
// WriteProcedures, so this has to run before those. The collected texts do not pass through
// ProcessStatement.
void TCaseScriptProducer::RunAutoIncrementHook() {
  Progress("Processing autoincrement fields...");
  if (IsBlank(document_->AutoIncrementHookBlock)) {
    return;
  }
  if (language_ == nullptr) {
    errors_.push_back("The autoincrement hook cannot run without the block language.");
    return;
  }
  try {
    const std::unique_ptr<HookBlock> hook = language_->Prepare(document_->AutoIncrementHookBlock);
    for (const auto& [name, table] : document_->GetTableList()) {
      if (!table->Generate()) {
        continue;
      }
      // The hook names the table and column as the script will.
      table->SetUpperCaseNames((Flags & kScriptUpperCaseNames) != 0);
      for (const auto& field : table->Fields.Items()) {
        if (!field->Generate || !field->AutoIncrement || field->IdentityKind != -1) {
          continue;
        }
        hook->Reset();
        const ModelPropertySource* inputs[] = {document_, table, field.get()};
        // Inputs are the document, the table and the column, in that order. A hook may declare
        // fewer, and further ones are left unset.
        for (std::size_t i = 0; i < 3 && i < hook->InputCount(); ++i) {
          hook->SetInputObject(i, inputs[i]);
        }
        if (const std::optional<std::string> error = hook->Execute()) {
          errors_.push_back("The autoincrement hook failed on " + table->Name() + "." + field->Name + ": " +
                            *error);
          // The first failure ends the pass for the remaining columns too. What earlier columns
          // produced is kept and still written.
          return;
        }
        std::string* texts[] = {&auto_generators_, &auto_triggers_, &auto_procedures_};
        // The outputs are matched by position: generators, triggers, procedures. A Null or blank
        // output adds nothing.
        for (std::size_t i = 0; i < 3 && i < hook->OutputCount(); ++i) {
          const std::optional<std::string> output = hook->OutputText(i);
          if (output && !IsBlank(*output)) {
            *texts[i] += *output + std::string(kCrLf);
          }
        }
      }
    }
  } catch (const std::exception& error) {
    errors_.push_back(std::string("The autoincrement hook failed: ") + error.what());
  }
}

std::string TCaseScriptProducer::GetDescriptionSQL(DescribedKind kind, const std::string& name,
                                                   const std::string& description,
                                                   const std::string& table_name) {
  if (IsBlank(description)) {
    return {};
  }
  const DescribedKindInfo& info = InfoOf(kind);
  // The flag for system table updates wins when both flags are set. With neither, the statement is
  // DESCRIBE.
  const dbc::TUpdateDescriptionType mode =
      (Flags & kScriptDescriptionsAsUpdates) != 0
          ? dbc::TUpdateDescriptionType::udSysTables
          : ((Flags & kScriptDescriptionsAsComments) != 0 ? dbc::TUpdateDescriptionType::udComment
                                                          : dbc::TUpdateDescriptionType::udDescribe);
  // Builds a writer of its own and does not use ddl_, which exists once GenerateScript has set it,
  // so a single description can be asked for without a script run.
  const ComparerDdl writer((Flags & kScriptUpperCaseNames) != 0);
  const std::string text = base::TrimRight(description);
  // The names come formatted; the writer formats them again by the same rule.
  const std::string statement =
      kind == DescribedKind::kColumn
          ? writer.DescribeColumn(Unquoted(table_name), Unquoted(name), text, mode)
          : writer.DescribeObject(
                {std::string(mode == dbc::TUpdateDescriptionType::udComment ? info.comment_word
                                                                            : info.describe_word),
                 std::string(info.system_table), std::string(info.name_column), Unquoted(name)},
                text, mode);
  return ProcessStatement(statement + ";") + kTwoLines;
}

void TCaseScriptProducer::Describe(DescribedKind kind, const std::string& name,
                                   const std::string& description, const std::string& table_name) {
  // Adds to descriptions_ whatever the flags say; GenerateScript decides at the end whether the
  // section is written. A blank description adds nothing.
  descriptions_ += GetDescriptionSQL(kind, name, description, table_name);
}

// Writes out the type a column really has, following its domain. Nothing is returned for a
// computed column, a domain the model does not hold or an unknown type, and ResolveTypeOf reports
// that as an error.
std::optional<std::string> TCaseScriptProducer::ColumnTypeText(const TCField& field) const {
  if (!field.ComputedBy.empty()) {
    return std::nullopt;
  }
  TypeData type = field.Type();
  std::string charset = field.CharacterSet;
  std::string collation = field.Collation;
  if (!field.DomainName.empty()) {
    // The domain as the script names it: the column refers to it by that name.
    const bool upper = (Flags & kScriptUpperCaseNames) != 0;
    const TCDomain* domain = nullptr;
    for (const auto& candidate : document_->Domains.Items()) {
      if (FormatName(candidate->Name, upper) == FormatName(field.DomainName, upper)) {
        domain = candidate.get();
        break;
      }
    }
    if (domain == nullptr) {
      return std::nullopt;
    }
    type = domain->Type();
    // The character set comes from the domain alone, and the column's own value is dropped.
    charset = domain->CharacterSet;
    // A column's own COLLATE overrides its domain's.
    if (collation.empty() || collation == "NONE") {
      collation = domain->Collation;
    }
  }
  std::string text = TypeText(type);
  if (text == "UNKNOWN") {
    return std::nullopt;
  }
  // A character set belongs to CHAR, VARCHAR and BLOB of sub type 1. The collation test below
  // leaves out the BLOB.
  const bool with_charset = type.TypeCode == kTypeChar || type.TypeCode == kTypeVarchar ||
                            (type.TypeCode == kTypeBlob && type.BlobSubType == 1);
  if (with_charset && !base::TrimView(charset).empty()) {
    text += " CHARACTER SET " + charset;
  }
  if (type.TypeCode != kTypeBlob && with_charset && !base::TrimView(collation).empty() &&
      collation != "NONE") {
    text += " COLLATE " + collation;
  }
  return text;
}

std::string TCaseScriptProducer::ResolveTypeOf(const std::string& text) {
  std::vector<std::string> kept;
  std::string marked;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = TypeOfReferenceEnd(text, i);
    if (end == std::string_view::npos) {
      marked += text[i++];
      continue;
    }
    kept.push_back(text.substr(i, end - i));
    marked += kTypeOfMarker;
    i = end;
  }
  for (std::string& reference : kept) {
    const std::vector<std::string> names = ReferenceNames(reference);
    if (names.size() < 2) {
      continue;
    }
    // A table the model does not hold is the database's to know; a column of one it holds must be
    // found and typed here, since the table is created only later.
    for (const auto& [name, table] : table_list_) {
      if (!base::AnsiSameText(name, names[0])) {
        continue;
      }
      // The column as the script will name it: with the upper-case option a column designed as
      // "id" is ID.
      const bool upper = (Flags & kScriptUpperCaseNames) != 0;
      std::optional<std::string> type;
      for (const auto& field : table->Fields.Items()) {
        const std::string formatted = FormatName(field->Name, upper);
        if ((formatted.starts_with('"') ? qvs::DequotedStr(formatted, '"') : formatted) == names[1]) {
          type = ColumnTypeText(*field);
          break;
        }
      }
      if (type) {
        reference = *type + " /* " + reference + " */";
      } else {
        errors_.push_back("The type of " + reference + " cannot be told from the model.");
      }
      // The name has been found, so the search ends here even when the column was missing or had
      // no type. The reference then stays as written.
      break;
    }
  }
  std::string resolved;
  std::size_t next = 0;
  for (std::size_t i = 0; i < marked.size();) {
    // The markers appear in the order of kept, so next is always the reference that belongs to the
    // marker at i.
    if (next < kept.size() && std::string_view(marked).substr(i, kTypeOfMarker.size()) == kTypeOfMarker) {
      resolved += kept[next++];
      i += kTypeOfMarker.size();
    } else {
      resolved += marked[i++];
    }
  }
  return resolved;
}

// Wraps the queries inside a view or a table in small blocks, which serve just to let
// RelationsReadBy name the relations they read; they are not run. A table contributes one block
// for each generated computed column. A view in which AsSelectEnd finds no query gives no block
// and so counts as reading nothing.
std::vector<std::string> TCaseScriptProducer::BlocksOf(TCaseBox& object) const {
  std::vector<std::string> blocks;
  if (auto* view = dynamic_cast<TCaseView*>(&object)) {
    const std::string text = qvs::StripSQLComments(view->Text(), true, false);
    bool with = false;
    const std::size_t start = AsSelectEnd(text, with);
    if (start != std::string_view::npos) {
      // The final semicolon has to go because INTO is appended to the query.
      const std::string query = WithoutFinalSemicolon(base::Trim(text.substr(start)));
      // The common table expressions are read for the relations they use as any query is.
      blocks.push_back(std::string("EXECUTE QVSBLOCK AS BEGIN ") + (with ? "WITH " : "SELECT ") + query +
                       " INTO :MYVAL; END");
    }
  } else if (auto* table = dynamic_cast<TCaseTable*>(&object)) {
    for (const auto& field : table->Fields.Items()) {
      if (!field->Generate || field->ComputedBy.empty()) {
        continue;
      }
      // A computed column (QTY * PRICE) is read as SELECT QTY * PRICE FROM RDB$DATABASE. One of
      // the form (SELECT ...) loses its parentheses and is then a statement itself.
      const std::string expression = WithoutOuterParentheses(base::Trim(field->ComputedBy));
      // Any expression may hold a subquery (COALESCE((SELECT ...), 0)): each is read as a select
      // list of its own.
      if (StartsWithWord(expression, "SELECT")) {
        blocks.push_back("EXECUTE QVSBLOCK AS BEGIN " + expression + " INTO :MYVAL; END");
      } else {
        blocks.push_back("EXECUTE QVSBLOCK AS BEGIN SELECT " + expression +
                         " FROM RDB$DATABASE INTO :MYVAL; END");
      }
    }
  }
  return blocks;
}

namespace {

// The word VALUE outside literals, quoted names and comments.
bool NamesValue(std::string_view check) {
  for (std::size_t i = 0; i < check.size();) {
    if (const std::size_t end = base::SkipSqlInert(check, i); end > i) {
      i = end;
      continue;
    }
    std::size_t end = i;
    // The whole run of name characters is compared, so VALUES does not count as VALUE.
    while (end < check.size() && base::IsSqlNameChar(check[end])) {
      ++end;
    }
    if (end == i) {
      ++i;
      continue;
    }
    if (base::AsciiSameText(check.substr(i, end - i), "VALUE")) {
      return true;
    }
    i = end;
  }
  return false;
}

}  // namespace

// Tells whether a domain's check reads a table or view of this model, which does not exist yet
// when the domains are created. Relations the model does not hold, such as system tables, do not
// count. Without the block language the answer is false and the check stays in CREATE DOMAIN.
bool TCaseScriptProducer::CheckReadsModel(const std::string& check) const {
  if (language_ == nullptr || IsBlank(check)) {
    return false;
  }
  const std::vector<std::string> relations =
      language_->RelationsReadBy("EXECUTE QVSBLOCK AS BEGIN SELECT 1 FROM RDB$DATABASE WHERE (" +
                                 base::Trim(check) + ") INTO :MYVAL; END");
  const auto holds = [](const auto& list, const std::string& relation) {
    return std::any_of(list.begin(), list.end(),
                       [&](const auto& entry) { return base::AnsiSameText(entry.first, relation); });
  };
  return std::any_of(relations.begin(), relations.end(), [&](const std::string& relation) {
    return holds(document_->GetTableList(), relation) || holds(document_->GetViewList(), relation);
  });
}

// Moves an entry behind the relations it reads, working from the end of the list to its start.
// With V reading T, the list V, T becomes T, V. Without the block language the order stays as it
// came.
void TCaseScriptProducer::SortTablesAndViews(std::vector<std::pair<std::string, TCaseBox*>>& list) {
  if (language_ == nullptr) {
    return;
  }
  // Relations that read each other would move for ever; each entry moves at most once per place.
  std::vector<int> moves(list.size(), 0);
  std::vector<TCaseBox*> objects;
  for (const auto& entry : list) {
    objects.push_back(entry.second);
  }
  // Moves are counted by object and not by position, because positions change with each rotation.
  const auto move_count = [&](TCaseBox* object) -> int& {
    return moves[static_cast<std::size_t>(std::find(objects.begin(), objects.end(), object) -
                                          objects.begin())];
  };
  for (int i = static_cast<int>(list.size()) - 1; i >= 0;) {
    int p = i;
    TCaseBox* object = list[static_cast<std::size_t>(i)].second;
    for (const std::string& block : BlocksOf(*object)) {
      for (const std::string& relation : language_->RelationsReadBy(block)) {
        int k = -1;
        for (std::size_t n = 0; n < list.size(); ++n) {
          if (base::AnsiSameText(list[n].first, relation)) {
            k = static_cast<int>(n);
            break;
          }
        }
        int& moved = move_count(object);
        // A relation that stands earlier, or the entry itself, needs no move. The limit on moves
        // is what ends the loop when two views read each other; their order then stays unresolved.
        if (k > p && moved < static_cast<int>(list.size())) {
          // The entry at p goes to k and those between shift down by one, so the relation it reads
          // now stands just before it.
          std::rotate(list.begin() + p, list.begin() + p + 1, list.begin() + k + 1);
          ++moved;
          p = k;
        }
      }
    }
    // After a move another entry stands at i and has to be examined too, so i goes down only when
    // nothing moved.
    if (p == i) {
      --i;
    }
  }
}

void TCaseScriptProducer::WriteDomains() {
  Progress("Processing domains...");
  WriteText(SectionBanner("Domains") + kTwoLines);
  const bool upper = (Flags & kScriptUpperCaseNames) != 0;
  for (const auto& domain : document_->Domains.Items()) {
    if (!domain->Generate) {
      continue;
    }
    // Has to be set before GetFormattedName, so that messages, ALTER DOMAIN and descriptions spell
    // the name as CREATE DOMAIN does.
    domain->UpperCaseNames = upper;
    if (TypeText(domain->Type()) == "UNKNOWN") {
      errors_.push_back("The domain " + domain->GetFormattedName() +
                        " has a type the model does not know; the script cannot create it.");
    }
    // A check that reads a table cannot stand before the table: it is added with the checks.
    const bool later = CheckReadsModel(domain->Check);
    WriteText(ProcessStatement(ddl_->CreateDomain(*domain, !later) + ";") + kTwoLines);
    // Held back in checks_, which GenerateScript writes after the tables and views.
    if (later) {
      checks_ += std::string(kCrLf) + ProcessStatement("ALTER DOMAIN " + domain->GetFormattedName() +
                                                       " ADD CHECK (" + base::Trim(domain->Check) + ");");
    }
    Describe(DescribedKind::kDomain, domain->GetFormattedName(), domain->Description);
  }
}

// Joins the model's generators with those that the generated triggers name in their text, so that
// a trigger does not meet a generator the script never created.
void TCaseScriptProducer::WriteGenerators() {
  Progress("Processing generators...");
  base::StringList names;
  const auto& generators = document_->Generators.Items();
  for (std::size_t i = 0; i < generators.size(); ++i) {
    // The tag is the index plus 1, because 0 is left for names found in triggers. The second
    // generator has tag 2 and is fetched below as generators[1], while tag 0 gives a null pointer.
    names.AddObject(generators[i]->Name, static_cast<std::int64_t>(i) + 1);
  }
  for (const auto& [name, trigger] : document_->GetTriggerList()) {
    if (trigger->Generate) {
      qvs::ExtractGeneratorNames(ddl_->CreateTrigger(*trigger), names, false, true);
    }
  }
  std::vector<std::pair<std::string, const TCGenerator*>> entries;
  for (int i = 0; i < names.Count(); ++i) {
    const std::int64_t index = names.Objects(i);
    entries.emplace_back(names[i],
                         index > 0 ? generators[static_cast<std::size_t>(index - 1)].get() : nullptr);
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return base::AnsiCompareText(a.first, b.first) < 0; });
  if (!entries.empty()) {
    WriteText(kTwoLines + SectionBanner("Generators") + kTwoLines);
    for (const auto& [name, generator] : entries) {
      const std::string& model_name = generator != nullptr ? generator->Name : name;
      WriteText(ProcessStatement(ddl_->CreateGenerator(model_name) + ";") + std::string(kCrLf));
      // A start value and a description are known just for generators the model holds; one found
      // in a trigger is merely created.
      if (generator != nullptr && (Flags & kScriptSetGenerators) != 0) {
        WriteText(ProcessStatement(ddl_->SetGenerator(model_name, generator->StartValue) + ";") + kTwoLines);
      }
      if (generator != nullptr) {
        Describe(DescribedKind::kGenerator, ddl_->Name(model_name), generator->Description);
      }
    }
  }
  if (!IsBlank(auto_generators_)) {
    WriteText(kTwoLines + SectionBanner("Generators for autoincrement fields") + kTwoLines +
              base::Trim(auto_generators_) + kTwoLines);
  }
}

// Comes before the triggers and the real procedure bodies, which may raise these exceptions by
// name.
void TCaseScriptProducer::WriteExceptions() {
  Progress("Processing exceptions...");
  WriteText(kTwoLines + SectionBanner("Exceptions") + kTwoLines);
  const bool upper = (Flags & kScriptUpperCaseNames) != 0;
  for (const auto& exception : document_->Exceptions.Items()) {
    if (!exception->Generate) {
      continue;
    }
    exception->UpperCaseNames = upper;
    WriteText(ProcessStatement(ddl_->CreateException(*exception) + ";") + kTwoLines);
    Describe(DescribedKind::kException, exception->GetFormattedName(), exception->Description);
  }
}

// Called twice. The first call creates each procedure with an empty body, so that views, checks,
// triggers and other procedures can refer to it in any order. The second, after the tables and
// triggers, gives it the real body.
void TCaseScriptProducer::WriteProcedures(bool altering) {
  Progress("Processing procedures...");
  WriteText(SectionBanner("Procedures") + kTwoLines);
  // Within this section ^ ends a statement, so that the semicolons of the bodies do not. The texts
  // of the autoincrement hook are written inside it as well and have to end with ^ too. The last
  // line switches back.
  WriteText(ProcessStatement("SET TERM ^ ;") + kTwoLines);
  const bool upper = (Flags & kScriptUpperCaseNames) != 0;
  const std::string crlf(kCrLf);
  for (const auto& procedure : document_->Procedures.Items()) {
    if (!procedure->Generate) {
      continue;
    }
    procedure->UpperCaseNames = upper;
    // The empty first form is created before the tables: column types are written out for it.
    const std::string statement =
        altering ? ddl_->AlterProcedure(*procedure, errors_)
                 : ddl_->CreateProcedureStub(*procedure, ResolveTypeOf(procedure->Source), errors_);
    // An empty statement means that the source could not be read, which is already in errors_. The
    // procedure is then left out, and so is its description.
    if (statement.empty()) {
      continue;
    }
    WriteText(ProcessStatement(statement + "^") + kTwoLines + crlf);
    // Described in the first call alone, or the description would appear twice.
    if (!altering) {
      Describe(DescribedKind::kProcedure, procedure->GetFormattedName(), procedure->Description);
    }
  }
  if (altering && !IsBlank(auto_procedures_)) {
    WriteText(kTwoLines + SectionBanner("Procedures for autoincrement fields") + kTwoLines +
              base::Trim(auto_procedures_) + kTwoLines);
  }
  WriteText(ProcessStatement("SET TERM ; ^") + kTwoLines);
}

// Returns a copy of the key that AddKey can write, or nothing after reporting why not. If GOODS
// has the primary key ID, a key that names just GOODS gets ID as its referenced column. Columns
// that the key names itself are taken as they are, without a look at the model.
std::optional<TCKey> TCaseScriptProducer::ResolvedReference(const TCaseTable& table, const TCKey& key) {
  std::string columns;
  for (const std::string& column : key.Columns) {
    columns += (columns.empty() ? "" : ", ") + column;
  }
  const std::string named = "The foreign key (" + columns + ") of table " + table.GetFormattedName();
  if (base::TrimView(key.RefTable).empty()) {
    errors_.push_back(named + " names no table; the script cannot create it.");
    return std::nullopt;
  }
  TCKey resolved = key;
  if (!resolved.RefColumns.empty()) {
    return resolved;
  }
  // Without its columns a key refers to the primary key of its table, which the model must have.
  for (const auto& [name, referenced] : document_->GetTableList()) {
    if (base::AsciiSameText(referenced->Name(), key.RefTable)) {
      for (const auto& candidate : referenced->Keys.Items()) {
        // Takes the first primary key that is generated, the same one WriteTable writes.
        if (candidate->Generate && candidate->Kind == kPrimaryKey) {
          resolved.RefColumns = candidate->Columns;
          return resolved;
        }
      }
    }
  }
  errors_.push_back(named + " refers to " + key.RefTable +
                    ", which has no primary key in the model; the script cannot create it.");
  return std::nullopt;
}

// Writes the CREATE TABLE with its scripts at once and puts the rest of the table into the section
// strings, since a foreign key may refer to a table that is written later. ddl_ must already know
// the domains.
void TCaseScriptProducer::WriteTable(TCaseTable& table) {
  table.SetUpperCaseNames((Flags & kScriptUpperCaseNames) != 0);
  std::string text;
  if (!table.PreScript().empty()) {
    text += table.PreScript() + kTwoLines;
  }
  const bool has_columns = std::any_of(table.Fields.Items().begin(), table.Fields.Items().end(),
                                       [](const auto& f) { return f->Generate; });
  // Nothing has been written up to here, so a table without generated columns leaves no trace in
  // the script, its pre-script included. Its keys, checks and indices are dropped with it.
  if (!has_columns) {
    errors_.push_back("The table " + table.GetFormattedName() +
                      " has no columns; the script cannot create it.");
    return;
  }
  // The pre-script and post-script around this statement do not pass through the hook.
  text += ProcessStatement(ddl_->CreateTable(table) + ";") + kTwoLines + std::string(kCrLf);
  if (!table.PostScript().empty()) {
    text += table.PostScript() + kTwoLines;
  }
  WriteText(text);
  const std::string table_name = table.GetFormattedName();
  for (const auto& field : table.Fields.Items()) {
    if (field->Generate && field->ComputedBy.empty() && field->DomainName.empty() &&
        field->TypeText() == "UNKNOWN") {
      errors_.push_back("The column " + field->GetFormattedName() + " of table " + table_name +
                        " has a type the model does not know; the script cannot create it.");
    }
  }
  Describe(DescribedKind::kTable, table_name, table.Description());
  // Descriptions of columns and indices the script does not create would fail.
  for (const auto& field : table.Fields.Items()) {
    if (field->Generate) {
      Describe(DescribedKind::kColumn, field->GetFormattedName(), field->Description, table_name);
    }
  }
  for (const auto& index : table.Indexes.Items()) {
    if (index->Generate) {
      Describe(DescribedKind::kIndex, ddl_->Name(index->Name), index->Description);
    }
  }
  const auto collect = [this](std::string& section, const std::string& statement) {
    section += std::string(kCrLf) + ProcessStatement(statement + ";");
  };
  // A table has one primary key: the first the model generates.
  bool primary_written = false;
  for (const auto& key : table.Keys.Items()) {
    // A further primary key is skipped without a message. Unique and foreign keys are not limited.
    if (!key->Generate || (key->Kind == kPrimaryKey && primary_written)) {
      continue;
    }
    primary_written = primary_written || key->Kind == kPrimaryKey;
    std::string& section =
        key->Kind == kPrimaryKey ? primary_keys_ : (key->Kind == kForeignKey ? foreign_keys_ : unique_keys_);
    if (key->Kind != kForeignKey) {
      collect(section, ddl_->AddKey(table, *key));
    } else if (const std::optional<TCKey> reference = ResolvedReference(table, *key)) {
      collect(section, ddl_->AddKey(table, *reference));
    }
  }
  // A column's own check is a check of its table.
  for (const auto& field : table.Fields.Items()) {
    if (field->Generate && field->ComputedBy.empty() && !base::TrimView(field->Check).empty()) {
      // The check is unnamed, since a column's check has no name of its own in the model.
      collect(checks_, ddl_->AddCheck(table, "", field->Check));
      // Just a warning: the check has been added to the section all the same.
      if (NamesValue(field->Check)) {
        warnings_.push_back("The check of column " + table.GetFormattedName() + "." +
                            field->GetFormattedName() +
                            " is written with VALUE, which only the check of a domain knows: the server will "
                            "refuse it. Name the column instead.");
      }
    }
  }
  for (const auto& check : table.Checks.Items()) {
    if (check->Generate) {
      collect(checks_, ddl_->AddCheck(table, check->Name, check->Expression));
    }
  }
  for (const auto& index : table.Indexes.Items()) {
    if (index->Generate) {
      collect(indices_, ddl_->CreateIndex(table, *index));
    }
  }
}

// Writes the view's own text, with a semicolon added when the model's text does not end with one.
void TCaseScriptProducer::WriteView(TCaseView& view) {
  std::string text = base::Trim(view.Text());
  if (!text.ends_with(';')) {
    text += ";";
  }
  WriteText(ProcessStatement(text) + kTwoLines);
  // The name is formatted without the upper-case option, because the view's text is not rewritten
  // by that option either and the description has to name the same view.
  Describe(DescribedKind::kView, FormatName(view.Name(), false), view.Description());
}

void TCaseScriptProducer::WriteTablesAndViews() {
  WriteText(kTwoLines + SectionBanner("Tables and Views") + kTwoLines);
  Progress("Resolving dependencies of tables and views...");
  std::vector<std::pair<std::string, TCaseBox*>> order;
  for (const auto& [name, table] : document_->GetTableList()) {
    order.emplace_back(name, table);
  }
  for (const auto& [name, view] : document_->GetViewList()) {
    order.emplace_back(name, view);
  }
  SortTablesAndViews(order);
  // The second run mends what a move in the first can break. Take A, X, B, T, where B reads A and
  // A reads T. The first run moves A behind T, giving X, B, T, A, after B was already examined.
  // The second moves B behind A: X, T, A, B.
  SortTablesAndViews(order);
  Progress("Processing tables and views...");
  for (const auto& [name, object] : order) {
    // Generate is tested after the sorting, so objects that are not written still take part in the
    // ordering.
    if (auto* table = dynamic_cast<TCaseTable*>(object); table != nullptr && table->Generate()) {
      WriteTable(*table);
    } else if (auto* view = dynamic_cast<TCaseView*>(object); view != nullptr && view->Generate()) {
      WriteView(*view);
    }
  }
}

void TCaseScriptProducer::WriteCollected(const std::string& title, const std::string& progress,
                                         const std::string& text) {
  if (!progress.empty()) {
    Progress(progress);
  }
  // The banner is written even when the section is empty. The text is not sent through
  // ProcessStatement again, because its statements went through it when they were collected.
  WriteText(kTwoLines + SectionBanner(title) + kTwoLines + text);
}

void TCaseScriptProducer::WriteTriggers() {
  Progress("Processing triggers...");
  WriteText(kTwoLines + SectionBanner("Triggers") + kTwoLines);
  WriteText(ProcessStatement("SET TERM ^ ;") + kTwoLines);
  const bool upper = (Flags & kScriptUpperCaseNames) != 0;
  for (const auto& [name, trigger] : document_->GetTriggerList()) {
    if (!trigger->Generate) {
      continue;
    }
    trigger->UpperCaseNames = upper;
    // The terminator ^ gets a line of its own and is part of what the hook sees.
    WriteText(ProcessStatement(ddl_->CreateTrigger(*trigger) + std::string(kCrLf) + "^") + kTwoLines);
    Describe(DescribedKind::kTrigger, trigger->GetFormattedName(), trigger->Description);
  }
  // These texts stand before the terminator is switched back, so the hook has to end its triggers
  // with ^.
  if (!IsBlank(auto_triggers_)) {
    WriteText(kTwoLines + SectionBanner("Triggers for autoincrement fields") + kTwoLines +
              base::Trim(auto_triggers_) + kTwoLines);
  }
  WriteText(ProcessStatement("SET TERM ; ^") + kTwoLines);
}

void TCaseScriptProducer::GenerateScript() {
  if (document_ == nullptr) {
    throw std::logic_error("The script producer has no document.");
  }
  // The hook and ddl_ are prepared before the passes because each of them uses both. The writer is
  // built anew for the run so that it follows the current Flags and starts without domains.
  PrepareStatementHook();
  ddl_ = std::make_unique<ComparerDdl>((Flags & kScriptUpperCaseNames) != 0);
  if (!document_->ScriptHeader.empty()) {
    WriteText(document_->ScriptHeader + kTwoLines);
  }
  RunAutoIncrementHook();
  WriteDomains();
  WriteGenerators();
  WriteExceptions();
  // The stubs come before the tables and views, whose expressions may call a procedure.
  WriteProcedures(false);
  WriteTablesAndViews();
  // WriteTable has filled these sections by now. Primary and unique keys go ahead of the foreign
  // keys, because a foreign key needs the key it refers to.
  WriteCollected("Primary keys", "Processing primary keys...", primary_keys_);
  WriteCollected("Unique constraints", "", unique_keys_);
  WriteCollected("Foreign keys", "Processing foreign keys...", foreign_keys_);
  WriteCollected("Check constraints", "Processing check constraints...", checks_);
  WriteCollected("Indices", "Processing indices...", indices_);
  WriteTriggers();
  // The bodies come last among the objects, when the tables, views and exceptions they may use
  // have been written.
  WriteProcedures(true);
  Progress("Processing object descriptions...");
  // Written after the other passes, so that each described object already exists. The header and
  // footer of the document are written as they are, without the hook.
  if ((Flags & kScriptDescriptions) != 0) {
    WriteText(kTwoLines + SectionBanner("Object descriptions") + kTwoLines + descriptions_);
  }
  if (!document_->ScriptFooter.empty()) {
    WriteText(kTwoLines + document_->ScriptFooter);
  }
}

}  // namespace dbm
