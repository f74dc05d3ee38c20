#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/text/codepage.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "temp_database.h"

namespace qvs {
namespace {

using namespace std::string_literals;

struct Seen {
  StatementKind kind;
  std::string text;
  std::int64_t start_pos;
  std::int64_t end_pos;
};

// An engine whose executor records what the reader hands it.
struct RecordingEngine {
  TpFIBScript engine;
  std::vector<Seen> statements;
  std::vector<std::string> errors;
  int finished = 0;

  explicit RecordingEngine(std::size_t chunk_size) {
    engine.Settings().chunk_size = chunk_size;
    engine.Hooks().executor = [this](TpFIBScript& sender, TScriptStatement& statement) {
      statements.push_back(
          {statement.Kind, sender.Reader().StatementText(), statement.StartPos, statement.EndPos});
    };
    engine.Events().OnError = [this](TpFIBScript&, EScriptError& error) { errors.push_back(error.what()); };
    engine.Events().AfterScriptExecuted = [this](TpFIBScript&) { ++finished; };
  }

  void Run(const std::string& text) {
    engine.ScriptLines() = {text};
    engine.ExecuteScript();
  }
};

std::vector<std::string> Texts(const std::vector<Seen>& statements) {
  std::vector<std::string> texts;
  for (const auto& statement : statements) {
    texts.push_back(statement.text);
  }
  return texts;
}

TEST(ScriptReader, SplitsStatementsWithSetTermAtAnyChunkSize) {
  const std::string script =
      "-- lead comment\r\n"
      "CREATE TABLE T (A INT /* inside */);\r\n"
      "SET TERM ^ ;\r\n"
      "CREATE PROCEDURE P AS BEGIN X = 1; END^\r\n"
      "SET TERM ; ^\r\n"
      "SET TERM !! ;\r\n"
      "SELECT 1 FROM T!!\r\n"
      "set term ; !!\r\n"
      "COMMIT;";
  const std::vector<std::string> expected = {"CREATE TABLE T (A INT /* inside */)",
                                             "CREATE PROCEDURE P AS BEGIN X = 1; END", "SELECT 1 FROM T",
                                             "COMMIT"};
  for (std::size_t chunk_size : {1u, 2u, 5u, 7u, 256000u}) {
    SCOPED_TRACE("chunk size " + std::to_string(chunk_size));
    RecordingEngine run(chunk_size);
    run.Run(script);
    EXPECT_EQ(Texts(run.statements), expected);
    EXPECT_TRUE(run.errors.empty());
    EXPECT_EQ(run.finished, 1);
    // Positions are 1-based: the statement's characters run from StartPos up to EndPos.
    for (const auto& seen : run.statements) {
      EXPECT_EQ(script.substr(seen.start_pos - 1, seen.end_pos - seen.start_pos), seen.text);
    }
  }
}

TEST(ScriptReader, OddStatementEnds) {
  const struct {
    std::string script;
    std::vector<std::string> statements;
    std::vector<std::string> errors;
  } cases[] = {
      // Cut off by the end of the input: not run, whatever is left of it.
      {"SELECT 1 FROM T",
       {},
       {"Unexpected end of script: the statement starting at line 1 has no terminator "
        "\";\"; it was not executed"}},
      {"A;\r\nSET TERM ^ ;\r\nB^\r\nCREATE PROCEDURE P AS BEGIN END;\r\n",
       {"A", "B"},
       {"Unexpected end of script: the statement starting at line 4 has no terminator \"^\"; it was not "
        "executed"}},
      // No statement begins with a quoted text: passed over, the text would run another statement than
      // the one written. Refused whole, a body included; standing alone, it is only noted.
      {"'note' DELETE FROM T;\r\nB;",
       {"B"},
       {"The statement starting at line 1 begins with the quoted text 'note', not with a word: it was not "
        "executed"}},
      {"A;\r\n\"Y\" CREATE PROCEDURE P AS BEGIN X = 1; Y = 2; END;\r\nB;",
       {"A", "B"},
       {"The statement starting at line 2 begins with the quoted text \"Y\", not with a word: it was not "
        "executed"}},
      {"A;\r\n'x';\r\nB;\r\n\"\"", {"A", "B"}, {}},
      {"SET TERM;", {"SET TERM"}, {}},  // no new terminator: sent to the server as it is
      {"SET TERM ^ X\r\nA^B^", {"A", "B"}, {"Incorrect SET TERM statement!"}},  // the new terminator stays
      {"SET TERM ^ ;\r\nSELECT *^", {"SELECT *"}, {}},
      {"{$IFDEF X}\r\nA;", {}, {"Unknown directive: IFDEF"}},  // fatal: nothing after it runs
      // A NUL byte would end the text the server sees: "DELETE FROM T" of the first statement.
      {"DELETE FROM T\0 WHERE ID = 5;\r\nB;"s,
       {"B"},
       {"The script holds a NUL byte at line 1: the statement starting at line 1 was not executed"}},
      {"A;\r\n\0B;"s, {"A", "B"}, {"The script holds a NUL byte at line 2, between statements"}},
      // A directive without its "}" would swallow the rest of the script, an open frame the rest of
      // the branch.
      {"A;\r\n{$IFQVSVER > 1 B;\r\nC;",
       {"A"},
       {"The directive starting at line 2 has no closing \"}\": the rest of the script was not executed"}},
      {"{$IFQVSVER > 1}\r\nA;", {}, {"The {$IF...} at line 1 has no {$ENDIF}"}},
      {"{$IFQVSVER < 1}\r\nA;\r\n{$IFQVSVER < 2}{$ENDIF}", {"A"}, {"The {$IF...} at line 1 has no {$ENDIF}"}},
      // A word terminator ends statements as a whole word only, in any case; the blank before it
      // stays with the statement, as before any terminator.
      {"SET TERM GO ;\r\nCREATE PROCEDURE GOODS AS BEGIN GO_ON = 1; END GO\r\nSELECT ago FROM T go\r\n"
       "SHELL echo GOOD GO\r\nSET TERM ; GO\r\nC;",
       {"CREATE PROCEDURE GOODS AS BEGIN GO_ON = 1; END ", "SELECT ago FROM T ", "SHELL echo GOOD ", "C"},
       {}},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.script);
    RecordingEngine run(3);
    run.Run(test_case.script);
    EXPECT_EQ(Texts(run.statements), test_case.statements);
    EXPECT_EQ(run.errors, test_case.errors);
  }
}

TEST(ScriptReader, TerminatorIsResetForTheNextRun) {
  RecordingEngine run(256000);
  run.Run("SET TERM ^ ;\r\nA^");
  run.Run("B;C;");
  EXPECT_EQ(Texts(run.statements), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(ScriptReader, EmptyScriptDoesNotStartARun) {
  RecordingEngine run(256000);
  run.engine.ScriptLines().clear();
  run.engine.ExecuteScript();
  EXPECT_EQ(run.finished, 0);
  EXPECT_TRUE(run.statements.empty());
}

TEST(ScriptReader, AbortOnErrorStopsAfterTheFailingStatement) {
  RecordingEngine run(256000);
  run.engine.Settings().abort_on_error = true;
  run.engine.Hooks().executor = [&run](TpFIBScript& sender, TScriptStatement& statement) {
    run.statements.push_back({statement.Kind, sender.Reader().StatementText(), 0, 0});
    EScriptError error(&statement, {}, 0, sender.Reader().StatementText(), "boom");
    sender.HandleError(error, false);
  };
  run.Run("A; B; C;");
  EXPECT_EQ(Texts(run.statements), (std::vector<std::string>{"A"}));
  EXPECT_EQ(run.engine.Run().error_count, 1);
}

class ScriptFileTest : public testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  testsupport::TempDir temp_;
  const std::filesystem::path dir_ = temp_.path();
};

TEST_F(ScriptFileTest, SkipsByteOrderMarkAndPublishesTheFolder) {
  RecordingEngine run(4);
  const std::string file = Write("bom.sql", "\xEF\xBB\xBFSELECT 1;\nSELECT 2;");
  run.engine.ExecuteScriptFile(file);
  EXPECT_EQ(Texts(run.statements), (std::vector<std::string>{"SELECT 1", "SELECT 2"}));
  EXPECT_EQ(run.statements[0].start_pos, 1);
  EXPECT_EQ(std::string(std::getenv("QVSCurrentScriptPath")), dir_.string() + "/");
  EXPECT_EQ(run.engine.Run().folder, dir_.string());
  EXPECT_FALSE(run.engine.Run().reading_from_file);
}

TEST_F(ScriptFileTest, ProtectedHeaderIsRecognisedOnlyInLongFiles) {
  const std::string magic = "QVSESF_AVX";
  // Short files are plain scripts whatever their first bytes.
  RecordingEngine plain(256000);
  plain.engine.ExecuteScriptFile(Write("short.sql", magic + " ;"));
  EXPECT_EQ(Texts(plain.statements), (std::vector<std::string>{magic + " "}));

  // A long one with the password flag set needs a password before anything runs.
  RecordingEngine locked(256000);
  locked.engine.ExecuteScriptFile(Write("locked.sql", magic + '\x01' + std::string(1024, 'k') + "A;"));
  EXPECT_TRUE(locked.statements.empty());
  EXPECT_EQ(locked.errors,
            (std::vector<std::string>{"Script is password-protected but no password specified!"}));
  EXPECT_EQ(locked.finished, 0);
}

// A file is read byte by byte in the session's character set, also where its bytes happen to be
// well-formed UTF-8 ("Рі" in WIN1251 is D0 B3, which UTF-8 reads as "г"), and also where a
// character straddles two chunks.
TEST_F(ScriptFileTest, FileIsReadByteByByteInTheSessionCharset) {
  const std::string utf8 = "SELECT 'Привіт';\nSELECT 'Рі';";
  const std::string win1251 = base::FromUtf8(utf8, "CP1251");
  const struct {
    std::string bytes;
    std::string charset;
    std::vector<std::string> statements;
  } cases[] = {
      {win1251, "WIN1251", {"SELECT 'Привіт'", "SELECT 'Рі'"}},
      {utf8, "UTF8", {"SELECT 'Привіт'", "SELECT 'Рі'"}},
      // UTF-8 bytes under WIN1251 are WIN1251 characters, as the server takes them from isql.
      {utf8,
       "WIN1251",
       {base::ToUtf8("SELECT '" + utf8.substr(8, 12) + "'", "CP1251"),
        base::ToUtf8("SELECT '" + utf8.substr(31, 4) + "'", "CP1251")}},
  };
  for (const std::size_t chunk_size : {1, 2, 3, 5, 256000}) {
    SCOPED_TRACE(chunk_size);
    for (const auto& test_case : cases) {
      SCOPED_TRACE(test_case.charset);
      RecordingEngine run(chunk_size);
      run.engine.Settings().host_charset = test_case.charset;
      run.engine.ExecuteScriptFile(Write("script.sql", test_case.bytes));
      EXPECT_EQ(Texts(run.statements), test_case.statements);
      EXPECT_TRUE(run.errors.empty());
    }
  }
}

TEST_F(ScriptFileTest, MissingFileIsAnError) {
  RecordingEngine run(256000);
  const std::string file = (dir_ / "none.sql").string();
  run.engine.ExecuteScriptFile(file);
  EXPECT_EQ(run.errors, (std::vector<std::string>{"Cannot open file: " + file}));
  EXPECT_EQ(run.finished, 0);
}

}  // namespace
}  // namespace qvs
