/*
 * Exercises the file functions of the script language against real files in a temporary folder.
 * The fixture supplies that folder and turns names in it into script literals; the tests then run
 * expressions and compare the described results. Rows of one table share the folder and run from
 * top to bottom, so a row may rely on files that an earlier one left behind. Script variables do
 * not carry over, because each row gets a block of its own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "builtin_eval.h"
#include "temp_database.h"

namespace qvs {
namespace {

// Googletest builds a new fixture object for each test, so files pass between the rows of one test
// but not between tests.
class FileBuiltins : public testing::Test {
 protected:
  // The path of a name in the test's folder, as an SQL string literal.
  std::string In(const std::string& name) const { return "'" + (dir_.path() / name).string() + "'"; }
  // The path is unquoted and ends in a slash, ready for error messages and for full names in
  // search results.
  std::string Dir() const { return dir_.path().string() + "/"; }
  // Parent folders are created first, so a name such as sub/deep/e.txt works directly. Binary mode
  // stores the bytes as given, which the line-end test needs.
  void Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories((dir_.path() / name).parent_path());
    std::ofstream(dir_.path() / name, std::ios::binary) << bytes;
  }

  testsupport::TempDir dir_;
};

// A FIFO without a writer would hold its open for good: every built-in that reads a file refuses it.
TEST_F(FileBuiltins, FifoIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo((dir_.path() / "fifo").c_str(), 0600), 0);
  // Messages show the bare path, while In() adds the quotes that a script literal needs.
  const std::string fifo = (dir_.path() / "fifo").string();
  // Opening a stream reports refusal with null; the functions that read the file in one call raise
  // an error instead.
  ExpectRows({
      {"qvsc_fs_OpenFile(" + In("fifo") + ", 0)", "null"},
      {"qvsc_LoadFromFile(" + In("fifo") + ")",
       "error: qvsc_LoadFromFile: \"" + fifo + "\" is not a regular file"},
      {"qvsc_md5File(" + In("fifo") + ")", "error: qvsc_md5File: \"" + fifo + "\" is not a regular file"},
      {"qvsc_ini_ReadString(qvsc_ini_Open(" + In("fifo") + "), 'S', 'K', 'd')", "error: cannot open " + fifo},
  });
}

TEST_F(FileBuiltins, StreamsWriteReadAndSeekLittleEndianValues) {
  // Opening with this mode yields an empty file, as the size row confirms, so every row can reuse
  // the same name.
  const std::string open = "A = qvsc_fs_OpenFile(" + In("s.bin") + ", __fmCreate);";
  // 1027 is 0x0403 and is stored as 3, 4. After the bytes 1 and 2 the file reads as 0x04030201,
  // which is 67305985. Values too wide are cut to their low bits: 384 written as a byte comes back
  // as 128, and -1 as a word reads 65535. 305419896 is 0x12345678, so its first byte is 0x78 (120)
  // and the next word 0x3456 (13398). Seek returns the new position, or -1 for an unknown origin;
  // a NULL count reads to the end.
  ExpectRows({
      {"qvsc_Concat(N, '/', B, '/', qvsc_fs_Eof(A), '/', qvsc_fs_CloseFile(A), '/', qvsc_fs_CloseFile(NULL))",
       "'67305985/4/True/0/1'",
       open + "qvsc_fs_WriteByte(A, 1); qvsc_fs_WriteByte(A, 2); qvsc_fs_WriteWord(A, 1027);"
              "qvsc_fs_Seek(A, 0, 0); N = qvsc_fs_ReadDoubleWord(A); B = qvsc_fs_Size(A);"},
      {"qvsc_Concat(qvsc_fs_ReadWord(A), '/', qvsc_fs_ReadByte(A), '/', qvsc_fs_ReadInt32(A))",
       "'65535/128/-2'",
       open + "qvsc_fs_WriteWord(A, -1); qvsc_fs_WriteByte(A, 384); qvsc_fs_WriteInt32(A, -2);"
              "qvsc_fs_Seek(A, 0, 0);"},
      {"qvsc_Concat(qvsc_fs_SetSize(A, '10'), '/', qvsc_fs_Seek(A, '3', 0), '/', qvsc_fs_Position(A), '/',"
       "qvsc_fs_Seek(A, -1, 2), '/', qvsc_fs_Seek(A, 0, 5))",
       "'10/3/3/9/-1'", open},
      {"qvsc_fs_Size(A)", "big 0", open},
      {"qvsc_Concat(N, '/', qvsc_fs_ReadByte(A), '/', qvsc_fs_ReadWord(A))", "'4/120/13398'",
       open + "N = qvsc_fs_WriteDoubleWord(A, 305419896); qvsc_fs_Seek(A, 0, 0);"},
      {"qvsc_fs_ReadString(A, 10)", "error: Stream read error", open + "qvsc_fs_WriteString(A, 'abcd');"},
      {"qvsc_fs_ReadString(A, NULL)", "'cd'",
       open + "qvsc_fs_WriteString(A, 'abcd'); qvsc_fs_Seek(A, 2, 0);"},
      {"qvsc_fs_Writeln(A, 5) + qvsc_fs_Writeln(A, NULL)", "int 3", open},
  });
}

TEST_F(FileBuiltins, LinesComeBackWithoutTheirEnds) {
  // Both kinds of line end, an empty line, a very long line and a last line without an end. A line
  // comes back in pieces of at most 16384 characters, so the 20000 x's are counted as 16384 and
  // 3616. Reading once more at the end gives an empty text, which is why nothing stands between
  // the last comma and the bar.
  Write("lines.txt", "a\nb\r\n\r\n" + std::string(20000, 'x') + "\nlast");
  EXPECT_EQ(EvalBlock("qvsc_Concat(B, qvsc_fs_Readln(A), '|', qvsc_fs_Eof(A))",
                      "A = qvsc_fs_OpenFile(" + In("lines.txt") +
                          ", __fmOpenRead); B = '';"
                          "WHILE (NOT qvsc_fs_Eof(A)) DO B = B || qvsc_Length(qvsc_fs_Readln(A)) || ',';"),
            "'1,1,0,16384,3616,4,|True'");
}

TEST_F(FileBuiltins, HandlesOfClosedMissingOrForgedFilesDoNothing) {
  Write("x.txt", "x");
  // Every call on a closed handle has a quiet result of its own: 0 written, null read, not at the
  // end, -1 for a seek and size 0. Numbers that were never handles write nothing either. The last
  // row opens the same file again and finds its x still there, so this open mode keeps the
  // contents and permits both reading and writing.
  ExpectRows({
      {"qvsc_fs_OpenFile(" + In("missing") + ", __fmOpenRead)", "null"},
      {"qvsc_fs_OpenFile('', __fmOpenRead)", "null"},
      {"qvsc_Concat(qvsc_fs_WriteString(A, 'x'), '/', qvsc_IIF(qvsc_fs_ReadByte(A) IS NULL, 'null', 'read'), "
       "'/',"
       "qvsc_fs_Eof(A), '/', qvsc_fs_Seek(A, 0, 0), '/', qvsc_fs_Size(A))",
       "'0/null/False/-1/0'", "A = qvsc_fs_OpenFile(" + In("x.txt") + ", 65536 + 2); qvsc_fs_CloseFile(A);"},
      {"qvsc_fs_WriteString(12345, 'x') + qvsc_fs_WriteString(1073741824, 'x')", "int 0"},
      {"qvsc_fs_ReadString(A, 2)", "'xy'",
       "A = qvsc_fs_OpenFile(" + In("x.txt") +
           ", 65536 + 2); qvsc_fs_Seek(A, 0, 2); qvsc_fs_WriteString(A, 'y');"
           "qvsc_fs_Seek(A, 0, 0);"},
  });
}

// Order matters here. The first row creates w.txt with "abc", which the size, copy and checksum
// rows depend on, and c.txt from the copy row is what the move row renames and finally deletes.
// Inserting or reordering rows can therefore break later ones.
TEST_F(FileBuiltins, WholeFilesCopiesAndMoves) {
  // Write mode 0 replaces the contents and mode 1 appends, creating the file if needed. A TRUE
  // third argument of CopyFile refuses an existing target, hence True, False, True. The time 37230
  // / 86400 is 10 * 3600 + 20 * 60 + 30 seconds as a part of a day, that is 10:20:30.
  // RemoveDirectory fails on f while it still contains g, and removing f/g/h leaves f/g in place.
  ExpectRows({
      {"qvsc_LoadFromFile(" + In("w.txt") + ")", "'abc'",
       "qvsc_SaveToFile(" + In("w.txt") + ", 'x', 0); qvsc_SaveToFile(" + In("w.txt") + ", 'abc', 0);"},
      {"qvsc_LoadFromFile(" + In("new.txt") + ")", "'ab12'",
       "qvsc_SaveToFile(" + In("new.txt") + ", 'ab', 1); qvsc_SaveToFile(" + In("new.txt") + ", 12, 1);"},
      {"qvsc_SaveToFile(" + In("w.txt") + ", 'x', 2)", "error: Unsupported write mode in qvsc_SaveToFile"},
      {"qvsc_LoadFromFile(" + In("none.txt") + ")", "error: Cannot open file " + Dir() + "none.txt"},
      {"qvsc_Concat(qvsc_FileExists(" + In("w.txt") + "), qvsc_FileExists(" + In("") +
           "), qvsc_FileExists('')," + "qvsc_DirectoryExists(" + In("") + "))",
       "'TrueFalseFalseTrue'"},
      {"qvsc_FileSize(" + In("w.txt") + ")", "big 3"},
      {"qvsc_FileSize(" + In("w*.t?t") + ")", "big 3"},
      {"qvsc_FileSize(" + In("missing") + ")", "int 0"},
      {"qvsc_FileAttr(" + In("missing") + ")", "null"},
      {"qvsc_FileAttr(" + In("w.txt") + ")", "int 32"},
      {"qvsc_FileAttr(" + In("w.txt") + ")", "int 33", "qvsc_SetFileAttr(" + In("w.txt") + ", 1);"},
      {"qvsc_FileAttr(" + In("") + ")", "int 16"},
      {"qvsc_FormatDateTime('yyyy-mm-dd hh:nn:ss', qvsc_FileDateTime(" + In("w.txt") + "))",
       "'2021-07-04 10:20:30'",
       "qvsc_SetFileDateTime(" + In("w.txt") + ", qvsc_EncodeDate(2021, 7, 4) + 37230.0 / 86400);"},
      {"qvsc_Concat(qvsc_CopyFile(" + In("w.txt") + ", " + In("c.txt") + ", TRUE), qvsc_CopyFile(" +
           In("w.txt") + ", " + In("c.txt") + ", TRUE), qvsc_CopyFile(" + In("w.txt") + ", " + In("c.txt") +
           ", FALSE))",
       "'TrueFalseTrue'"},
      // Not onto itself, not from what is missing or no file; the copy holds the bytes.
      {"qvsc_Concat(qvsc_CopyFile(" + In("w.txt") + ", " + In("w.txt") + ", FALSE), qvsc_LoadFromFile(" +
           In("w.txt") + "), qvsc_CopyFile(" + In("none.txt") + ", " + In("d.txt") +
           ", FALSE), qvsc_CopyFile(" + In("") + ", " + In("d.txt") + ", FALSE), qvsc_FileExists(" +
           In("d.txt") + "), qvsc_LoadFromFile(" + In("c.txt") + "))",
       "'FalseabcFalseFalseFalseabc'"},
      {"qvsc_Concat(qvsc_MoveFile(" + In("c.txt") + ", " + In("m.txt") + "), qvsc_FileExists(" + In("c.txt") +
           "), qvsc_RenameFile(" + In("m.txt") + ", " + In("r.txt") + "), qvsc_DeleteFile(" + In("r.txt") +
           "), qvsc_DeleteFile(" + In("r.txt") + "))",
       "'TrueFalseTrueTrueFalse'"},
      {"qvsc_Concat(qvsc_ForceDirectories(" + In("f/g/h") + "), qvsc_RemoveDirectory(" + In("f") +
           "), qvsc_RemoveDirectory(" + In("f/g/h") + "), qvsc_DirectoryExists(" + In("f/g") + "))",
       "'TrueFalseTrueTrue'"},
      {"qvsc_ForceDirectories('')", "error: Unable to create directory"},
      {"qvsc_md5File(" + In("w.txt") + ")", "'900150983CD24FB0D6963F7D28E17F72'"},
      {"qvsc_md5File(NULL)", "null"},
  });
}

TEST_F(FileBuiltins, PathParts) {
  // The current folder belongs to the whole process, and a row below changes it to the root.
  const std::filesystem::path current = std::filesystem::current_path();
  // A dot in a folder name does not count as an extension, so '/a.b/c' gains .csv at its end. In
  // 'True/False' the slash is no separator: it is the current folder, read after the first
  // argument has switched to it.
  ExpectRows({
      {"qvsc_ExtractFileDir('/a/b/c.txt')", "'/a/b'"},
      {"qvsc_ExtractFileDir('/c.txt')", "'/'"},
      {"qvsc_ExtractFileDir('c.txt')", "''"},
      {"qvsc_ExtractFileName('/a/b/c.txt')", "'c.txt'"},
      {"@SysUtils.ChangeFileExt('/a.b/c.txt', '.csv')", "'/a.b/c.csv'"},
      {"@SysUtils.ChangeFileExt('/a.b/c', '.csv')", "'/a.b/c.csv'"},
      {"qvsc_Copy(qvsc_StringTurn(qvsc_GetRunDir()), 1, 1)", "'/'"},
      {"qvsc_SetCurrentDir(NULL)", "bool false"},
      {"qvsc_Concat(qvsc_SetCurrentDir('/'), qvsc_GetCurrentDir(), qvsc_SetCurrentDir('/no/such/folder'))",
       "'True/False'"},
      {"qvsc_Cast(qvsc_GetDiskFreeSpace(NULL), __typeInt64) > 0", "bool true"},
      {"qvsc_GetDiskFreeSpace('/no/such/folder')", "big 0"},
  });
  // Put back so that later tests using relative paths are not affected.
  std::filesystem::current_path(current);
}

TEST_F(FileBuiltins, SearchesFoldersWithFlags) {
  // Mixed case, nested folders and a folder whose own name matches *.txt, so that each flag
  // changes the result.
  for (const char* name : {"b.txt", "A.TXT", "c.csv", "sub/d.txt", "sub/deep/e.txt", "txtdir.txt/f.csv"}) {
    Write(name, "x");
  }
  // Five items are always printed; unused ones appear as nothing between the commas, which also
  // exposes items left over from an earlier search.
  const std::string list = "qvsc_Concat(N, ':', A[0], ',', A[1], ',', A[2], ',', A[3], ',', A[4])";
  const std::string dir = "'" + Dir() + "'";
  // The flags add up: 1 descends into subfolders, 2 returns full paths, 4 appends to the items
  // already in the variable, and 16 looks for folders instead of files. So 17 lists folders at
  // every depth by bare name. Patterns ignore case and the finds come sorted. With 4 the result
  // counts only the new finds: N is 1 although A then holds three names. A first argument that is
  // no variable gives 0.
  ExpectRows({
      {list, "'2:A.TXT,b.txt,,,'", "N = qvsc_GetFiles(A, " + dir + ", '*.txt', 0);"},
      {list, "'4:" + Dir() + "A.TXT," + Dir() + "b.txt," + Dir() + "sub/d.txt," + Dir() + "sub/deep/e.txt,'",
       "N = qvsc_GetFiles(A, " + dir + ", '*.txt', 3);"},
      {list, "'1:txtdir.txt,,,,'", "N = qvsc_GetFiles(A, " + dir + ", '*.txt', 16);"},
      {list, "'3:deep,sub,txtdir.txt,,'", "N = qvsc_GetFiles(A, " + dir + ", '*', 17);"},
      {list, "'1:A.TXT,b.txt,c.csv,,'",
       "qvsc_GetFiles(A, " + dir + ", '*.txt', 0); N = qvsc_GetFiles(A, " + dir + ", '*.csv', 4);"},
      {list, "'1:c.csv,,,,'", "A = NULL; N = qvsc_GetFiles(A, " + dir + ", '*.csv', 4);"},
      {"qvsc_GetFiles('x', " + dir + ", '*', 0)", "int 0"},
  });
}

}  // namespace
}  // namespace qvs
