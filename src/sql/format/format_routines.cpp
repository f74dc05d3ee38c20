// Routines: CREATE and ALTER of procedures, functions, triggers, packages and views, EXECUTE BLOCK,
// their headers, parameter lists and AS sections.
#include <algorithm>

#include "sql/format/format_engine.h"

namespace qvs {
namespace {

// Compares exactly, so the caller must pass the upper-case form of the word.
bool IsRoutineWord(const std::string& up) {
  return up == "PROCEDURE" || up == "FUNCTION" || up == "TRIGGER" || up == "VIEW" || up == "PACKAGE";
}

}  // namespace

// Decides by looking ahead only, so on false the cursor has not moved and nothing was written.
// "CREATE PROCEDURE" is settled by the first keyword after the current one. For "CREATE OR ALTER
// PROCEDURE" the first two must be OR and ALTER, and the third names the routine.
bool PsqlFormatter::TryFormatRoutine() {
  std::string routine;
  const int first = cursor_.NthKeywordAfter(cursor_.Pos(), 1);
  if (IsRoutineWord(cursor_.Up(first)) && cursor_.IsKeyword(first)) {
    routine = cursor_.Up(first);
  } else if (cursor_.IsKw("CREATE") && cursor_.IsKw(first, "OR") &&
             cursor_.IsKw(cursor_.NthKeywordAfter(cursor_.Pos(), 2), "ALTER")) {
    const int third = cursor_.NthKeywordAfter(cursor_.Pos(), 3);
    if (cursor_.IsKeyword(third) && IsRoutineWord(cursor_.Up(third))) {
      routine = cursor_.Up(third);
    }
  }
  if (routine.empty()) {
    return false;
  }
  if (routine == "VIEW") {
    FormatView();
    return true;
  }
  FormatRoutineHeader();
  // A trigger needs no list step because its header runs on to AS. Both calls write no list when
  // theirs is absent, so either part may be left out.
  if (routine == "PROCEDURE" || routine == "FUNCTION") {
    FormatParamList(false);
    FormatParamList(true);
  }
  FormatAsSection();
  // A routine without a body (EXTERNAL, a bare ALTER) is left to the top level.
  if (cursor_.IsKw(IsInsignificant(cursor_.Kind()) ? cursor_.NextSig() : cursor_.Pos(), "BEGIN")) {
    engine_.SkipInsignificant();
    FormatBlock();
  }
  return true;
}

// Two rules end a header. A trigger's goes on to AS, as its table, events and position follow the
// name. Any other header ends after the name, leaving the parameter list to FormatParamList.
void PsqlFormatter::FormatRoutineHeader() {
  bool trigger_mode = false;
  while (cursor_.AtToken()) {
    const SqlTokenKind kind = cursor_.Kind();
    if (kind == SqlTokenKind::kSemicolon || kind == SqlTokenKind::kOther) {
      return;
    }
    if (IsInsignificant(kind)) {
      engine_.SkipInsignificant();
      continue;
    }
    if (cursor_.IsKw("TRIGGER")) {
      trigger_mode = true;
    }
    if (trigger_mode && cursor_.IsKw("AS")) {
      return;
    }
    bool space_after = true;
    // In "ALTER TRIGGER T INACTIVE;" the word stays on the line and the semicolon follows without
    // a space. Elsewhere it starts a new line.
    if (cursor_.IsKw("ACTIVE") || cursor_.IsKw("INACTIVE")) {
      if (cursor_.Kind(cursor_.NextSig()) == SqlTokenKind::kSemicolon) {
        space_after = false;
      } else {
        output_.LineBreak();
      }
    } else if (cursor_.IsKw("PACKAGE")) {
      // This flag makes FormatBlock treat PROCEDURE and FUNCTION in the body as routines of their
      // own.
      indent_.in_package = true;
    } else if (cursor_.IsKw("SQL") && cursor_.NextIsKw(cursor_.Pos(), "SECURITY")) {
      output_.LineBreak();
    }
    const bool is_name = cursor_.IsWordOrQuoted(cursor_.Pos());
    engine_.EmitToken(cursor_.Pos());
    if (space_after) {
      output_.Emit(" ");
    }
    const int next = cursor_.NextSig();
    cursor_.Advance();
    // A token right before "(" or RETURNS ends the header as well, which covers a name that is not
    // read as a word or quoted name.
    if (!trigger_mode &&
        (is_name || cursor_.IsKw(next, "RETURNS") || cursor_.Kind(next) == SqlTokenKind::kOpenBracket)) {
      return;
    }
  }
}

// Called with false for the input list and then with true for RETURNS. When the expected token is
// not there it returns and leaves that token for the next step.
void PsqlFormatter::FormatParamList(bool returns) {
  engine_.SkipInsignificant();
  bool bare = false;
  if (returns) {
    if (!cursor_.IsKw("RETURNS")) {
      return;
    }
    if (o_.InputOutput.CRLFBeforeRETURNS) {
      output_.LineBreak();
    } else if (!output_.Empty() && output_.LastChar() != ' ') {
      output_.Emit(" ");
    }
    output_.Spaces(indent_.base);
    engine_.EmitToken(cursor_.Take());
    output_.Emit(" ");
    engine_.SkipInsignificant();
    // A function's result type has no brackets: it runs up to ";" or AS.
    bare = cursor_.Kind() != SqlTokenKind::kOpenBracket;
  } else if (cursor_.Kind() != SqlTokenKind::kOpenBracket) {
    return;
  }
  int longest = 0;
  const std::vector<int> names =
      o_.InputOutput.AlignTypeDefinitions && !bare ? ParamNames(longest) : std::vector<int>();
  // A bare result type starts as if a bracket were already open. In "RETURNS VARCHAR(10) AS" the
  // depth goes 1, 2, 1, so the type's own bracket does not end the list and AS does.
  int depth = bare ? 1 : 0;
  while (cursor_.AtToken()) {
    const SqlTokenKind kind = cursor_.Kind();
    if (bare && depth == 1 && (kind == SqlTokenKind::kSemicolon || cursor_.IsKw("AS"))) {
      return;
    }
    // Blank-line markers are dropped. A source line break is written unless the line has just been
    // broken, which would leave an empty line.
    if (kind == SqlTokenKind::kBlankLines || kind == SqlTokenKind::kBlank) {
      if (kind == SqlTokenKind::kBlank && !output_.AtLineStart()) {
        engine_.EmitToken(cursor_.Pos());
      }
      cursor_.Advance();
      continue;
    }
    if (output_.AtLineStart() && depth >= 1) {
      output_.Spaces(indent_.base + o_.InputOutput.Indent);
    }
    engine_.EmitToken(cursor_.Pos());
    if (!AfterParamToken(depth, names, longest)) {
      cursor_.Advance();
      return;
    }
    cursor_.Advance();
  }
}

// The tokens that start the parameters of the list at the current bracket (the first word of the
// list and of each item after a comma), and the length of the longest.
std::vector<int> PsqlFormatter::ParamNames(int& longest) const {
  // Looks ahead from the opening bracket without moving the cursor. "(A INTEGER, LONG_NAME DATE)"
  // gives the positions of A and LONG_NAME and a longest of 9.
  std::vector<int> names;
  int depth = 0;
  bool expect_name = false;
  for (int j = cursor_.Pos(); j < cursor_.Count(); ++j) {
    const SqlTokenKind kind = cursor_.Kind(j);
    if (IsInsignificant(kind)) {
      continue;
    }
    if (expect_name && depth == 1) {
      if (cursor_.IsWordOrQuoted(j)) {
        names.push_back(j);
        longest = std::max(longest, static_cast<int>(cursor_.Text(j).size()));
      }
      // The first significant token of an item uses up the chance, name or not, so a later word
      // such as the type is not mistaken for a name.
      expect_name = false;
    }
    if (kind == SqlTokenKind::kOpenBracket) {
      expect_name = ++depth == 1;
    } else if (kind == SqlTokenKind::kCloseBracket && --depth <= 0) {
      break;
    } else if (kind == SqlTokenKind::kComma && depth == 1) {
      // The comma in NUMERIC(15, 2) is at depth 2 and starts no new parameter.
      expect_name = true;
    }
  }
  return names;
}

// What follows a token of a parameter list; false after the bracket that closes the list.
bool PsqlFormatter::AfterParamToken(int& depth, const std::vector<int>& names, int longest) {
  const SqlTokenKind kind = cursor_.Kind();
  if (kind == SqlTokenKind::kOpenBracket) {
    // Markers inside the list are dropped, so they do not count as something between "(" and ")".
    int next = cursor_.Pos() + 1;
    while (cursor_.Kind(next) == SqlTokenKind::kBlankLines) {
      ++next;
    }
    // An empty "()" stays together on one line, and brackets deeper in the list, such as a type's
    // length, cause no break.
    if (++depth == 1 && cursor_.Kind(next) != SqlTokenKind::kCloseBracket) {
      engine_.NewLine();
    }
  } else if (kind == SqlTokenKind::kCloseBracket) {
    if (--depth <= 0) {
      return false;
    }
    engine_.SpaceAfter(cursor_.Pos());
  } else if (kind == SqlTokenKind::kComma && depth == 1) {
    // When the source already breaks the line after the comma, that token is next and
    // FormatParamList writes it.
    if (!(cursor_.Kind(cursor_.Pos() + 1) == SqlTokenKind::kBlank &&
          cursor_.Text(cursor_.Pos() + 1) == "\r\n")) {
      engine_.NewLine();
    }
  } else if (std::find(names.begin(), names.end(), cursor_.Pos()) != names.end()) {
    // Pads so that the types line up. With a longest of 9, A gets 9 - 1 + 1 = 9 spaces and
    // LONG_NAME gets 1, so both types start 10 columns after the names do.
    output_.Spaces(longest - static_cast<int>(cursor_.Text(cursor_.Pos()).size()) + 1);
  } else if (!output_.AtLineStart()) {
    engine_.SpaceAfter(cursor_.Pos());
  }
  return true;
}

void PsqlFormatter::FormatSqlSecurity() {
  engine_.SkipInsignificant();
  // Both words are needed, and nothing but blanks and comments has been passed if they are not
  // there, so FormatAsSection can carry on from here.
  if (!(cursor_.IsKw("SQL") && cursor_.NextIsKw(cursor_.Pos(), "SECURITY"))) {
    return;
  }
  output_.LineBreak();
  while (cursor_.AtToken() && !cursor_.IsKw("AS") && !cursor_.IsKw("EXTERNAL")) {
    if (IsInsignificant(cursor_.Kind())) {
      engine_.SkipInsignificant();
      continue;
    }
    output_.Spaces(output_.AtLineStart() ? indent_.base : 0);
    engine_.EmitToken(cursor_.Take());
    output_.Emit(" ");
  }
}

void PsqlFormatter::FormatAsSection() {
  FormatSqlSecurity();
  engine_.SkipInsignificant();
  if (!cursor_.IsKw("AS")) {
    return;
  }
  output_.LineBreak();
  output_.Spaces(indent_.base);
  engine_.EmitToken(cursor_.Take());
  // A marker that follows counts this break as its first; where the marker is dropped the break
  // still stands.
  output_.LineBreak();
  // Peeks past comments without taking them, so those between AS and the first DECLARE are written
  // by FormatDeclarations.
  if (!cursor_.IsKw(cursor_.Kind() == SqlTokenKind::kKeyword ? cursor_.Pos() : cursor_.NextSig(),
                    "DECLARE")) {
    return;
  }
  FormatDeclarations();
}

// The name a DECLARE declares; -1 for a cursor or a sub-routine.
int PsqlFormatter::DeclaredName(int declare) const {
  // The word VARIABLE is optional, so "DECLARE X INTEGER" and "DECLARE VARIABLE X INTEGER" both
  // give X, while "DECLARE C CURSOR" gives -1 and C is not padded.
  int name = cursor_.NextSig(declare);
  if (cursor_.IsKw(name, "VARIABLE")) {
    name = cursor_.NextSig(name);
  }
  return cursor_.IsWordOrQuoted(name) && !cursor_.NextIsKw(name, "CURSOR") ? name : -1;
}

// Scans ahead to the first semicolon followed by BEGIN, because the padding of the first name
// already depends on the longest one.
int PsqlFormatter::LongestDeclaredName() const {
  int longest = 0;
  for (int j = cursor_.Pos(); j < cursor_.Count(); ++j) {
    if (cursor_.Kind(j) == SqlTokenKind::kSemicolon && cursor_.NextIsKw(j, "BEGIN")) {
      break;
    }
    if (cursor_.IsKw(j, "DECLARE") && DeclaredName(j) >= 0) {
      longest = std::max(longest, static_cast<int>(cursor_.Text(DeclaredName(j)).size()));
    }
  }
  return longest;
}

// After a declaration: a comment that follows stays on its line, a comment's own line break is kept.
void PsqlFormatter::EndDeclarationLine(int following) {
  const SqlTokenKind next = cursor_.Kind(following);
  if (IsComment(next)) {
    // A blank token is itself the line break and is written by the loop in FormatDeclarations, so
    // no second break is added for it.
    output_.Emit(" ");
  } else if (next != SqlTokenKind::kBlank) {
    output_.LineBreak();
  }
}

// The DECLARE section up to the body's BEGIN.
void PsqlFormatter::FormatDeclarations() {
  const int declare_indent = o_.DeclareSection.IndentBeforeDECLARE;
  // Zero also serves as the switch that turns the padding off in the loop below.
  const int longest = o_.DeclareSection.AlignTypeDefinitions ? LongestDeclaredName() : 0;
  int name = -1;
  while (cursor_.AtToken()) {
    const SqlTokenKind kind = cursor_.Kind();
    // Unlike in a parameter list, blank lines between declarations are kept.
    if (kind == SqlTokenKind::kBlank || kind == SqlTokenKind::kBlankLines) {
      if (kind == SqlTokenKind::kBlankLines || !output_.AtLineStart()) {
        engine_.EmitToken(cursor_.Pos());
      }
      cursor_.Advance();
      continue;
    }
    if (cursor_.IsKw("BEGIN")) {
      return;
    }
    if (cursor_.IsKw("DECLARE")) {
      name = DeclaredName(cursor_.Pos());
      if (!output_.AtLineStart() && !output_.Empty()) {
        output_.LineBreak();
      }
      output_.Spaces(indent_.base + declare_indent);
      engine_.EmitToken(cursor_.Pos());
      engine_.SpaceAfter(cursor_.Pos());
      cursor_.Advance();
      continue;
    }
    if (cursor_.IsKw("SELECT")) {
      DeclaredCursorSelect();
      continue;
    }
    if (cursor_.IsKw("PROCEDURE") || cursor_.IsKw("FUNCTION") || kind == SqlTokenKind::kSemicolon) {
      if (DeclarationEnds()) {
        return;
      }
      continue;
    }
    engine_.EmitToken(cursor_.Pos());
    if (cursor_.Pos() == name && longest > 0) {
      output_.Spaces(longest - static_cast<int>(cursor_.Text(cursor_.Pos()).size()) + 1);
    } else if (!output_.AtLineStart()) {
      engine_.SpaceAfter(cursor_.Pos());
    }
    cursor_.Advance();
  }
}

// A cursor's SELECT, on a line of its own or where it stands.
void PsqlFormatter::DeclaredCursorSelect() {
  if (o_.DeclareSection.CRLFBeforeSELECT) {
    engine_.NewLine();
    indent_.level = o_.DeclareSection.IndentBeforeDECLARE + o_.DeclareSection.IndentBeforeSELECT;
    output_.Spaces(indent_.base + indent_.level);
  } else {
    // The SELECT stays on its line and its further lines are placed relative to it. After "DECLARE
    // C CURSOR FOR " from column 0 with base 0, the level becomes 21.
    indent_.level = output_.Column() - indent_.base;
  }
  dml_.FormatSelect(output_.Column());
  indent_.ResetLevel();
}

// A declaration's end: the ";" after a variable or a sub-routine's header, or a sub-routine with
// its body; true when the body's BEGIN follows.
bool PsqlFormatter::DeclarationEnds() {
  if (cursor_.Kind() == SqlTokenKind::kSemicolon) {
    engine_.EmitToken(cursor_.Pos());
    EndDeclarationLine(cursor_.Pos() + 1);
    // Asked before the cursor moves, since the look-ahead starts from the semicolon.
    const bool ends = cursor_.NextIsKw(cursor_.Pos(), "BEGIN");
    cursor_.Advance();
    if (!ends) {
      return false;
    }
  } else {
    const int saved_level = indent_.level;
    indent_.level += o_.DeclareSection.IndentBeforeDECLARE;
    FormatSubRoutine(false);
    indent_.level = saved_level;
    // A semicolon left here is handled on the loop's next turn. Searching from one token back lets
    // the current token itself count as the BEGIN.
    if (cursor_.Kind() == SqlTokenKind::kSemicolon ||
        !cursor_.IsKw(cursor_.NextSig(cursor_.Pos() - 1), "BEGIN")) {
      return false;
    }
    EndDeclarationLine(cursor_.Pos());
  }
  engine_.SkipInsignificant();
  if (!output_.AtLineStart()) {
    output_.LineBreak();
  }
  return true;
}

// Shifts the base and not just the level, because FormatBlock resets the level and puts the last
// END at the base. In a package with base 0 and BlockIndent 2, the routine's BEGIN and END stand
// at 2 and its statements at 4.
void PsqlFormatter::FormatSubRoutine(bool in_package) {
  const int saved_base = indent_.base;
  indent_.base += in_package ? o_.General.BlockIndent : o_.DeclareSection.IndentBeforeDECLARE;
  FormatRoutineHeader();
  FormatParamList(false);
  FormatParamList(true);
  // A semicolon right after the header means a declaration without a body, and the caller writes
  // it.
  if (cursor_.Kind() != SqlTokenKind::kSemicolon) {
    FormatAsSection();
    if (cursor_.IsKw(IsInsignificant(cursor_.Kind()) ? cursor_.NextSig() : cursor_.Pos(), "BEGIN")) {
      engine_.SkipInsignificant();
      FormatBlock();
    }
  }
  indent_.base = saved_base;
}

// Has no name to find, so the words up to and including BLOCK are written here. The rest follows
// the same steps as a procedure.
void PsqlFormatter::FormatExecuteBlock() {
  while (cursor_.AtToken()) {
    if (IsInsignificant(cursor_.Kind())) {
      engine_.SkipInsignificant();
      continue;
    }
    const bool last = cursor_.IsKw("BLOCK");
    engine_.IndentLine(0);
    engine_.EmitToken(cursor_.Take());
    output_.Emit(" ");
    if (last) {
      break;
    }
  }
  FormatParamList(false);
  FormatParamList(true);
  FormatAsSection();
  if (cursor_.IsKw(IsInsignificant(cursor_.Kind()) ? cursor_.NextSig() : cursor_.Pos(), "BEGIN")) {
    engine_.SkipInsignificant();
    FormatBlock();
  }
}

// Stops after the view's name, or before "(", AS or a semicolon. A column list goes through the
// same rules as input parameters, and the query then starts at column 0.
void PsqlFormatter::FormatView() {
  while (cursor_.AtToken()) {
    if (IsInsignificant(cursor_.Kind())) {
      engine_.SkipInsignificant();
      continue;
    }
    if (cursor_.Kind() == SqlTokenKind::kSemicolon || cursor_.Kind() == SqlTokenKind::kOpenBracket ||
        cursor_.IsKw("AS")) {
      break;
    }
    const bool is_name = cursor_.IsWordOrQuoted(cursor_.Pos());
    engine_.EmitToken(cursor_.Take());
    output_.Emit(" ");
    if (is_name) {
      break;
    }
  }
  FormatParamList(false);
  FormatAsSection();
  engine_.SkipInsignificant();
  if (cursor_.IsKw("SELECT")) {
    dml_.FormatSelect(0);
  } else if (cursor_.IsKw("WITH")) {
    dml_.FormatWith(0);
  }
}

}  // namespace qvs
