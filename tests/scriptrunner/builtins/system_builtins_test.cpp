/*
 * Checks the script functions that reach outside the interpreter: environment, identifiers,
 * clipboard, processes and HTTP downloads. A table row pairs a script expression with the printed
 * form of its result, where text stands in quotes and numbers and booleans carry their type name.
 * The download test plays both sides in one process: a server thread answers one loopback request
 * while the test thread runs the script that sends it.
 */
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "builtin_eval.h"
#include "temp_database.h"

namespace qvs {
namespace {

TEST(SystemBuiltins, EnvironmentAndIdentifiers) {
  // The trailing space and tab matter: the first row expects plain 'value', so reading a variable
  // trims its end.
  setenv("TORNEL_TEST_VALUE", "value \t", 1);
  // In the qvsc_Concat row the arguments run from left to right, so the read sees the value just
  // set; a name holding '=' is refused with False.
  ExpectRows({
      {"qvsc_GetEnvironmentVariable('TORNEL_TEST_VALUE')", "'value'"},
      {"qvsc_GetEnvironmentVariable('TORNEL_TEST_NONE')", "null"},
      {"qvsc_Concat(qvsc_SetEnvironmentVariable('TORNEL_TEST_SET', 'x y'),"
       "qvsc_GetEnvironmentVariable('TORNEL_TEST_SET'), qvsc_SetEnvironmentVariable('A=B', 'x'))",
       "'Truex yFalse'"},
      {"qvsc_preg_Match('^\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}$', "
       "qvsc_GUID())",
       "bool true"},
      {"qvsc_GUID() = qvsc_GUID()", "bool false"},
      {"qvsc_preg_Match('^\\d+\\.\\d+\\.\\d+\\.\\d+$', qvsc_GetQVSVersion())", "bool true"},
      {"qvsc_Pos('qvs_builtins_tests', qvsc_GetCmdLine()) > 0", "bool true"},
      {"qvsc_Sleep(1)", "null"},
      {"qvsc_Pause(1)", "null"},
      {"qvsc_win_GetLastError() >= 0", "bool true"},
      {"qvsc_CopyToClipboard(NULL, 1)", "bool false"},
      {"qvsc_CopyToClipboard('no clipboard on a console', 1)", "bool false"},
      {"qvsc_KillTask(0)", "bool false"},
  });
}

TEST(SystemBuiltins, KillTaskEndsTheNamedProcess) {
  const pid_t child = fork();
  // A failed fork gives -1, which must not reach qvsc_KillTask: POSIX kill takes -1 as every
  // process the caller may signal.
  ASSERT_GE(child, 0);
  if (child == 0) {
    pause();
    _exit(0);
  }
  EXPECT_EQ(EvalBlock("qvsc_KillTask(" + std::to_string(child) + ")"), "bool true");
  int status = 0;
  // Reaps the child. This waits without limit, so a qvsc_KillTask that reports true but kills
  // nothing hangs here.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
}

// A loopback HTTP server that answers one request with `body` and keeps the request it got.
class OneShotHttpServer {
 public:
  // The port in the zeroed address is 0, so the system picks a free one and getsockname reads it
  // back for Url. The thread starts last because Serve uses the listening socket.
  explicit OneShotHttpServer(std::string reply) : reply_(std::move(reply)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 1);
    const timeval wait{10, 0};  // a client that never comes must not hang the test
    // On Linux this limit covers accept too: after 10 seconds it fails and Serve returns with an
    // empty request.
    setsockopt(listener_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    thread_ = std::thread([this] { Serve(); });
  }
  ~OneShotHttpServer() {
    // The join comes before the close because Serve may still be using the socket, and destroying
    // a joinable std::thread ends the process.
    thread_.join();
    close(listener_);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  const std::string& Request() const { return request_; }

 private:
  void Serve() {
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) {
      return;
    }
    char buffer[4096];
    // Searches all the text gathered so far, since the blank line that ends the headers may be
    // split between two reads.
    while (request_.find("\r\n\r\n") == std::string::npos) {
      const ssize_t read = recv(connection, buffer, sizeof buffer, 0);
      if (read <= 0) {
        break;
      }
      request_.append(buffer, static_cast<std::size_t>(read));
    }
    const std::string response =
        "HTTP/1.1 404 Not Found\r\nContent-Length: " + std::to_string(reply_.size()) +
        "\r\nConnection: close\r\n\r\n" + reply_;
    // Without MSG_NOSIGNAL, a client that hangs up early would raise SIGPIPE and end the whole
    // test program.
    send(connection, response.data(), response.size(), MSG_NOSIGNAL);
    close(connection);
  }

  std::string reply_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string request_;
};

// The server replies with status 404, yet both downloads must return True and deliver the body.
// Request() is read after the download returns; Serve has stored the headers before it sends the
// reply.
TEST(SystemBuiltins, DownloadsTakeTheBodyOfAnyReply) {
  testsupport::TempDir dir;
  const std::string body(300000, 'b');
  {
    OneShotHttpServer server(body);
    EXPECT_EQ(
        EvalBlock("qvsc_Concat(qvsc_url_DownloadToVar('" + server.Url("/v") + "', A, NULL), qvsc_Length(A))"),
        "'True300000'");
    EXPECT_NE(server.Request().find("User-Agent: Plemorax"), std::string::npos) << server.Request();
    EXPECT_NE(server.Request().find("Cache-Control: no-cache"), std::string::npos);
  }
  {
    OneShotHttpServer server("page");
    const std::string file = (dir.path() / "d.txt").string();
    EXPECT_EQ(EvalBlock("qvsc_Concat(qvsc_url_DownloadToFile('" + server.Url("/f") + "', '" + file +
                        "', NULL), qvsc_LoadFromFile('" + file + "'))"),
              "'Truepage'");
  }
  // Nobody listens there: false, and no file.
  const std::string file = (dir.path() / "none.txt").string();
  EXPECT_EQ(EvalBlock("qvsc_Concat(qvsc_url_DownloadToFile('http://127.0.0.1:1/x', '" + file +
                      "', NULL), qvsc_FileExists('" + file + "'))"),
            "'FalseFalse'");
}

}  // namespace
}  // namespace qvs
