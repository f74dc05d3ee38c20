// FTP sessions of blocks against a real FTP server on loopback, and the whole road of a file:
// downloaded over HTTP, zipped, uploaded by FTP and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "server_process.h"
#include "service_block.h"
#include "temp_database.h"

namespace qvs {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as stored. A path that cannot be opened yields an empty string
// instead of an error, so two missing files would compare equal; a caller has to know by other
// means that the file exists.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class FtpSessions : public testing::Test {
 protected:
  // Runs after the member initialisers, so the server process has been given this path before the
  // folder is created here. The tests then create and inspect files in root() directly, without
  // going through FTP.
  FtpSessions() { fs::create_directories(root()); }

  fs::path root() const { return dir_.path() / "server"; }
  // The port is known only once the server process is constructed. The log test depends on the
  // password being p, since it searches for "PASS p".
  std::string Options() const {
    return "HOST=127.0.0.1;PORT=" + std::to_string(ftp_.port()) + ";UserName=u;PASSWORD=p";
  }
  // Runs `body` with the session F opened and logged in.
  std::string Run(const std::string& body, const std::string& declarations = {}) {
    // Extra declarations are appended as they stand, so each needs its own semicolon. S starts
    // with the result of the login, which is why most expected replies begin with "True". Every
    // call opens a new session, while files on the server stay until the test ends.
    return RunBlock(block_, "DECLARE VARIABLE F VARIANT; DECLARE VARIABLE S VARIANT;" + declarations,
                    "F = qvsc_ftp_OpenSession(" + Quoted(Options()) + ");\nS = qvsc_ftp_Open(F);\n" + body);
  }

  // Declared before ftp_, whose initialiser reads dir_.path(). Members are destroyed in reverse
  // order, so the server process goes before its folder.
  testsupport::TempDir dir_;
  testsupport::ServerProcess ftp_{
      testsupport::LoopbackServerCommand("ftp", (dir_.path() / "server").string())};
  TQVSBlock block_;
};

TEST_F(FtpSessions, ADownloadedFileIsZippedUploadedAndReadBackEqual) {
  testsupport::ServerProcess http(testsupport::LoopbackServerCommand("http"));
  const std::string local = (dir_.path() / "bytes.bin").string();
  const std::string zip = (dir_.path() / "bytes.zip").string();
  const std::string back = (dir_.path() / "back").string();
  // S collects one result per step: login, MakeDir, ChangeDir, PutFile and GetFile give five times
  // True. DecompressFile then adds its 1, and the last number is the length of the data GetFile
  // left in the session, because its local name is null.
  const std::string reply =
      Run("H = qvsc_http_OpenSession('URL=http://127.0.0.1:" + std::to_string(http.port()) +
              "/bytes');\n"
              "qvsc_http_Get(H);\n"
              "qvsc_SaveToFile(" +
              Quoted(local) +
              ", qvsc_http_Data(H), 0);\n"
              "qvsc_CompressFile(" +
              Quoted(local) + ", null, 1, " + Quoted(zip) +
              ", null, null);\n"
              "S = S || ' ' || qvsc_ftp_MakeDir(F, 'in') || ' ' || qvsc_ftp_ChangeDir(F, 'in');\n"
              "S = S || ' ' || qvsc_ftp_PutFile(F, " +
              Quoted(zip) +
              ", 'bytes.zip');\n"
              "S = S || ' ' || qvsc_ftp_GetFile(F, 'bytes.zip', null);\n"
              "R = S || ' ' || qvsc_DecompressFile(" +
              Quoted(zip) + ", null, null, " + Quoted(back) +
              ", null, null) || "
              "' ' || qvsc_Length(qvsc_ftp_GetData(F));",
          "DECLARE VARIABLE H VARIANT;");
  // Must stop the test here: fs::file_size throws for a missing file, and ReadFile would return an
  // empty string for it.
  ASSERT_TRUE(fs::exists(zip));
  EXPECT_EQ(reply, "True True True True True 1 " + std::to_string(fs::file_size(zip)));
  std::string expected;
  // 40 runs of all 256 byte values make 10240 bytes. NUL, CR and LF are among them, so a text
  // conversion or a cut at NUL on any leg of the road would show.
  for (int i = 0; i < 40; ++i) {
    for (int b = 0; b < 256; ++b) {
      expected += static_cast<char>(b);
    }
  }
  // Compared with == inside EXPECT_TRUE, so a mismatch does not print the binary contents.
  EXPECT_TRUE(ReadFile(root() / "in" / "bytes.zip") == ReadFile(zip));
  EXPECT_TRUE(ReadFile(fs::path(back) / "bytes.bin") == expected);
}

TEST_F(FtpSessions, FilesAndFoldersOnTheServer) {
  // Placed straight into the server's folder, so that FileSize has a file whose right answer is 0,
  // to be told from the null of a missing one.
  std::ofstream(root() / "empty.txt").close();
  // With a null local name PutFile sends the data set before, and GetData is empty afterwards,
  // hence "True[]". "from memory" has 11 bytes. CRLF is replaced before the lone LF, so a line
  // ending of either kind becomes one comma in the listing.
  EXPECT_EQ(
      Run("qvsc_ftp_SetData(F, 'from memory');\n"
          "S = S || ' ' || qvsc_ftp_PutFile(F, null, 'memo.txt') || '[' || qvsc_ftp_GetData(F) || ']';\n"
          "S = S || ' ' || qvsc_ftp_FileSize(F, 'memo.txt') || ' ' || qvsc_ftp_FileSize(F, 'empty.txt');\n"
          "S = S || ' ' || qvsc_Coalesce(qvsc_ftp_FileSize(F, 'missing.txt'), 'null');\n"
          "S = S || ' ' || qvsc_ftp_Rename(F, 'memo.txt', 'note.txt') || ' ' || qvsc_ftp_GetFile(F, "
          "'note.txt', '');\n"
          "S = S || ' ' || qvsc_ftp_GetData(F) || ' ' || qvsc_ftp_List(F, '', 1);\n"
          "R = S || ' ' || qvsc_StringReplace(qvsc_StringReplace(qvsc_ftp_GetData(F), qvsc_CRLF(), ',', 1), "
          "qvsc_Chr(10), ',', 1);"),
      "True True[] 11 0 null True True from memory True empty.txt,note.txt,");
  // Read from the disk and not through the session, which proves that both the upload and the
  // rename reached the server.
  EXPECT_EQ(ReadFile(root() / "note.txt"), "from memory");

  // Continues with the files the first block left. The second delete of note.txt fails, and 550 is
  // the code of that refusal. FTPCommand gives the reply code when its last argument is null (200,
  // 500) and True for NLST with 1. The file time is asked for after Quit and still has to give the
  // year.
  EXPECT_EQ(
      Run("S = S || ' ' || qvsc_ftp_DeleteFile(F, 'note.txt') || ' ' || qvsc_ftp_DeleteFile(F, 'note.txt');\n"
          "S = S || ' ' || qvsc_ftp_GetProperty(F, 'LASTRESPONSECODE');\n"
          "S = S || ' ' || qvsc_ftp_MakeDir(F, 'd') || ' ' || qvsc_ftp_RemoveDir(F, 'd');\n"
          "S = S || ' ' || qvsc_ftp_FTPCommand(F, 'NOOP', null) || ' ' || qvsc_ftp_FTPCommand(F, 'BOGUS', "
          "null);\n"
          "S = S || ' ' || qvsc_ftp_FTPCommand(F, 'NLST', 1) || ' ' || qvsc_ftp_Quit(F);\n"
          "R = S || ' ' || qvsc_FormatDateTime('yyyy', qvsc_ftp_FileDateTime(F, 'empty.txt'));"),
      "True True False 550 True True 200 500 True True " + std::to_string(1900 + [] {
        // tm_year counts from 1900, so 125 stands for 2025. The year is taken in UTC.
        const std::time_t now = std::time(nullptr);
        return std::gmtime(&now)->tm_year;
      }()));
  EXPECT_FALSE(fs::exists(root() / "note.txt"));
  // A second command cannot be smuggled in with a line break.
  EXPECT_NE(Run("R = qvsc_ftp_DeleteFile(F, 'empty.txt' || qvsc_CRLF() || 'RMD x');").find("error: "),
            std::string::npos);
}

TEST_F(FtpSessions, TheLogShowsTheDialogueWithoutThePassword) {
  // The folder does not exist, so the log gets a refused command with its 550 besides the login.
  // Sent lines start with "> " and received ones with "< ".
  const std::string log = Run("qvsc_ftp_ChangeDir(F, 'nowhere'); R = qvsc_ftp_GetProperty(F, 'SESSIONLOG');");
  EXPECT_NE(log.find("> USER u"), std::string::npos) << log;
  EXPECT_NE(log.find("> PASS *"), std::string::npos) << log;
  // The masked line alone would not prove this: the password must not appear in any other line
  // either.
  EXPECT_EQ(log.find("PASS p"), std::string::npos) << log;
  EXPECT_NE(log.find("< 230 "), std::string::npos) << log;
  EXPECT_NE(log.find("> CWD nowhere"), std::string::npos) << log;
  EXPECT_NE(log.find("< 550 "), std::string::npos) << log;

  // A wrong password: the login fails and the reason is the server's last line.
  EXPECT_EQ(RunBlock(block_, "DECLARE VARIABLE F VARIANT;",
                     "F = qvsc_ftp_OpenSession('HOST=127.0.0.1;PORT=" + std::to_string(ftp_.port()) +
                         ";USER=u;Pass=wrong');\nR = qvsc_ftp_Open(F) || ' ' || "
                         "qvsc_Copy(qvsc_ftp_LastResponse(F), 1, 3);"),
            "False 530");
}

TEST_F(FtpSessions, OptionsAndProperties) {
  struct Row {
    std::string options, body, expected;
  };
  // HOST wins over HostName, but a MAXBANDWIDTH of 0 gives way to MBW. K and M count in 1024s: 64K
  // is 65536 and 2M is 2097152, while the fraction 1.5M reads as 0. Setting LASTRESPONSE is
  // refused, SetData answers True even for the handle 12345, and Open gives null for an HTTP
  // session.
  const std::vector<Row> rows = {
      {"HOST=a;HostName=b", "R = qvsc_ftp_GetProperty(F, 'HOST');", "a"},
      {"HostName=b", "R = qvsc_ftp_GetProperty(F, 'hostname');", "b"},
      {"MBW=64K", "R = qvsc_ftp_GetProperty(F, 'MAXBANDWIDTH');", "65536"},
      {"MAXBANDWIDTH=0;MBW=1M", "R = qvsc_ftp_GetProperty(F, 'MBW');", "1048576"},
      {"MBW=1.5M", "R = qvsc_ftp_GetProperty(F, 'MBW');", "0"},
      {"HOST=a", "R = qvsc_ftp_GetProperty(F, 'PORT');", "21"},
      {"HOST=a",
       "R = qvsc_ftp_SetProperty(F, 'TRANSFERMODE', 'ebcdic') || qvsc_ftp_SetProperty(F, 'LASTRESPONSE', 1);",
       "TrueFalse"},
      {"HOST=a", "R = qvsc_ftp_GetProperty(F, 'PASSIVEMODE');", "<null>"},
      {"HOST=a",
       "R = qvsc_ftp_SetData(12345, 'x') || qvsc_ftp_SetProperty(F, 'mbw', '2M') || "
       "qvsc_ftp_GetProperty(F, 'MBW');",
       "TrueTrue2097152"},
      {"HOST=a", "R = qvsc_ftp_Open(qvsc_http_OpenSession(null));", "<null>"},
  };
  // Sessions are only created here and never logged in, so the rows show what the option text
  // alone produces.
  for (const auto& [options, body, expected] : rows) {
    EXPECT_EQ(RunBlock(block_, "DECLARE VARIABLE F VARIANT;",
                       "F = qvsc_ftp_OpenSession(" + Quoted(options) + ");\n" + body),
              expected)
        << options << " " << body;
  }
}

}  // namespace
}  // namespace qvs
