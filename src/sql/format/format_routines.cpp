// Routines: CREATE and ALTER of procedures, functions, triggers, packages and views, EXECUTE BLOCK,
// their headers, parameter lists and AS sections.
#include <algorithm>

#include "sql/format/format_engine.h"

namespace qvs {
namespace {

bool IsRoutineWord(const std::string& up) {
  return up == "PROCEDURE" || up == "FUNCTION" || up == "TRIGGER" || up == "VIEW" || up == "PACKAGE";
}

}  // namespace

bool PsqlFormatter::TryFormatRoutine() {
  std::string routine;
  const int first = engine_.NthKeywordAfter(engine_.i_, 1);
  if (IsRoutineWord(engine_.Up(first)) && engine_.IsKeyword(first)) {
    routine = engine_.Up(first);
  } else if (engine_.IsKw(engine_.i_, "CREATE") && engine_.IsKw(first, "OR") &&
             engine_.IsKw(engine_.NthKeywordAfter(engine_.i_, 2), "ALTER")) {
    const int third = engine_.NthKeywordAfter(engine_.i_, 3);
    if (engine_.IsKeyword(third) && IsRoutineWord(engine_.Up(third))) {
      routine = engine_.Up(third);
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
  if (routine == "PROCEDURE" || routine == "FUNCTION") {
    FormatParamList(false);
    FormatParamList(true);
  }
  FormatAsSection();
  // A routine without a body (EXTERNAL, a bare ALTER) is left to the top level.
  if (engine_.IsKw(IsInsignificant(engine_.Kind(engine_.i_)) ? engine_.NextSig(engine_.i_) : engine_.i_,
                   "BEGIN")) {
    engine_.SkipInsignificant();
    FormatBlock();
  }
  return true;
}

void PsqlFormatter::FormatRoutineHeader() {
  bool trigger_mode = false;
  while (engine_.Inside(engine_.i_)) {
    const SqlTokenKind kind = engine_.Kind(engine_.i_);
    if (kind == SqlTokenKind::kSemicolon || kind == SqlTokenKind::kOther) {
      return;
    }
    if (IsInsignificant(kind)) {
      engine_.SkipInsignificant();
      continue;
    }
    if (engine_.IsKw(engine_.i_, "TRIGGER")) {
      trigger_mode = true;
    }
    if (trigger_mode && engine_.IsKw(engine_.i_, "AS")) {
      return;
    }
    bool space_after = true;
    if (engine_.IsKw(engine_.i_, "ACTIVE") || engine_.IsKw(engine_.i_, "INACTIVE")) {
      if (engine_.Kind(engine_.NextSig(engine_.i_)) == SqlTokenKind::kSemicolon) {
        space_after = false;
      } else {
        engine_.LineBreak();
      }
    } else if (engine_.IsKw(engine_.i_, "PACKAGE")) {
      engine_.in_package_ = true;
    } else if (engine_.IsKw(engine_.i_, "SQL") && engine_.NextIsKw(engine_.i_, "SECURITY")) {
      engine_.LineBreak();
    }
    const bool is_name = engine_.IsWordOrQuoted(engine_.i_);
    engine_.EmitToken(engine_.i_);
    if (space_after) {
      engine_.Emit(" ");
    }
    const int next = engine_.NextSig(engine_.i_);
    ++engine_.i_;
    if (!trigger_mode &&
        (is_name || engine_.IsKw(next, "RETURNS") || engine_.Kind(next) == SqlTokenKind::kOpenBracket)) {
      return;
    }
  }
}

void PsqlFormatter::FormatParamList(bool returns) {
  engine_.SkipInsignificant();
  bool bare = false;
  if (returns) {
    if (!engine_.IsKw(engine_.i_, "RETURNS")) {
      return;
    }
    if (engine_.o_.InputOutput.CRLFBeforeRETURNS) {
      engine_.LineBreak();
    } else if (!engine_.out_.empty() && engine_.LastChar() != ' ') {
      engine_.Emit(" ");
    }
    engine_.Spaces(engine_.base_);
    engine_.EmitToken(engine_.i_++);
    engine_.Emit(" ");
    engine_.SkipInsignificant();
    // A function's result type has no brackets: it runs up to ";" or AS.
    bare = engine_.Kind(engine_.i_) != SqlTokenKind::kOpenBracket;
  } else if (engine_.Kind(engine_.i_) != SqlTokenKind::kOpenBracket) {
    return;
  }
  int longest = 0;
  const std::vector<int> names =
      engine_.o_.InputOutput.AlignTypeDefinitions && !bare ? ParamNames(longest) : std::vector<int>();
  int depth = bare ? 1 : 0;
  while (engine_.Inside(engine_.i_)) {
    const SqlTokenKind kind = engine_.Kind(engine_.i_);
    if (bare && depth == 1 && (kind == SqlTokenKind::kSemicolon || engine_.IsKw(engine_.i_, "AS"))) {
      return;
    }
    if (kind == SqlTokenKind::kBlankLines || kind == SqlTokenKind::kBlank) {
      if (kind == SqlTokenKind::kBlank && !engine_.AtLineStart()) {
        engine_.EmitToken(engine_.i_);
      }
      ++engine_.i_;
      continue;
    }
    if (engine_.AtLineStart() && depth >= 1) {
      engine_.Spaces(engine_.base_ + engine_.o_.InputOutput.Indent);
    }
    engine_.EmitToken(engine_.i_);
    if (!AfterParamToken(depth, names, longest)) {
      ++engine_.i_;
      return;
    }
    ++engine_.i_;
  }
}

// The tokens that start the parameters of the list at the current bracket (the first word of the
// list and of each item after a comma), and the length of the longest.
std::vector<int> PsqlFormatter::ParamNames(int& longest) const {
  std::vector<int> names;
  int depth = 0;
  bool expect_name = false;
  for (int j = engine_.i_; j < engine_.Count(); ++j) {
    const SqlTokenKind kind = engine_.Kind(j);
    if (IsInsignificant(kind)) {
      continue;
    }
    if (expect_name && depth == 1) {
      if (engine_.IsWordOrQuoted(j)) {
        names.push_back(j);
        longest = std::max(longest, static_cast<int>(engine_.Text(j).size()));
      }
      expect_name = false;
    }
    if (kind == SqlTokenKind::kOpenBracket) {
      expect_name = ++depth == 1;
    } else if (kind == SqlTokenKind::kCloseBracket && --depth <= 0) {
      break;
    } else if (kind == SqlTokenKind::kComma && depth == 1) {
      expect_name = true;
    }
  }
  return names;
}

// What follows a token of a parameter list; false after the bracket that closes the list.
bool PsqlFormatter::AfterParamToken(int& depth, const std::vector<int>& names, int longest) {
  const SqlTokenKind kind = engine_.Kind(engine_.i_);
  if (kind == SqlTokenKind::kOpenBracket) {
    // Markers inside the list are dropped, so they do not count as something between "(" and ")".
    int next = engine_.i_ + 1;
    while (engine_.Kind(next) == SqlTokenKind::kBlankLines) {
      ++next;
    }
    if (++depth == 1 && engine_.Kind(next) != SqlTokenKind::kCloseBracket) {
      engine_.NewLine();
    }
  } else if (kind == SqlTokenKind::kCloseBracket) {
    if (--depth <= 0) {
      return false;
    }
    engine_.SpaceAfter(engine_.i_);
  } else if (kind == SqlTokenKind::kComma && depth == 1) {
    if (!(engine_.Kind(engine_.i_ + 1) == SqlTokenKind::kBlank && engine_.Text(engine_.i_ + 1) == "\r\n")) {
      engine_.NewLine();
    }
  } else if (std::find(names.begin(), names.end(), engine_.i_) != names.end()) {
    engine_.Spaces(longest - static_cast<int>(engine_.Text(engine_.i_).size()) + 1);
  } else if (!engine_.AtLineStart()) {
    engine_.SpaceAfter(engine_.i_);
  }
  return true;
}

void PsqlFormatter::FormatSqlSecurity() {
  engine_.SkipInsignificant();
  if (!(engine_.IsKw(engine_.i_, "SQL") && engine_.NextIsKw(engine_.i_, "SECURITY"))) {
    return;
  }
  engine_.LineBreak();
  while (engine_.Inside(engine_.i_) && !engine_.IsKw(engine_.i_, "AS") &&
         !engine_.IsKw(engine_.i_, "EXTERNAL")) {
    if (IsInsignificant(engine_.Kind(engine_.i_))) {
      engine_.SkipInsignificant();
      continue;
    }
    engine_.Spaces(engine_.AtLineStart() ? engine_.base_ : 0);
    engine_.EmitToken(engine_.i_++);
    engine_.Emit(" ");
  }
}

void PsqlFormatter::FormatAsSection() {
  FormatSqlSecurity();
  engine_.SkipInsignificant();
  if (!engine_.IsKw(engine_.i_, "AS")) {
    return;
  }
  engine_.LineBreak();
  engine_.Spaces(engine_.base_);
  engine_.EmitToken(engine_.i_++);
  // A marker that follows counts this break as its first; where the marker is dropped the break
  // still stands.
  engine_.LineBreak();
  if (!engine_.IsKw(
          engine_.Kind(engine_.i_) == SqlTokenKind::kKeyword ? engine_.i_ : engine_.NextSig(engine_.i_),
          "DECLARE")) {
    return;
  }
  FormatDeclarations();
}

// The name a DECLARE declares; -1 for a cursor or a sub-routine.
int PsqlFormatter::DeclaredName(int declare) const {
  int name = engine_.NextSig(declare);
  if (engine_.IsKw(name, "VARIABLE")) {
    name = engine_.NextSig(name);
  }
  return engine_.IsWordOrQuoted(name) && !engine_.NextIsKw(name, "CURSOR") ? name : -1;
}

int PsqlFormatter::LongestDeclaredName() const {
  int longest = 0;
  for (int j = engine_.i_; j < engine_.Count(); ++j) {
    if (engine_.Kind(j) == SqlTokenKind::kSemicolon && engine_.NextIsKw(j, "BEGIN")) {
      break;
    }
    if (engine_.IsKw(j, "DECLARE") && DeclaredName(j) >= 0) {
      longest = std::max(longest, static_cast<int>(engine_.Text(DeclaredName(j)).size()));
    }
  }
  return longest;
}

// After a declaration: a comment that follows stays on its line, a comment's own line break is kept.
void PsqlFormatter::EndDeclarationLine(int following) {
  const SqlTokenKind next = engine_.Kind(following);
  if (IsComment(next)) {
    engine_.Emit(" ");
  } else if (next != SqlTokenKind::kBlank) {
    engine_.LineBreak();
  }
}

// The DECLARE section up to the body's BEGIN.
void PsqlFormatter::FormatDeclarations() {
  const int declare_indent = engine_.o_.DeclareSection.IndentBeforeDECLARE;
  const int longest = engine_.o_.DeclareSection.AlignTypeDefinitions ? LongestDeclaredName() : 0;
  int name = -1;
  while (engine_.Inside(engine_.i_)) {
    const SqlTokenKind kind = engine_.Kind(engine_.i_);
    if (kind == SqlTokenKind::kBlank || kind == SqlTokenKind::kBlankLines) {
      if (kind == SqlTokenKind::kBlankLines || !engine_.AtLineStart()) {
        engine_.EmitToken(engine_.i_);
      }
      ++engine_.i_;
      continue;
    }
    if (engine_.IsKw(engine_.i_, "BEGIN")) {
      return;
    }
    if (engine_.IsKw(engine_.i_, "DECLARE")) {
      name = DeclaredName(engine_.i_);
      if (!engine_.AtLineStart() && !engine_.out_.empty()) {
        engine_.LineBreak();
      }
      engine_.Spaces(engine_.base_ + declare_indent);
      engine_.EmitToken(engine_.i_);
      engine_.SpaceAfter(engine_.i_);
      ++engine_.i_;
      continue;
    }
    if (engine_.IsKw(engine_.i_, "SELECT")) {
      DeclaredCursorSelect();
      continue;
    }
    if (engine_.IsKw(engine_.i_, "PROCEDURE") || engine_.IsKw(engine_.i_, "FUNCTION") ||
        kind == SqlTokenKind::kSemicolon) {
      if (DeclarationEnds()) {
        return;
      }
      continue;
    }
    engine_.EmitToken(engine_.i_);
    if (engine_.i_ == name && longest > 0) {
      engine_.Spaces(longest - static_cast<int>(engine_.Text(engine_.i_).size()) + 1);
    } else if (!engine_.AtLineStart()) {
      engine_.SpaceAfter(engine_.i_);
    }
    ++engine_.i_;
  }
}

// A cursor's SELECT, on a line of its own or where it stands.
void PsqlFormatter::DeclaredCursorSelect() {
  if (engine_.o_.DeclareSection.CRLFBeforeSELECT) {
    engine_.NewLine();
    engine_.level_ =
        engine_.o_.DeclareSection.IndentBeforeDECLARE + engine_.o_.DeclareSection.IndentBeforeSELECT;
    engine_.Spaces(engine_.base_ + engine_.level_);
  } else {
    engine_.level_ = engine_.column_ - engine_.base_;
  }
  engine_.dml_.FormatSelect(engine_.column_);
  engine_.ResetLevel();
}

// A declaration's end: the ";" after a variable or a sub-routine's header, or a sub-routine with
// its body; true when the body's BEGIN follows.
bool PsqlFormatter::DeclarationEnds() {
  if (engine_.Kind(engine_.i_) == SqlTokenKind::kSemicolon) {
    engine_.EmitToken(engine_.i_);
    EndDeclarationLine(engine_.i_ + 1);
    const bool ends = engine_.NextIsKw(engine_.i_, "BEGIN");
    ++engine_.i_;
    if (!ends) {
      return false;
    }
  } else {
    const int saved_level = engine_.level_;
    engine_.level_ += engine_.o_.DeclareSection.IndentBeforeDECLARE;
    FormatSubRoutine(false);
    engine_.level_ = saved_level;
    if (engine_.Kind(engine_.i_) == SqlTokenKind::kSemicolon ||
        !engine_.IsKw(engine_.NextSig(engine_.i_ - 1), "BEGIN")) {
      return false;
    }
    EndDeclarationLine(engine_.i_);
  }
  engine_.SkipInsignificant();
  if (!engine_.AtLineStart()) {
    engine_.LineBreak();
  }
  return true;
}

void PsqlFormatter::FormatSubRoutine(bool in_package) {
  const int saved_base = engine_.base_;
  engine_.base_ +=
      in_package ? engine_.o_.General.BlockIndent : engine_.o_.DeclareSection.IndentBeforeDECLARE;
  FormatRoutineHeader();
  FormatParamList(false);
  FormatParamList(true);
  if (engine_.Kind(engine_.i_) != SqlTokenKind::kSemicolon) {
    FormatAsSection();
    if (engine_.IsKw(IsInsignificant(engine_.Kind(engine_.i_)) ? engine_.NextSig(engine_.i_) : engine_.i_,
                     "BEGIN")) {
      engine_.SkipInsignificant();
      FormatBlock();
    }
  }
  engine_.base_ = saved_base;
}

void PsqlFormatter::FormatExecuteBlock() {
  while (engine_.Inside(engine_.i_)) {
    if (IsInsignificant(engine_.Kind(engine_.i_))) {
      engine_.SkipInsignificant();
      continue;
    }
    const bool last = engine_.IsKw(engine_.i_, "BLOCK");
    engine_.IndentLine(0);
    engine_.EmitToken(engine_.i_++);
    engine_.Emit(" ");
    if (last) {
      break;
    }
  }
  FormatParamList(false);
  FormatParamList(true);
  FormatAsSection();
  if (engine_.IsKw(IsInsignificant(engine_.Kind(engine_.i_)) ? engine_.NextSig(engine_.i_) : engine_.i_,
                   "BEGIN")) {
    engine_.SkipInsignificant();
    FormatBlock();
  }
}

void PsqlFormatter::FormatView() {
  while (engine_.Inside(engine_.i_)) {
    if (IsInsignificant(engine_.Kind(engine_.i_))) {
      engine_.SkipInsignificant();
      continue;
    }
    if (engine_.Kind(engine_.i_) == SqlTokenKind::kSemicolon ||
        engine_.Kind(engine_.i_) == SqlTokenKind::kOpenBracket || engine_.IsKw(engine_.i_, "AS")) {
      break;
    }
    const bool is_name = engine_.IsWordOrQuoted(engine_.i_);
    engine_.EmitToken(engine_.i_++);
    engine_.Emit(" ");
    if (is_name) {
      break;
    }
  }
  FormatParamList(false);
  FormatAsSection();
  engine_.SkipInsignificant();
  if (engine_.IsKw(engine_.i_, "SELECT")) {
    engine_.dml_.FormatSelect(0);
  } else if (engine_.IsKw(engine_.i_, "WITH")) {
    engine_.dml_.FormatWith(0);
  }
}

}  // namespace qvs
