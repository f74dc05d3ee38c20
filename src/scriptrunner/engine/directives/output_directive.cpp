// OUTPUT: where the rows of later SELECTs go and in which form; and the reading side of the BLOB
// file, which gives statement parameters of the form :h<offset>_<length> their values.
#include <ibase.h>
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "base/text/ascii_case.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/script_paths.h"
#include "scriptrunner/engine/execution/statement_context.h"
#include "scriptrunner/toolbox/option_lists.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// Position of the first word equal to word (any case), or -1.
int WordIndex(const TMyStringList& words, const char* word) {
  for (int i = 0; i < words.Count(); ++i) {
    if (strcasecmp(words.Strings(i).c_str(), word) == 0) {
      return i;
    }
  }
  return -1;
}

std::string WordAfter(const TMyStringList& words, int index) {
  return index >= 0 && index + 1 < words.Count() ? words.Strings(index + 1) : std::string();
}

// "#9", "$9" and "$09" are decimal character codes; anything else gives its first character.
char DelimiterValue(const std::string& value) {
  if (value.empty()) {
    return 0;
  }
  if (value[0] != '#' && value[0] != '$') {
    return value[0];
  }
  const std::string digits = value.substr(1, 100);
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  return static_cast<char>(std::stoi(digits.substr(0, 9)));
}

char FirstChar(const std::string& value) {
  return value.empty() ? 0 : value[0];
}

// The output kind and its INTO name from the AS forms; false for AS UPDATE without OR INSERT.
bool ReadOutputKind(const TMyStringList& words, OutputOptions& options) {
  const int into = WordIndex(words, "INTO");
  if (WordIndex(words, "ASINSERT") >= 0) {
    options.kind = kOutputInsert;
    options.into = WordAfter(words, into);
  }
  if (WordIndex(words, "ASUPDATEORINSERT") >= 0) {
    options.kind = kOutputUpdateOrInsert;
    options.into = WordAfter(words, into);
  }
  const int as = WordIndex(words, "AS");
  if (as < 0) {
    return true;
  }
  const auto after_as = [&words, as](const char* word) {
    const int index = WordIndex(words, word);
    return index > as;
  };
  if (after_as("UPDATE")) {
    if (!after_as("OR") || !after_as("INSERT")) {
      return false;
    }
    options.kind = kOutputUpdateOrInsert;
    options.into = WordAfter(words, into);
  } else if (after_as("INSERT")) {
    options.kind = kOutputInsert;
    options.into = WordAfter(words, into);
  } else if (after_as("REINSERT")) {
    options.kind = kOutputReinsert;
    options.into = WordAfter(words, into);
  } else if (after_as("EXECUTE")) {
    options.kind = kOutputExecuteProcedure;
    options.into = WordAfter(words, WordIndex(words, "PROCEDURE"));
  }
  return true;
}

}  // namespace

void DoOutput(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  TScriptStatement& statement = context.Statement();
  const std::string text = context.Text(true);
  static const std::regex lead(R"(^[\x01-\x20]*OUTPUT(?:[\x01-\x20]+|[\x01-\x20]*$))",
                               std::regex::ECMAScript | std::regex::icase);
  std::smatch match;
  const std::string rest =
      std::regex_search(text, match, lead) ? base::Trim(match.suffix().str()) : base::Trim(text);
  TMyStringList words;
  words.SetCommaList(rest);
  if (words.Count() == 0) {
    context.Output().Close();
    context.Output().options = OutputOptions{};
    context.Succeeded(base::Trim(text));
    return;
  }
  const std::string& first = words.Strings(0);
  const std::string file_name = ExpandEnvironmentVars(
      !first.empty() && (first[0] == '"' || first[0] == '\'') ? DequotedStr(first, first[0]) : first);
  words.Delete(0);

  OutputOptions options;
  options.delimiter = WordIndex(words, "DELIMITER") >= 0
                          ? DelimiterValue(WordAfter(words, WordIndex(words, "DELIMITER")))
                          : 0;
  options.nulls = WordIndex(words, "NULLS") >= 0;
  options.no_trim = WordIndex(words, "NOTRIM") >= 0;
  options.time_format = base::Trim(WordAfter(words, WordIndex(words, "TIMEFORMAT")));
  options.date_format = base::Trim(WordAfter(words, WordIndex(words, "DATEFORMAT")));
  options.decimal_separator = FirstChar(WordAfter(words, WordIndex(words, "DECIMALSEPARATOR")));
  options.field_names = WordIndex(words, "FIELDNAMES") >= 0;
  options.quote = FirstChar(WordAfter(words, WordIndex(words, "QUOTECHAR")));
  if (!ReadOutputKind(words, options)) {
    EScriptError error(&statement, {}, 0, base::Trim(text), "UPDATE OR INSERT expected");
    context.Report(error);
    return;
  }
  if (options.kind != kOutputText) {
    options.octets_as_hex = WordIndex(words, "OCTETSASHEX") >= 0;
    options.memo_as_text = WordIndex(words, "MEMOASTEXT") >= 0;
    const int commit = WordIndex(words, "COMMIT");
    const int after = WordIndex(words, "AFTER");
    if (commit >= 0 && after >= 0 && after + 1 < words.Count()) {
      try {
        options.commit_every = std::stoi(words.Strings(after + 1));
      } catch (const std::exception&) {
        options.commit_every = 500;
      }
    }
  }

  context.Output().options = options;
  try {
    context.Output().Open(file_name);
    // Replayed on resume: the output goes on where the last commit saw it. Opened after that commit
    // by the broken run: it goes back to where it was then.
    OutputState& output = context.Output();
    if (engine.Resume().Replays(statement)) {
      // Before an uncertain commit is settled, the settling cuts.
      if (const OutputMark& mark = engine.Resume().output;
          mark.file == file_name && !engine.Resume().undecided) {
        output.CutBackTo(mark);
      }
    } else {
      if (const auto opened = engine.Keeper().TakeOpenedBeforeBreak(file_name)) {
        output.CutBackTo(*opened);
      }
      engine.Keeper().NoteOutputOpened(output.Mark(engine.Keeper().KeepsState()));
    }
  } catch (const std::exception& failure) {
    EScriptError error(&statement, {}, 0, base::Trim(text), failure.what());
    // Going on would write the rest of the export after someone else's bytes.
    engine.HandleError(error, dynamic_cast<const OutputReplaced*>(&failure) != nullptr);
    if (engine.Settings().abort_on_error) {
      return;
    }
  }
  context.Succeeded(base::Trim(text));
}

}  // namespace qvs
