// HTTP sessions of blocks against a loopback server: requests, headers, cookies, credentials,
// redirects, failures and the asynchronous GET.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/http_session.h"

#include "server_process.h"
#include "service_block.h"

namespace qvs {
namespace {

class HttpSessions : public testing::Test {
 protected:
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
  }
  // Runs `body` with the session H open on `path` (further options after a ";").
  std::string Run(const std::string& path, const std::string& body, const std::string& more_options = {}) {
    return RunBlock(block_, "DECLARE VARIABLE H VARIANT; DECLARE VARIABLE S VARIANT;",
                    "H = qvsc_http_OpenSession(" + Quoted("URL=" + Url(path) + more_options) + ");\n" + body);
  }

  testsupport::ServerProcess server_{testsupport::LoopbackServerCommand("http")};
  TQVSBlock block_;
};

TEST_F(HttpSessions, GetPostAndHeadGiveTheServersAnswer) {
  EXPECT_EQ(Run("/hello",
                "qvsc_http_Get(H); R = qvsc_http_StatusCode(H) || ' ' || qvsc_http_Data(H) || ' ' || "
                "qvsc_http_RcvdCount(H) || ' ' || qvsc_http_State(H);"),
            "200 Hello, world 12 0");
  // A redirect is followed to its target.
  EXPECT_EQ(Run("/redirect", "qvsc_http_Get(H); R = qvsc_http_StatusCode(H) || ' ' || qvsc_http_Data(H);"),
            "200 Hello, world");
  // POST sends exactly its data, typed as octet-stream unless a header line says otherwise.
  EXPECT_EQ(Run("/post", "qvsc_http_Post(H, 'a=1&b=' || qvsc_Chr(10) || 'x'); R = qvsc_http_Data(H);"),
            "Application/octet-stream|a=1&b=\nx");
  EXPECT_EQ(Run("/post",
                "qvsc_http_SetHeader(H, 'Content-Type: text/csv'); qvsc_http_Post(H, 'x;y');"
                "R = qvsc_http_Data(H);"),
            "text/csv|x;y");

  // HEAD keeps the response's header lines; the last of two lines of one name counts.
  EXPECT_EQ(Run("/hello",
                "S = qvsc_http_GetHeader(H); R = S || ' ' || qvsc_http_HeaderSection(H, 'content-type') || "
                "' ' || qvsc_http_HeaderSection(H, 'X-NOTE') || ' ' || qvsc_Pos('HTTP/1.', "
                "qvsc_http_Header(H));"),
            "True text/html second 1");
  EXPECT_EQ(Run("/missing",
                "S = qvsc_http_GetHeader(H); R = S || ' ' || qvsc_http_StatusCode(H) || ' ' || "
                "qvsc_http_HeaderSection(H, 'X-Missing');"),
            "False 404 /missing");
  // Only HEAD fills the header text.
  EXPECT_EQ(Run("/hello", "qvsc_http_Get(H); R = '[' || qvsc_http_Header(H) || ']';"), "[]");
}

TEST_F(HttpSessions, ARequestPassesThroughTheLookupBeforeItConnects) {
  net::HttpSettings settings;
  settings.url = "http://localhost:" + std::to_string(server_.port()) + "/hello";
  // Outlives the session, whose end reports its abort to the listener too.
  std::vector<net::HttpState> states;
  net::HttpSession session(settings);
  session.SetStateListener([&](net::HttpState state) {
    if (states.empty() || states.back() != state) {
      states.push_back(state);
    }
  });
  ASSERT_TRUE(session.Get());
  using enum net::HttpState;
  EXPECT_EQ(states, (std::vector{kNotConnected, kDnsLookup, kDnsLookupDone, kConnected, kWaitingHeader,
                                 kWaitingBody, kReady}));
}

TEST_F(HttpSessions, CookiesHeaderLinesRangeAndCredentialsReachTheNextRequest) {
  const std::string reply = Run("/login",
                                "qvsc_http_Get(H);\n"
                                "qvsc_http_CloseSession(H);\n"
                                "H = qvsc_http_OpenSession(" +
                                    Quoted("URL=" + Url("/headers") + ";Cookie=lang=uk;ContentRangeBegin=5") +
                                    ");\n"
                                    "qvsc_http_SetHeader(H, 'X-One: 1' || qvsc_CRLF() || 'X-Two: 2');\n"
                                    "qvsc_http_Get(H); R = qvsc_http_Data(H);");
  EXPECT_NE(reply.find("Cookie: lang=uk"), std::string::npos) << reply;
  EXPECT_NE(reply.find("Range: bytes=5-"), std::string::npos) << reply;
  EXPECT_NE(reply.find("X-One: 1\nX-Two: 2"), std::string::npos) << reply;
  EXPECT_NE(reply.find("User-Agent: Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)"), std::string::npos)
      << reply;

  // A cookie the server sets goes with the following requests of the session.
  EXPECT_EQ(Run("/login",
                "qvsc_http_Get(H); R = qvsc_Pos('Cookie: session=abc123', qvsc_http_GetProperty(H, "
                "'LASTSENTHEADERS'));"
                "qvsc_http_Get(H); R = R || ' ' || qvsc_Pos('Cookie: session=abc123', "
                "qvsc_http_GetProperty(H, 'LastSentHeaders'));"),
            "0 118");

  // Credentials open the page; the sent headers show them masked.
  const std::string secure =
      Run("/secure",
          "qvsc_http_Get(H); R = qvsc_http_StatusCode(H) || ' ' || qvsc_http_Data(H) || ' ' || "
          "qvsc_http_GetProperty(H, 'LASTSENTHEADERS');",
          ";UserName=u;Password=p");
  EXPECT_TRUE(secure.starts_with("200 secret ")) << secure;
  EXPECT_NE(secure.find("Authorization: Basic ****"), std::string::npos) << secure;
  EXPECT_EQ(secure.find("dTpw"), std::string::npos) << secure;
}

TEST_F(HttpSessions, PropertiesAndHandles) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"R = qvsc_http_GetProperty(qvsc_http_OpenSession(null), 'URL');", ""},
      {"R = qvsc_http_GetProperty(qvsc_http_OpenSession('ContentRangeBegin=7;ContentRangeEnd=x'), 'crb') || "
       "'-' || "
       "qvsc_http_GetProperty(qvsc_http_OpenSession('ContentRangeBegin=7;ContentRangeEnd=x'), 'CRE');",
       "7-0"},
      {"R = qvsc_http_GetProperty(H, 'NoSuchProperty');", "<null>"},
      {"qvsc_http_Abort(H); R = qvsc_http_State(H);", "7"},
      {"qvsc_http_CloseSession(H); R = qvsc_http_StatusCode(H);", "<null>"},
      {"R = qvsc_http_StatusCode(qvsc_ftp_OpenSession('HOST=x'));", "<null>"},
      {"R = qvsc_http_Data(12345);", "<null>"},
  };
  for (const auto& [body, expected] : rows) {
    EXPECT_EQ(Run("/hello", body), expected) << body;
  }
}

TEST_F(HttpSessions, ARequestWithoutAnswerIsStatus500AndATlsFailureIsExplained) {
  // A port nobody listens on: the server of this test, stopped.
  int closed_port = 0;
  {
    testsupport::ServerProcess gone(testsupport::LoopbackServerCommand("http"));
    closed_port = gone.port();
  }
  EXPECT_EQ(RunBlock(block_, "DECLARE VARIABLE H VARIANT;",
                     "H = qvsc_http_OpenSession('URL=http://127.0.0.1:" + std::to_string(closed_port) +
                         "/');\nqvsc_http_Get(H); R = qvsc_http_StatusCode(H) || ' ' || qvsc_http_State(H);"),
            "500 0");
  // TLS spoken to a plain HTTP server fails in the TLS layer, and says so.
  const std::string tls =
      Run("/hello", "H = qvsc_http_OpenSession(" +
                        Quoted("URL=https://127.0.0.1:" + std::to_string(server_.port()) + "/") +
                        "); qvsc_http_Get(H); R = qvsc_http_StatusCode(H) || ' ' || "
                        "qvsc_http_GetProperty(H, 'SSLERRORS');");
  EXPECT_TRUE(tls.starts_with("500 ")) << tls;
  EXPECT_GT(tls.size(), 5u) << tls;
}

TEST_F(HttpSessions, AsynchronousGetRunsBesideTheBlockAndEndsWithIt) {
  // While the body comes the data reads empty and a second start does nothing; afterwards all of
  // it is there.
  const std::string reply =
      Run("/slow",
          "qvsc_http_GetAsync(H); qvsc_http_GetAsync(H);\n"
          "R = qvsc_Length(qvsc_http_Data(H)) || ' ';\n"
          "S = 0; WHILE (qvsc_http_State(H) <> 0 AND S < 1200) DO BEGIN qvsc_Sleep(50); S = S + 1; END\n"
          "R = R || qvsc_http_StatusCode(H) || ' ' || qvsc_http_RcvdCount(H) || ' ' || "
          "qvsc_Length(qvsc_http_Data(H));");
  EXPECT_EQ(reply, "0 200 200000 200000");

  // Abort stops the transfer once the body has begun to come; the state stays 7 until the next
  // request. The block then ends with another transfer running, which is stopped and joined with
  // the block.
  EXPECT_EQ(Run("/slow",
                "qvsc_http_GetAsync(H);"
                "S = 0; WHILE (qvsc_http_State(H) <> 6 AND S < 6000) DO BEGIN qvsc_Sleep(10); S = S + 1; END "
                "qvsc_http_Abort(H);"
                "R = qvsc_http_State(H) || ' ' || qvsc_Length(qvsc_http_Data(H)) || ' ' || "
                "qvsc_http_StatusCode(H);"
                "H = qvsc_http_OpenSession('URL=" +
                    Url("/slow") + "'); qvsc_http_GetAsync(H);"),
            "7 0 200");
}

}  // namespace
}  // namespace qvs
