#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "base/files/file_descriptor.h"
#include "private_server.h"
#include "program_fixture.h"
#include "program_process.h"

namespace qvs {
namespace {

using std::chrono::seconds;

// How a case's run is ended: by itself, by a signal once its script has come to its marker (as
// from kill, Ctrl+C or a closed terminal), by a
// second run with the same state file started then (the first then gets SIGTERM), or by SIGTERM
// after its server has been stopped as a hung server is.
enum class Stop { kNone, kTerm, kInt, kHup, kSecondRun, kStoppedServer };
// Where the case's table T lives: an embedded database of the test's folder, or one of the test's
// own loopback server, without or with the version history table.
enum class Place { kEmbedded, kServer, kServerWithHistory };

struct Case {
  const char* name = "";
  std::string options{};
  std::string script{};  // after the CONNECT to the case's T
  std::string message{};
  int status = 1;
  Stop stop = Stop::kNone;
  Place place = Place::kEmbedded;
  std::string limits{};  // shell limits the program starts under ("ulimit -f 16384; ")
  qvs::Rows rows = {"5|a", "6|b"};
};

// A loopback socket that takes connections and never answers, as a hung server or a cut network does.
class SilentListener {
 public:
  SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_.get(), 16) != 0 ||
        ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on the loopback interface");
    }
    port_ = ntohs(address.sin_port);
  }
  int port() const { return port_; }

 private:
  base::FileDescriptor fd_;
  int port_ = 0;
};

// Input that a run must refuse and faults it must survive: it says what is wrong, ends with the
// documented status (1, or 128 + the signal that stopped it), changes no row twice, neither crashes
// nor hangs, and ends within 10 s of a signal whatever its server does.
class QvsscriptRefusals : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Run(Create("r.fdb") + "CREATE TABLE T (ID INTEGER, V VARCHAR(10));\nCOMMIT;\n" + Rows() + "COMMIT;\n");
    Run(Create("h.fdb") + kHistoryTable + "CREATE TABLE T (ID INTEGER, V VARCHAR(10));\nCOMMIT;\n");
    Run("SET SQL DIALECT 1;\nCREATE DATABASE '" + Path("d1.fdb") +
        "' USER 'SYSDBA' PASSWORD 'pw';\nCOMMIT;\n");
    Run(Create("g.fdb") + "CREATE TABLE BIG (S VARCHAR(1000));\nCOMMIT;\n");
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    // Its growth to the file size limit need not wait for the disk on every page.
    fb::ConnectionParams asynchronous = testsupport::TempDatabase::Params("UTF8");
    asynchronous.Set("force_write", "0");
    fb::Attachment::Attach(Path("g.fdb"), asynchronous);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  }

  static std::string Rows() { return "INSERT INTO T VALUES (5, 'a');\nINSERT INTO T VALUES (6, 'b');\n"; }
  std::string Marker() const { return "SHELL touch '" + Path("case.started") + "';\n"; }

  const std::string& ServerDatabase(Place place) const {
    return place == Place::kServerWithHistory ? history_database_ : server_database_;
  }
  std::string ConnectTo(Place place) const {
    if (place == Place::kEmbedded) {
      return Connect("r.fdb");
    }
    return "CONNECT '" + server_->info().Address(ServerDatabase(place)) + "' USER 'SYSDBA' PASSWORD '" +
           server_->info().sysdba_password + "';\n";
  }

  qvs::Rows TableRows(Place place) const {
    if (place == Place::kEmbedded) {
      return Query("r.fdb", "SELECT ID, V FROM T ORDER BY ID");
    }
    fb::ConnectionParams params;
    params.SetUserName("SYSDBA").SetPassword(server_->info().sysdba_password).SetCharset("UTF8");
    fb::Attachment attachment =
        fb::Attachment::Attach(server_->info().Address(ServerDatabase(place)), params);
    fb::Transaction transaction(attachment);
    fb::Statement statement(transaction, "SELECT ID, V FROM T ORDER BY ID");
    statement.Execute();
    qvs::Rows rows;
    while (statement.Fetch()) {
      rows.push_back(statement.Get(0).AsString() + "|" + statement.Get(1).AsString());
    }
    return rows;
  }

  // The program in a folder of its own, under the case's limits.
  std::unique_ptr<testsupport::ProgramProcess> Start(const Case& test_case, const std::string& script) {
    const std::filesystem::path folder = Path("run" + std::to_string(run_serial_++));
    std::filesystem::create_directories(folder);
    auto process = std::make_unique<testsupport::ProgramProcess>("/bin/sh", folder);
    process->SetEnv("XDG_CONFIG_HOME", Path("config"));
    process->Start({"-c", test_case.limits + "exec '" + QVSSCRIPT_PROGRAM + "' " + test_case.options + " '" +
                              script + "'"});
    return process;
  }

  // Waits for the run's end; a run that does not end in time is killed and fails the case.
  static int EndOf(testsupport::ProgramProcess& process, seconds timeout, const std::string& what) {
    if (const std::optional<int> status = process.WaitForExit(timeout)) {
      return *status;
    }
    ADD_FAILURE() << what;
    process.Signal(SIGKILL);
    return process.WaitForExit(seconds(10)).value_or(-1);
  }

  bool WaitForMarker() const {
    for (int i = 0; i < 1200 && !std::filesystem::exists(Path("case.started")); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::filesystem::exists(Path("case.started"));
  }

  // Runs the case to its end as its Stop says; returns the status that the case expects and keeps
  // the output of that run.
  int RunCase(const Case& test_case, const std::string& script) {
    std::filesystem::remove(Path("case.started"));
    std::filesystem::remove(Path("server.stopped"));
    auto run = Start(test_case, script);
    int status = -1;
    const auto output_of = [](const testsupport::ProgramProcess& process) {
      return process.Stdout() + process.Stderr();
    };
    switch (test_case.stop) {
      case Stop::kNone:
        status = EndOf(*run, seconds(120), "the run hangs");
        break;
      case Stop::kTerm:
      case Stop::kInt:
      case Stop::kHup:
        EXPECT_TRUE(WaitForMarker()) << output_of(*run);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run->Signal(test_case.stop == Stop::kTerm ? SIGTERM : test_case.stop == Stop::kInt ? SIGINT : SIGHUP);
        status = EndOf(*run, seconds(10), "the run goes on 10 s after the signal");
        break;
      case Stop::kSecondRun: {
        EXPECT_TRUE(WaitForMarker()) << output_of(*run);
        auto second = Start(test_case, script);
        status = EndOf(*second, seconds(60), "the second run hangs");
        output_ = output_of(*second);
        EXPECT_TRUE(Shows("(process " + std::to_string(run->pid()) + ")")) << output_;
        run->Signal(SIGTERM);
        EXPECT_EQ(EndOf(*run, seconds(10), "the first run goes on 10 s after the signal"), 128 + SIGTERM)
            << output_of(*run);
        return status;
      }
      case Stop::kStoppedServer: {
        EXPECT_TRUE(WaitForMarker()) << output_of(*run);
        EXPECT_EQ(::kill(server_->pid(), SIGSTOP), 0);
        std::ofstream(Path("server.stopped")).put('x');  // for a script that waits for it
        // The server goes on again however the case ends.
        struct Resume {
          pid_t pid;
          ~Resume() { ::kill(pid, SIGCONT); }
        } resume{server_->pid()};
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run->Signal(SIGTERM);
        status = EndOf(*run, seconds(10), "the run goes on 10 s after the signal");
        break;
      }
    }
    output_ = output_of(*run);
    return status;
  }

  // Waits until the server has let go of every other attachment to the place's database, as it
  // does once it sees the connection of a run that has ended gone; false when that takes a minute.
  bool WaitForOtherAttachmentsGone(Place place) const {
    fb::ConnectionParams params;
    params.SetUserName("SYSDBA").SetPassword(server_->info().sysdba_password).SetCharset("UTF8");
    fb::Attachment attachment =
        fb::Attachment::Attach(server_->info().Address(ServerDatabase(place)), params);
    for (int i = 0; i < 1200; ++i) {
      fb::Transaction transaction(attachment, fb::TransactionParams::ReadCommitted());
      fb::Statement statement(transaction,
                              "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                              "CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
      statement.Execute();
      const bool gone = statement.Fetch() && statement.Get(0).AsInt64() == 0;
      statement.Close();
      transaction.Commit();
      if (gone) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::optional<testsupport::PrivateServer> server_;
  std::string server_database_;
  std::string history_database_;
  int run_serial_ = 0;
};

TEST_F(QvsscriptRefusals, MalformedInputAndFaultsEndWithTheirStatusAndChangeNoRowTwice) {
  server_.emplace();
  server_database_ = server_->AddDatabase(Path("r.fdb"), "refusals.fdb");
  history_database_ = server_->AddDatabase(Path("h.fdb"), "history.fdb");
  const SilentListener listener;
  Write("notlib.so", "not a library\n");
  Write("lib.ini", "[DefaultValues]\nClientLib=" + Path("none.so") + "\n");
  // Time-outs small enough for a test: the wait for a silent server after a signal, and a CONNECT's.
  Write("quick.ini", "[DefaultValues]\nStopTimeout=1\nConnectTimeout=1\n");
  Write("stop.ini", "[DefaultValues]\nStopTimeout=1\n");
  Write("data.csv", "7,c\n8,d\n");
  Write("huge.bin", "");
  std::filesystem::resize_file(Path("huge.bin"), std::uintmax_t{1} << 40);
  // 64 GB of one byte as bzip2 streams end to end, 400 KB of file: an input no test waits out (zeros
  // would read as an empty tar archive). Behind a tar header of an 8 GB file, the same streams are an
  // archive whose one entry has to be read through before its path is known to be safe.
  std::string ignored;
  ASSERT_EQ(Shell("cd '" + Path("") +
                      "' && (head -c 67108864 /dev/zero | tr '\\0' '\\377' | bzip2 -1) >one.bz2 && "
                      "truncate -s 8G huge8.bin && (tar cf - huge8.bin 2>/dev/null | head -c 512 | bzip2 -1) "
                      ">header.bz2 && rm huge8.bin",
                  ignored),
            0)
      << ignored;
  {
    const std::string stream = ReadAll(Path("one.bz2"));
    std::ofstream endless(Path("endless.bz2"), std::ios::binary);
    std::ofstream archive(Path("huge.tar.bz2"), std::ios::binary);
    archive << ReadAll(Path("header.bz2"));
    for (int i = 0; i < 1024; ++i) {
      endless << stream;
      archive << (i < 128 ? stream : std::string());
    }
  }
  const std::string fifo = Path("fifo");
  const std::string quick = "'-I" + Path("quick.ini") + "'";
  const std::string listener_db = "CONNECT '127.0.0.1/" + std::to_string(listener.port()) +
                                  ":/nowhere.fdb' USER 'SYSDBA' PASSWORD 'x';\n";
  const std::string block_sleep = "EXECUTE QVSBLOCK AS BEGIN qvsc_Sleep(60000); END;\n";
  // 16 MB of lines, written by a block as its progress.
  const std::string flood =
      "EXECUTE QVSBLOCK AS DECLARE VARIABLE I INTEGER = 0; DECLARE VARIABLE S VARIANT; BEGIN\n"
      "  S = qvsc_RandomString(1000, 1000, 65, 90);\n"
      "  WHILE (I < 20000) DO BEGIN qvsc_Progress(S); I = I + 1; END\nEND;\n";
  const std::string under_16mb = "ulimit -f 16384; ";
  // A commit inside 300 open {$IF} frames: its state file holds a decision for each, some 4 KB, past
  // a limit of 2 KB that the console and the state file of the start stay under.
  std::string framed = "UPDATE T SET V = V || 'x';\nCOMMIT;\n";
  for (int depth = 0; depth < 300; ++depth) {
    framed += "{$IFEXISTS TABLE T}\n";
  }
  framed += "UPDATE T SET V = V || 'y';\nCOMMIT;\n";
  for (int depth = 0; depth < 300; ++depth) {
    framed += "{$ENDIF}\n";
  }
  // Text that the engine's record compression cannot shrink.
  std::string random_kilobyte = "UUID_TO_CHAR(GEN_UUID())";
  for (int i = 1; i < 27; ++i) {
    random_kilobyte += " || UUID_TO_CHAR(GEN_UUID())";
  }
  std::string or_chain = "ID = 0";
  for (int i = 1; i < 30000; ++i) {
    or_chain += " OR ID = " + std::to_string(i);
  }
  const Case cases[] = {
      {"leading string", "", "'note' DELETE FROM T WHERE ID = 5;\n",
       "The statement starting at line 2 begins with the quoted text 'note'"},
      {"leading quoted name", "", "\"Y\" UPDATE T SET V = 'u' WHERE ID = 6;\n",
       "The statement starting at line 2 begins with the quoted text \"Y\""},
      {"leading Q-string", "", "q'{x}' DELETE FROM T;\n",
       "The statement starting at line 2 begins with the quoted text q'{x}'"},
      {"leading literal before a body", "",
       "SET TERM ^ ;\n'x' EXECUTE BLOCK AS BEGIN DELETE FROM T; END^\nSET TERM ; ^\n",
       "The statement starting at line 3 begins with the quoted text 'x'"},
      {"missing client library", "'-l" + Path("none.so") + "'", "DELETE FROM T;\n",
       "cannot load the Firebird client library " + Path("none.so")},
      {"client library that is no library", "'-l" + Path("notlib.so") + "'", "DELETE FROM T;\n",
       "cannot load the Firebird client library " + Path("notlib.so")},
      {"library without the client's functions", "-llibc.so.6", "DELETE FROM T;\n",
       "libc.so.6 is not a Firebird 3 client library"},
      {"ini's ClientLib of a missing library", "'-I" + Path("lib.ini") + "'", "DELETE FROM T;\n",
       "cannot load the Firebird client library " + Path("none.so")},
      {"SET CLIENTLIB of a missing library", "",
       "SET CLIENTLIB '" + Path("none.so") + "';\n" + Connect("r.fdb") + "DELETE FROM T;\n",
       "cannot load the Firebird client library " + Path("none.so")},
      {"FIFO as script", "", "", "Cannot open script file: " + fifo},
      {"INPUT of a FIFO", "", "INPUT '" + fifo + "';\nDELETE FROM T;\n", fifo + "\" is not a regular file"},
      {"INSERTEX from a FIFO", "", "INSERTEX INTO T FROM CSV '" + fifo + "';\nDELETE FROM T;\n",
       fifo + "\" is not a regular file"},
      {"qvsc_LoadFromFile of a FIFO", "",
       "EXECUTE QVSBLOCK AS DECLARE VARIABLE S VARCHAR(10); BEGIN DELETE FROM T; S = qvsc_LoadFromFile('" +
           fifo + "'); END;\n",
       "qvsc_LoadFromFile: \"" + fifo + "\" is not a regular file"},
      {"qvsc_CopyFile of a FIFO", "",
       "EXECUTE QVSBLOCK AS BEGIN DELETE FROM T; qvsc_CopyFile('" + fifo + "', '" + Path("copy.bin") +
           "', FALSE); END;\n",
       "qvsc_CopyFile: \"" + fifo + "\" is not a regular file"},
      {"qvsc_DecompressFile of a FIFO", "",
       "EXECUTE QVSBLOCK AS BEGIN DELETE FROM T; qvsc_DecompressFile('" + fifo + "', '', '', '" +
           Path("unpacked") + "', '', NULL); END;\n",
       "qvsc_DecompressFile: \"" + fifo + "\" is not a regular file"},
      {"qvsc_md5File of a device", "",
       "EXECUTE QVSBLOCK AS DECLARE VARIABLE S VARCHAR(40); BEGIN DELETE FROM T; S = "
       "qvsc_md5File('/dev/zero'); "
       "END;\n",
       "qvsc_md5File: \"/dev/zero\" is not a regular file"},
#ifndef __SANITIZE_ADDRESS__  // ASan ends a process whose allocation fails, and reserves more than these
                              // limits
      // A sparse file, far larger than any value can be: the library's own text does not reach the user.
      {"qvsc_LoadFromFile of a file too large to hold", "",
       "EXECUTE QVSBLOCK AS DECLARE VARIABLE S VARIANT; BEGIN DELETE FROM T; S = qvsc_LoadFromFile('" +
           Path("huge.bin") + "'); END;\n",
       "qvsc_LoadFromFile: there is not enough memory for the result"},
      // Two-byte characters: 4 GB, past an address space of 4 GB with the engine in it.
      {.name = "qvsc_RandomString longer than memory can hold",
       .script = "EXECUTE QVSBLOCK AS DECLARE VARIABLE S VARIANT; BEGIN DELETE FROM T; "
                 "S = qvsc_RandomString(2000000000, 2000000000, 192, 255); END;\n",
       .message =
           "qvsc_RandomString: a string of 2000000000 characters (up to 4000000000 bytes) is more than "
           "the memory this process may take",
       .limits = "ulimit -v 4000000; "},
#endif
      {.name = "qvsc_RandomString stopped by SIGTERM",
       .script = "DELETE FROM T;\n" + Marker() +
                 "EXECUTE QVSBLOCK AS DECLARE VARIABLE S VARIANT; BEGIN "
                 "S = qvsc_RandomString(2000000000, 2000000000, 65, 90); END;\n",
       .message = "Terminated by SIGTERM: the run stops here.",
       .status = 143,
       .stop = Stop::kTerm},
      // The file of a run that does not stop ends at 4 GB instead of filling the disk.
      {.name = "qvsc_DecompressFile of an endless input stopped by SIGTERM",
       .script = "DELETE FROM T;\n" + Marker() + "EXECUTE QVSBLOCK AS BEGIN qvsc_DecompressFile('" +
                 Path("endless.bz2") + "', '', '', '" + Path("unpacked") + "', '', NULL); END;\n",
       .message = "Terminated by SIGTERM: the run stops here.",
       .status = 143,
       .stop = Stop::kTerm,
       .limits = "ulimit -f 8388608; "},
      {.name = "qvsc_DecompressFile of an archive with a huge entry stopped by SIGTERM",
       .script = "DELETE FROM T;\n" + Marker() + "EXECUTE QVSBLOCK AS BEGIN qvsc_DecompressFile('" +
                 Path("huge.tar.bz2") + "', '', '', '" + Path("unpacked") + "', '', NULL); END;\n",
       .message = "Terminated by SIGTERM: the run stops here.",
       .status = 143,
       .stop = Stop::kTerm,
       .limits = "ulimit -f 8388608; "},
      {.name = "SIGHUP while a block waits",
       .script = "DELETE FROM T;\n" + Marker() + block_sleep,
       .message = "Terminated by SIGHUP: the run stops here.",
       .status = 129,
       .stop = Stop::kHup},
      {"second ELSE", "",
       "{$IFEXISTS TABLE T}\nSELECT 1 FROM RDB$DATABASE;\n{$ELSE}\nSELECT 2 FROM RDB$DATABASE;\n{$ELSE}\n"
       "DELETE FROM T;\n{$ENDIF}\n",
       "A second {$ELSE} at line 6"},
      {"negative SKIP", "", "INSERTEX INTO T FROM CSV 'data.csv' SKIP -5;\n",
       "SKIP takes a count of lines, not -5"},
      {"NUL byte between statements", "",
       "DELETE FROM T;\n" + std::string(1, '\0') + "\nINSERT INTO T VALUES (7, 'n');\n",
       "The script holds a NUL byte at line 3, between statements"},
      {"quoted name without its closing quote", "", "DELETE FROM T;\n\"X",
       "The quoted text \"X at line 3 has no closing quote: the rest of the script after it was not "
       "executed"},
      {.name = "same state file twice",
       .options = "'-s" + Path("twice.ini") + "'",
       .script = "UPDATE T SET V = V || 'x';\nCOMMIT;\n" + Marker() + block_sleep,
       .message = "The state file " + Path("twice.ini") + " is in use by another run",
       .stop = Stop::kSecondRun,
       .place = Place::kServer,
       .rows = {"5|ax", "6|bx"}},
      // There the commits leave check rows, by which a resumed run settles an uncertain commit.
      {.name = "same state file twice with the version history table",
       .options = "'-s" + Path("twice_history.ini") + "'",
       .script = "UPDATE T SET V = V || 'x';\nCOMMIT;\n" + Marker() + block_sleep,
       .message = "The state file " + Path("twice_history.ini") + " is in use by another run",
       .stop = Stop::kSecondRun,
       .place = Place::kServerWithHistory,
       .rows = {"5|ax", "6|bx"}},
      {.name = "server stopped under a run",
       .options = quick + " '-s" + Path("stopped.ini") + "'",
       .script =
           "UPDATE T SET V = V || 'x';\nCOMMIT;\n" + Marker() + "UPDATE T SET V = V || 'y';\n" + block_sleep,
       .message = "The state of the open transaction is unknown",
       .status = 143,
       .stop = Stop::kStoppedServer,
       .place = Place::kServer,
       .rows = {"5|ax", "6|bx"}},
      {"CONNECT to a silent listener", quick, listener_db,
       "no answer from the server within 1 s: the ini file's ConnectTimeout"},
      {.name = "SIGINT while a CONNECT waits for a silent listener",
       .options = "'-I" + Path("stop.ini") + "'",
       .script = Marker() + "CONNECT '127.0.0.1/" + std::to_string(listener.port()) +
                 ":/nowhere.fdb' USER 'SYSDBA' PASSWORD 'x';\n",
       .message = "Terminated by SIGINT: the server has not answered for 1 s since the signal",
       .status = 130,
       .stop = Stop::kInt},
      {.name = "OUTPUT past the file size limit",
       .script = "DELETE FROM T;\nOUTPUT '" + Path("big.out") +
                 "';\nSELECT RPAD('', 1000, 'x') FROM RDB$FIELDS A, RDB$FIELDS B;\nOUTPUT;\nCOMMIT;\n",
       .message = "Cannot write file " + Path("big.out") + ": File too large",
       .limits = under_16mb},
      {.name = "log past the file size limit",
       .options = "-S '-V" + Path("big.log") + "'",
       .script = flood + "DELETE FROM T;\nCOMMIT;\n",
       .message = "Cannot write to the log file " + Path("big.log") + ": File too large",
       .limits = under_16mb},
      {.name = "console past the file size limit",
       .script = flood + "DELETE FROM T;\nCOMMIT;\n",
       .message = "Cannot write to the console (standard output): File too large",
       .limits = under_16mb},
      {.name = "state file past the file size limit",
       .options = "'-s" + Path("big.ini") + "'",
       .script = framed,
       .message = "Cannot write state file: " + Path("big.ini") + ": File too large",
       .place = Place::kServer,
       .limits = "ulimit -f 4; ",
       .rows = {"5|ax", "6|bx"}},
      {.name = "database growth past the file size limit",
       .script = "DELETE FROM T;\n" + Connect("g.fdb") + "INSERT INTO BIG SELECT " + random_kilobyte +
                 " FROM RDB$FIELDS A, RDB$FIELDS B;\nCOMMIT;\n",
       .message = "Error while trying to write to file\n-File too large",
       .limits = under_16mb},
      {.name = "file size limit below the embedded engine's",
       .script = "DELETE FROM T;\n",
       .message = "is below the 8 MB that the embedded engine needs for its shared files",
       .limits = "ulimit -f 64; "},
      {.name = "deep OR chain",
       .script = "SELECT COUNT(*) FROM T WHERE " + or_chain + ";\n",
       .message = "Script executed successfully",
       .status = 0},
      // "Рі" in WIN1251 is D0 B3, well-formed UTF-8 for "г".
      {.name = "WIN1251 script that reads as UTF-8",
       .script =
           "SET NAMES WIN1251;\n" + Connect("r.fdb") + "UPDATE T SET V = '\xD0\xB3' WHERE ID = 5;\nCOMMIT;\n",
       .message = "Script executed successfully",
       .status = 0,
       .rows = {"5|Рі", "6|b"}},
      {.name = "qvsc_ExecSQLScript on a dialect 1 database",
       .script = "EXECUTE QVSBLOCK AS DECLARE VARIABLE C VARIANT; DECLARE VARIABLE R VARCHAR(2000); BEGIN\n"
                 "  CREATE CONNECTION C DBNAME '" +
                 Path("d1.fdb") +
                 "' USER 'SYSDBA' PASSWORD 'pw';\n"
                 "  R = qvsc_ExecSQLScript(C, 'CREATE TABLE N (A NUMERIC(15,2));', '', NULL);\n"
                 "  IF (R IS NOT NULL) THEN EXCEPTION E R;\nEND;\n",
       .message = "Script executed successfully",
       .status = 0},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    Run(ConnectTo(test_case.place) + "DELETE FROM T;\n" + Rows() + "COMMIT;\n");
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    const bool fifo_script = test_case.script.empty();
    Write("case.sql", ConnectTo(test_case.place) + test_case.script);
    const int status = RunCase(test_case, fifo_script ? fifo : Path("case.sql"));
    EXPECT_EQ(status, test_case.status) << output_.substr(0, 20000);
    EXPECT_TRUE(status < 128 || status == 129 || status == 130 || status == 143) << status;
    EXPECT_TRUE(Shows(test_case.message)) << output_.substr(0, 20000);
    EXPECT_EQ(Shows("Script executed successfully"), test_case.status == 0) << output_.substr(0, 20000);
    EXPECT_FALSE(Shows("Database is not connected")) << output_.substr(0, 20000);
    EXPECT_FALSE(Shows("std::") || Shows("basic_string")) << output_.substr(0, 20000);
    EXPECT_EQ(TableRows(test_case.place), test_case.rows);
  }
}

// A run stopped by SIGTERM while its server is hung, resumed once the server is back, leaves the
// work of every statement once: wherever the signal found it (a block's wait, a statement or a
// commit sent to the silent server), with the version history table and, where the resume needs
// none of its check rows, without it.
TEST_F(QvsscriptRefusals, RunStoppedAgainstAHungServerResumesExactly) {
  server_.emplace();
  server_database_ = server_->AddDatabase(Path("r.fdb"), "refusals.fdb");
  history_database_ = server_->AddDatabase(Path("h.fdb"), "history.fdb");
  Write("stop.ini", "[DefaultValues]\nStopTimeout=1\n");
  // The first run waits at its marker until the server is stopped (a minute at most); the resumed
  // one, which finds no hold file, goes straight on.
  const std::string hold = Path("first.run");
  // Single quotes: the shell of SHELL leaves the loop's variable alone (the paths hold no blank).
  const std::string wait = "SHELL sh -c 'touch " + Path("case.started") + "; for i in $(seq 1200); do [ -e " +
                           hold + " ] && [ ! -e " + Path("server.stopped") +
                           " ] || break; sleep 0.05; done';\n";
  const std::string block_wait =
      "EXECUTE QVSBLOCK AS BEGIN IF (qvsc_FileExists('" + hold + "')) THEN qvsc_Sleep(60000); END;\n";
  struct HungCase {
    const char* name;
    Place place;
    std::string hung;  // what meets the stopped server, before the last update and commit
  };
  const HungCase cases[] = {
      {"block wait", Place::kServer, block_wait},
      {"statement on its way", Place::kServer, ""},
      {"block wait, history", Place::kServerWithHistory, block_wait},
      {"statement on its way, history", Place::kServerWithHistory, ""},
      {"commit on its way, history", Place::kServerWithHistory, "COMMIT;\n"},
  };
  for (const HungCase& hung : cases) {
    SCOPED_TRACE(hung.name);
    Run(ConnectTo(hung.place) + "DELETE FROM T;\n" + Rows() + "COMMIT;\n");
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    const std::string state = Path(std::string("hung_") + std::to_string(&hung - cases) + ".ini");
    Write("case.sql", ConnectTo(hung.place) +
                          "UPDATE T SET V = V || 'x';\nCOMMIT;\nUPDATE T SET V = V || 'y';\n" + wait +
                          hung.hung + "UPDATE T SET V = V || 'z';\nCOMMIT;\n");
    Case stopped{.name = hung.name,
                 .options = "'-I" + Path("stop.ini") + "' '-s" + state + "'",
                 .stop = Stop::kStoppedServer};
    Write("first.run", "");
    EXPECT_EQ(RunCase(stopped, Path("case.sql")), 128 + SIGTERM) << output_;
    EXPECT_TRUE(Shows("The state of the open transaction is unknown")) << output_;
    std::filesystem::remove(hold);
    ASSERT_TRUE(WaitForOtherAttachmentsGone(hung.place)) << "the server keeps the stopped run's attachment";

    Case resumed{.name = hung.name, .options = stopped.options};
    EXPECT_EQ(RunCase(resumed, Path("case.sql")), 0) << output_;
    EXPECT_TRUE(Shows("Script executed successfully")) << output_;
    EXPECT_EQ(TableRows(hung.place), (qvs::Rows{"5|axyz", "6|bxyz"})) << output_;
  }
}

// A console whose reader has gone (qvsscript s.sql | head) is a write error: the run stops with 1
// and says why on standard error, where SIGPIPE ended it without a word.
TEST_F(QvsscriptRefusals, ConsoleWhoseReaderHasGoneIsAWriteError) {
  Write("pipe.sql",
        Connect("r.fdb") + "DELETE FROM T;\n" +
            "EXECUTE QVSBLOCK AS DECLARE VARIABLE I INTEGER = 0; BEGIN\n"
            "  WHILE (I < 100000) DO BEGIN qvsc_Progress('a line of progress'); I = I + 1; END\nEND;\n"
            "COMMIT;\n");
  std::string ignored;
  Shell("(XDG_CONFIG_HOME='" + Path("config") + "' '" + QVSSCRIPT_PROGRAM + "' '" + Path("pipe.sql") +
            "' 2>'" + Path("pipe.err") + "'; echo $? >'" + Path("pipe.rc") + "') | head -c 100 >/dev/null",
        ignored);
  EXPECT_EQ(ReadAll(Path("pipe.rc")), "1\n");
  const std::string errors = ReadAll(Path("pipe.err"));
  EXPECT_NE(errors.find("Cannot write to the console (standard output): Broken pipe"), std::string::npos)
      << errors;
  EXPECT_EQ(Query("r.fdb", "SELECT ID, V FROM T ORDER BY ID"), (qvs::Rows{"5|a", "6|b"}));
}

}  // namespace
}  // namespace qvs
