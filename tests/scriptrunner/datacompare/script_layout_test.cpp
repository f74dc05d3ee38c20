// What the synchronisation script says: its header, the literals and BLOB references, the old
// values of updated columns, and what switches change in it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "compare_fixture.h"

namespace qvs {
namespace {

class ScriptLayout : public testing::CompareFixture {
 protected:
  void SetUp() override {
    Both(
        {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(20), B INTEGER, C INTEGER, D INTEGER, "
         "E INTEGER, X BLOB)"});
  }

  // Compares T and returns the text of the script. The file name is set before setup runs, so a
  // test adds just the options it is about; the target is not changed unless setup turns on
  // something that applies the statements.
  std::string Script(const std::function<void(TxQVSDataComparer&)>& setup = {}) {
    const Result found = Compare({"T"}, [&](TxQVSDataComparer& c) {
      c.SetFileName(ScriptPath());
      // The default argument is an empty std::function, and calling one throws
      // std::bad_function_call.
      if (setup) {
        setup(c);
      }
    });
    EXPECT_TRUE(found.errors.empty()) << found.errors.front();
    return ReadScript();
  }
};

TEST_F(ScriptLayout, HeaderComesWithTheFirstStatementAndKeepsThePasswordOut) {
  // Both tables are still empty here. No statement means no header either.
  EXPECT_EQ(Script(), "") << "equal tables give an empty script";
  master_.Execute({"INSERT INTO T (ID, A) VALUES (1, 'x')"});
  fb::ConnectionParams params = testsupport::TempDatabase::Params("UTF8");
  params.SetPassword("secret-pw");
  // A second attachment to the same target file: its parameters carry the password that the script
  // must leave out unless asked for it.
  fb::Attachment with_password = fb::Attachment::Attach(target_.path(), params);
  const std::string expected_statement =
      "INSERT INTO T (ID, A, B, C, D, E, X)\r\n  VALUES (1, 'x', NULL, NULL, "
      "NULL, NULL, NULL);\r\n\r\nCOMMIT WORK;\r\n\r\n";
  // The text stops after the user name, because the two cases below go on differently: one with
  // the semicolon, the other with PASSWORD.
  const std::string header =
      "SET SQL DIALECT 3;\r\n\r\nSET NAMES UTF8;\r\n\r\n\r\nCONNECT '" + target_.path() + "' USER 'SYSDBA'";
  EXPECT_EQ(Script([&](TxQVSDataComparer& c) { c.SetTargetDatabase(&with_password); }),
            header + ";\r\n\r\n" + expected_statement);
  struct stat info {};
  ASSERT_EQ(stat(ScriptPath().c_str(), &info), 0);
  // The mask 0077 picks the permission bits of the group and of others; at least one of them has
  // to be set.
  EXPECT_NE(info.st_mode & 0077, 0u) << "a script without the password is an ordinary file";

  EXPECT_EQ(Script([&](TxQVSDataComparer& c) {
              c.SetTargetDatabase(&with_password);
              c.Options.IncludePassword = true;
            }),
            header + " PASSWORD 'secret-pw';\r\n\r\n" + expected_statement);
  // The run above wrote the script again, so its mode is read anew.
  ASSERT_EQ(stat(ScriptPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "only its owner reads a script that holds the password";

  // NoConnect drops the dialect and SET NAMES lines along with CONNECT, leaving the bare
  // statements.
  EXPECT_EQ(Script([](TxQVSDataComparer& c) { c.Options.NoConnect = true; }), expected_statement);
}

TEST_F(ScriptLayout, UpdatesNameTheChangedColumnsWithTheirOldValues) {
  master_.Execute({"INSERT INTO T (ID, A, B, C, D, E) VALUES (1, 'new', 1, 2, 30, 4)"});
  // The old text of A holds the characters that close an SQL comment. Written out in full inside
  // the comment, it would end it early and leave the rest to be parsed as SQL.
  target_.Execute({"INSERT INTO T (ID, A, B, C, D, E) VALUES (1, 'it''s */ old', 1, 2, 3, 4)"});
  // A and D differ, while B, C and E are equal and stay out of the SET list. The old value of A is
  // cut before the closing characters and marked as trimmed; that of D fits whole.
  EXPECT_EQ(Script([](TxQVSDataComparer& c) {
              c.Options.NoConnect = true;
              c.Options.IncludeOldValues = true;
            }),
            "UPDATE T\r\nSET A = 'new',\r\n    /* OLD.A (trimmed) = 'it''s ...' */\r\n    "
            "D = 30\r\n    /* OLD.D = 3 */\r\nWHERE (ID = 1);\r\n\r\n\r\nCOMMIT WORK;\r\n\r\n");
  // From the first changed column to the last: B and C stay out.
  target_.Execute({"UPDATE T SET A = 'new'"});
  // A is now equal too, so D is the first column that differs. E and X are written after it
  // although both sides agree on them.
  EXPECT_EQ(Script([](TxQVSDataComparer& c) {
              c.Options.NoConnect = true;
              c.Options.UpdateAllColumns = true;
            }),
            "UPDATE T\r\nSET D = 30,\r\n    E = 4,\r\n    X = NULL\r\nWHERE (ID = 1);\r\n\r\n\r\nCOMMIT "
            "WORK;\r\n\r\n");
}

TEST_F(ScriptLayout, ShortBlobsAsHexadecimalLongOnesInTheBlobFile) {
  Run(master_, "INSERT INTO T (ID, X) VALUES (1, ?)", {fb::Bytes{std::string(1000, '\x01')}});
  Run(master_, "INSERT INTO T (ID, X) VALUES (2, ?)", {fb::Bytes{std::string(70000, '\x02')}});
  const std::string script = Script([](TxQVSDataComparer& c) {
    c.Options.NoConnect = true;
    c.Options.BlobsAsHex = true;
  });
  std::string hex;
  // A byte of value 1 becomes the two digits 01, so the literal is 2000 digits long for 1000
  // bytes.
  for (int i = 0; i < 1000; ++i) {
    hex += "01";
  }
  EXPECT_TRUE(
      script.starts_with("INSERT INTO T (ID, A, B, C, D, E, X)\r\n  VALUES (1, NULL, NULL, NULL, NULL, NULL, "
                         "x'" +
                         hex + "');"))
      << script.substr(0, 200);
  const std::size_t blob_file = script.find("SET BLOBFILE 'sync.lob';");
  // A missing line would give npos, the largest size_t, and the first order check below would then
  // pass for nothing.
  ASSERT_NE(blob_file, std::string::npos);
  EXPECT_LT(script.find("VALUES (1,"), blob_file);
  // The file has to be named before the first statement that refers to it. In the reference, 11170
  // is 70000 in hexadecimal, the length of the BLOB.
  EXPECT_LT(blob_file, script.find("VALUES (2, NULL, NULL, NULL, NULL, NULL, :h0_11170);"));
  // The short BLOB is not stored here as well: with it the file would have 71000 bytes.
  EXPECT_EQ(std::filesystem::file_size(dir_.path() / "sync.lob"), 70000u);
  ApplyScript(false);
  // Length and hash stand for the content, so no BLOB of 70000 bytes has to be read into a row of
  // text.
  EXPECT_EQ(TargetRows("SELECT ID, OCTET_LENGTH(X), HASH(X) FROM T ORDER BY ID"),
            testsupport::QueryRows(master_.path(), "SELECT ID, OCTET_LENGTH(X), HASH(X) FROM T ORDER BY ID"));
}

TEST_F(ScriptLayout, AppendModeContinuesTheScript) {
  master_.Execute({"INSERT INTO T (ID) VALUES (1)"});
  const std::string first = Script([](TxQVSDataComparer& c) { c.Options.NoConnect = true; });
  // The first script was never applied, so the second run finds the same difference and appends
  // the same text after two line breaks.
  const std::string both = Script([](TxQVSDataComparer& c) {
    c.Options.NoConnect = true;
    c.Options.AppendMode = true;
  });
  EXPECT_EQ(both, first + "\r\n\r\n" + first);
}

}  // namespace
}  // namespace qvs
