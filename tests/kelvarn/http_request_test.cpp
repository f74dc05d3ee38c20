/*
 * Sends requests through the HTTP helpers and checks what they return and what went over the wire.
 * Except for the file URL and Base64 checks, the tests talk to one shared simulator, whose
 * /sim/echo repeats the method, headers and body it received as JSON. Failures come back in the
 * response and are not thrown: StatusCode is 0 when no reply was accepted, but keeps the server's
 * code when a redirect is refused. No test sets a fault or mode on the simulator, so none depends
 * on another.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "net/http_request.h"
#include "net/url_text.h"
#include "sim_fixture.h"

namespace common {
namespace {

using kelvarn_test::SharedSimURL;
using nlohmann::json;

// The number in the path is how many redirects lead to the echo: five are followed, and the sixth
// ends the request. DELETE must survive all five hops, which is possible because the request has
// no body.
TEST(HttpRequest, FollowsRedirectsWithinTheOriginUpToFive) {
  const net::THttpResponse followed =
      net::SendRestRequest("DELETE", SharedSimURL() + "/sim/redirect/5", nullptr, 5000, {"X-API-KEY: key"});
  ASSERT_TRUE(followed.Success) << followed.ErrorString;
  EXPECT_EQ(json::parse(followed.Body)["method"], "DELETE");

  // Reports status 0, not the 302 of the last hop, so a caller cannot mistake it for a reply.
  const net::THttpResponse too_many = net::SendGetRequest(SharedSimURL() + "/sim/redirect/6", {}, 5000);
  EXPECT_EQ(too_many.StatusCode, 0);
  EXPECT_EQ(too_many.ErrorString, "Exceeded maximum redirect limit of 5.");
  EXPECT_FALSE(too_many.Success);
}

// The service's key must reach no other server, and nothing sent over TLS may go out in the clear.
TEST(HttpRequest, ARedirectToAnotherOriginIsNotFollowed) {
  const std::string port = std::to_string(kelvarn_test::SharedSimPorts().http);
  // The targets differ from the shared URL in host name, scheme or port. localhost reaches the
  // same machine but still counts as another origin, since names are compared and not addresses.
  // The last target has no scheme and takes that of the current URL, leaving the host as the
  // difference.
  for (const std::string& elsewhere :
       {std::string("http://localhost:") + port + "/sim/echo", "https://127.0.0.1:" + port + "/sim/echo",
        std::string("http://127.0.0.1:1/sim/echo"), "//localhost:" + port + "/sim/echo"}) {
    SCOPED_TRACE(elsewhere);
    // The target is encoded so that its colons and slashes arrive as one query value.
    const std::string url =
        SharedSimURL() + "/sim/redirect-to?status=302&location=" + net::UrlEncode(elsewhere);
    const net::THttpResponse response = net::SendGetRequest(url, {"X-API-KEY: secret"}, 5000);
    EXPECT_EQ(response.StatusCode, 302);
    EXPECT_FALSE(response.Success);
    EXPECT_EQ(response.Body, "");
    EXPECT_EQ(response.ErrorString.rfind("Redirect to another origin refused: ", 0), 0u)
        << response.ErrorString;
  }
}

// A login posted once is posted once: only "see other" is followed, as a GET without the body.
TEST(HttpRequest, ABodyIsNeverSentAgainOnARedirect) {
  const std::string body = R"({"username":"shop","apiKey":"secret"})";
  // 307 and 308 ask for the same method and body again, while clients often turn 301 and 302 into
  // a GET; with a body all four are refused alike. 303 is missing here because it has its own case
  // below.
  for (const int status : {301, 302, 307, 308}) {
    SCOPED_TRACE(status);
    const std::string url = SharedSimURL() + "/sim/redirect-to?status=" + std::to_string(status) +
                            "&location=" + net::UrlEncode("/sim/echo");
    const net::THttpResponse response = net::SendRestRequest("POST", url, &body, 5000);
    EXPECT_EQ(response.StatusCode, status);
    EXPECT_FALSE(response.Success);
    EXPECT_EQ(response.ErrorString.rfind("Redirect of a request with a body refused: ", 0), 0u)
        << response.ErrorString;
  }
  const net::THttpResponse see_other = net::SendRestRequest(
      "POST", SharedSimURL() + "/sim/redirect-to?status=303&location=" + net::UrlEncode("/sim/echo"), &body,
      5000);
  ASSERT_TRUE(see_other.Success) << see_other.ErrorString;
  const json echo = json::parse(see_other.Body);
  EXPECT_EQ(echo["method"], "GET");
  EXPECT_EQ(echo["body"], "");
}

// The echo wraps the 3000 characters in JSON, so the reply is over 2048 bytes but fits in 4096. A
// refused reply yields no partial body, and its status is 0 even though the server did answer.
TEST(HttpRequest, AReplyLargerThanTheCapIsRefused) {
  const std::string body(3000, 'x');
  const net::THttpResponse refused =
      net::SendRestRequest("POST", SharedSimURL() + "/sim/echo", &body, 5000, {}, 2048);
  EXPECT_EQ(refused.StatusCode, 0);
  EXPECT_EQ(refused.Body, "");
  EXPECT_EQ(refused.ErrorString, "The reply is larger than 2048 bytes.");
  EXPECT_TRUE(net::SendRestRequest("POST", SharedSimURL() + "/sim/echo", &body, 5000, {}, 4096).Success);
}

// A 302 with nowhere to go keeps its code and gains an error text. 304 is in the same range but is
// not a redirect, so its error text stays empty.
TEST(HttpRequest, RedirectsWithoutLocationAndNotModifiedAreReturned) {
  const net::THttpResponse no_location = net::SendGetRequest(SharedSimURL() + "/sim/no-location", {}, 5000);
  EXPECT_EQ(no_location.StatusCode, 302);
  EXPECT_EQ(no_location.ErrorString, "Redirect response received without a Location header.");
  const net::THttpResponse not_modified = net::SendGetRequest(SharedSimURL() + "/sim/not-modified", {}, 5000);
  EXPECT_EQ(not_modified.StatusCode, 304);
  EXPECT_EQ(not_modified.ErrorString, "");
}

// The test passes neither Accept nor Content-Type; the helper adds both. The echo lists header
// names in lower case, hence the keys below.
TEST(HttpRequest, SendsHeadersAcceptAndJsonContentType) {
  const std::string body = "{}";
  const net::THttpResponse response =
      net::SendRestRequest("PUT", SharedSimURL() + "/sim/echo", &body, 5000, {"X-API-KEY:", "X-One: 1"});
  ASSERT_TRUE(response.Success);
  const json headers = json::parse(response.Body)["headers"];
  EXPECT_EQ(headers["accept"], "application/json");
  EXPECT_EQ(headers["content-type"], "application/json");
  EXPECT_EQ(headers["x-one"], "1");
  EXPECT_EQ(headers["x-api-key"], "");  // an empty token still sends the header
}

TEST(HttpRequest, OnlyHttpAndHttpsAreSpoken) {
  const net::THttpResponse response = net::SendGetRequest("file:///etc/passwd", {}, 1000);
  EXPECT_EQ(response.StatusCode, 0);
  EXPECT_FALSE(response.ErrorString.empty());
  EXPECT_TRUE(response.Body.empty());
}

TEST(HttpRequest, MultipartUploadCarriesFieldsThenTheFile) {
  // Seven bytes chosen to upset text handling: a line break, a control character and 0xFF, which
  // cannot occur in UTF-8.
  const std::string file("a;b\r\n\x01\xff", 7);
  const net::THttpResponse response =
      net::PostMultipartFile(SharedSimURL() + "/sim/echo", {{"block_id", "5"}, {"operator", "2"}}, "file",
                             {"X-API-KEY:t"}, "text/csv", file, "in.csv");
  ASSERT_TRUE(response.Success);
  const json echo = json::parse(response.Body);
  const std::string content_type = echo["headers"]["content-type"];
  const std::string prefix = "multipart/form-data; boundary=----FormBoundary";
  ASSERT_EQ(content_type.rfind(prefix, 0), 0u) << content_type;
  // The last 16 characters of the prefix, "----FormBoundary", belong to the boundary itself, so
  // the cut starts there. With 16 hex digits after them the length is 32.
  const std::string boundary = content_type.substr(prefix.size() - 16);
  EXPECT_EQ(boundary.size(), 32u);
  EXPECT_EQ(boundary.find_first_not_of("-FormBundaryABCDEF0123456789"), std::string::npos);
  EXPECT_EQ(echo["headers"]["x-api-key"], "t");
  // The echo replaces the byte that is not UTF-8; the layout is what matters here.
  const std::string expected =
      net::BuildMultipartBody(boundary, {{"block_id", "5"}, {"operator", "2"}}, "file", "text/csv",
                              std::string("a;b\r\n\x01\xEF\xBF\xBD", 9), "in.csv");
  // Compares the whole body, which fixes the order of the parts. The expected file has 9 bytes
  // where 7 were sent, because the single 0xFF became the three bytes of U+FFFD.
  EXPECT_EQ(echo["body"].get<std::string>(), expected);
  EXPECT_EQ(expected.substr(0, 2 + boundary.size() + 2), "--" + boundary + "\r\n");
  EXPECT_NE(expected.find("Content-Disposition: form-data; name=\"file\"; filename=\"in.csv\"\r\n"
                          "Content-Type: text/csv\r\n\r\n"),
            std::string::npos);
  // The closing line is the boundary plus six characters: two dashes before it, two after, and the
  // line break.
  EXPECT_EQ(expected.substr(expected.size() - boundary.size() - 6), "--" + boundary + "--\r\n");
}

// 60 bytes give 80 characters: 76, a two-character break, then the last 4, which makes 82. No
// break follows the final line, so short input such as "ab" comes back on its own.
TEST(HttpRequest, Base64BreaksLinesAfterEvery76Characters) {
  const std::string bytes(60, 'x');  // 80 characters of Base64
  const std::string text = net::BytesToBase64(bytes.data(), bytes.size());
  EXPECT_EQ(text.size(), 82u);
  EXPECT_EQ(text.substr(76, 2), "\r\n");
  EXPECT_EQ(net::BytesToBase64("ab", 2), "YWI=");
}

}  // namespace
}  // namespace common
