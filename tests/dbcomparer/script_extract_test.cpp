// The script-file extractor: which files a name stands for, and several files read into one
// structure.
#include <gtest/gtest.h>

#include <fstream>

#include "dbcomparer/extract/script_extract.h"
#include "dbcomparer/model/table.h"
#include "temp_database.h"

namespace dbc {
namespace {

using Rows = std::vector<std::string>;

class ScriptExtract : public ::testing::Test {
 protected:
  // Binary mode keeps the line ends exactly as given. The stream is a temporary that closes at the
  // end of its statement, so the file is complete before its path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir_.path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  testsupport::TempDir dir_;
};

TEST_F(ScriptExtract, NamesListsAndPatternsExpandToExistingFiles) {
  const std::string a = Write("a.sql", "");
  // The blank in the name is deliberate: such a path can only be listed inside quotes.
  const std::string b = Write("b 2.sql", "");
  Write("c.txt", "");
  const std::string dir = dir_.path().string();
  // The pattern must leave out c.txt, and names without a file behind them vanish silently instead
  // of raising an error.
  const struct {
    std::string text;
    Rows files;
  } kCases[] = {
      {a, {a}},
      {"\"" + b + "\"", {b}},
      {"\"" + a + "\" \"" + b + "\"", {a, b}},
      {"\"" + a + "\" \"" + dir + "/missing.sql\" \"" + b, {a}},  // missing and unterminated names drop out
      {dir + "/*.sql", {a, b}},
      {dir + "/missing.sql", {}},
      {"", {}},
  };
  for (const auto& [text, files] : kCases) {
    EXPECT_EQ(SplitScriptFileNames(text), files) << text;
  }
}

TEST_F(ScriptExtract, SeveralFilesFillOneStructureAndErrorsCarryTheirFileAndLine) {
  const std::string domains =
      Write("1-domains.sql", "SET SQL DIALECT 3;\nCREATE DOMAIN D_NAME AS VARCHAR(20);\n");
  // The numbers in the file names put the domain file first when the pattern is expanded, so
  // D_NAME is defined before the table uses it.
  const std::string tables = Write("2-tables.sql", "CREATE TABLE GOODS (ID INTEGER, NAME D_NAME);\n");
  TDBStructure structure;
  TIBScriptExtract extract;
  Rows errors;
  extract.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
  extract.SetDBStructure(&structure);
  extract.SetScriptFileName(dir_.path().string() + "/*.sql");
  // On failure the first collected message is shown, because the return value alone does not tell
  // what went wrong.
  ASSERT_TRUE(extract.ExtractDatabase()) << (errors.empty() ? "" : errors.front());
  const TTblData* goods = structure.Container().FindTable("GOODS");
  ASSERT_NE(goods, nullptr);
  ASSERT_NE(goods->FindField("NAME"), nullptr);
  EXPECT_NE(goods->FindField("NAME")->DomainBody(), nullptr);  // linked across the files

  Write("3-broken.sql", "\nCREATE TABLE (X INTEGER);\n");
  extract.SetScriptFileName(dir_.path().string() + "/*.sql");
  EXPECT_FALSE(extract.ExtractDatabase());
  bool located = false;
  // Other messages may be present too, so the test looks for one with the right line and file
  // instead of relying on a position.
  for (const TMsgData& message : extract.GetMsgManager()->Messages()) {
    located = located || (message.Line == 2 && message.FileName.ends_with("3-broken.sql"));
  }
  EXPECT_TRUE(located);

  extract.SetScriptFileName(dir_.path().string() + "/none.sql");
  // Cleared so that the comparison below sees only the message of the last run, where the name
  // matches no file and the list is empty.
  errors.clear();
  EXPECT_FALSE(extract.ExtractDatabase());
  EXPECT_EQ(errors, Rows{"ScriptFileName(s) is empty. (TIBScriptExtract)"});
}

}  // namespace
}  // namespace dbc
