// Routines: CREATE and ALTER of procedures, functions, triggers, packages and views, EXECUTE BLOCK,
// their headers, parameter lists and AS sections.
#include <algorithm>

#include "scriptrunner/extract/format_engine.h"

namespace qvs {
namespace {

bool IsRoutineWord(const std::string& up) {
  return up == "PROCEDURE" || up == "FUNCTION" || up == "TRIGGER" || up == "VIEW" || up == "PACKAGE";
}

}  // namespace

bool FormatEngine::TryFormatRoutine() {
  std::string routine;
  const int first = NthKeywordAfter(i_, 1);
  if (IsRoutineWord(Up(first)) && IsKeyword(first)) {
    routine = Up(first);
  } else if (IsKw(i_, "CREATE") && IsKw(first, "OR") && IsKw(NthKeywordAfter(i_, 2), "ALTER")) {
    const int third = NthKeywordAfter(i_, 3);
    if (IsKeyword(third) && IsRoutineWord(Up(third))) {
      routine = Up(third);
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
  if (IsKw(IsInsignificant(Kind(i_)) ? NextSig(i_) : i_, "BEGIN")) {
    SkipInsignificant();
    FormatBlock();
  }
  return true;
}

void FormatEngine::FormatRoutineHeader() {
  bool trigger_mode = false;
  while (Inside(i_)) {
    const SqlTokenKind kind = Kind(i_);
    if (kind == SqlTokenKind::kSemicolon || kind == SqlTokenKind::kOther) {
      return;
    }
    if (IsInsignificant(kind)) {
      SkipInsignificant();
      continue;
    }
    if (IsKw(i_, "TRIGGER")) {
      trigger_mode = true;
    }
    if (trigger_mode && IsKw(i_, "AS")) {
      return;
    }
    bool space_after = true;
    if (IsKw(i_, "ACTIVE") || IsKw(i_, "INACTIVE")) {
      if (Kind(NextSig(i_)) == SqlTokenKind::kSemicolon) {
        space_after = false;
      } else {
        LineBreak();
      }
    } else if (IsKw(i_, "PACKAGE")) {
      in_package_ = true;
    } else if (IsKw(i_, "SQL") && NextIsKw(i_, "SECURITY")) {
      LineBreak();
    }
    const bool is_name = IsWordOrQuoted(i_);
    EmitToken(i_);
    if (space_after) {
      Emit(" ");
    }
    const int next = NextSig(i_);
    ++i_;
    if (!trigger_mode && (is_name || IsKw(next, "RETURNS") || Kind(next) == SqlTokenKind::kOpenBracket)) {
      return;
    }
  }
}

void FormatEngine::FormatParamList(bool returns) {
  SkipInsignificant();
  bool bare = false;
  if (returns) {
    if (!IsKw(i_, "RETURNS")) {
      return;
    }
    if (o_.InputOutput.CRLFBeforeRETURNS) {
      LineBreak();
    } else if (!out_.empty() && LastChar() != ' ') {
      Emit(" ");
    }
    Spaces(base_);
    EmitToken(i_++);
    Emit(" ");
    SkipInsignificant();
    // A function's result type has no brackets: it runs up to ";" or AS.
    bare = Kind(i_) != SqlTokenKind::kOpenBracket;
  } else if (Kind(i_) != SqlTokenKind::kOpenBracket) {
    return;
  }
  int longest = 0;
  const std::vector<int> names =
      o_.InputOutput.AlignTypeDefinitions && !bare ? ParamNames(longest) : std::vector<int>();
  int depth = bare ? 1 : 0;
  while (Inside(i_)) {
    const SqlTokenKind kind = Kind(i_);
    if (bare && depth == 1 && (kind == SqlTokenKind::kSemicolon || IsKw(i_, "AS"))) {
      return;
    }
    if (kind == SqlTokenKind::kBlankLines || kind == SqlTokenKind::kBlank) {
      if (kind == SqlTokenKind::kBlank && !AtLineStart()) {
        EmitToken(i_);
      }
      ++i_;
      continue;
    }
    if (AtLineStart() && depth >= 1) {
      Spaces(base_ + o_.InputOutput.Indent);
    }
    EmitToken(i_);
    if (!AfterParamToken(depth, names, longest)) {
      ++i_;
      return;
    }
    ++i_;
  }
}

// The tokens that start the parameters of the list at the current bracket (the first word of the
// list and of each item after a comma), and the length of the longest.
std::vector<int> FormatEngine::ParamNames(int& longest) const {
  std::vector<int> names;
  int depth = 0;
  bool expect_name = false;
  for (int j = i_; j < Count(); ++j) {
    const SqlTokenKind kind = Kind(j);
    if (IsInsignificant(kind)) {
      continue;
    }
    if (expect_name && depth == 1) {
      if (IsWordOrQuoted(j)) {
        names.push_back(j);
        longest = std::max(longest, static_cast<int>(Text(j).size()));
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
bool FormatEngine::AfterParamToken(int& depth, const std::vector<int>& names, int longest) {
  const SqlTokenKind kind = Kind(i_);
  if (kind == SqlTokenKind::kOpenBracket) {
    // Markers inside the list are dropped, so they do not count as something between "(" and ")".
    int next = i_ + 1;
    while (Kind(next) == SqlTokenKind::kBlankLines) {
      ++next;
    }
    if (++depth == 1 && Kind(next) != SqlTokenKind::kCloseBracket) {
      NewLine();
    }
  } else if (kind == SqlTokenKind::kCloseBracket) {
    if (--depth <= 0) {
      return false;
    }
    SpaceAfter(i_);
  } else if (kind == SqlTokenKind::kComma && depth == 1) {
    if (!(Kind(i_ + 1) == SqlTokenKind::kBlank && Text(i_ + 1) == "\r\n")) {
      NewLine();
    }
  } else if (std::find(names.begin(), names.end(), i_) != names.end()) {
    Spaces(longest - static_cast<int>(Text(i_).size()) + 1);
  } else if (!AtLineStart()) {
    SpaceAfter(i_);
  }
  return true;
}

void FormatEngine::FormatSqlSecurity() {
  SkipInsignificant();
  if (!(IsKw(i_, "SQL") && NextIsKw(i_, "SECURITY"))) {
    return;
  }
  LineBreak();
  while (Inside(i_) && !IsKw(i_, "AS") && !IsKw(i_, "EXTERNAL")) {
    if (IsInsignificant(Kind(i_))) {
      SkipInsignificant();
      continue;
    }
    Spaces(AtLineStart() ? base_ : 0);
    EmitToken(i_++);
    Emit(" ");
  }
}

void FormatEngine::FormatAsSection() {
  FormatSqlSecurity();
  SkipInsignificant();
  if (!IsKw(i_, "AS")) {
    return;
  }
  LineBreak();
  Spaces(base_);
  EmitToken(i_++);
  // A marker that follows counts this break as its first; where the marker is dropped the break
  // still stands.
  LineBreak();
  if (!IsKw(Kind(i_) == SqlTokenKind::kKeyword ? i_ : NextSig(i_), "DECLARE")) {
    return;
  }
  FormatDeclarations();
}

// The name a DECLARE declares; -1 for a cursor or a sub-routine.
int FormatEngine::DeclaredName(int declare) const {
  int name = NextSig(declare);
  if (IsKw(name, "VARIABLE")) {
    name = NextSig(name);
  }
  return IsWordOrQuoted(name) && !NextIsKw(name, "CURSOR") ? name : -1;
}

int FormatEngine::LongestDeclaredName() const {
  int longest = 0;
  for (int j = i_; j < Count(); ++j) {
    if (Kind(j) == SqlTokenKind::kSemicolon && NextIsKw(j, "BEGIN")) {
      break;
    }
    if (IsKw(j, "DECLARE") && DeclaredName(j) >= 0) {
      longest = std::max(longest, static_cast<int>(Text(DeclaredName(j)).size()));
    }
  }
  return longest;
}

// After a declaration: a comment that follows stays on its line, a comment's own line break is kept.
void FormatEngine::EndDeclarationLine(int following) {
  const SqlTokenKind next = Kind(following);
  if (IsComment(next)) {
    Emit(" ");
  } else if (next != SqlTokenKind::kBlank) {
    LineBreak();
  }
}

// The DECLARE section up to the body's BEGIN.
void FormatEngine::FormatDeclarations() {
  const int declare_indent = o_.DeclareSection.IndentBeforeDECLARE;
  const int longest = o_.DeclareSection.AlignTypeDefinitions ? LongestDeclaredName() : 0;
  int name = -1;
  while (Inside(i_)) {
    const SqlTokenKind kind = Kind(i_);
    if (kind == SqlTokenKind::kBlank || kind == SqlTokenKind::kBlankLines) {
      if (kind == SqlTokenKind::kBlankLines || !AtLineStart()) {
        EmitToken(i_);
      }
      ++i_;
      continue;
    }
    if (IsKw(i_, "BEGIN")) {
      return;
    }
    if (IsKw(i_, "DECLARE")) {
      name = DeclaredName(i_);
      if (!AtLineStart() && !out_.empty()) {
        LineBreak();
      }
      Spaces(base_ + declare_indent);
      EmitToken(i_);
      SpaceAfter(i_);
      ++i_;
      continue;
    }
    if (IsKw(i_, "SELECT")) {
      DeclaredCursorSelect();
      continue;
    }
    if (IsKw(i_, "PROCEDURE") || IsKw(i_, "FUNCTION") || kind == SqlTokenKind::kSemicolon) {
      if (DeclarationEnds()) {
        return;
      }
      continue;
    }
    EmitToken(i_);
    if (i_ == name && longest > 0) {
      Spaces(longest - static_cast<int>(Text(i_).size()) + 1);
    } else if (!AtLineStart()) {
      SpaceAfter(i_);
    }
    ++i_;
  }
}

// A cursor's SELECT, on a line of its own or where it stands.
void FormatEngine::DeclaredCursorSelect() {
  if (o_.DeclareSection.CRLFBeforeSELECT) {
    NewLine();
    level_ = o_.DeclareSection.IndentBeforeDECLARE + o_.DeclareSection.IndentBeforeSELECT;
    Spaces(base_ + level_);
  } else {
    level_ = column_ - base_;
  }
  FormatSelect(column_);
  ResetLevel();
}

// A declaration's end: the ";" after a variable or a sub-routine's header, or a sub-routine with
// its body; true when the body's BEGIN follows.
bool FormatEngine::DeclarationEnds() {
  if (Kind(i_) == SqlTokenKind::kSemicolon) {
    EmitToken(i_);
    EndDeclarationLine(i_ + 1);
    const bool ends = NextIsKw(i_, "BEGIN");
    ++i_;
    if (!ends) {
      return false;
    }
  } else {
    const int saved_level = level_;
    level_ += o_.DeclareSection.IndentBeforeDECLARE;
    FormatSubRoutine(false);
    level_ = saved_level;
    if (Kind(i_) == SqlTokenKind::kSemicolon || !IsKw(NextSig(i_ - 1), "BEGIN")) {
      return false;
    }
    EndDeclarationLine(i_);
  }
  SkipInsignificant();
  if (!AtLineStart()) {
    LineBreak();
  }
  return true;
}

void FormatEngine::FormatSubRoutine(bool in_package) {
  const int saved_base = base_;
  base_ += in_package ? o_.General.BlockIndent : o_.DeclareSection.IndentBeforeDECLARE;
  FormatRoutineHeader();
  FormatParamList(false);
  FormatParamList(true);
  if (Kind(i_) != SqlTokenKind::kSemicolon) {
    FormatAsSection();
    if (IsKw(IsInsignificant(Kind(i_)) ? NextSig(i_) : i_, "BEGIN")) {
      SkipInsignificant();
      FormatBlock();
    }
  }
  base_ = saved_base;
}

void FormatEngine::FormatExecuteBlock() {
  while (Inside(i_)) {
    if (IsInsignificant(Kind(i_))) {
      SkipInsignificant();
      continue;
    }
    const bool last = IsKw(i_, "BLOCK");
    IndentLine(0);
    EmitToken(i_++);
    Emit(" ");
    if (last) {
      break;
    }
  }
  FormatParamList(false);
  FormatParamList(true);
  FormatAsSection();
  if (IsKw(IsInsignificant(Kind(i_)) ? NextSig(i_) : i_, "BEGIN")) {
    SkipInsignificant();
    FormatBlock();
  }
}

void FormatEngine::FormatView() {
  while (Inside(i_)) {
    if (IsInsignificant(Kind(i_))) {
      SkipInsignificant();
      continue;
    }
    if (Kind(i_) == SqlTokenKind::kSemicolon || Kind(i_) == SqlTokenKind::kOpenBracket || IsKw(i_, "AS")) {
      break;
    }
    const bool is_name = IsWordOrQuoted(i_);
    EmitToken(i_++);
    Emit(" ");
    if (is_name) {
      break;
    }
  }
  FormatParamList(false);
  FormatAsSection();
  SkipInsignificant();
  if (IsKw(i_, "SELECT")) {
    FormatSelect(0);
  } else if (IsKw(i_, "WITH")) {
    FormatWith(0);
  }
}

}  // namespace qvs
