/*
 * Checks the registry and INI file built-ins against real files in a temporary folder. Registry
 * values go to storage under the configuration folder, which the fixture redirects for each test,
 * so one block can write them and a later one read them back. INI objects work on a copy in memory
 * that reaches the disk only through an explicit update. Rows within a test share these files, so
 * their order matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "builtin_eval.h"
#include "temp_database.h"

namespace qvs {
namespace {

class SettingsBuiltins : public testing::Test {
 protected:
  // Must run before a block opens the registry, since the storage is found through this variable.
  // Each test has its own dir_ and so starts with no keys.
  void SetUp() override { setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1); }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

  // Quotes the path as a block string literal. Quotes inside it are not doubled, so the name must
  // not contain one.
  std::string In(const std::string& name) const { return "'" + (dir_.path() / name).string() + "'"; }
  // Binary mode keeps CR LF as written, which the tests compare exactly. A file that cannot be
  // opened reads as empty text.
  std::string FileText(const std::string& name) const {
    std::ifstream in(dir_.path() / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testsupport::TempDir dir_;
};

// The first row needs the key to be absent and the second creates it by passing TRUE. The rows
// after them rely on the values stored there.
TEST_F(SettingsBuiltins, RegistryKeysAndTypedValuesPersist) {
  const std::string open = "A = qvsc_reg_Open(__HKEY_CURRENT_USER, 0);";
  ExpectRows({
      {"qvsc_reg_OpenKey(A, 'Software\\Tornel\\Test', FALSE)", "bool false", open},
      {"qvsc_Concat(qvsc_reg_OpenKey(A, 'Software\\Tornel\\Test', TRUE), qvsc_reg_WriteFloat(A, 'f', 3.5),"
       "qvsc_reg_WriteString(A, 'S', 'текст'), qvsc_reg_WriteInteger(A, 'i', -7), qvsc_reg_WriteBool(A, 'b', "
       "TRUE),"
       "qvsc_reg_WriteDate(A, 'd', qvsc_EncodeDate(2024, 3, 5)), qvsc_reg_Close(A))",
       "'TrueTrueTrueTrueTrueTrue0'", open},
      // After CloseKey paths start from the root again.
      {"qvsc_Concat(qvsc_reg_CreateKey(A, 'Software\\Tornel\\Made'), qvsc_reg_OpenKey(A, "
       "'Software\\Tornel\\Made', "
       "FALSE), qvsc_reg_WriteDateTime(A, 'dt', qvsc_EncodeDate(2024, 3, 5) + 0.5), qvsc_reg_WriteTime(A, "
       "'t', "
       "0.25), qvsc_reg_CloseKey(A), qvsc_reg_OpenKey(A, 'Made', FALSE))",
       "'TrueTrueTrueTrue0False'", open},
  });
  // Another block, another object: the values were stored.
  const std::string reopen = open + "qvsc_reg_OpenKey(A, '\\software\\TORNEL\\test', FALSE);";
  // Key and value names are found in any case: 'F' reads what was written as 'f'. A missing string
  // reads as empty, but a missing integer or a value of another type is an error. Times are
  // fractions of a day, so 0.5 is 12:00 and 0.25 is 06:00. The row that deletes the key with its
  // subkeys has to come after the reads.
  ExpectRows({
      {"qvsc_Concat(qvsc_reg_ReadFloat(A, 'F'), '|', qvsc_reg_ReadString(A, 's'), '|', "
       "qvsc_reg_ReadInteger(A, 'i'),"
       "'|', qvsc_reg_ReadBool(A, 'b'), '|', qvsc_reg_ReadString(A, 'none'))",
       "'3.5|текст|-7|True|'", reopen},
      {"qvsc_reg_ReadDate(A, 'd')", "date 2024-03-05", reopen},
      {"qvsc_Concat(qvsc_FormatDateTime('yyyy-mm-dd hh:nn', qvsc_reg_ReadDateTime(A, 'dt')), '|', "
       "qvsc_FormatDateTime('hh:nn', qvsc_reg_ReadTime(A, 't')))",
       "'2024-03-05 12:00|06:00'", open + "qvsc_reg_OpenKey(A, 'Software\\Tornel\\Made', FALSE);"},
      {"qvsc_reg_ReadInteger(A, 'f')", "error: Invalid data type for 'f'", reopen},
      {"qvsc_reg_ReadInteger(A, 'none')", "error: Failed to get data for 'none'", reopen},
      {"qvsc_Concat(qvsc_reg_DeleteKey(A, 'Software\\Tornel'), qvsc_reg_OpenKey(A, 'Software\\Tornel\\Test', "
       "FALSE),"
       "qvsc_reg_DeleteKey(A, 'Software\\Tornel'))",
       "'TrueFalseFalse'", open},
      {"qvsc_reg_ReadString(5, 'x')", "''"},
  });
  // Only the owner may enter the settings folder. The mask removes the special mode bits, so that
  // just the read, write and execute bits are compared.
  EXPECT_EQ(
      std::filesystem::status(dir_.path() / "config" / "tornel").permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_all);
}

TEST_F(SettingsBuiltins, IniFilesChangeOnlyWhenWrittenBack) {
  { std::ofstream(dir_.path() / "a.ini", std::ios::binary) << "[Main]\r\nName=old\r\n"; }
  const std::string open = "A = qvsc_ini_Open(" + In("a.ini") + ");";
  // The second row closes the object without an update and opens the file again, so its first two
  // writes are lost and the text shown comes from the repeated ones.
  ExpectRows({
      {"qvsc_Concat(qvsc_ini_ReadString(A, 'main', 'NAME', 'd'), '|', qvsc_ini_ReadString(A, 'main', 'x', "
       "'d'))",
       "'old|d'", open},
      {"qvsc_ini_GetStrings(A)", "'[Main]\r\nName=new\r\n[Extra]\r\nK=v\r\n'",
       open +
           "qvsc_ini_WriteString(A, 'Main', 'Name', 'new'); qvsc_ini_WriteString(A, 'Extra', 'K', 'v');"
           "qvsc_ini_Close(A); A = qvsc_ini_Open(" +
           In("a.ini") +
           "); qvsc_ini_WriteString(A, 'Main', 'Name', 'new');"
           "qvsc_ini_WriteString(A, 'Extra', 'K', 'v');"},
  });
  EXPECT_EQ(FileText("a.ini"), "[Main]\r\nName=old\r\n");  // nothing was written back
  // Only the first row updates the file. The erasing and clearing rows each start from that stored
  // text and change just their copy, which is why both sections are still on disk at the end.
  ExpectRows({
      {"qvsc_ini_GetStrings(A)", "'[S1]\r\na=1\r\n[S2]\r\nb=2\r\n'",
       open + "qvsc_ini_SetStrings(A, '[S1]' || qvsc_CRLF() || 'a=1' || qvsc_CRLF() || '[S2]' || qvsc_CRLF() "
              "|| 'b=2');"
              "qvsc_ini_UpdateFile(A);"},
      {"qvsc_ini_GetStrings(A)", "'[S2]\r\nb=2\r\n'", open + "qvsc_ini_EraseSection(A, 's1');"},
      {"qvsc_ini_GetStrings(A)", "''", open + "qvsc_ini_Clear(A);"},
      {"qvsc_ini_ReadString(A, 'S', 'k', 'none')", "'none'", "A = qvsc_ini_Open(" + In("missing.ini") + ");"},
      {"qvsc_ini_Close(NULL)", "null"},
      // Cyrillic names match in either case, as Latin ones do.
      {"qvsc_ini_ReadString(A, 'налаштування', 'КАСА', 'none')", "'2'",
       open + "qvsc_ini_WriteString(A, 'Налаштування', 'Каса', '2');"},
  });
  // The stored file has an empty line between sections, which GetStrings does not return.
  EXPECT_EQ(FileText("a.ini"), "[S1]\r\na=1\r\n\r\n[S2]\r\nb=2\r\n");
}

}  // namespace
}  // namespace qvs
