// Formatting never changes what SQL means and is stable, and body commenting is undone exactly:
// checked over every statement of the shop schema, the demo data, the examples and a corpus of
// PSQL constructs, with the default options and with option sets that move most line breaks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/text/ascii_case.h"
#include "format_fixture.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR LF and bare LF as they are in the file, so the formatter sees the real line
// ends. A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// TORNEL_SOURCE_DIR must be set and name the directory that holds the listed folders; a missing
// folder makes the iterator throw. Subfolders are not searched.
std::vector<fs::path> CorpusFiles() {
  const fs::path root = std::getenv("TORNEL_SOURCE_DIR");
  std::vector<fs::path> files;
  for (const char* dir : {"db/schema", "db/demo", "examples", "tests/sql/fixtures"}) {
    for (const auto& entry : fs::directory_iterator(root / dir)) {
      if (entry.path().extension() == ".sql") {
        files.push_back(entry.path());
      }
    }
  }
  // Directory iteration has no fixed order; sorting makes runs and their failure output
  // repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

// Option sets that switch most breaks, indents and list styles away from their defaults.
const char* const kOptionSets[] = {
    "",
    "[General]\nKeywordCharCase=2\nIdentCharCase=3\nRightMargin=40\nKeepEmptyLines=1\n"
    "StartSingleLineCommentsFromFirstColumn=1\nSpaceAfterComma=0\n",
    "[General]\nBlockIndent=4\nKeywordCharCase=4\nIdentCharCase=0\nEmptyLinesNumber=0\nRightMargin=0\n"
    "[Select]\nCRLFBeforeColumnsList=1\nOneColumnInLine=1\nCRLFBeforeCommaInColumnList=1\nCRLFAfterFROM=1\n"
    "CRLFAfterWHERE=1\nOneOrderByItemInLine=1\nCRLFBeforeROWS=1\nCRLFAfterJOIN=1\nOneVariableInLine=1\n"
    "[InputOutput]\nAlignTypeDefinitions=1\nCRLFBeforeRETURNS=0\n"
    "[DeclareSection]\nAlignTypeDefinitions=1\nCRLFBeforeSELECT=0\nIndentBeforeDECLARE=2\n"
    "[IfThenElse]\nNoCRLFBetweenTHEN_BEGIN=1\nNoCRLFBetweenELSE_IF=1\nIndentBeforeELSE=2\nCRLFBeforeAND=1\n"
    "[For]\nCRLFBeforeSELECT=1\nCRLFBeforeBEGIN=0\n"
    "[Insert]\nCRLFBeforeListOfInsertedColumns=1\nOneInsertedColumnInLine=1\nCRLFAfterVALUES=1\n"
    "OneValuesExpressionInLine=1\n"
    "[Update]\nCRLFAfterSET=1\nCRLFBeforeCommaInColumnList=1\nCRLFAfterUPDATE=1\n"
    "[Execute]\nCRLFBeforeParamsList=1\nOneParamValueInLine=1\nOneVariableInLine=1\n"
    "[Case]\nCRLFBeforeTHEN=1\nCRLFAfterTHEN=1\n"
    "[In]\nCRLFBeforeOpenBracket=1\nCRLFAfterOpenBracket=1\nCRLFBeforeCloseBracket=1\nItemsInLine=2\n"
    "[Where]\nCRLFBeforeAND=1\nCRLFAfterAND=0\nCRLFBeforeOR=1\n",
    "[General]\nRightMargin=50\n[Select]\nOneColumnInLine=1\nOneOrderByItemInLine=1\nOneVariableInLine=1\n"
    "CRLFAfterWHERE=1\nCRLFAfterJOIN=1\n[Insert]\nOneInsertedColumnInLine=1\nOneValuesExpressionInLine=1\n"
    "OneReturningColumnInLine=1\nCRLFAfterVALUES=1\n[Update]\nOneReturningColumnInLine=1\nCRLFAfterSET=1\n"
    "[Fetch]\nOneVariableInLine=1\n[With]\nOneColumnInLine=1\nCRLFBeforeAS=0\n[Case]\nCRLFAfterTHEN=1\n"
    "[For]\nCRLFBeforeSELECT=1\n[Where]\nCRLFBeforeOR=1\n[JoinOn]\nCRLFBeforeON=1\nCRLFAfterON=1\n",
};

// Runs the text through each option set and checks three things. ASSERT leaves only this helper,
// so after a failure the remaining option sets are skipped for this text, but the caller goes on
// with its next one.
void ExpectInvariants(const std::string& text, const std::string& where) {
  for (const char* options : kOptionSets) {
    const std::string once = testing::Format(text, options);
    const std::string twice = testing::Format(once, options);
    // Meaning drops nothing but blanks, so comments must also survive, unchanged and in the same
    // place among the tokens.
    ASSERT_EQ(testing::Meaning(once), testing::Meaning(text)) << where << "\noptions:\n"
                                                              << options << "\n"
                                                              << once;
    // SplitStatements matches a terminator only over adjacent tokens. A !! broken up by a blank
    // would join two statements, and that shows here.
    ASSERT_EQ(testing::ScriptMeaning(once), testing::ScriptMeaning(text)) << where << "\noptions:\n"
                                                                          << options << "\n"
                                                                          << once;
    // Formatting the result again with the same options must change nothing, or text would drift
    // each time it is formatted.
    ASSERT_EQ(twice, once) << where << "\noptions:\n" << options;
  }
}

// Each script is checked whole, so that SET TERM and the transitions between statements take part,
// and then statement by statement. The second pass matters because a routine at the start of a
// text is laid out differently from one that follows a query.
TEST(FormatInvariants, HoldForEveryStatementAndWholeScript) {
  const std::vector<fs::path> files = CorpusFiles();
  // The lower bounds on files and statements keep the test from passing on an almost empty corpus.
  ASSERT_GE(files.size(), 8u);
  int statements = 0;
  for (const fs::path& file : files) {
    const std::string script = ReadFile(file);
    ExpectInvariants(script, file.string());
    for (const std::string& statement : testing::SplitStatements(script)) {
      ExpectInvariants(statement, file.string() + ":\n" + statement);
      ++statements;
    }
  }
  EXPECT_GT(statements, 100);
}

// Inputs on which earlier versions broke a promise: an open comment, a marker where a rule looks
// one token ahead, a comment right after a comma or a dot.
TEST(FormatInvariants, HoldOnOddInputs) {
  // Several texts stop in the middle of a comment, a quoted name or a header, or hold bytes
  // outside ASCII. They need not be valid SQL: tokens must still survive and a second pass must
  // still change nothing.
  const char* const texts[] = {
      "/*",
      "--\nAS\nDECLARE",
      "ALTER PROCEDURE(^\n\n(",
      "ALTER PROCEDURE(\n\n)",
      "with./*",
      "select a,\n  -- c\n  b, /* d */ c from t",
      "select a,\n  /* d */\n  b from t",
      "insert into t (a) values (5,\n\n'a very long string that passes the right margin')",
      "select - -1, a--b\n, 'x''y' \"q\"\"r\" from t",
      "CREATE PROCEDURE RETURNS\"\n\n/*",
      "ALTER PROCEDURE C\n\nDO",
      "IF(;\n/*",
      "CREATE PROCEDURE P AS\n\nBEGIN",
      "SELECT INTO :QTY,NE\"\"VALU\"\xff\xff\xff:I;\nSET",
  };
  // The text is passed a second time as the label shown on failure.
  for (const char* text : texts) {
    ExpectInvariants(text, text);
  }
}

// Picks statements that have a body to comment out and sets the flags CommentBody needs. Only word
// tokens count, so a BEGIN inside a string or comment does not qualify. The statement must contain
// at least one word. Index 3 finds FUNCTION in CREATE OR ALTER FUNCTION, where OR and ALTER come
// first.
bool IsRoutine(const std::string& statement, bool& is_trigger, bool& is_function) {
  const std::string up = base::AsciiUpper(statement);
  const SqlTokens tokens = TokenizeSql(up);
  std::vector<std::string> words;
  for (const SqlToken& t : tokens) {
    if (t.kind == SqlTokenKind::kWord) {
      words.push_back(t.text);
    }
  }
  const auto has = [&](std::string_view w) {
    return std::find(words.begin(), words.end(), w) != words.end();
  };
  is_trigger = words.size() > 1 && words[1] == "TRIGGER";
  is_function = !is_trigger && words.size() > 3 && (words[1] == "FUNCTION" || words[3] == "FUNCTION");
  return (words[0] == "CREATE" || words[0] == "ALTER" || words[0] == "RECREATE") && has("BEGIN") &&
         has("END");
}

// The text is trimmed throughout because SplitStatements leaves the line end after the previous
// terminator at the front of a statement. The comparison is exact, so the undo must restore each
// blank and line end of the routine.
TEST(BodyCommenting, UndoesExactlyForEveryRoutine) {
  int routines = 0;
  for (const fs::path& file : CorpusFiles()) {
    for (const std::string& statement : testing::SplitStatements(ReadFile(file))) {
      bool is_trigger = false;
      bool is_function = false;
      if (!IsRoutine(base::Trim(statement), is_trigger, is_function)) {
        continue;
      }
      ++routines;
      TQVSCodeFormatter formatter;
      formatter.Text = base::Trim(statement);
      formatter.CommentBody(is_trigger, is_function);
      const std::string commented = formatter.Text;
      // Without this check a CommentBody that did nothing would pass the undo test.
      EXPECT_NE(commented, base::Trim(statement));
      // The undo gets the same two flags as the commenting did, and works on the text that it left
      // in the formatter.
      formatter.UnCommentBody(is_trigger, is_function);
      EXPECT_EQ(formatter.Text, base::Trim(statement)) << file << "\n" << commented;
      // Commenting twice changes nothing.
      formatter.Text = commented;
      formatter.CommentBody(is_trigger, is_function);
      EXPECT_EQ(formatter.Text, commented);
    }
  }
  // Guards against IsRoutine rejecting nearly everything, which would leave the loop with nothing
  // to test.
  EXPECT_GT(routines, 10);
}

}  // namespace
}  // namespace qvs
