#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "net/http_request.h"
#include "sim_fixture.h"

namespace common {
namespace {

using kelvarn_test::SharedSimURL;
using nlohmann::json;

TEST(HttpRequest, FollowsRedirectsWithTheSameMethodAndBodyUpToFive) {
  const std::string body = R"({"a":1})";
  const net::THttpResponse followed = net::SendRestRequest("POST", SharedSimURL() + "/sim/redirect/5", &body, 5000);
  ASSERT_TRUE(followed.Success) << followed.ErrorString;
  const json echo = json::parse(followed.Body);
  EXPECT_EQ(echo["method"], "POST");
  EXPECT_EQ(echo["body"], body);

  const net::THttpResponse too_many = net::SendGetRequest(SharedSimURL() + "/sim/redirect/6", {}, 5000);
  EXPECT_EQ(too_many.StatusCode, 0);
  EXPECT_EQ(too_many.ErrorString, "Exceeded maximum redirect limit of 5.");
  EXPECT_FALSE(too_many.Success);
}

TEST(HttpRequest, RedirectsWithoutLocationAndNotModifiedAreReturned) {
  const net::THttpResponse no_location = net::SendGetRequest(SharedSimURL() + "/sim/no-location", {}, 5000);
  EXPECT_EQ(no_location.StatusCode, 302);
  EXPECT_EQ(no_location.ErrorString, "Redirect response received without a Location header.");
  const net::THttpResponse not_modified = net::SendGetRequest(SharedSimURL() + "/sim/not-modified", {}, 5000);
  EXPECT_EQ(not_modified.StatusCode, 304);
  EXPECT_EQ(not_modified.ErrorString, "");
}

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
  const std::string file("a;b\r\n\x01\xff", 7);
  const net::THttpResponse response =
      net::PostMultipartFile(SharedSimURL() + "/sim/echo", {{"block_id", "5"}, {"operator", "2"}}, "file",
                        {"X-API-KEY:t"}, "text/csv", file, "in.csv");
  ASSERT_TRUE(response.Success);
  const json echo = json::parse(response.Body);
  const std::string content_type = echo["headers"]["content-type"];
  const std::string prefix = "multipart/form-data; boundary=----FormBoundary";
  ASSERT_EQ(content_type.rfind(prefix, 0), 0u) << content_type;
  const std::string boundary = content_type.substr(prefix.size() - 16);
  EXPECT_EQ(boundary.size(), 32u);
  EXPECT_EQ(boundary.find_first_not_of("-FormBundaryABCDEF0123456789"), std::string::npos);
  EXPECT_EQ(echo["headers"]["x-api-key"], "t");
  // The echo replaces the byte that is not UTF-8; the layout is what matters here.
  const std::string expected =
      net::BuildMultipartBody(boundary, {{"block_id", "5"}, {"operator", "2"}}, "file", "text/csv",
                         std::string("a;b\r\n\x01\xEF\xBF\xBD", 9), "in.csv");
  EXPECT_EQ(echo["body"].get<std::string>(), expected);
  EXPECT_EQ(expected.substr(0, 2 + boundary.size() + 2), "--" + boundary + "\r\n");
  EXPECT_NE(expected.find("Content-Disposition: form-data; name=\"file\"; filename=\"in.csv\"\r\n"
                          "Content-Type: text/csv\r\n\r\n"),
            std::string::npos);
  EXPECT_EQ(expected.substr(expected.size() - boundary.size() - 6), "--" + boundary + "--\r\n");
}

TEST(HttpRequest, Base64BreaksLinesAfterEvery76Characters) {
  const std::string bytes(60, 'x');  // 80 characters of Base64
  const std::string text = net::BytesToBase64(bytes.data(), bytes.size());
  EXPECT_EQ(text.size(), 82u);
  EXPECT_EQ(text.substr(76, 2), "\r\n");
  EXPECT_EQ(net::BytesToBase64("ab", 2), "YWI=");
}

}  // namespace
}  // namespace common
