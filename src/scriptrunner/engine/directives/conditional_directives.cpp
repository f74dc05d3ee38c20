// {$IF...}, {$ELSE} and {$ENDIF}: frames that switch the execution of the following statements on
// and off. A frame is evaluated once it is needed and keeps a definite result.
#include <algorithm>
#include <array>
#include <charconv>

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "fb/statement.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/statement_context.h"
#include "scriptrunner/toolbox/version_info.h"
#include "sql/sql_text.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

using CK = ConditionalKind;
using CS = ConditionState;

using base::IsBlank;

// The text up to the first blank or control character, and the trimmed rest.
std::pair<std::string, std::string> SplitFirstWord(const std::string& text) {
  // Leading blanks are not skipped, so text that starts with one gives an empty word. Without any
  // blank the whole text is the word and the rest is empty.
  const auto end = std::find_if(text.begin(), text.end(), IsBlank);
  return {std::string(text.begin(), end), base::Trim(std::string(end, text.end()))};
}

// Accepts the text only if all of it is one decimal number: "-803" gives -803, while "12a", "+5",
// an empty text and a number too large for long long give nullopt.
std::optional<long long> ParseInteger(const std::string& text) {
  long long value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

// Reads up to four numbers separated by dots or commas. Missing or non-numeric parts count as 0
// and a fifth part is ignored: "2021.10" becomes {2021, 10, 0, 0}.
std::array<long long, 4> VersionParts(const std::string& version) {
  std::array<long long, 4> parts{};
  std::size_t start = 0;
  for (auto& part : parts) {
    // After the last part start is size + 1, which ends the loop and leaves the other parts 0.
    // With a trailing dot start equals size, and the empty part is read as 0.
    if (start > version.size()) {
      break;
    }
    const std::size_t end = std::min(version.find_first_of(".,", start), version.size());
    part = ParseInteger(base::Trim(version.substr(start, end - start))).value_or(0);
    start = end + 1;
  }
  return parts;
}

// The comparison is exact, so the name must come in upper case. ELSE and ENDIF are not in the
// table, because they act on an open frame instead of starting one.
std::optional<ConditionalKind> DirectiveKind(const std::string& name) {
  static const std::pair<const char*, ConditionalKind> kKinds[] = {
      {"IFEXISTS", CK::kIfExists},   {"IFNEXISTS", CK::kIfNotExists}, {"IFNOTEXISTS", CK::kIfNotExists},
      {"IFERROR", CK::kIfError},     {"IFERR", CK::kIfError},         {"IFGDSCODE", CK::kIfGdsCode},
      {"IFSQLCODE", CK::kIfSqlCode}, {"IFQVSVER", CK::kIfQvsVersion}, {"IFQVSVERSION", CK::kIfQvsVersion},
  };
  for (const auto& [word, kind] : kKinds) {
    if (name == word) {
      return kind;
    }
  }
  return std::nullopt;
}

// Builds the system table query that returns a row when the object exists. The literal must
// already be quoted, the word in upper case; an unknown word gives an empty text, which the caller
// turns into an error.
std::string ObjectQuery(const std::string& word, const std::string& literal) {
  static const std::pair<const char*, const char*> kQueries[] = {
      {"DOMAIN", "SELECT RDB$FIELD_NAME FROM RDB$FIELDS WHERE RDB$FIELD_NAME = %"},
      {"TABLE",
       "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE (RDB$VIEW_BLR IS NULL) AND (RDB$RELATION_NAME = "
       "%)"},
      {"VIEW",
       "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE (RDB$VIEW_BLR IS NOT NULL) AND "
       "(RDB$RELATION_NAME = %)"},
      {"TRIGGER", "SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = %"},
      {"PROCEDURE", "SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = %"},
      {"GENERATOR", "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = %"},
      {"EXCEPTION", "SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = %"},
      {"UDF", "SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = %"},
      {"ROLE", "SELECT RDB$ROLE_NAME FROM RDB$ROLES WHERE RDB$ROLE_NAME = %"},
      {"INDEX", "SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$INDEX_NAME = %"},
      {"PACKAGE", "SELECT RDB$PACKAGE_NAME FROM RDB$PACKAGES WHERE RDB$PACKAGE_NAME = %"},
  };
  for (const auto& [name, query] : kQueries) {
    if (word == name) {
      std::string text = query;
      // The placeholder is found before the literal goes in, so a percent sign within the name
      // stays as it is.
      return text.replace(text.find('%'), 1, literal);
    }
  }
  return {};
}

// Doubles the quotes inside, so that A'B becomes 'A''B' and the name cannot end the literal early.
std::string SqlLiteral(const std::string& text) {
  return "'" + StrReplace(text, "'", "''", kReplaceAll) + "'";
}

}  // namespace

// The arrays compare from the first part on, and missing parts are 0, so "2.0" equals "2".
bool CompareServerVersion(const std::string& program_version, const std::string& given_version,
                          const std::string& op) {
  // Part by part: 2021.10 is above 2021.9.
  const auto program = VersionParts(program_version);
  const auto given = VersionParts(given_version);
  if (op == "=") {
    return program == given;
  }
  if (op == "<") {
    return program < given;
  }
  if (op == ">") {
    return program > given;
  }
  if (op == "<=") {
    return program <= given;
  }
  if (op == ">=") {
    return program >= given;
  }
  if (op == "<>" || op == "!=") {
    return program != given;
  }
  // An unknown operator makes the condition false without an error.
  return false;
}

namespace {

bool EvaluateObjectCondition(StatementContext& context, TConditionalDirective& frame, const std::string& word,
                             const std::string& rest) {
  std::string query_text;
  if (word == "SELECT") {
    query_text = frame.Argument;
  } else {
    // The server stores unquoted names in upper case, so a plain name is raised to match; a
    // double-quoted one keeps its case.
    const std::string name =
        !rest.empty() && rest[0] == '"' ? DequotedStr(rest, '"') : base::Utf8UpperCase(rest);
    query_text = ObjectQuery(word, SqlLiteral(name));
  }
  try {
    if (query_text.empty()) {
      // Thrown inside the try so that an unknown object type is reported the same way as a failed
      // query.
      throw std::runtime_error("Unknown object type: " + word);
    }
    fb::Statement query(context.Transaction(), query_text, fb::StatementOptions{false});
    query.Execute();
    const bool found = query.Fetch();
    query.Close();
    // One fetched row settles it. For IFNEXISTS with no row, found is false and so is the
    // comparison with kIfExists, which makes the condition true.
    frame.State = found == (frame.Kind == CK::kIfExists) ? CS::kTrue : CS::kFalse;
    return frame.State == CS::kTrue;
  } catch (const std::exception& failure) {
    EScriptError error(nullptr, {}, 0, frame.StatementText,
                       "Error occured while testing condition: " + frame.Argument + "\n" + failure.what());
    context.Report(error);
    // State stays kNotEvaluated, so a following {$ELSE} does not turn the failure into a true
    // branch: neither branch runs.
    return false;
  }
}

bool EvaluateCondition(StatementContext& context, TConditionalDirective& frame) {
  const TpFIBScript& engine = context.Engine();
  // A settled frame is not asked again. After {$IFNEXISTS TABLE T} the branch may create T; a new
  // query at a nested directive would then switch the rest of the branch off. This also keeps the
  // flip made by {$ELSE}.
  if (frame.State != CS::kNotEvaluated) {
    return frame.State == CS::kTrue;
  }
  auto [word, rest] = SplitFirstWord(frame.Argument);
  // Records the result in the frame. The paths that report a malformed directive bypass it and
  // leave the frame unevaluated.
  const auto settle = [&frame](bool result) {
    frame.State = result ? CS::kTrue : CS::kFalse;
    return result;
  };
  switch (frame.Kind) {
    case CK::kIfError: {
      if (!word.empty() && word[0] == '\'') {
        // The quoted text may hold blanks: take it from the whole argument.
        const std::string wanted = base::Utf8UpperCase(DequotedStr(frame.Argument, '\''));
        // The wanted text may stand anywhere in the last error message, in either case.
        return settle(base::Utf8UpperCase(engine.Run().last_error_message).find(wanted) != std::string::npos);
      }
      const auto code = ParseInteger(word);
      if (!code) {
        EScriptError error(nullptr, {}, 0, frame.StatementText, "Incorrect IFERROR directive");
        context.Report(error);
        return false;
      }
      return settle(*code == engine.Run().last_error_code);
    }
    case CK::kIfGdsCode:
    case CK::kIfSqlCode: {
      const auto code = ParseInteger(word);
      if (!code) {
        EScriptError error(
            nullptr, {}, 0, frame.StatementText,
            frame.Kind == CK::kIfGdsCode ? "Incorrect IFGDSCODE directive" : "Incorrect IFSQLCODE directive");
        context.Report(error);
        return false;
      }
      // IFGDSCODE compares with the same code as a numeric IFERROR; only IFSQLCODE looks at the
      // SQL code.
      return settle(*code == (frame.Kind == CK::kIfGdsCode ? engine.Run().last_error_code
                                                           : engine.Run().last_sql_code));
    }
    case CK::kIfQvsVersion: {
      // A version given in the settings takes precedence over that of the executable.
      const std::string version =
          engine.Settings().program_version.empty() ? GetExeVersionStr() : engine.Settings().program_version;
      // The first word is the operator and the rest the version, so a blank must separate them:
      // ">= 2021.9" is compared, while ">=2021.9" is one unknown operator and gives false.
      return settle(CompareServerVersion(version, rest, word));
    }
    case CK::kIfExists:
    case CK::kIfNotExists:
      break;
  }
  return EvaluateObjectCondition(context, frame, base::Utf8UpperCase(word), rest);
}

}  // namespace

// Updates the stack of frames for one directive, then works out anew whether the following
// statements run. They do only while every open frame holds.
void ProcessConditionalDirective(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  TScriptStatement& statement = context.Statement();
  const std::string& token = statement.Text;
  // Cuts the leading "{$" and the closing brace: "{$ENDIF}" has 8 characters, and the 5 from
  // position 2 are "ENDIF".
  const std::string body = token.size() >= 3 ? token.substr(2, token.size() - 3) : std::string();
  auto [name, argument] = SplitFirstWord(body);
  name = base::Utf8UpperCase(name);
  ConditionalFrames& conditions = engine.Conditions();
  // With no open frame, ENDIF and ELSE fall through to the lookup below, which does not know them,
  // and end as an unknown directive.
  if (name == "ENDIF" && !conditions.frames.empty()) {
    conditions.frames.pop_back();
  } else if (name == "ELSE" && !conditions.frames.empty()) {
    TConditionalDirective& top = conditions.frames.back();
    if (top.ElseSeen) {
      // Flipped once more, the branch after it would run what the first ELSE kept out.
      EScriptError error(&statement, {}, 0, token,
                         "A second {$ELSE} at line " + std::to_string(statement.StartLine) +
                             " for the {$IF...} of line " + std::to_string(top.Line) +
                             ": one {$IF...} has at most one {$ELSE}");
      context.Report(error, true);
      return;
    }
    top.ElseSeen = true;
    // No decision to flip: the frame lies in a branch that is off, its condition failed, or the
    // script is only parsed. The executing flag stays as it was.
    if (top.State == CS::kNotEvaluated) {
      return;
    }
    top.State = top.State == CS::kTrue ? CS::kFalse : CS::kTrue;
  } else if (const auto kind = DirectiveKind(name)) {
    // Replayed before the resume point, a frame takes the decision the broken run took there: the
    // committed part may have changed the database's answer.
    const CS decided = engine.Resume().FrameDecision(statement.StartPos).value_or(CS::kNotEvaluated);
    // The earlier decision fills both State, which {$ELSE} may flip, and Evaluated, which keeps
    // the first answer. With a decision present the condition is not evaluated again.
    conditions.frames.push_back(
        {*kind, argument, decided, token, statement.StartLine, statement.StartPos, decided});
  } else {
    EScriptError error(&statement, {}, 0, token, "Unknown directive: " + name);
    context.Report(error, true);
    return;
  }
  // Starts from true, so closing the last frame switches execution back on.
  conditions.executing = true;
  for (auto& frame : conditions.frames) {
    // When only parsing, no condition is evaluated, so no query reaches the database, and any open
    // frame turns execution off.
    const bool holds = !engine.Settings().parse_only && EvaluateCondition(context, frame);
    if (frame.Evaluated == CS::kNotEvaluated) {
      frame.Evaluated = frame.State;
    }
    if (!holds) {
      conditions.executing = false;
      // Frames inside one that does not hold are left unevaluated, so their queries never run for
      // a branch that is skipped.
      break;
    }
  }
}

}  // namespace qvs
