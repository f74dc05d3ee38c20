/*
 * Drives the script writer and checks where its text lands: inside EXECUTE BLOCK, after a COMMIT
 * WORK, or in a numbered follow-up file. List mode fills a vector owned by the test, while Files
 * mode writes to a temporary directory. Mode and target are set before the first statement.
 * CloseFile comes before the output is checked, because it also ends a block that is still open.
 */
#include "scriptrunner/extract/metadata/script_data_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_database.h"

namespace qvs {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  // Binary mode keeps line ends as they were written on every platform.
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  // The search resumes behind each match, so overlapping matches are not counted. An empty search
  // text would never advance and the loop would not end.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

// Writes 600 short INSERTs in list mode and returns the whole output.
std::string SixHundredInserts(bool commit_blocks) {
  std::vector<std::string> lines;
  TSQLScriptDataWriter writer;
  writer.SetMode(TSQLScriptDataWriter::Mode::List);
  writer.SetTargetList(&lines);
  writer.SetUseBlocks(true);
  writer.SetCommitBlocks(commit_blocks);
  for (int i = 0; i < 600; ++i) {
    writer.AddDataStatement("INSERT INTO T VALUES (" + std::to_string(i) + ");\r\n",
                            TDataStatementKind::Insert, false);
  }
  writer.CloseFile();
  std::string text;
  // List entries carry no line end, so one is added here; an empty entry thus shows up as the
  // double line feed that the commit check looks for.
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

TEST(ScriptDataWriter, BatchesDataStatementsInBlocksOfAtMost250) {
  const std::string text = SixHundredInserts(false);
  ASSERT_EQ(Count(text, "EXECUTE BLOCK"), 3u);
  const std::size_t second = text.find("EXECUTE BLOCK", text.find("EXECUTE BLOCK") + 1);
  const std::size_t third = text.find("EXECUTE BLOCK", second + 1);
  // The 600 rows split into 250, 250 and 100; each slice runs from one block's start to the next
  // one's.
  EXPECT_EQ(Count(text.substr(0, second), "INSERT"), 250u);
  EXPECT_EQ(Count(text.substr(second, third - second), "INSERT"), 250u);
  EXPECT_EQ(Count(text.substr(third), "INSERT"), 100u);
  EXPECT_EQ(Count(text, "COMMIT WORK"), 0u);
  EXPECT_EQ(Count(SixHundredInserts(true), "END^\nSET TERM ; ^\n\nCOMMIT WORK;"), 3u);
}

TEST(ScriptDataWriter, ACommitAskedForInsideABlockFollowsItsEnd) {
  std::vector<std::string> lines;
  TSQLScriptDataWriter writer;
  writer.SetMode(TSQLScriptDataWriter::Mode::List);
  writer.SetTargetList(&lines);
  writer.SetUseBlocks(true);
  writer.AddDataStatement("INSERT INTO T VALUES (1);\r\n", TDataStatementKind::Insert, false);
  // The block is still open, so the commit is only noted. COMMIT is not allowed inside a block's
  // body, so COMMIT WORK has to wait until END^ and the terminator change are written.
  writer.Commit();
  EXPECT_TRUE(writer.CommitPending);
  // A row that refers to the BLOB file cannot stand in a block: it closes the block first.
  writer.AddDataStatement("INSERT INTO T VALUES (:h0_1);\r\n", TDataStatementKind::Insert, true);
  writer.CloseFile();
  const std::vector<std::string> expected = {"SET TERM ^ ;",
                                             "EXECUTE BLOCK",
                                             "AS",
                                             "BEGIN",
                                             "INSERT INTO T VALUES (1);",
                                             "END^",
                                             "SET TERM ; ^",
                                             "",
                                             "COMMIT WORK;",
                                             "",
                                             "INSERT INTO T VALUES (:h0_1);"};
  EXPECT_EQ(lines, expected);
  // Two rows were added, but the delayed commit reset the counter between them.
  EXPECT_EQ(writer.StatementsSinceCommit, 1);  // the row after the commit
}

// The constraints written after the last rows must not overtake the block that holds them.
TEST(ScriptDataWriter, TextAfterTheRowsFollowsTheirBlock) {
  std::vector<std::string> lines;
  TSQLScriptDataWriter writer;
  writer.SetMode(TSQLScriptDataWriter::Mode::List);
  writer.SetTargetList(&lines);
  writer.SetUseBlocks(true);
  writer.AddDataStatement("INSERT INTO T VALUES (1);\r\n", TDataStatementKind::Insert, false);
  writer.Write("ALTER TABLE T ADD CHECK (A > 1);\r\n");
  writer.CloseFile();
  const auto row = std::find(lines.begin(), lines.end(), "INSERT INTO T VALUES (1);");
  const auto check = std::find(lines.begin(), lines.end(), "ALTER TABLE T ADD CHECK (A > 1);");
  // Only the second search needs this guard: if the row were missing, its iterator would be the
  // end and the comparison below would fail by itself.
  ASSERT_NE(check, lines.end());
  EXPECT_LT(row, check);
}

TEST(ScriptDataWriter, NumberedFollowUpNames) {
  const struct {
    const char* name;
    const char* next;
  } cases[] = {
      {"/out/script.sql", "/out/script.0001.sql"}, {"x.0007.sql", "x.0008.sql"},
      {"x.abcd.sql", "x.abcd.0001.sql"},           {"x.0000.sql", "x.0000.0001.sql"},
      {"/a/x.9999.sql", "/a/x.10000.sql"},         {"data.lob", "data.0001.lob"},
  };
  // A four-digit number above zero is raised by one, and 9999 grows to 10000. Other endings, 0000
  // among them, are kept as part of the name and .0001 is added.
  for (const auto& c : cases) {
    EXPECT_EQ(NumberedFileName(c.name, false), c.next) << c.name;
  }
  EXPECT_EQ(NumberedFileName("/out/script.sql", true), "script.0001.sql");
}

TEST(ScriptDataWriter, AFileAtItsSizeLimitIsContinuedInTheNextNumberedFile) {
  testsupport::TempDir dir;
  const std::string first = (dir.path() / "script.sql").string();
  TSQLScriptDataWriter writer;
  writer.SetMode(TSQLScriptDataWriter::Mode::Files);
  writer.SetSizeLimit(1);
  ASSERT_TRUE(writer.OpenFile(first, false));
  const std::string piece(100000, 'x');
  for (int i = 0; i < 10; ++i) {
    writer.Write(piece);
  }
  // The ten pieces before make 1,000,000 bytes and still fit. This one, 100,008 bytes, would pass
  // the limit, so it goes whole into the next file instead of being split.
  writer.Write("CROSSING" + piece);
  writer.CloseFile();
  const std::string second = (dir.path() / "script.0001.sql").string();
  EXPECT_EQ(writer.FileList, (std::vector<std::string>{first, second}));
  EXPECT_EQ(std::filesystem::file_size(first), 1000000u);
  EXPECT_TRUE(ReadFile(second).starts_with("CROSSING"));
}

}  // namespace
}  // namespace qvs
