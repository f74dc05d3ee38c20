/*
 * Reports on a parsed block as JSON: findings of the parse, then the statements with the tables
 * they touch and, on request, plans and type mismatches. BuildAnalysisJson first gives variables
 * their database types, then has WriteStatement handle the statements of the root and its sub
 * contexts. WriteStatement picks the operations the options ask for and prepares the statement on
 * the database with the text AnalysisStatementText cuts out. Plans, result columns and warnings
 * are stored on the statement itself, so a run changes the parse tree as well as returning text.
 */
#include "scriptrunner/block/syntax/parse_analysis.h"

#include <algorithm>
#include <map>

#include "base/text/ascii_case.h"
#include "base/text/sql_chars.h"
#include "fb/sql_type.h"
#include "scriptrunner/block/syntax/keywords.h"
#include "scriptrunner/block/syntax/lexer.h"
#include "scriptrunner/block/vm/json_writer.h"

namespace qvs {
namespace {

constexpr std::string_view kNoDatabase = "Database not connected";

using base::IsSqlNameChar;
using base::TrimView;

// Drops a leading word followed by a blank or a control character.
std::string_view DropLeadingWord(std::string_view text, std::string_view word) {
  // The word must be given in upper case. The blank behind it is required, so "FOR SELECT" loses
  // its first word while "FORMAT" stays whole, as does a text that is nothing but the word.
  text = TrimView(text);
  if (text.size() > word.size() && base::AsciiUpper(text.substr(0, word.size())) == word &&
      base::IsBlank(text[word.size()])) {
    return TrimView(text.substr(word.size()));
  }
  return text;
}

// NEW.x and OLD.x become :x, the way the server takes a trigger's record fields as parameters.
std::string RecordFieldsAsParameters(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the start of a name counts, so the end of RENEW.X is not mistaken for NEW. and the text
    // stays as it is.
    const bool boundary = i == 0 || !IsSqlNameChar(text[i - 1]);
    if (boundary && i + 4 <= text.size()) {
      const std::string word = base::AsciiUpper(text.substr(i, 4));
      if (word == "NEW." || word == "OLD.") {
        out += ':';
        // Together with the loop's own step this passes the four characters of the prefix: NEW.ID
        // becomes :ID.
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Where the server's part of the text ends: before INTO (not for UPDATE OR INSERT and MERGE,
// whose INTO names the target) and, for a FOR SELECT, before the loop's own clauses.
std::size_t ServerTextEnd(std::string_view text, BlockStatementKind kind) {
  // The text is scanned again with a keyword list of its own and no context keywords, so the
  // result does not depend on the state the parse left behind.
  KeywordList keywords;
  FillKeywordList(ServerCode::kNone, 3, keywords);
  BlockLexer lexer(text, keywords, ScanSettings{3, ServerCode::kNone});
  int depth = 0;
  int previous = 0;
  for (int token = lexer.BlockLex(); token > 0; token = lexer.BlockLex()) {
    const auto start = static_cast<std::size_t>(lexer.TokenStart());
    // Depth keeps clauses inside parentheses out of the search; an INTO or DO counts only at the
    // outer level.
    if (token == '(') {
      ++depth;
    } else if (token == ')') {
      --depth;
    } else if (depth == 0) {
      // For "SELECT A FROM T INTO :X" this returns 16, the start of INTO, so the variables never
      // reach the server.
      if (token == K_INTO && kind != BlockStatementKind::kUpdateOrInsert &&
          kind != BlockStatementKind::kMerge) {
        return start;
      }
      if (kind == BlockStatementKind::kForSelect &&
          (token == K_DO || (token == K_CURSOR && previous == K_AS))) {
        // At CURSOR the cut belongs before the AS in front of it, which is the second most recent
        // token.
        return token == K_DO ? start : static_cast<std::size_t>(lexer.RecentTokenStart(2));
      }
    }
    previous = token;
  }
  return text.size();
}

// Kinds whose only operations are reads, so that the option for selects alone decides whether they
// are listed.
bool IsSelectLike(BlockStatementKind kind) {
  return kind == BlockStatementKind::kAssignment || kind == BlockStatementKind::kForSelect ||
         kind == BlockStatementKind::kIf || kind == BlockStatementKind::kSelect ||
         kind == BlockStatementKind::kWith || kind == BlockStatementKind::kReturn;
}

// Index 0 of affected_objects is the table the statement writes to; later entries are tables it
// reads and follow the option for selects. ActionText relies on the same order, so the two must
// change together.
bool IsListed(const TQVSProcStatement& statement, std::size_t index, std::uint16_t options) {
  const bool target = index == 0;
  switch (statement.kind) {
    case BlockStatementKind::kDelete:
      return (options & (target ? kAnalysisDeletes : kAnalysisSelects)) != 0;
    case BlockStatementKind::kInsert:
      return (options & (target ? kAnalysisInserts : kAnalysisSelects)) != 0;
    case BlockStatementKind::kUpdate:
      return (options & (target ? kAnalysisUpdates : kAnalysisSelects)) != 0;
    case BlockStatementKind::kMerge:
      // A MERGE is listed by what its branches do, whatever the index: with only an update branch
      // it appears under the update option and not under the insert option.
      return ((statement.flags & kStmtMergeUpdate) != 0 && (options & kAnalysisUpdates) != 0) ||
             ((statement.flags & kStmtMergeInsert) != 0 && (options & kAnalysisInserts) != 0);
    case BlockStatementKind::kUpdateOrInsert:
      return (options & (kAnalysisInserts | kAnalysisUpdates)) != 0;
    default:
      return !IsSelectLike(statement.kind) || (options & kAnalysisSelects) != 0;
  }
}

std::string_view ActionText(const TQVSProcStatement& statement, std::size_t index) {
  const bool target = index == 0;
  switch (statement.kind) {
    case BlockStatementKind::kDelete:
      return target ? "DELETE" : "SELECT";
    case BlockStatementKind::kInsert:
      return target ? "INSERT" : "SELECT";
    case BlockStatementKind::kUpdate:
      return target ? "UPDATE" : "SELECT";
    case BlockStatementKind::kUpdateOrInsert:
      return "Update/Insert";
    case BlockStatementKind::kMerge: {
      const bool update = (statement.flags & kStmtMergeUpdate) != 0;
      const bool insert = (statement.flags & kStmtMergeInsert) != 0;
      // The final "UPDATE" also covers a MERGE with neither flag, but IsListed does not list such
      // a statement.
      return update && insert ? "Update/Insert" : insert ? "INSERT" : "UPDATE";
    }
    default:
      return "SELECT";
  }
}

int CharLength(const TFieldInfo& type) {
  // Prefers the length in characters, as a CHAR(10) in a four-byte character set takes 40 bytes;
  // the byte length serves when no character length is known.
  return type.char_length > 0 ? type.char_length : type.byte_length;
}

// Whether a selected column of SQL type `field.type` fits a variable of catalog type `var`.
bool Fits(const TFieldInfo& field, const TVar& var, const AnalysisDatabase& database) {
  const int t = var.data_type;
  const bool text = t == kTypeChar || t == kTypeVarChar;
  const auto one_of = [t](std::initializer_list<int> types) {
    return std::find(types.begin(), types.end(), t) != types.end();
  };
  // The lowest bit of an SQL type code only tells that the column may be null, so it is cleared
  // before comparing.
  const auto sql_type = static_cast<fb::SqlType>(field.type & ~1);
  switch (sql_type) {
    case fb::SqlType::kVarying:
    case fb::SqlType::kText:
      return (text && var.length >= CharLength(field)) || t == kTypeBlob;
    case fb::SqlType::kDouble:
      return one_of({kTypeInteger, kTypeBigInt, kTypeDouble}) || (text && var.length >= 30);
    case fb::SqlType::kFloat:
      return one_of({kTypeInteger, kTypeFloat, kTypeBigInt, kTypeDouble}) || (text && var.length >= 30);
    case fb::SqlType::kLong:
      // More than 10 means 11 characters, the length of -2147483648. In the same way a short needs
      // 6 for -32768 and a 64-bit integer 20 for -9223372036854775808.
      return one_of({kTypeInteger, kTypeFloat, kTypeBigInt, kTypeDouble}) || (text && var.length > 10);
    case fb::SqlType::kShort:
      return one_of({kTypeSmallInt, kTypeInteger, kTypeFloat, kTypeBigInt, kTypeDouble}) ||
             (text && var.length > 5);
    case fb::SqlType::kTimestamp:
    case fb::SqlType::kTime:
    case fb::SqlType::kDate: {
      const int kind = sql_type == fb::SqlType::kTimestamp ? kTypeTimestamp
                       : sql_type == fb::SqlType::kTime    ? kTypeTime
                                                           : kTypeDate;
      return one_of({kTypeDate, kTypeTime, kTypeDouble, kTypeTimestamp}) ||
             (text && var.length >= database.DateTextLength(kind));
    }
    case fb::SqlType::kBlob:
      return t == kTypeBlob;
    case fb::SqlType::kInt64:
      return one_of({kTypeBigInt, kTypeDouble}) || (text && var.length >= 20);
    default:
      // Column types not named above raise no warning.
      return true;
  }
}

// The type field receives a catalog code here, unlike a result column, which carries an SQL type
// code. The second argument of TypeText differs accordingly: false for variables, true for
// columns.
TFieldInfo VarType(const TVar& var) {
  TFieldInfo type;
  type.name = var.Name();
  type.type = var.data_type;
  type.scale = var.scale;
  type.sub_type = var.sub_type;
  type.char_length = var.length;
  type.byte_length = var.length;
  type.precision = var.precision;
  return type;
}

// Pairs result column i with target variable i.
std::string TypeWarnings(TParseContext& context, TQVSProcStatement& statement, AnalysisDatabase& database) {
  std::string lines;
  // Lines are joined with CR LF, and WriteStatement splits them at the same pair.
  const auto add = [&lines](const std::string& line) { lines += lines.empty() ? line : "\r\n" + line; };
  for (std::size_t i = 0; i < statement.target_vars.size(); ++i) {
    TVar* var = statement.target_vars[i];
    // An empty target still uses up its column, so the pairing of those after it does not shift.
    if (var == nullptr) {
      continue;
    }
    const std::string& name = var->Name();
    const std::string prefix = base::AsciiUpper(name.substr(0, 4));
    // Type 0 marks a record field whose type is not known yet. The table's column supplies it, and
    // since it is stored in the variable, later statements do not ask the database again.
    if (var->data_type == 0 && (prefix == "NEW." || prefix == "OLD.")) {
      if (const auto column = database.ColumnType(context.Root()->header.relation_name, name.substr(4))) {
        var->data_type = column->type;
        var->scale = column->scale;
        var->length = CharLength(*column);
        var->sub_type = column->sub_type;
      }
    }
    if (i >= statement.result_fields.size()) {
      // More targets than columns: the server refuses the statement; say which ones are left.
      add("(no column)  ->  " + name + " " + database.TypeText(VarType(*var), false));
      continue;
    }
    const TFieldInfo& field = statement.result_fields[i];
    if (!Fits(field, *var, database)) {
      add(field.name + " " + database.TypeText(field, true) + "  ->  " + name + " " +
          database.TypeText(VarType(*var), false));
    }
  }
  return std::string(TrimView(lines));
}

struct Preparation {
  bool done = false;
  std::string error;
};

// Runs the statement's server text through the database and keeps the outcome on the statement.
// Without a database it returns an error text, which ends up in the report as PrepareError.
Preparation Prepare(TParseContext& context, TQVSProcStatement& statement, AnalysisDatabase* database,
                    std::uint16_t options) {
  Preparation result{true, {}};
  if (database == nullptr) {
    result.error = std::string(kNoDatabase);
    return result;
  }
  // Positions of a statement refer to the text of the root context, also for statements of sub
  // contexts.
  const std::string text = AnalysisStatementText(statement, context.Root()->source_text);
  AnalysisDatabase::Prepared prepared =
      database->Prepare(text, (options & kAnalysisPlans) != 0, (options & kAnalysisDetailedPlans) != 0);
  result.error = prepared.error;
  if ((options & kAnalysisPlans) != 0) {
    statement.plan = prepared.plan;
  }
  if ((options & kAnalysisDetailedPlans) != 0) {
    statement.detailed_plan = prepared.detailed_plan;
  }
  const BlockStatementKind kind = statement.kind;
  // Types are compared only for kinds whose columns go into target variables, and only after a
  // successful prepare. The columns must be stored first, as TypeWarnings reads them from the
  // statement.
  if ((options & kAnalysisTypes) != 0 && prepared.error.empty() &&
      (kind == BlockStatementKind::kAssignment || kind == BlockStatementKind::kForSelect ||
       kind == BlockStatementKind::kSelect || kind == BlockStatementKind::kWith)) {
    statement.result_fields = std::move(prepared.columns);
    statement.type_warnings = TypeWarnings(context, statement, *database);
  }
  return result;
}

// Variables declared by domain or by a table's column take the type the database gives them.
void ResolveDeclaredTypes(TParseContext& root, AnalysisDatabase& database) {
  // Variables often share a domain, so each distinct domain or column is asked for once. A lookup
  // without a result is cached too, and its variables keep the type they had.
  std::map<std::string, std::optional<TFieldInfo>> cache;
  for (std::size_t i = 0; i < root.vars.Count(); ++i) {
    TVar& var = root.vars[i];
    const bool by_column = (var.flags & kVarTypeOfColumn) != 0;
    if ((var.flags & (kVarDomainTyped | kVarTypeOfColumn)) == 0 || var.DomainName().empty()) {
      continue;
    }
    const std::string key =
        by_column ? var.GetRelationNameText() + "." + var.GetDomainNameText() : var.GetDomainNameText();
    auto it = cache.find(key);
    if (it == cache.end()) {
      it = cache
               .emplace(key, by_column ? database.ColumnType(var.RelationName(), var.DomainName())
                                       : database.DomainType(var.DomainName()))
               .first;
    }
    if (const std::optional<TFieldInfo>& type = it->second) {
      var.data_type = type->type;
      var.scale = type->scale;
      var.sub_type = type->sub_type;
      var.precision = type->precision;
      var.length = CharLength(*type);
    }
  }
}

void WriteFindings(JsonWriter& json, const TParseContext& context, int severity) {
  for (std::size_t i = 0; i < context.errors.Count(); ++i) {
    const TParserError& error = context.errors[i];
    if (error.severity != severity) {
      continue;
    }
    json.BeginObject();
    json.Key("Message");
    json.String(error.GetMessageText());
    json.Key("StartPosition");
    json.Integer(error.position);
    json.Key("Length");
    json.Integer(error.length);
    json.EndObject();
  }
}

// Decides whether a key is written at all, so that the report holds no empty list of findings.
bool HasFindings(const TParseContext& context, int severity) {
  return severity == kSeverityError ? context.errors.ErrorCount() > 0 : context.errors.WarningCount() > 0;
}

// The statement's object, or nothing when none of its operations is listed.
bool WriteStatement(JsonWriter& json, TParseContext& context, TQVSProcStatement& statement,
                    AnalysisDatabase* database, std::uint16_t options) {
  // Cleared first, because a run without the matching option would otherwise leave the texts of an
  // earlier run in place.
  statement.plan.clear();
  statement.detailed_plan.clear();
  statement.type_warnings.clear();
  std::vector<std::size_t> listed;
  bool prepare = false;
  for (std::size_t i = 0; i < statement.affected_objects.size(); ++i) {
    // The marker entry stands for no real table and is passed over. The original indexes are kept
    // in listed, since ActionText needs to know which entry is number 0.
    if (statement.affected_objects[i].first == statement.marker_text || !IsListed(statement, i, options)) {
      continue;
    }
    listed.push_back(i);
    // An INSERT listed for nothing but its target table is not prepared; one listed table that it
    // reads is enough to change that.
    prepare = prepare || !(statement.kind == BlockStatementKind::kInsert && i == 0);
  }
  if (listed.empty()) {
    return false;
  }
  // Prepared once: every operation of a statement has the same plan and findings.
  Preparation preparation;
  if (prepare && (options & (kAnalysisPlans | kAnalysisDetailedPlans | kAnalysisTypes)) != 0) {
    preparation = Prepare(context, statement, database, options);
  }
  const std::string& source = context.Root()->source_text;
  // Start is limited to the text and end to the range from start on, so the length below cannot
  // become negative even when the positions are off.
  const auto start =
      static_cast<std::size_t>(std::clamp(statement.source_start, 0, static_cast<int>(source.size())));
  const auto end = static_cast<std::size_t>(
      std::clamp(statement.source_end, static_cast<int>(start), static_cast<int>(source.size())));
  json.BeginObject();
  json.Key("Statement");
  json.String(source.substr(start, end - start));
  json.Key("StartPosition");
  json.Integer(static_cast<std::int64_t>(start));
  json.Key("Length");
  json.Integer(static_cast<std::int64_t>(end - start));
  if (!preparation.error.empty()) {
    json.Key("PrepareError");
    json.String(preparation.error);
  }
  // Only the plain plan goes into the report; the detailed one stays on the statement.
  if ((options & kAnalysisPlans) != 0 && !statement.plan.empty()) {
    json.Key("Plan");
    json.String(statement.plan);
    if (PlanHasNatural(statement.plan)) {
      json.Key("PlanNatural");
      json.Boolean(true);
    }
  }
  if ((options & kAnalysisTypes) != 0 && !statement.type_warnings.empty()) {
    json.Key("TypeWarnings");
    json.BeginArray();
    std::string_view rest = statement.type_warnings;
    while (!rest.empty()) {
      const std::size_t line_end = rest.find("\r\n");
      json.String(rest.substr(0, line_end));
      // Moves past the CR LF pair, or empties the view after the last line, which ends the loop.
      rest = line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 2);
    }
    json.EndArray();
  }
  json.Key("Operations");
  json.BeginArray();
  for (const std::size_t i : listed) {
    json.BeginObject();
    json.Key("Action");
    json.String(ActionText(statement, i));
    json.Key("AffectedObject");
    json.String(statement.affected_objects[i].first);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  return true;
}

}  // namespace

// Reduces a statement to what the server can prepare. "FOR SELECT ID FROM T WHERE ID = NEW.ID INTO
// :X DO" becomes "SELECT ID FROM T WHERE ID = :ID". The steps build on one another: the cut comes
// last because ServerTextEnd returns an offset into the text as already stripped.
std::string AnalysisStatementText(const TQVSProcStatement& statement, std::string_view source) {
  const auto clamp = [&](int at) {
    return std::min(static_cast<std::size_t>(std::max(at, 0)), source.size());
  };
  const std::size_t start = clamp(statement.source_start);
  const std::size_t end = std::max(start, clamp(statement.source_end));
  const std::string replaced = RecordFieldsAsParameters(source.substr(start, end - start));
  std::string_view text = DropLeadingWord(DropLeadingWord(replaced, "FOR"), "RETURN");
  if (!text.empty() && text.back() == ';') {
    text.remove_suffix(1);
  }
  text = TrimView(text);
  // With the outer parentheses left on, the whole query would sit at depth 1, where ServerTextEnd
  // looks for no clause.
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    text = text.substr(1, text.size() - 2);
  }
  return std::string(TrimView(text.substr(0, ServerTextEnd(text, statement.kind))));
}

bool PlanHasNatural(std::string_view plan) {
  // The added blank in front lets a NATURAL at the very start pass the same test as one in "(T
  // NATURAL)".
  const std::string framed = " " + std::string(DropLeadingWord(plan, "PLAN")) + " ";
  const std::string upper = base::AsciiUpper(framed);
  for (std::size_t at = upper.find("NATURAL"); at != std::string::npos; at = upper.find("NATURAL", at + 1)) {
    // A preceding blank is required, so a name such as T_NATURAL does not count; the search then
    // goes on to the next occurrence.
    if (at > 0 && base::IsBlank(upper[at - 1])) {
      return true;
    }
  }
  return false;
}

// Returns an empty string for a sub context, whose statements belong to the report of its root,
// and also when there is nothing to report.
std::string BuildAnalysisJson(TParseContext& context, AnalysisDatabase* database, std::uint16_t options) {
  if (context.parent != nullptr) {
    return {};
  }
  // Has to run before the statements are written, as the type comparison reads the variables'
  // types.
  if ((options & kAnalysisTypes) != 0 && database != nullptr) {
    ResolveDeclaredTypes(context, *database);
  }
  std::vector<TParseContext*> contexts{&context};
  for (const auto& sub : context.sub_contexts) {
    contexts.push_back(sub.get());
  }
  JsonWriter json;
  json.BeginObject();
  bool any = false;
  if (HasFindings(context, kSeverityError)) {
    json.Key("SyntaxErrors");
    json.BeginArray();
    WriteFindings(json, context, kSeverityError);
    json.EndArray();
    any = true;
  }
  if ((options & kAnalysisWarnings) != 0 && HasFindings(context, kSeverityWarning)) {
    json.Key("SyntaxWarnings");
    json.BeginArray();
    WriteFindings(json, context, kSeverityWarning);
    json.EndArray();
    any = true;
  }
  // Written to a separate buffer, because only after the loop is it known whether the "Statements"
  // key is needed.
  JsonWriter statements;
  statements.BeginArray();
  bool any_statement = false;
  for (TParseContext* each : contexts) {
    for (std::size_t i = 0; i < each->statements.Count(); ++i) {
      // The |= always evaluates its right side; a short-circuiting || would stop writing after the
      // first statement listed.
      any_statement |= WriteStatement(statements, *each, *each->statements.GetItem(static_cast<int>(i)),
                                      database, options);
    }
  }
  statements.EndArray();
  if (any_statement) {
    json.Key("Statements");
    json.Raw(statements.Text());
    any = true;
  }
  json.EndObject();
  return any ? json.Text() : std::string();
}

}  // namespace qvs
