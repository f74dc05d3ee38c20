/*
 * Reads and edits INI text held in memory, loads it from disk and saves it back. Section and key
 * names match without regard to case or outer spaces, and typed reads return the caller's fallback
 * when a value is absent or doesn't parse. Edits touch just the lines concerned, so comments,
 * order, line endings and the byte order mark survive a save. Writes that would read back as
 * something else throw IniFileError, and UpdateFile needs the path given at construction.
 */
#include "base/settings/ini_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace base {
namespace {

// Several tests depend on the details here: the spaces around User, the empty Role, the two
// hexadecimal spellings, the blank line between sections and the CRLF endings. A change to it also
// changes the lists and the full text expected below.
constexpr std::string_view kSample =
    "; settings of the runner\r\n"
    "[DefaultValues]\r\n"
    "  User = SYSDBA  \r\n"
    "; the role below is optional\r\n"
    "Role=\r\n"
    "Count=42\r\n"
    "Mask=$FF\r\n"
    "Hex=0x10\r\n"
    "Flag=2\r\n"
    "Word=true\r\n"
    "\r\n"
    "[GlobalVars]\r\n"
    "Name=Value=With=Equals\r\n";

// Binary mode keeps carriage returns and code page bytes as they are on disk, so the comparisons
// are byte for byte.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Gives each disk test an empty folder of its own and removes it afterwards.
class IniFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name keeps tests apart and the process id keeps parallel runs apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("ini_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    // A run that was cut short may have left a folder under the same name if the process id comes
    // round again, so it is emptied first.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST(IniFile, ReadsTypedValuesWithFallbacks) {
  const IniFile ini = IniFile::FromText(kSample);
  EXPECT_EQ(ini.ReadString("defaultvalues", "USER", "x"), "SYSDBA");
  // A key that is present with no text returns that empty text. The fallback is for a missing key
  // or section.
  EXPECT_EQ(ini.ReadString("DefaultValues", "Role", "x"), "");
  EXPECT_EQ(ini.ReadString("DefaultValues", "Missing", "x"), "x");
  EXPECT_EQ(ini.ReadString("NoSection", "User", "x"), "x");
  // The line is split at the first equals sign, and the later ones belong to the value.
  EXPECT_EQ(ini.ReadString("GlobalVars", "Name", ""), "Value=With=Equals");
  EXPECT_EQ(ini.ReadInteger("DefaultValues", "Count", 0), 42);
  EXPECT_EQ(ini.ReadInteger("DefaultValues", "Mask", 0), 255);
  EXPECT_EQ(ini.ReadInteger("DefaultValues", "Hex", 0), 16);
  // SYSDBA is no number, so the fallback of -7 comes back without an error.
  EXPECT_EQ(ini.ReadInteger("DefaultValues", "User", -7), -7);
  // A number other than 0 is true, not just 1.
  EXPECT_TRUE(ini.ReadBool("DefaultValues", "Flag", false));
  // Only numbers count as booleans; other text keeps the fallback.
  EXPECT_FALSE(ini.ReadBool("DefaultValues", "Word", false));
  EXPECT_TRUE(ini.ReadBool("DefaultValues", "Word", true));
  EXPECT_FALSE(ini.ReadBool("DefaultValues", "Role", false));
  // A comment line is not a key, even with "=" in it.
  EXPECT_FALSE(ini.ValueExists("DefaultValues", "; the role below is optional"));
}

TEST(IniFile, ListsSectionsKeysAndValuesInFileOrder) {
  const IniFile ini = IniFile::FromText(kSample);
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"DefaultValues", "GlobalVars"}));
  EXPECT_EQ(ini.ReadSection("DEFAULTVALUES"),
            (std::vector<std::string>{"User", "Role", "Count", "Mask", "Hex", "Flag", "Word"}));
  EXPECT_EQ(ini.ReadSectionValues("GlobalVars"), (std::vector<std::string>{"Name=Value=With=Equals"}));
  EXPECT_TRUE(ini.SectionExists("globalvars"));
  EXPECT_FALSE(ini.SectionExists("Other"));
}

TEST(IniFile, EditsKeepCommentsOrderAndLineEndings) {
  IniFile ini = IniFile::FromText(kSample);
  // The line becomes Count=43, with the capital letter of the file and not the lower case of the
  // call.
  ini.WriteString("defaultvalues", "count", "43");  // replaced in place, spelling kept
  ini.WriteInteger("DefaultValues", "Added", -5);   // before the blank line
  ini.WriteBool("New", "On", true);                 // new section at the end
  ini.DeleteKey("DefaultValues", "Hex");
  ini.EraseSection("globalvars");
  // The whole text is compared, so an edit that disturbed a neighbouring line would show. The
  // untouched User line even keeps its outer spaces.
  EXPECT_EQ(ini.ToText(),
            "; settings of the runner\r\n"
            "[DefaultValues]\r\n"
            "  User = SYSDBA  \r\n"
            "; the role below is optional\r\n"
            "Role=\r\n"
            "Count=43\r\n"
            "Mask=$FF\r\n"
            "Flag=2\r\n"
            "Word=true\r\n"
            "Added=-5\r\n"
            "\r\n"
            "[New]\r\n"
            "On=1\r\n");
  // Edits are visible to reads at once, with no save or reload between them.
  EXPECT_EQ(ini.ReadInteger("DefaultValues", "Added", 0), -5);
}

TEST(IniFile, NumbersAndDatesFollowTheSettings) {
  const FormatSettings& uk = UkrainianFormatSettings();
  IniFile ini;
  ini.WriteFloat("S", "Rate", 1.5, uk);
  ini.WriteDate("S", "Start", EncodeDate(2024, 3, 5), uk);
  ini.WriteDateTime("S", "Stamp", EncodeDateTime({{2024, 3, 5}, {14, 7, 9, 0}}), uk);
  // Written as plain text with a point, while these settings expect a comma. ReadFloat below
  // therefore returns its fallback of -1.
  ini.WriteString("S", "Bad", "1.5");
  EXPECT_EQ(ini.ReadSectionValues("S"), (std::vector<std::string>{"Rate=1,5", "Start=05.03.2024",
                                                                  "Stamp=05.03.2024 14:07:09", "Bad=1.5"}));
  EXPECT_EQ(ini.ReadFloat("S", "Rate", 0, uk), 1.5);
  EXPECT_EQ(ini.ReadFloat("S", "Bad", -1, uk), -1);
  EXPECT_EQ(ini.ReadDate("S", "Start", 0, uk), EncodeDate(2024, 3, 5));
  // The key exists, but its text "1,5" is not a date, so the fallback of 7 is returned.
  EXPECT_EQ(ini.ReadDate("S", "Rate", 7, uk), 7);
  EXPECT_EQ(ini.ReadDateTime("S", "Stamp", 0, uk), EncodeDateTime({{2024, 3, 5}, {14, 7, 9, 0}}));
  EXPECT_EQ(ini.ReadTime("S", "Missing", 0.5, uk), 0.5);
}

TEST(IniFile, WrittenValuesReadTheSameBeforeAndAfterReload) {
  IniFile ini;
  // Names and value are trimmed on writing. Otherwise the next call would open a second section,
  // and the values in memory would differ from those read after a reload.
  ini.WriteString("  Gin ", " key ", "  value  ");
  ini.WriteString("Gin", "other", "x");
  const IniFile reloaded = IniFile::FromText(ini.ToText());
  // Pointers let the one loop check both objects without copying them.
  for (const IniFile* file : std::initializer_list<const IniFile*>{&ini, &reloaded}) {
    EXPECT_EQ(file->ReadSections(), std::vector<std::string>{"Gin"});
    EXPECT_EQ(file->ReadString(" Gin ", "key", ""), "value");
    EXPECT_EQ(file->ReadString("gin", "OTHER", ""), "x");
  }
}

TEST(IniFile, StrayCarriageReturnsAtLineEndsDoNotSurviveAsText) {
  // The first line ends in two carriage returns and the last has one but no line feed. Both must
  // come out with a plain LF and no return left in the value.
  const IniFile ini = IniFile::FromText("[S]\nk=v\r\r\nj=w\r");
  EXPECT_EQ(ini.ToText(), "[S]\nk=v\nj=w\n");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
  // Text that has been written once must not change when it is read and written again.
  EXPECT_EQ(IniFile::FromText(ini.ToText()).ToText(), ini.ToText());
}

TEST(IniFile, RejectsWritesThatWouldCorruptTheFile) {
  IniFile ini;
  // The line would be a=b=v, which reads back as key a with the value b=v.
  EXPECT_THROW(ini.WriteString("S", "a=b", "v"), IniFileError);
  EXPECT_THROW(ini.WriteString("S", "", "v"), IniFileError);
  // The line break would end the value early and make its remainder a section header.
  EXPECT_THROW(ini.WriteString("S", "k", "line\r\n[Other]"), IniFileError);
  EXPECT_THROW(ini.WriteString("S]", "k", "v"), IniFileError);
  // Keys that would read back as a comment or a section header.
  for (const char* key : {";k", " #k", "[k"}) {
    // The value ends in a bracket so that the line for the last key would be "[k=v]", a complete
    // section header. The space in " #k" doesn't help, since names are trimmed.
    EXPECT_THROW(ini.WriteString("S", key, "v]"), IniFileError) << key;
  }
  // A refused write leaves nothing behind, not even the new section.
  EXPECT_EQ(ini.ToText(), "");
  // This object was made without a path, so there is nowhere to save.
  EXPECT_THROW(ini.UpdateFile(), IniFileError);
}

TEST_F(IniFileFixture, RoundTripsThroughDiskInItsCodePage) {
  const auto path = dir_ / "state.ini";
  {
    // The inner block closes the stream, which puts the bytes on disk before IniFile opens the
    // file.
    std::ofstream out(path, std::ios::binary);
    out << "[Connection]\nDatabaseName=\xE1\xE0\xE7\xE0.fdb\n";  // "база" in CP1251, LF endings
  }
  // The code page applies to the file alone. In memory the text is UTF-8, as the next comparison
  // shows.
  IniFile ini(path, "CP1251");
  EXPECT_EQ(ini.ReadString("connection", "databasename", ""), "база.fdb");
  ini.WriteString("ScriptState", "FirstUncommitedPos", "1234");
  ini.UpdateFile();
  // The name goes back to its four CP1251 bytes, the new section follows a blank line, and the
  // added lines use the LF endings found in the file.
  EXPECT_EQ(ReadAll(path),
            "[Connection]\nDatabaseName=\xE1\xE0\xE7\xE0.fdb\n\n[ScriptState]\nFirstUncommitedPos=1234\n");
  // No temporary file may stay beside the saved one.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "state.ini.tmp"));

  const IniFile again(path, "CP1251");
  EXPECT_EQ(again.ReadInteger("scriptstate", "firstuncommitedpos", 0), 1234);
}

TEST_F(IniFileFixture, MissingFileIsEmptyAndUtf8BomSurvives) {
  // A missing file gives an empty object instead of an error, so settings can be read before they
  // have ever been saved.
  const IniFile missing(dir_ / "none.ini");
  EXPECT_TRUE(missing.ReadSections().empty());
  EXPECT_THROW(IniFile{dir_}, IniFileError);  // a folder is not an INI file

  const auto path = dir_ / "bom.ini";
  {
    std::ofstream out(path, std::ios::binary);
    out << "\xEF\xBB\xBF[A]\r\nK=1\r\n";
  }
  IniFile ini(path);
  // The byte order mark must be taken off before parsing, or the first line wouldn't begin with a
  // bracket and section A would be lost.
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"A"});
  ini.WriteString("A", "K", "2");
  ini.UpdateFile();
  EXPECT_EQ(ReadAll(path), "\xEF\xBB\xBF[A]\r\nK=2\r\n");
}

}  // namespace
}  // namespace base
