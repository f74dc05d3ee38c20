// Compressed values and archives: every archive type that can be written, packed and read back;
// option errors; what extraction keeps, refuses and reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "service_block.h"
#include "temp_database.h"

namespace qvs {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that line ends and compressed bytes come back unchanged. A file that can't be
// opened gives an empty string rather than an error, so a missing file shows up as a mismatch with
// the expected content; tests that need to know whether a file exists ask fs::exists.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Creates the parent folders first, since a stream doesn't create them, and replaces a file that
// already exists. The stream is a temporary that closes at the end of the statement, so the bytes
// are written out before a block or a shell command reads the file.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class Archives : public testing::Test {
 protected:
  // The body may use src() because dir_, a member, is built before the constructor's body runs.
  // The Cyrillic text makes the tests notice a change of encoding, and the 5000 equal bytes give
  // the compression methods something to shrink.
  Archives() {
    WriteFile(src() / "a.txt", "Перший файл\n");
    WriteFile(src() / "b.csv", std::string(5000, 'b'));
    WriteFile(src() / "sub" / "c.txt", "nested");
  }
  fs::path src() const { return dir_.path() / "src"; }
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  // The body leaves its answer in R, which comes back as text: null as "<null>", a failed block as
  // a text starting with "error: ". N is declared for bodies that must put a function's result
  // somewhere, as the callback test does.
  std::string Run(const std::string& body) { return RunBlock(block_, "DECLARE VARIABLE N VARIANT;", body); }
  // Packs what `spec` names into `archive`. The null in last place is the callback block, which
  // the callback test passes through Run instead. When the archive exists, the call adds to it, so
  // a test that wants a fresh archive needs a fresh name.
  std::string Compress(const std::string& spec, int type, const std::string& archive,
                       const std::string& options) {
    const std::string result =
        Run("R = qvsc_CompressFile(" + Quoted(spec) + ", null, " + std::to_string(type) + ", " +
            Quoted(archive) + ", " + Quoted(options) + ", null);");
    // Success is a null result, turned into "done" to keep the assertions readable. Anything else,
    // above all an error text, passes through unchanged and can be compared word for word.
    return result == "<null>" ? "done" : result;
  }
  // Returns as text the number of files written, not the number of entries seen: files skipped
  // because they exist don't count. The empty and null arguments are the patterns that choose
  // entries, so here every entry is taken.
  std::string Decompress(const std::string& archive, const std::string& target,
                         const std::string& options = {}) {
    return Run("R = qvsc_DecompressFile(" + Quoted(archive) + ", '', null, " + Quoted(target) + ", " +
               Quoted(options) + ", null);");
  }

  // Members are destroyed in reverse order, so block_ goes before the folder object whose files it
  // worked on. Keep dir_ declared first.
  testsupport::TempDir dir_;
  TQVSBlock block_;
};

// The expected 75 can be worked out by hand. A final block (bit 1) with fixed codes (bits 1, 0)
// fills the low three bits with 3. The code of 'a' is 10010001, and its first five bits 1, 0, 0,
// 1, 0 go into bits 3 to 7, giving 8 + 64. Together that is 75.
TEST_F(Archives, ValuesCompressAsRawDeflate) {
  EXPECT_EQ(Run("R = qvsc_CompressVar(null, null);"), "<null>");
  EXPECT_EQ(Run("R = qvsc_DecompressVar(qvsc_CompressVar('abc абв', null), null);"), "abc абв");
  // Raw Deflate of "abc": no zlib header (0x78) in front.
  EXPECT_EQ(Run("R = qvsc_Ord(qvsc_CompressVar('abc', null));"), "75");
  // The first byte already breaks the format: 'n' is 0x6E, whose bits 1 and 2 are both set, and
  // that block type is reserved in Deflate.
  EXPECT_EQ(Run("R = qvsc_DecompressVar('not deflate at all', null);"), "error: Damaged compressed data");
}

TEST_F(Archives, EveryWritableTypePacksAndUnpacks) {
  // One archive to write: the type number passed to the function, the file name, and the options
  // for packing.
  struct Case {
    int type;
    std::string archive;
    std::string options;
  };
  // Every case has an archive name of its own. Two cases sharing one would add to the same archive
  // instead of testing the second method from scratch.
  for (const Case& c :
       {Case{1, "t.zip", ""}, Case{1, "s.zip", "COMPRESSMETHOD=STORE"}, Case{1, "p.zip", "PASSWORD=Секрет"},
        Case{4, "t.tar", ""}, Case{4, "t.tar.gz", "COMPRESSMETHOD=TARGZIP"},
        Case{4, "t.tar.bz2", "COMPRESSMETHOD=TARBZIP"}, Case{8, "t.jar", "DEFLATETYPE=FAST"},
        Case{5, "t.lzh", ""}, Case{5, "s.lzh", "COMPRESSMETHOD=STORE"}, Case{6, "t.cab", ""},
        Case{6, "s.cab", "COMPRESSMETHOD=STORE"}}) {
    SCOPED_TRACE(c.archive);
    ASSERT_EQ(Compress((src() / "*").string(), c.type, Path(c.archive), c.options), "done");
    // Each archive unpacks into its own folder, since existing files are kept by default and a
    // shared folder would give "0" from the second case on.
    const std::string out = Path("out-" + c.archive);
    // Only the password is repeated for reading. Packing options such as COMPRESSMETHOD are errors
    // when given to the decompress function, as the test of option errors shows.
    const std::string read_options = c.options.starts_with("PASSWORD") ? c.options : "";
    EXPECT_EQ(Decompress(Path(c.archive), out, read_options), "2");  // no recursion by default
    EXPECT_EQ(ReadFile(fs::path(out) / "a.txt"), "Перший файл\n");
    EXPECT_EQ(ReadFile(fs::path(out) / "b.csv"), std::string(5000, 'b'));
    // Without USESTOREDDIRS a packed sub/c.txt would land directly in the target folder, so that
    // is the place to look for it.
    EXPECT_FALSE(fs::exists(fs::path(out) / "c.txt"));
  }
  // Readers of their own take the LHA and CAB archives too.
  EXPECT_EQ(std::system(("lha t " + Path("t.lzh") + " >/dev/null").c_str()), 0);
  // The result is zero only when the shell command succeeds, so a machine without this program
  // fails the test instead of skipping the check.
  EXPECT_EQ(std::system(("cabextract -q -t " + Path("t.cab") + " >/dev/null").c_str()), 0);
  // The one-file types; the file comes back under the archive's name less its extension.
  for (const auto& [type, archive] : {std::pair{2, "b.csv.gz"}, std::pair{3, "b.csv.bz2"}}) {
    ASSERT_EQ(Compress((src() / "b.csv").string(), type, Path(archive), ""), "done");
    EXPECT_EQ(Decompress(Path(archive), Path("one")), "1");
    EXPECT_EQ(ReadFile(Path("one/b.csv")), std::string(5000, 'b'));
    // Both archives unpack to one/b.csv. If the first copy stayed, the second extraction would
    // keep it and return "0".
    fs::remove(Path("one/b.csv"));
  }
  // A short text is the file's content, never read as a manifest of files (one that names a file
  // of this machine to copy its bytes).
  for (const std::string& text :
       {std::string("hello\n"), "secret contents=" + (src() / "a.txt").string() + "\n"}) {
    // The second round overwrites this file and packs it into small.gz and small.bz2 again. The
    // new text must come back from them, so a one-file archive replaces its content rather than
    // adding to it.
    WriteFile(src() / "small", text);
    for (const auto& [type, archive] : {std::pair{2, "small.gz"}, std::pair{3, "small.bz2"}}) {
      ASSERT_EQ(Compress((src() / "small").string(), type, Path(archive), ""), "done");
      EXPECT_EQ(Decompress(Path(archive), Path("text")), "1") << archive << ": " << text;
      EXPECT_EQ(ReadFile(Path("text/small")), text) << archive;
      // "hello" and "secret" are the first words of the two texts, the names a manifest reader
      // would take for files and create.
      EXPECT_FALSE(fs::exists(Path("text/hello")) || fs::exists(Path("text/secret"))) << archive;
      fs::remove_all(Path("text"));
    }
  }
  fs::remove(src() / "small");
  // The specification is quoted in the message as it was given, with its wildcard, followed by the
  // number of files it matched.
  EXPECT_EQ(Compress((src() / "*").string(), 2, Path("two.gz"), ""),
            "error: A GZIP archive holds one file; \"" + (src() / "*").string() + "\" names 2");
  // A password protects the files: without it nothing comes out.
  EXPECT_NE(Decompress(Path("p.zip"), Path("nopass")).find("error: "), std::string::npos);
}

// Runs the same steps for both types: pack three files, replace one, unpack, delete by pattern,
// unpack again. The count stays 3 after the second packing because an entry of the same name is
// replaced, not doubled.
TEST_F(Archives, AddingToLhaAndCabKeepsWhatTheyHold) {
  for (const auto& [type, archive] : {std::pair{5, "r.lzh"}, std::pair{6, "r.cab"}}) {
    SCOPED_TRACE(archive);
    ASSERT_EQ(Compress(src().string(), type, Path(archive), "RECURSEDIRS;STOREDDIRNAMES=RELATIVE"), "done");
    WriteFile(Path("more/b.csv"), "replaced");
    // STOREDDIRNAMES=NONE stores the bare name b.csv, which equals the relative name from the
    // first packing. A stored folder would make it a fourth entry.
    ASSERT_EQ(Compress(Path("more/b.csv"), type, Path(archive), "STOREDDIRNAMES=NONE"), "done");
    const std::string out = Path(std::string("tree-") + archive);
    EXPECT_EQ(Decompress(Path(archive), out, "USESTOREDDIRS"), "3");
    EXPECT_EQ(ReadFile(fs::path(out) / "sub" / "c.txt"), "nested");
    EXPECT_EQ(ReadFile(fs::path(out) / "b.csv"), "replaced");
    // For DELETE the first argument is a pattern for entries, not for files on disk. "*.txt" also
    // matches sub/c.txt inside its folder, so of three entries just b.csv is left.
    ASSERT_EQ(Compress("*.txt", type, Path(archive), "ACTION=DELETE"), "done");
    // Needs a new folder: `out` already holds b.csv, and the extraction there would return "0".
    EXPECT_EQ(Decompress(Path(archive), out + "-less"), "1");
  }
}

// With 100 KB parts of 102400 bytes, the 250000 bytes of noise fill two parts (204800) and leave
// 45200 bytes plus the small file and the archive's directory for split.zip, the last part. Hence
// z01 and z02 at full size and no z03.
TEST_F(Archives, PartSizeSplitsAZipArchiveIntoParts) {
  std::string noise(250000, '\0');
  // A fixed start value makes the same noise in every run, so the part sizes are repeatable. The
  // unsigned arithmetic wraps at 32 bits by definition, and the top byte is taken because the low
  // bits of such a generator repeat after a few steps.
  std::uint32_t state = 12345;
  for (char& c : noise) {  // does not compress, so the parts are as large as asked
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 24);
  }
  WriteFile(Path("big/noise.bin"), noise);
  WriteFile(Path("big/a.txt"), "small");
  ASSERT_EQ(Compress(Path("big/*"), 1, Path("split.zip"), "PARTSIZE=100KB"), "done");
  for (const char* part : {"split.z01", "split.z02"}) {
    EXPECT_EQ(fs::file_size(Path(part)), 100u * 1024) << part;
  }
  EXPECT_LT(fs::file_size(Path("split.zip")), 100u * 1024);
  EXPECT_FALSE(fs::exists(Path("split.z03")));
  // zip itself joins the parts into an archive that unzip finds sound; and they read back here.
  ASSERT_EQ(std::system(("zip -q -s 0 " + Path("split.zip") + " --out " + Path("joined.zip") +
                         " && unzip -tq " + Path("joined.zip") + " >/dev/null")
                            .c_str()),
            0);
  EXPECT_EQ(Decompress(Path("split.zip"), Path("whole")), "2");
  EXPECT_EQ(ReadFile(Path("whole/noise.bin")), noise);
  // A size in bytes splits at that byte; zip joins the parts into an archive holding the same bytes.
  ASSERT_EQ(Compress(Path("big/*"), 1, Path("bytes.zip"), "PARTSIZE=70001"), "done");
  // 70001 is no multiple of 1024 and lies above the smallest size allowed, 65 KB or 66560 bytes.
  // Three full parts hold 210003 bytes, so about 40000 remain for bytes.zip.
  for (const char* part : {"bytes.z01", "bytes.z02", "bytes.z03"}) {
    EXPECT_EQ(fs::file_size(Path(part)), 70001u) << part;
  }
  EXPECT_LT(fs::file_size(Path("bytes.zip")), 70001u);
  EXPECT_FALSE(fs::exists(Path("bytes.z04")));
  // The && lets unzip run only after the join has worked. Its -p writes nothing but the file's
  // bytes to the output, and the quoted pattern is matched by unzip rather than the shell,
  // whatever folder is stored before the name.
  ASSERT_EQ(
      std::system(("zip -q -s 0 " + Path("bytes.zip") + " --out " + Path("bytes-joined.zip") +
                   " && unzip -p " + Path("bytes-joined.zip") + " '*noise.bin' > " + Path("bytes-noise.bin"))
                      .c_str()),
      0);
  EXPECT_EQ(ReadFile(Path("bytes-noise.bin")), noise);
  EXPECT_EQ(Decompress(Path("bytes.zip"), Path("bytes-whole")), "2");
  EXPECT_EQ(ReadFile(Path("bytes-whole/noise.bin")), noise);
  // Written again in one file, the stale parts go.
  ASSERT_EQ(Compress(Path("big/a.txt"), 1, Path("split.zip"), ""), "done");
  EXPECT_FALSE(fs::exists(Path("split.z01")));
  // Still 2 although one file was packed: noise.bin was carried over from the old parts, which
  // therefore have to be read before they are removed.
  EXPECT_EQ(Decompress(Path("split.zip"), Path("again")), "2");
}

// Made by Debian's arj and arc; no Debian package writes ACE or ZOO archives.
TEST_F(Archives, ArjAndArcArchivesAreReadThroughTheirPrograms) {
  // The cd makes the stored names relative, a.txt and sub/c.txt, as the extraction with
  // USESTOREDDIRS expects below.
  ASSERT_EQ(std::system(("cd " + src().string() + " && arj a -y -r " + Path("t.arj") +
                         " a.txt sub/c.txt >/dev/null && arc a " + Path("t.arc") + " b.csv >/dev/null 2>&1")
                            .c_str()),
            0);
  EXPECT_EQ(Decompress(Path("t.arj"), Path("arj"), "USESTOREDDIRS"), "2");
  EXPECT_EQ(ReadFile(Path("arj/a.txt")), "Перший файл\n");
  EXPECT_EQ(ReadFile(Path("arj/sub/c.txt")), "nested");
  EXPECT_EQ(Decompress(Path("t.arc"), Path("arc")), "1");
  EXPECT_EQ(ReadFile(Path("arc/b.csv")), std::string(5000, 'b'));
  // Existing files stay; the specification picks the entries; nothing else is left behind.
  WriteFile(Path("arj/a.txt"), "mine");
  // "*.txt" takes both entries and "a*" then leaves a.txt out, so 1 file is written. That is why
  // "mine" survives even with OVERWRITE. Without USESTOREDDIRS c.txt lands beside it, not in sub.
  EXPECT_EQ(Run("R = qvsc_DecompressFile(" + Quoted(Path("t.arj")) + ", '*.txt', 'a*', " +
                Quoted(Path("arj")) + ", 'OVERWRITEMODE=OVERWRITE', null);"),
            "1");
  EXPECT_EQ(ReadFile(Path("arj/a.txt")), "mine");
  EXPECT_EQ(ReadFile(Path("arj/c.txt")), "nested");
  std::size_t left = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Path("arj"))) {
    ++left;
  }
  EXPECT_EQ(left, 3u);  // a.txt, c.txt and the folder sub
}

TEST_F(Archives, TypesThatCannotBeWrittenAreRefusedByName) {
  EXPECT_EQ(Compress((src() / "*").string(), 7, Path("x.bh"), ""),
            "error: BlakHole archives cannot be created");
  // Type 9 behaves differently from type 7: the call ends without an error and no file appears, so
  // both facts are checked.
  EXPECT_EQ(Compress((src() / "*").string(), 9, Path("x.zip"), ""), "done");
  EXPECT_FALSE(fs::exists(Path("x.zip")));
  WriteFile(Path("plain.txt"), "just text, no archive");
  EXPECT_EQ(Decompress(Path("plain.txt"), Path("none")), "error: Unsupported archive type");
}

TEST_F(Archives, OptionErrors) {
  const std::string spec = (src() / "*").string();
  // `error` is the message without the "error: " in front, which the loop adds.
  struct Case {
    int type;
    std::string options;
    std::string error;
  };
  // Some rows sit at a limit: 64K and 65536 bytes are the same size, 1024 bytes under the smallest
  // one. Others show that property names are read in any letter case, that a message repeats the
  // value as typed, and that STOREDDIRS is reported under the name StoredDirNames.
  for (const Case& c : {
           Case{1, "RECURSEDIRS=maybe", "Unknown value for RecurseDirs property: maybe"},
           Case{1, "PARTSIZE=64K", "PartSize value must be at least 65 KB"},
           Case{1, "PARTSIZE=65536", "PartSize value must be at least 65 KB"},
           Case{1, "PARTSIZE=10X", "Incorrect value for PartSize property: 10X"},
           Case{4, "PARTSIZE=100KB", "PartSize property can be used only for zip-archives"},
           Case{4, "DEFLATETYPE=BEST", "Cannot change deflate method for this archive type"},
           Case{1, "DeflateType=quick", "Unknown value for DeflateType property: quick"},
           Case{1, "COMPRESSMETHOD=Lzx", "Unsupported compress method: Lzx"},
           Case{1, "COMPRESSMETHOD=zstd", "Unknown compress method: zstd"},
           Case{4, "PASSWORD=x", "It is impossible to encrypt archive of this type"},
           Case{1, "OVERWRITEMODE=SKIP", "OverwriteMode property is supported only for decompress function"},
           Case{1, "STOREDDIRS=deep", "Unknown value for StoredDirNames property: deep"},
       }) {
    EXPECT_EQ(Compress(spec, c.type, Path("e.zip"), c.options), "error: " + c.error) << c.options;
  }
  // All the cases name the same archive, so one look at the end covers them: a wrong option is
  // found before a file is left behind.
  EXPECT_FALSE(fs::exists(Path("e.zip")));
  // e.zip doesn't exist at this point, yet the message is about the option, so options are checked
  // before the archive is opened.
  EXPECT_EQ(Decompress(Path("e.zip"), Path("o"), "COMPRESSMETHOD=STORE"),
            "error: CompressMethod property is supported only for compress function");
}

TEST_F(Archives, FoldersExistingFilesAndActions) {
  // Recursion with relative folder names; extraction keeps them only when asked.
  ASSERT_EQ(Compress(src().string(), 1, Path("r.zip"), "RECURSEDIRS;STOREDDIRNAMES=RELATIVE"), "done");
  EXPECT_EQ(Decompress(Path("r.zip"), Path("flat")), "3");
  EXPECT_EQ(ReadFile(Path("flat/c.txt")), "nested");
  EXPECT_EQ(Decompress(Path("r.zip"), Path("tree"), "USESTOREDDIRS"), "3");
  EXPECT_EQ(ReadFile(Path("tree/sub/c.txt")), "nested");

  // Files that exist are kept unless overwriting is asked for.
  WriteFile(Path("tree/a.txt"), "mine");
  // All three files are there from the extraction before, so nothing is written and the count is
  // 0.
  EXPECT_EQ(Decompress(Path("r.zip"), Path("tree"), "USESTOREDDIRS"), "0");
  EXPECT_EQ(ReadFile(Path("tree/a.txt")), "mine");
  EXPECT_EQ(Decompress(Path("r.zip"), Path("tree"), "USESTOREDDIRS;OVERWRITEMODE=OVERWRITE"), "3");
  EXPECT_EQ(ReadFile(Path("tree/a.txt")), "Перший файл\n");

  // Adding to an archive keeps what it holds; MOVE takes the files away; DELETE drops entries.
  WriteFile(Path("more/d.txt"), "fourth");
  // Adds a fourth entry to the three of src, and the source file disappears from the disk.
  ASSERT_EQ(Compress(Path("more/d.txt"), 1, Path("r.zip"), "STOREDDIRNAMES=NONE;ACTION=MOVE"), "done");
  EXPECT_FALSE(fs::exists(Path("more/d.txt")));
  EXPECT_EQ(Decompress(Path("r.zip"), Path("four")), "4");
  // Works on the entries inside the archive: b.csv goes, which takes the count from 4 to 3.
  ASSERT_EQ(Compress("*.csv", 1, Path("r.zip"), "ACTION=DELETE"), "done");
  EXPECT_EQ(Decompress(Path("r.zip"), Path("three")), "3");
  EXPECT_FALSE(fs::exists(Path("three/b.csv")));
}

// Tries the ways an entry can point elsewhere: a climb at the start, an absolute path, and a climb
// hidden behind a folder, where a/../../evil.txt comes down to ../evil.txt.
TEST_F(Archives, EntriesThatLeaveTheTargetFolderAreRefused) {
  for (const std::string name : {"../evil.txt", "/tmp/evil.txt", "a/../../evil.txt"}) {
    const std::string archive = Path("bad.zip");
    const std::string command =
        "/usr/bin/python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); "
        "z.writestr('good.txt','ok'); z.writestr(sys.argv[2],'bad'); z.close()\" '" +
        archive + "' '" + name + "'";
    // good.txt is stored before the bad entry. Extraction that checked each name just before
    // writing it would already have created good.txt, so its absence shows that all names are
    // checked first.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Decompress(archive, Path("target/inner"), "USESTOREDDIRS"),
              "error: Archive entry \"" + name + "\" points outside the target folder");
    EXPECT_FALSE(fs::exists(Path("target/inner/good.txt"))) << "nothing is written from a refused archive";
    // This is where "../evil.txt" leads from target/inner.
    EXPECT_FALSE(fs::exists(Path("target/evil.txt")));
  }
  // arj itself stores such paths when told to keep a path whole (-jf) or with its climb (-jf1).
  const std::string whole = (src() / "a.txt").string();
  // The commands run in src/sub, so ../a.txt is the file src/a.txt. Each row holds the option, the
  // name given to arj, and the name the error message must quote.
  for (const auto& [option, given, stored] :
       {std::tuple{"-jf", whole, whole},
        std::tuple{"-jf1", std::string("../a.txt"), std::string("../a.txt")}}) {
    const std::string archive = Path(std::string("bad") + option + ".arj");
    ASSERT_EQ(std::system(("cd " + (src() / "sub").string() + " && arj a -y " + option + " " + archive +
                           " c.txt " + given + " >/dev/null")
                              .c_str()),
              0);
    EXPECT_EQ(Decompress(archive, Path("target/inner"), "USESTOREDDIRS"),
              "error: Archive entry \"" + stored + "\" points outside the target folder");
    EXPECT_FALSE(fs::exists(Path("target/inner/c.txt"))) << "nothing is written from a refused archive";
  }
}

TEST_F(Archives, TheCallbackBlockHearsEveryEvent) {
  // The callback receives its event in E and appends "ACTION:EVENT:name " to a global variable,
  // which the calling block reads afterwards. File paths are cut to the bare name, so the expected
  // text doesn't depend on the temporary folder.
  const std::string callback =
      "EXECUTE QVSBLOCK (E VARIANT) AS BEGIN qvsc_SetGlobalVar('LOG', qvsc_GetGlobalVar('LOG', '') || "
      "E['ACTION'] || ':' || E['EVENT'] || ':' || qvsc_ExtractFileName(E['FILENAME']) || ' '); END";
  EXPECT_EQ(Run("qvsc_CompressFile(" + Quoted((src() / "a.txt").string()) + ", null, 1, " +
                Quoted(Path("cb.zip")) + ", null, " + Quoted(callback) +
                ");\n"
                "N = qvsc_DecompressFile(" +
                Quoted(Path("cb.zip")) + ", null, null, " + Quoted(Path("cb")) + ", null, " +
                Quoted(callback) + ");\nR = qvsc_GetGlobalVar('LOG', '');"),
            "COMPRESS:FILEBEGIN:a.txt COMPRESS:PROGRESS:a.txt COMPRESS:TMP_FILE_MOVE_BEGIN:a.txt "
            "COMPRESS:TMP_FILE_PROGRESS:a.txt COMPRESS:TMP_FILE_MOVE_END:a.txt DECOMPRESS:FILEBEGIN:a.txt "
            "DECOMPRESS:PROGRESS:a.txt ");
  // Entries an archive already holds are read as they are carried over, and ACTION=READ only reads.
  EXPECT_EQ(
      Run("qvsc_SetGlobalVar('LOG', '');\nqvsc_CompressFile(" + Quoted((src() / "b.csv").string()) +
          ", null, 1, " + Quoted(Path("cb.zip")) + ", 'STOREDDIRNAMES=NONE', " + Quoted(callback) +
          ");\nqvsc_CompressFile(null, null, 1, " + Quoted(Path("cb.zip")) + ", 'ACTION=READ', " +
          Quoted(callback) + ");\nR = qvsc_GetGlobalVar('LOG', '');"),
      "COMPRESS:READ: COMPRESS:FILEBEGIN:b.csv COMPRESS:PROGRESS:b.csv COMPRESS:TMP_FILE_MOVE_BEGIN:b.csv "
      "COMPRESS:TMP_FILE_PROGRESS:b.csv COMPRESS:TMP_FILE_MOVE_END:b.csv COMPRESS:READ: COMPRESS:READ: ");
  // An error of the callback block ends the work.
  EXPECT_EQ(
      Run("qvsc_CompressFile(" + Quoted((src() / "a.txt").string()) + ", null, 1, " + Quoted(Path("no.zip")) +
          ", null, 'EXECUTE QVSBLOCK (E VARIANT) AS BEGIN EXCEPTION E1 ''stop here''; END');"),
      "error: stop here");
  // The exception stopped the packing, and no half-made archive stays under the target name.
  EXPECT_FALSE(fs::exists(Path("no.zip")));
}

}  // namespace
}  // namespace qvs
