/*
 * Runs scripts through the engine and checks what the OUTPUT directive writes, either by comparing
 * the file's text or by loading the dump into a new database and comparing rows. Data goes from a
 * source database into the OUTPUT file, with a .lob file beside it for BLOBs, and back through
 * INPUT or :h references. Failures of a script arrive in errors_, which the tests check along with
 * files and tables. Order inside a script matters: SET NAMES stands before the connection it is
 * meant for, and OUTPUT before the SELECT it catches.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include "scriptrunner/engine/state/script_output.h"
#include "session_fixture.h"

namespace qvs {
namespace {

// Binary mode keeps the "\r\n" line ends that the expected texts spell out. A file that cannot be
// opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search resumes one character after each hit, so overlapping hits count too: "aa" is found
  // twice in "aaa".
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class OutputTest : public SessionTest {
 protected:
  std::vector<std::vector<fb::Value>> Values(const std::string& name, const std::string& sql) const {
    // Reads over a connection of its own, apart from the engine's, so it sees just what the script
    // committed. The three objects are destroyed in reverse order: statement, transaction,
    // attachment.
    fb::Attachment attachment = fb::Attachment::Attach(Path(name), testsupport::TempDatabase::Params("UTF8"));
    fb::Transaction transaction(attachment);
    fb::Statement statement(transaction, sql);
    statement.Execute();
    std::vector<std::vector<fb::Value>> rows;
    while (statement.Fetch()) {
      auto& row = rows.emplace_back();
      for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
        row.push_back(statement.Get(i));
      }
    }
    return rows;
  }
};

// FillItems gives its full rows without a column list, so a column added or moved here needs the
// same change in those value lists. The load scripts reuse this text to create the target table.
constexpr const char* kTable =
    "CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), CODE CHAR(5),"
    " OCT CHAR(4) CHARACTER SET OCTETS, VOCT VARCHAR(8) CHARACTER SET OCTETS, NOTE BLOB SUB_TYPE 1,"
    " IMAGE BLOB SUB_TYPE 0, D DATE, T TIME, TS TIMESTAMP, PRICE NUMERIC(18,4), RATE DECIMAL(9,2),"
    " RATIO DOUBLE PRECISION, SHARE FLOAT, FLAG BOOLEAN, SMALL SMALLINT, BIG BIGINT);\n";

// Every kind of value, NULLs, quotes, bytes that are no text and BLOBs larger than a segment.
std::string FillItems() {
  // Row 1 puts a quote byte (27) and zero bytes into the octet columns and the lowest values into
  // SMALL and BIG. Row 2 sets ID alone, leaving the rest NULL. Row 3 holds empty and all-blank
  // strings, and the highest integers.
  return std::string(kTable) +
         "INSERT INTO ITEMS VALUES (1, 'It''s \xC3\xA4 text', 'ab', x'00FF2700', x'0A0D00', 'line 1' || "
         "ascii_char(13)"
         " || ascii_char(10) || 'line 2 ''quoted''', x'000102FF', '2024-03-05', '23:59:59.1234',"
         " '1899-12-30 00:00:00.0001', 123456789012.3456, -0.01, 0.1, 3.4028e38, TRUE, -32768,"
         " -9223372036854775808);\n"
         "INSERT INTO ITEMS (ID) VALUES (2);\n"
         "INSERT INTO ITEMS VALUES (3, '', '     ', x'20202020', x'', '', x'', '0001-01-01', '00:00:00',"
         " '9999-12-31 23:59:59.9999', -0.0001, 9999999.99, 1e-300, 1.17549435e-38, FALSE, 32767,"
         " 9223372036854775807);\n"
         "COMMIT;\n";
}

TEST_F(OutputTest, SqlOutputRunInAFreshDatabaseGivesTheSameRows) {
  const std::string select = "SELECT * FROM ITEMS ORDER BY ID";
  const std::string options[] = {
      "AS INSERT OCTETSASHEX COMMIT AFTER 2", "ASUPDATEORINSERT OCTETSASHEX",
      "AS REINSERT INTO ITEMS OCTETSASHEX MEMOASTEXT COMMIT AFTER 0",
      "AS INSERT",  // octets that are no text go as hexadecimal all the same
  };
  Run(Create("source.fdb") + FillItems());
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  {
    // BLOBs of many segments; the text stays short enough for MEMOASTEXT's literal.
    fb::Attachment attachment =
        fb::Attachment::Attach(Path("source.fdb"), testsupport::TempDatabase::Params("UTF8"));
    fb::Transaction transaction(attachment);
    fb::Statement update(transaction, "UPDATE ITEMS SET NOTE = :NOTE, IMAGE = :IMAGE WHERE ID = 2");
    std::string image(100000, '\0');
    // Multiplying by 7, which is odd, runs through all 256 byte values before repeating, so the
    // image holds zeros, quotes and line ends alike.
    for (std::size_t i = 0; i < image.size(); ++i) {
      image[i] = static_cast<char>(i * 7);
    }
    // 10000 one-byte letters and one three-byte character make 10003 bytes, so a cut or miscounted
    // end would damage the last character.
    update.SetParam("NOTE", fb::Value(std::string(10000, 'x') + "\xE2\x82\xAC"));
    update.SetParam("IMAGE", fb::Value(fb::Bytes{image}));
    update.Execute();
    transaction.Commit();
  }
  // Read after the update is committed, so the large BLOBs of row 2 are part of what each copy
  // must match.
  const auto expected = Values("source.fdb", select);
  int n = 0;
  for (const auto& option : options) {
    SCOPED_TRACE(option);
    // The counter is raised here and used again for the copy's name, so out1 belongs to copy1. The
    // extra ".v1" gives the name two dots for the BLOB file check below.
    const std::string out = "out" + std::to_string(++n) + ".v1.sql";
    Run(Connect("source.fdb") + "OUTPUT '" + Path(out) + "' " + option + ";\n" + select + ";\nOUTPUT;\n");
    const std::string copy = "copy" + std::to_string(n) + ".fdb";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the engine opens it. INPUT gets the bare file name, as the dump lies in the same
    // folder as load.sql.
    std::ofstream(Path("load.sql")) << Create(copy) << kTable << "INPUT '" << out << "';\nCOMMIT;\n";
    engine_.ExecuteScriptFile(Path("load.sql"));
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(Values(copy, select), expected);
  }
  // The BLOB file takes the output's name up to its last ".".
  EXPECT_TRUE(std::filesystem::exists(Path("out1.v1.lob")));
  EXPECT_EQ(Count(ReadFile(Path("out1.v1.sql")), "COMMIT WORK;"), 2u);  // after row 2 and at the end
  EXPECT_EQ(Count(ReadFile(Path("out1.v1.sql")), "SET BLOBFILE 'out1.v1.lob';"), 1u);
  // Three rows give two REINSERT lines, so one row is written in another form.
  EXPECT_EQ(Count(ReadFile(Path("out3.v1.sql")), "REINSERT ("), 2u);
  EXPECT_EQ(Count(ReadFile(Path("out3.v1.sql")), "COMMIT WORK;"), 1u);  // COMMIT AFTER 0: only the last
}

// Without SET NAMES the connection passes bytes as they are, but the rows come out as UTF-8: the
// dump says so for the text of columns with a character set of their own, and a load over such a
// connection stores the same text.
TEST_F(OutputTest, DumpWithoutSetNamesLoadsTheSameText) {
  // W has a character set of its own while U takes the database's default, so the two columns can
  // go wrong separately.
  const std::string table =
      "CREATE TABLE T (ID INTEGER, W VARCHAR(10) CHARACTER SET WIN1251, U VARCHAR(10));\n";
  // The rows go in over a UTF8 connection. SET NAMES NONE then precedes the second connection, and
  // it still holds when the copy is created and loaded.
  Run(Create("w.fdb") + table + "COMMIT;\nSET NAMES UTF8;\n" + Connect("w.fdb") +
      "INSERT INTO T VALUES (1, '\xD0\x9F\xD1\x80\xD0\xB8', '\xD0\x9F\xD1\x80\xD0\xB8');\n"
      "INSERT INTO T VALUES (2, 'plain', 'plain');\nCOMMIT;\nSET NAMES NONE;\n" +
      Connect("w.fdb") + "OUTPUT '" + Path("w.sql") +
      "' AS INSERT INTO T;\nSELECT * FROM T ORDER BY ID;\nOUTPUT;\nCREATE DATABASE '" + Path("copy.fdb") +
      "' USER 'SYSDBA' PASSWORD 'pw';\n" + table + "COMMIT;\nINPUT '" + Path("w.sql") + "';\nCOMMIT;\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(Query("copy.fdb", "SELECT ID, W, U FROM T ORDER BY ID"),
            Query("w.fdb", "SELECT ID, W, U FROM T ORDER BY ID"));
  // Comparing the two databases would pass if both held the same wrong text, so this pins the
  // actual characters.
  EXPECT_EQ(Query("copy.fdb", "SELECT W FROM T WHERE ID = 1"), (Rows{"\xD0\x9F\xD1\x80\xD0\xB8"}));
}

TEST_F(OutputTest, BlobReferencesAndCommitLines) {
  // Only rows 1 and 3 have a BLOB, of 16 bytes and 1 byte. The NULLs between and after them must
  // take no room in the BLOB file.
  Run(Create("b.fdb") +
      "CREATE TABLE B (ID INTEGER, PAYLOAD BLOB SUB_TYPE 0);\n"
      "INSERT INTO B SELECT 1, x'000102030405060708090A0B0C0D0E0F' FROM RDB$DATABASE;\n"
      "INSERT INTO B SELECT 2, NULL FROM RDB$DATABASE;\n"
      "INSERT INTO B SELECT 3, x'FF' FROM RDB$DATABASE;\n"
      "INSERT INTO B SELECT 4, NULL FROM RDB$DATABASE;\n"
      "INSERT INTO B SELECT 5, NULL FROM RDB$DATABASE;\n"
      "INSERT INTO B SELECT 6, NULL FROM RDB$DATABASE;\n"
      "INSERT INTO B SELECT 7, NULL FROM RDB$DATABASE;\n"
      "COMMIT;\n"
      "OUTPUT '" +
      Path("b.sql") +
      "' AS INSERT INTO \"Copy\" COMMIT AFTER 3;\n"
      "SELECT * FROM B ORDER BY ID;\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  const std::string text = ReadFile(Path("b.sql"));
  // A reference is the offset and the length in hexadecimal: row 1 starts at 0 and is 0x10 = 16
  // bytes long, so row 3 starts at 0x10 with length 1, and the file ends up with 17 bytes.
  EXPECT_NE(text.find("SET BLOBFILE 'b.lob';\r\n\r\nINSERT INTO \"Copy\" (ID, PAYLOAD) VALUES (1, "
                      ":h00000000_00000010);\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("VALUES (3, :h00000010_00000001);"), std::string::npos) << text;
  EXPECT_EQ(Count(text, "COMMIT WORK;"), 3u);  // after rows 3 and 6 and after the last
  EXPECT_EQ(ReadFile(Path("b.lob")).size(), 17u);

  // An offset has 8 digits up to 0x7FFFFFFF and 16 from 0x80000000 on. The length has at least 8
  // digits and grows just as far as it needs, here to 9.
  EXPECT_EQ(BlobReference(std::uint64_t{1} << 31, 5), ":h0000000080000000_00000005");
  EXPECT_EQ(BlobReference(0x7FFFFFFF, 0x123456789), ":h7FFFFFFF_123456789");
  EXPECT_EQ(BlobFileNameOf("/exp/data.sql"), "/exp/data.lob");
  // The dot belongs to the folder, not to the file name, so the extension is appended and nothing
  // is cut off.
  EXPECT_EQ(BlobFileNameOf("/exp.d/data"), "/exp.d/data.lob");
}

TEST_F(OutputTest, BlobReferencesReadBackFromTheBlobFile) {
  std::ofstream(Path("data.lob"), std::ios::binary) << "0123456789";
  // The keyword is accepted without its last letter. The file holds 10 bytes, so :h2_3 reads
  // "234", 0000000A reads the whole file, and a length of 0 gives an empty value.
  Run(Create("r.fdb") + "CREATE TABLE R (ID INTEGER, S VARCHAR(20), B BLOB SUB_TYPE 0);\n" + "SET BLOBFIL '" +
      Path("data.lob") + "';\n" +
      "INSERT INTO R VALUES (1, :h2_3, :H00000000_0000000A);\n"
      "INSERT INTO R VALUES (2, :h8_0, :h0_0);\n"
      // A reference past the end of the file is a file cut short: its row never goes in half empty.
      "INSERT INTO R VALUES (3, :h8_00000010, :h0_1);\n"
      "INSERT INTO R VALUES (4, :hA_1, NULL);\n"
      "COMMIT;\nSET BLOBFILE '" +
      Path("none.lob") + "';\n");
  // Rows 3 and 4 and the missing BLOB file give one error each, in script order; the script runs
  // on after each of them.
  ASSERT_EQ(errors_.size(), 3u);
  const std::string short_file = "The BLOB file " + Path("data.lob") + " holds 10 bytes, ";
  EXPECT_EQ(errors_[0], short_file + "not the 16 bytes at offset 8 that :h8_00000010 reads");
  EXPECT_EQ(errors_[1], short_file + "not the 1 bytes at offset 10 that :hA_1 reads");
  EXPECT_EQ(errors_[2], "File \"" + Path("none.lob") + "\" doesn't exist!");
  EXPECT_EQ(Query("r.fdb", "SELECT ID, S, B FROM R ORDER BY ID"), (Rows{"1|234|0123456789", "2||"}));
}

TEST_F(OutputTest, TextOutput) {
  const std::string table = Create("t.fdb") +
                            "CREATE TABLE T (ID INTEGER, NAME VARCHAR(5) CHARACTER SET ISO8859_1, D DATE, "
                            "N NUMERIC(9,2), BODY BLOB SUB_TYPE 1);\n"
                            "INSERT INTO T VALUES (1, 'ab', '2024-03-05', 1.5, 'no');\n"
                            "INSERT INTO T VALUES (2, NULL, NULL, NULL, NULL);\nCOMMIT;\n";
  Run(table);
  const auto blanks = [](std::size_t n) { return std::string(n, ' '); };
  // BODY appears in no expected text, as BLOB columns are left out. #9 and $9 both mean a tab.
  // QUOTECHAR wraps the text column alone, even when it is NULL. Without a delimiter the columns
  // have fixed widths: ID takes 12 characters, 11 for the right-aligned number and one blank, and
  // NAME takes 5 + 1.
  const struct {
    std::string options;
    std::string expected;
  } cases[] = {
      {"DELIMITER ';' FIELDNAMES", "ID;NAME;D;N\r\n1;ab;5-MAR-2024;1.50\r\n2;;;\r\n"},
      {"DELIMITER #9 NULLS", "1\tab\t5-MAR-2024\t1.50\r\n2\t<null>\t<null>\t<null>\r\n"},
      {"DELIMITER $9 QUOTECHAR '\"' DECIMALSEPARATOR ','", "1\t\"ab\"\t5-MAR-2024\t1,50\r\n2\t\"\"\t\t\r\n"},
      {"DELIMITER '|' DATEFORMAT yyyy.mm.dd", "1|ab|2024.03.05|1.50\r\n2|||\r\n"},
      {"FIELDNAMES", "ID" + blanks(10) + "NAME" + blanks(2) + "D" + blanks(20) + "N" + blanks(20) + "\r\n" +
                         blanks(10) + "1 ab" + blanks(4) + "5-MAR-2024" + blanks(11) + blanks(16) +
                         "1.50 \r\n" + blanks(10) + "2 " + blanks(6) + blanks(21) + blanks(21) + "\r\n"},
  };
  int n = 0;
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.options);
    const std::string out = Path("t" + std::to_string(++n) + ".txt");
    Run(Connect("t.fdb") + "OUTPUT '" + out + "' " + test_case.options + ";\nSELECT * FROM T ORDER BY ID;\n");
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(ReadFile(out), test_case.expected);
  }
  // Each SELECT writes its own header; an existing file is appended to.
  Run(Connect("t.fdb") + "OUTPUT '" + Path("t1.txt") +
      "' DELIMITER ';' FIELDNAMES;\nSELECT ID FROM T WHERE ID = 1;\n" +
      "SELECT NAME FROM T WHERE ID = 1;\nOUTPUT;\nSELECT ID FROM T;\n");
  // The first case left its rows in t1.txt, so they come first. The SELECT after the bare OUTPUT
  // adds nothing.
  EXPECT_EQ(ReadFile(Path("t1.txt")), cases[0].expected + "ID\r\n1\r\nNAME\r\nab\r\n");

  // An OUTPUT in a nested script holds for the rest of the outer one.
  std::ofstream(Path("nested.sql")) << "OUTPUT '" << Path("nested.txt") << "' DELIMITER ',';\n";
  std::ofstream(Path("outer.sql")) << Connect("t.fdb")
                                   << "INPUT nested.sql;\nSELECT ID, N FROM T ORDER BY ID;\n";
  engine_.ExecuteScriptFile(Path("outer.sql"));
  EXPECT_EQ(ReadFile(Path("nested.txt")), "1,1.50\r\n2,\r\n");
}

TEST_F(OutputTest, OutputErrors) {
  // The third OUTPUT names the same file as the rejected first one and must work, so the script
  // yields exactly two errors.
  Run(Create("e.fdb") + "CREATE TABLE E (B BLOB);\nINSERT INTO E VALUES ('x');\nCOMMIT;\n" + "OUTPUT '" +
      Path("e.sql") + "' AS UPDATE INTO E;\n" +  // nothing opened
      "OUTPUT '" + Path("no_dir/e.sql") + "';\n" + "OUTPUT '" + Path("e.sql") + "' AS INSERT;\n" +
      "SELECT B FROM E;\n");
  ASSERT_GE(errors_.size(), 2u);
  EXPECT_EQ(errors_[0], "UPDATE OR INSERT expected");
  EXPECT_EQ(errors_[1], "Cannot create file " + Path("no_dir/e.sql"));
  EXPECT_EQ(errors_.size(), 2u) << errors_.back();

  // A BLOB file that cannot be written stops the output with an error, never a placeholder.
  std::filesystem::create_directory(Path("blocked.lob"));
  errors_.clear();
  Run(Connect("e.fdb") + "OUTPUT '" + Path("blocked.sql") +
      "' AS INSERT;\nSELECT B FROM E;\nSELECT B FROM E;\n");
  // Two SELECTs but one error: the first failure turns the output off, so the second SELECT no
  // longer tries to write.
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("Cannot open the BLOB file"), std::string::npos) << errors_[0];
  EXPECT_EQ(ReadFile(Path("blocked.sql")).find("h00000000_00000000"), std::string::npos);
  EXPECT_FALSE(engine_.Output().Active());
}

}  // namespace
}  // namespace qvs
