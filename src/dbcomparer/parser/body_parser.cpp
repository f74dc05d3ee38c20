/*
 * Reads the bodies of views, routines, triggers, packages, checks and expressions, and records a
 * dependency for the objects and columns they use. ReadBody does this in the middle of a script
 * and also cuts out the source text, while ParseObjectBody works on a source already stored. Both
 * go through WalkBody, which runs Walk twice over the same tokens: the first run fills learned_
 * with the relations of each scope, the second reopens the same scopes from it and looks names up
 * in objects_. scopes_, locals_, learned_ and body_object_ serve one body at a time, so WalkBody
 * must not be nested.
 */
#include "dbcomparer/parser/body_parser.h"

#include <utility>

#include "base/text/ascii_case.h"
#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/package.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/trigger.h"
#include "dbcomparer/model/view.h"

namespace dbc {
namespace {

// Compares the first four characters in any letter case, so rdb$database counts; a shorter name is
// compared whole and fails.
bool IsSystemName(const std::string& name) {
  return base::AsciiUpper(name.substr(0, 4)) == "RDB$";
}

// Words after which a FROM list is over.
bool EndsFromList(const SqlTokenizer& tz) {
  // ON is in the list although another JOIN may follow it: WalkScopes sets in_from again at that
  // JOIN.
  for (const std::string_view word : {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "PLAN", "ROWS", "INTO",
                                      "FOR", "ON", "OFFSET", "FETCH", "WITH", "DO"}) {
    if (tz.IsWord(word)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// ---- entry points ----

void TIbExParser::ReadBody(TDbObj& object, std::size_t start) {
  // These kinds have a single parenthesized expression as their body; the others have a SELECT or
  // a block after AS.
  const bool expression = object.Kind == ObjKind::Field || object.IsIndex() || object.IsConstraint();
  if (expression) {
    if (IsWord("CHECK") || IsWord("COMPUTED")) {
      Next();
    }
    if (IsWord("BY")) {
      Next();
    }
    std::string own_table;
    if (object.Kind == ObjKind::Field) {
      own_table = static_cast<TFldData&>(object).ParentName;
    } else if (object.IsIndex()) {
      own_table = static_cast<TIdxData&>(object).TableName;
    } else {
      own_table = static_cast<TCtrData&>(object).TableName;
    }
    const std::size_t body_start = Token().Start;
    if (Kind() != tok::kOpenParen) {
      Expect(tok::kOpenParen);
      return;
    }
    // The walk has to start on the opening parenthesis, because it ends when the depth falls back
    // to 0. The source keeps both parentheses: COMPUTED BY (A + B) stores (A + B).
    const std::size_t end = WalkBody(object, BodyShape::Expression, own_table);
    object.SetSource(tz_.SourceBetween(body_start, end));
    return;
  }
  // Without a start from the caller the source begins right after AS, which is still the current
  // token here, so this must come before Next().
  if (start == std::string::npos) {
    start = Token().End;
  }
  Next();  // AS
  const BodyShape shape = object.IsView() ? BodyShape::Select : BodyShape::Block;
  // Inside a block ";" separates the body's own statements; the body ends after its last END.
  const std::string terminator = tz_.Terminator();
  // With ";" as the script's terminator the first inner statement would look like the end of the
  // body. Switching to "^" turns ";" into an ordinary token, and BodyEnds then decides which one
  // closes the body.
  semicolon_ends_ = terminator == ";" && shape == BodyShape::Block;
  if (semicolon_ends_) {
    tz_.SetTerminator("^");
    // The current token was read under the old terminator, so it is read again under the new one.
    tz_.Reread();
  }
  std::vector<std::string> column_names;
  // The select list is read ahead and the tokenizer put back on SELECT, so the walk still sees the
  // whole body. The columns join the view only after the walk.
  if (object.IsView() && static_cast<TViwData&>(object).Columns.empty()) {
    const SqlScanState select = tz_.SaveState();
    column_names = SelectListNames();
    tz_.RestoreState(select);
  }
  const std::size_t end = WalkBody(object, shape, {});
  object.SetSource(tz_.SourceBetween(start, end));
  for (const std::string& name : column_names) {
    auto column = std::make_unique<TFldData>(objects_);
    column->SetName(name);
    static_cast<TViwData&>(object).AddColumn(std::move(column));
  }
  // The script's own terminator returns before the caller goes on, and the token that ended the
  // body is read again so that ";" counts as a terminator once more.
  if (semicolon_ends_) {
    tz_.SetTerminator(terminator);
    tz_.Reread();
    semicolon_ends_ = false;
  }
}

// Uses the same walks as ReadBody but only for their dependencies: the source is left as it is. An
// object without source is skipped.
void TIbExParser::ParseObjectBody(TDbObj& object) {
  std::string text = object.Source;
  if (object.IsDomain()) {
    text = static_cast<TDmnData&>(object).Body->CheckSource;
  }
  if (text.empty()) {
    return;
  }
  // With "^" as terminator and semicolon_ends_ off, the ";" inside a block just ends a statement,
  // and a block is walked to the end of the text.
  tz_.SetTerminator("^");
  tz_.Dialect = 3;
  tz_.ServerVersion = ServerOptions.SQLServerVersion;
  tz_.SetSource(text);
  Next();
  if (object.IsView()) {
    WalkBody(object, BodyShape::Select, {});
  } else if (object.Kind == ObjKind::Procedure || object.IsStoredFunction() || object.IsTrigger() ||
             object.IsPackage()) {
    if (object.IsTrigger() && IsWord("AS")) {
      Next();
    }
    WalkBody(object, BodyShape::Block, {});
  } else if (object.Kind == ObjKind::Field || object.IsIndex() || object.IsConstraint() ||
             object.IsDomain()) {
    std::string own_table;
    if (object.Kind == ObjKind::Field) {
      own_table = static_cast<TFldData&>(object).ParentName;
    } else if (object.IsIndex()) {
      own_table = static_cast<TIdxData&>(object).TableName;
    } else if (object.IsConstraint()) {
      own_table = static_cast<TCtrData&>(object).TableName;
    }
    WalkBody(object, BodyShape::Expression, own_table);
  } else {
    Error("Body parsing for DB-Obj: (" + object.GetCaption() + ") not implemented.");
  }
  // Drops the text once the walk is done, so the tokenizer does not keep an old body as its
  // source.
  tz_.SetSource({});
}

// While WalkBody runs, the message is prefixed with the object being read, such as "Trigger T1: "
// or "Field EMP/TOTAL: ". Kinds without a word of their own, such as packages, show just the name.
void TIbExParser::Error(const std::string& text) {
  if (body_object_ == nullptr) {
    TIbParser::Error(text);
    return;
  }
  std::string prefix;
  const TDbObj& object = *body_object_;
  if (object.Kind == ObjKind::Procedure || object.IsStoredFunction()) {
    prefix = "Procedure ";
  } else if (object.IsTrigger()) {
    prefix = "Trigger ";
  } else if (object.IsView()) {
    prefix = "View ";
  } else if (object.IsIndex()) {
    prefix = "Index ";
  } else if (object.IsConstraint()) {
    prefix = "Check-constraint ";
  } else if (object.Kind == ObjKind::Field) {
    prefix = "Field " + static_cast<const TFldData&>(object).ParentName + "/";
  }
  TIbParser::Error(prefix + object.Name + ": " + text);
}

// Collects one entry per select item, then reads the FROM list for aliases, then expands the
// stars. It moves the tokenizer, so the caller saves and restores its state.
std::vector<std::string> TIbExParser::SelectListNames() {
  std::vector<std::string> names;
  if (!IsWord("SELECT")) {
    return names;
  }
  Next();
  while (IsWord("DISTINCT") || IsWord("ALL") || IsWord("FIRST") || IsWord("SKIP")) {
    const bool counted = !IsWord("DISTINCT") && !IsWord("ALL");
    Next();
    if (counted) {
      Next();  // the count
    }
  }
  std::string name;
  std::string star_relation;
  bool star = false;
  int depth = 0;
  int parts = 0;  // tokens at depth 0 in the item
  const auto item_done = [&]() {
    // An item is kept as a plain name or as a marker: E.* becomes "*E" and a bare star becomes
    // "*". An item without a usable name becomes an empty entry.
    if (star) {
      // Every column of the relation: known only when there is one relation to take them from.
      names.push_back("*" + star_relation);
    } else {
      names.push_back(name);
    }
    name.clear();
    star_relation.clear();
    star = false;
    parts = 0;
  };
  for (; Kind() != tok::kEnd && !AtStatementEnd(); Next()) {
    // Only depth 0 counts, so the FROM in EXTRACT(YEAR FROM D) and the comma in COALESCE(A, B) do
    // not end an item.
    if (depth == 0 && (IsWord("FROM") || Kind() == tok::kComma)) {
      item_done();
      if (IsWord("FROM")) {
        break;
      }
      continue;
    }
    if (Kind() == tok::kOpenParen) {
      ++depth;
    } else if (Kind() == tok::kCloseParen) {
      --depth;
    }
    if (depth > 0 || Kind() == tok::kOpenParen || Kind() == tok::kCloseParen) {
      // UPPER(NAME) AS N first takes UPPER as the name, drops it at the parenthesis and ends with
      // N. COUNT(*) without an alias ends empty.
      name.clear();  // an expression: only an alias names it
      ++parts;
      continue;
    }
    if (Kind() == tok::kStar) {
      star = true;
    } else if (Kind() == tok::kIdent) {
      if (parts > 0 && !name.empty() && star) {
        star_relation.clear();
      }
      if (!star) {
        star_relation = Token().Text;
      }
      // The last identifier wins: E.NAME AS N passes through E and NAME and stays at N.
      name = Token().Text;
    } else if (Kind() == tok::kDot || IsWord("AS")) {
      // a qualified name keeps its last part; an alias follows AS
    } else {
      name.clear();
    }
    ++parts;
  }
  // The relations of the FROM list by their aliases, for the stars.
  std::map<std::string, std::string> aliases;
  std::string first_relation;
  // Starts on the word after FROM and follows commas only, so the list ends at the first JOIN,
  // WHERE or other word.
  for (Next(); Kind() == tok::kIdent;) {
    const std::string relation = Token().Text;
    first_relation = first_relation.empty() ? relation : first_relation;
    Next();
    if (IsWord("AS")) {
      Next();
    }
    if (Kind() == tok::kIdent) {
      aliases[Token().Text] = relation;
      Next();
    }
    if (Kind() != tok::kComma) {
      break;
    }
    Next();
  }
  // Stars are expanded from the one relation they name; any doubt leaves the list empty.
  std::vector<std::string> expanded;
  for (const std::string& entry : names) {
    // One unnamed item voids the whole result, since a partial list would give the view too few
    // columns.
    if (entry.empty()) {
      return {};
    }
    if (!entry.starts_with("*")) {
      expanded.push_back(entry);
      continue;
    }
    // For "*E" with FROM EMPLOYEE E, the alias map turns E into EMPLOYEE, whose fields are then
    // added in their own order.
    std::string relation = entry.substr(1);
    const auto alias = aliases.find(relation);
    if (relation.empty()) {
      relation = first_relation;
    } else if (alias != aliases.end()) {
      relation = alias->second;
    }
    // The relation must already be known here; an unknown one, or a procedure, leaves the list
    // empty.
    const TDbObj* const target = FindRelation(relation);
    if (target == nullptr) {
      return {};
    }
    if (target->IsTable()) {
      for (const auto& field : static_cast<const TTblData&>(*target).Fields) {
        expanded.push_back(field->Name);
      }
    } else if (target->IsView()) {
      for (const auto& column : static_cast<const TViwData&>(*target).Columns) {
        expanded.push_back(column->Name);
      }
    } else {
      return {};
    }
  }
  return expanded;
}

// ---- the walk ----

std::size_t TIbExParser::WalkBody(TDbObj& object, BodyShape shape, const std::string& own_table) {
  body_object_ = &object;
  locals_.clear();
  learned_.clear();
  // A select list uses columns before FROM names their table, so names cannot be resolved in one
  // go. Restoring this state makes the second walk meet the same offsets, which are the keys of
  // learned_. locals_ also carries over from the first walk.
  const SqlScanState begin = tz_.SaveState();
  Walk(object, shape, own_table, false);
  tz_.RestoreState(begin);
  Walk(object, shape, own_table, true);
  // A block or view stops before the token that ended it, which keeps the terminator out of the
  // source. An expression has already moved past its closing parenthesis, so its end comes from
  // last_end_.
  std::size_t end = Token().Start;
  if (shape == BodyShape::Expression) {
    end = last_end_;
  } else if (Kind() == tok::kEnd) {
    end = tz_.Source().size();
  }
  body_object_ = nullptr;
  scopes_.clear();
  return end;
}

bool TIbExParser::BodyEnds(BodyShape shape, int depth, int block_depth, bool block_seen) const {
  if (Kind() == tok::kTerminator) {
    return depth <= 0 && block_depth <= 0;
  }
  if (shape == BodyShape::Block && semicolon_ends_ && Kind() == tok::kSemicolon) {
    // In DECLARE VARIABLE X INTEGER; BEGIN ... END; the first ";" comes before any END, so
    // block_seen is false and the walk goes on. The last one finds block_seen set and both depths
    // at 0.
    return block_seen && depth <= 0 && block_depth <= 0;
  }
  return false;
}

// One walk over a body: where it stands in parentheses and blocks, and whether names are resolved.
struct TIbExParser::WalkState {
  BodyShape shape;
  bool resolve;
  int depth = 0;
  int block_depth = 0;
  bool block_seen = false;
  bool after_as = false;   // the token before was AS: an identifier now is an alias or a type
  Scope* scope = nullptr;  // the innermost scope
  // True when the token stands at the parenthesis depth of the innermost scope, which tells a
  // clause of the statement from words inside a function call.
  bool at_scope_level = false;
};

void TIbExParser::Walk(TDbObj& object, BodyShape shape, const std::string& own_table, bool resolve) {
  scopes_.clear();
  if (!own_table.empty()) {
    // The own table gets a scope without an opening word. The npos start marks it for CloseScopes,
    // so unqualified columns of a check or computed column can be found through the whole
    // expression.
    scopes_.push_back(Scope{std::string::npos, 0, {{own_table, {}}}, false});
  }
  WalkState walk{shape, resolve};
  while (Kind() != tok::kEnd && !BodyEnds(shape, walk.depth, walk.block_depth, walk.block_seen)) {
    // The flag lasts for one token only: it is cleared here and set again just when WalkNames
    // meets AS.
    const bool was_as = std::exchange(walk.after_as, false);
    // Fetched anew each round, because pushing or popping scopes_ invalidates the pointer. A step
    // that changes scopes_ does not return kNotMine, so no later step of the round gets a stale
    // one.
    walk.scope = scopes_.empty() ? nullptr : &scopes_.back();
    walk.at_scope_level = walk.scope != nullptr && walk.scope->depth == walk.depth;
    // Each step takes the tokens of its concern; the first that knows the token decides.
    WalkStep step = WalkStructure(walk);
    if (step == WalkStep::kNotMine) {
      step = WalkScopes(object, walk);
    }
    if (step == WalkStep::kNotMine) {
      step = WalkDependencies(object, walk);
    }
    if (step == WalkStep::kNotMine) {
      step = WalkNames(object, walk, was_as);
    }
    if (step == WalkStep::kBodyEnd) {
      return;
    }
    // Passed tokens and those no step knows are stepped over here; a taken one has been dealt
    // with, and moving on again would skip a token.
    if (step != WalkStep::kTaken) {
      Next();
    }
  }
}

void TIbExParser::CloseScopes(int level) {
  // The own table's scope sits at the bottom with start npos, so the loop stops there.
  while (!scopes_.empty() && scopes_.back().start != std::string::npos && scopes_.back().depth >= level) {
    scopes_.pop_back();
  }
}

void TIbExParser::OpenScope(std::size_t start, const WalkState& walk) {
  scopes_.push_back(Scope{start, walk.depth, {}, false});
  // The offset of the opening word links the two walks: a SELECT at offset 40 gets the relations
  // the first walk stored under 40, or an empty list if there were none.
  if (walk.resolve) {
    scopes_.back().relations = learned_[start];
  }
}

// Parentheses, blocks and statement ends, which open and close scopes; local declarations.
TIbExParser::WalkStep TIbExParser::WalkStructure(WalkState& walk) {
  if (Kind() == tok::kOpenParen) {
    ++walk.depth;
  } else if (Kind() == tok::kCloseParen) {
    --walk.depth;
    // Ends what was opened inside the parentheses. In A IN (SELECT B FROM U) the inner scope lives
    // at depth 1; depth drops to 0 and level 1 is closed, while the outer statement at 0 stays.
    CloseScopes(walk.depth + 1);
    if (walk.shape == BodyShape::Expression && walk.depth == 0) {
      // Must be noted before Next(), which replaces the closing parenthesis as the current token.
      last_end_ = Token().End;
      Next();
      return WalkStep::kBodyEnd;
    }
  } else if (Kind() == tok::kSemicolon || Kind() == tok::kTerminator) {
    CloseScopes(walk.depth);
  } else if (IsWord("BEGIN") || IsWord("CASE")) {
    // CASE counts like BEGIN because it is also closed by END; otherwise that END would be taken
    // for the end of a block.
    ++walk.block_depth;
  } else if (IsWord("END")) {
    --walk.block_depth;
    walk.block_seen = walk.block_seen || walk.block_depth <= 0;
    CloseScopes(walk.depth);
  } else if (IsWord("DO")) {
    // In FOR SELECT ... DO the query is over at DO, so names in the loop's statement are not
    // looked up in its relations.
    CloseScopes(walk.depth);
  } else if (IsWord("DECLARE")) {
    Next();
    if (IsWord("VARIABLE")) {
      Next();
    }
    if (Kind() == tok::kIdent) {
      // ResolveName checks locals_ for unqualified names, so a declared variable is not taken for
      // a column or generator of the same name.
      locals_.insert(Token().Text);
      Next();
    }
    return WalkStep::kTaken;
  } else {
    return WalkStep::kNotMine;
  }
  return WalkStep::kPassed;
}

// The statements that open a scope and the relations they name.
TIbExParser::WalkStep TIbExParser::WalkScopes(TDbObj& object, WalkState& walk) {
  Scope* const scope = walk.scope;
  if (IsWord("SELECT")) {
    OpenScope(Token().Start, walk);
    return WalkStep::kPassed;
  }
  // The depth test keeps the FROM of SUBSTRING(S FROM 2) from being read as a relation, as it
  // stands one level below its statement.
  if ((IsWord("FROM") || IsWord("JOIN")) && walk.at_scope_level) {
    scope->in_from = true;
    Next();
    ReadRelation(object, walk.resolve);
    return WalkStep::kTaken;
  }
  // Outside a FROM list the same comma merely separates columns or values, hence the in_from test.
  if (Kind() == tok::kComma && walk.at_scope_level && scope->in_from) {
    Next();
    ReadRelation(object, walk.resolve);
    return WalkStep::kTaken;
  }
  if (walk.at_scope_level && scope->in_from && EndsFromList(tz_)) {
    // Nothing is consumed here, yet the loop cannot hang: with in_from off, this branch does not
    // match the same word again.
    scope->in_from = false;
    return WalkStep::kTaken;  // the word itself is read again, outside the list
  }
  if (IsWord("UPDATE") || IsWord("DELETE") || IsWord("INSERT") || IsWord("MERGE")) {
    // Taken before Next() so that the scope is keyed by the verb itself, the same offset in both
    // walks.
    const std::size_t start = Token().Start;
    const bool is_update = IsWord("UPDATE");
    Next();
    if (is_update && IsWord("OR")) {
      Next();  // UPDATE OR INSERT
      Next();
    }
    if (IsWord("INTO") || IsWord("FROM")) {
      Next();
    }
    // A verb without a name opens no scope: in a MERGE, THEN INSERT (A, B) has a parenthesis here,
    // and the MERGE's own scope stays innermost.
    if (Kind() == tok::kIdent) {
      OpenScope(start, walk);
      ReadRelation(object, walk.resolve);
    }
    return WalkStep::kTaken;
  }
  // Adds the source of a MERGE to the scope its target opened. With USING (SELECT ...) the
  // parenthesis is left to WalkStructure, and the SELECT opens its own scope.
  if (IsWord("USING") && walk.at_scope_level) {
    Next();
    if (Kind() == tok::kIdent) {
      ReadRelation(object, walk.resolve);
    }
    return WalkStep::kTaken;
  }
  return WalkStep::kNotMine;
}

// Procedures, exceptions, generators and indices a body names.
TIbExParser::WalkStep TIbExParser::WalkDependencies(TDbObj& object, WalkState& walk) {
  const bool resolve = walk.resolve;
  if (IsWord("EXECUTE")) {
    Next();
    if (IsWord("PROCEDURE")) {
      Next();
      if (Kind() == tok::kIdent) {
        const std::string first = Token().Text;
        Next();
        // For PKG.PROC the dependency goes to the package, not to the procedure in it. The tokens
        // are consumed in both walks, but only the resolving one records.
        if (Kind() == tok::kDot) {
          Next();
          Next();
          if (resolve) {
            DependOnName(object, first, {ObjKind::Package});
          }
        } else if (resolve) {
          DependOnName(object, first, {ObjKind::Procedure});
        }
      }
    }
    return WalkStep::kTaken;
  }
  if (IsWord("EXCEPTION")) {
    Next();
    // EXCEPTION may stand alone to raise the current one again, and then there is nothing to
    // record.
    if (Kind() == tok::kIdent) {
      if (resolve) {
        DependOnName(object, Token().Text, {ObjKind::Exception});
      }
      Next();
    }
    return WalkStep::kTaken;
  }
  if (IsWord("GEN_ID") || IsIdentWord("NEXT") || IsWord("GENERATOR") || IsIdentWord("SEQUENCE")) {
    // GEN_ID(name, ...), NEXT VALUE FOR name, SET GENERATOR name, ALTER SEQUENCE name
    Next();
    while (Kind() == tok::kOpenParen || IsWord("VALUE") || IsWord("FOR")) {
      if (Kind() == tok::kOpenParen) {
        // This parenthesis is consumed here and does not reach WalkStructure, so it is counted by
        // hand. In GEN_ID(G, 1) depth goes to 1 here and back to 0 at the closing one.
        ++walk.depth;
      }
      Next();
    }
    if (Kind() == tok::kIdent) {
      if (resolve) {
        DependOnName(object, Token().Text, {ObjKind::Generator});
      }
      Next();
    }
    return WalkStep::kTaken;
  }
  if (IsWord("INDEX")) {
    Next();
    if (Kind() == tok::kOpenParen) {
      // Counted for the same reason, as the closing parenthesis of INDEX (I1, I2) is left to
      // WalkStructure.
      ++walk.depth;
      Next();
    }
    while (Kind() == tok::kIdent) {
      if (resolve) {
        DependOnName(object, Token().Text, {ObjKind::Index});
      }
      Next();
      if (Kind() != tok::kComma) {
        break;
      }
      Next();
    }
    return WalkStep::kTaken;
  }
  return WalkStep::kNotMine;
}

// Variables, aliases and the names of columns and objects.
TIbExParser::WalkStep TIbExParser::WalkNames(TDbObj& object, WalkState& walk, bool was_as) {
  // The colon marks a variable, so the name after it is skipped even if a column is called the
  // same.
  if (Kind() == tok::kColon) {
    Next();
    if (Kind() == tok::kIdent) {
      Next();  // a variable
    }
    return WalkStep::kTaken;
  }
  if (IsWord("AS")) {
    walk.after_as = true;
    return WalkStep::kPassed;
  }
  if (Kind() == tok::kIdent) {
    // Covers both SELECT A AS B and CAST(A AS D): the word after AS is not looked up.
    if (was_as) {
      Next();  // an alias or a type
      return WalkStep::kTaken;
    }
    ReadQualifiedName(object, walk.resolve);
    return WalkStep::kTaken;
  }
  return WalkStep::kNotMine;
}

void TIbExParser::ReadQualifiedName(TDbObj& object, bool resolve) {
  std::string qualifier;
  std::string name = Token().Text;
  Next();
  if (Kind() == tok::kDot) {
    Next();
    qualifier = name;
    // After a dot the token's text is taken whatever its kind, so a column named like a keyword
    // still works.
    name = Kind() == tok::kStar ? std::string("*") : Token().Text;
    if (Kind() == tok::kIdent || Kind() == tok::kStar || Kind() != tok::kEnd) {
      Next();
    }
  }
  if (!resolve) {
    return;
  }
  // The parenthesis stays the current token, so WalkStructure counts it and the arguments are
  // walked as names of their own.
  if (Kind() == tok::kOpenParen) {
    ResolveCall(object, qualifier, name);
  } else {
    ResolveName(object, qualifier, name);
  }
}

void TIbExParser::ReadRelation(TDbObj& object, bool resolve) {
  if (Kind() != tok::kIdent) {
    return;  // a derived table: its SELECT opens a scope of its own
  }
  std::string name = Token().Text;
  std::string package;
  Next();
  if (Kind() == tok::kDot) {
    Next();
    package = name;
    name = Token().Text;
    Next();
  }
  if (Kind() == tok::kOpenParen) {
    tz_.ReadParenthesizedFromToken();  // selectable procedure arguments
  }
  if (IsWord("AS")) {
    Next();
  }
  std::string alias;
  // ROWS reads as an identifier, so without this test FROM T ROWS 10 would make it the alias of T.
  if (Kind() == tok::kIdent && !(IsIdentWord("ROWS"))) {
    alias = Token().Text;
    Next();
  }
  if (scopes_.empty()) {
    return;
  }
  // The first walk only notes the relation under its scope; the second finds it there already and
  // records just the dependency.
  if (!resolve) {
    learned_[scopes_.back().start].push_back(Relation{name, alias});
    return;
  }
  if (!package.empty()) {
    DependOnName(object, package, {ObjKind::Package});
  } else {
    // The order is a priority: DependOnName stops at the first kind that has the name.
    DependOnName(object, name, {ObjKind::Table, ObjKind::View, ObjKind::Procedure});
  }
}

// ---- resolving names ----

TDbObj* TIbExParser::FindRelation(const std::string& name) const {
  // The table under construction is tried before objects_, so its own checks and computed columns
  // can refer to it.
  if (building_.table != nullptr && building_.table->Name == name) {
    return building_.table;
  }
  if (objects_ == nullptr) {
    return nullptr;
  }
  if (TDbObj* const table = objects_->FindObjectOfKinds(name, ObjKind::Table, ObjKind::View)) {
    return table;
  }
  return objects_->FindObjectOfKinds(name, ObjKind::Procedure, ObjKind::StoredFunction);
}

bool TIbExParser::HasColumn(const TDbObj& relation, const std::string& column) const {
  if (relation.IsTable()) {
    return static_cast<const TTblData&>(relation).FindField(column) != nullptr;
  }
  if (relation.IsView()) {
    return static_cast<const TViwData&>(relation).FindColumn(column) != nullptr;
  }
  // A selectable procedure offers its output parameters as columns.
  const auto& routine = static_cast<const TPrcData&>(relation);
  // The cast above relies on FindRelation, whose results are tables, views, procedures or stored
  // functions; a new kind there needs a branch here.
  for (const auto& param : routine.OutputParams) {
    if (param->Name == column) {
      return true;
    }
  }
  return false;
}

void TIbExParser::DependOnName(TDbObj& object, const std::string& name,
                               std::initializer_list<ObjKind> kinds) {
  if (objects_ == nullptr || IsSystemName(name)) {
    return;
  }
  for (const ObjKind kind : kinds) {
    if (kind == object.Kind && name == object.Name) {
      continue;  // an object never depends on itself
    }
    // A name that no kind has is ignored without an error.
    if (TDbObj* const target = objects_->FindObject(name, kind)) {
      AddDependency(&object, target);
      return;
    }
  }
}

void TIbExParser::ResolveCall(TDbObj& object, const std::string& qualifier, const std::string& name) {
  if (!qualifier.empty()) {
    DependOnName(object, qualifier, {ObjKind::Package});
    return;
  }
  if (objects_ == nullptr || IsSystemName(name)) {
    return;
  }
  TDbObj* const function = objects_->FindObjectOfKinds(name, ObjKind::StoredFunction, ObjKind::Udf);
  // A name found neither as a stored function nor as a UDF is dropped, and so is a function that
  // calls itself.
  if (function == nullptr || function == &object) {
    return;
  }
  AddDependency(&object, function);
  // A computed column's table uses the function too.
  if (object.Kind == ObjKind::Field) {
    AddDependency(static_cast<TFldData&>(object).ParentObject, function);
  }
}

void TIbExParser::ResolveName(TDbObj& object, const std::string& qualifier, const std::string& name) {
  if (objects_ == nullptr || IsSystemName(name) || IsSystemName(qualifier)) {
    return;
  }
  const auto depend = [&](TDbObj* relation, const std::string& column) {
    if (relation == nullptr) {
      return;
    }
    // E.* depends on the relation as a whole, which is passed on as an empty column name.
    AddDependency(&object, relation, column == "*" ? std::string() : column);
    // A view that shows a domain-typed column uses the domain too.
    if (object.IsView() && relation->IsTable() && column != "*") {
      if (const TFldData* const field = static_cast<TTblData*>(relation)->FindField(column);
          field != nullptr && !field->DomainName.empty()) {
        AddDependency(&object, objects_->FindDomain(field->DomainName));
      }
    }
  };
  // NEW and OLD stand for the row of the trigger's or constraint's table, so they are settled here
  // and not searched for among the scopes.
  if (qualifier == "NEW" || qualifier == "OLD") {
    if (object.IsTrigger()) {
      depend(FindRelation(static_cast<TTrgData&>(object).RelationName), name);
    } else if (object.IsConstraint()) {
      depend(FindRelation(static_cast<TCtrData&>(object).TableName), name);
    } else if (object.Kind == ObjKind::Procedure || object.IsStoredFunction()) {
      Error("NEW./OLD. context variables must be used within triggers only.");
    }
    return;
  }
  if (!qualifier.empty()) {
    // Goes from the innermost scope outwards, so a correlated subquery can use E.DEPT of the outer
    // statement, and an inner alias E hides an outer one.
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
      for (const Relation& relation : scope->relations) {
        if (relation.alias == qualifier || (relation.alias.empty() && relation.name == qualifier) ||
            relation.name == qualifier) {
          depend(FindRelation(relation.name), name);
          return;
        }
      }
    }
    return;
  }
  // Comes after the qualified case, so T.X is still a column when a variable X exists.
  if (locals_.contains(name)) {
    return;
  }
  // With no relation to search, a bare name can only match a generator.
  if (scopes_.empty() || scopes_.back().relations.empty()) {
    DependOnName(object, name, {ObjKind::Generator});
    return;
  }
  if (name == "*") {
    for (const Relation& relation : scopes_.back().relations) {
      depend(FindRelation(relation.name), name);
    }
    return;
  }
  // The nearest relation that has the column wins. HasColumn needs the relation and its columns to
  // be loaded already; a name found nowhere records nothing.
  for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
    for (const Relation& relation : scope->relations) {
      TDbObj* const target = FindRelation(relation.name);
      if (target != nullptr && HasColumn(*target, name)) {
        depend(target, name);
        return;
      }
    }
  }
}

}  // namespace dbc
