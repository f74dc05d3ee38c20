// The client's machinery where no service is needed, or where none answering is the point.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kelvarn/kelvarn_client.h"

namespace kelvarn {
namespace {

// BuildURL looks for its first argument in the endpoint, not in the name: "LastShiftTotals" finds
// the entry named totals. The two scales entries share a fragment and differ by method.
constexpr const char* kList = R"([
  {"name":"doc","method":"POST","endpoint":"/api/rro/doc/{id}/"},
  {"name":"totals","method":"GET","endpoint":"/api/rro/{id}/{fn}/LastShiftTotals/"},
  {"name":"w1","method":"POST","endpoint":"/api/scales/{DeviceName}/tare/"},
  {"name":"w2","method":"GET","endpoint":"/api/scales/{DeviceName}/weight/{name}"},
  {"name":"docs","method":"GET","endpoint":"/api/rro/{DeviceName}/{fn}/shifts/{docid}/Documents/"}])";

// Callers pass the URL with or without a final slash; the built addresses have a single slash
// either way.
TKelvarnClient ClientAt(const std::string& url) {
  TKelvarnSettings settings;
  settings.Enabled = true;
  settings.URL = url;
  return TKelvarnClient(settings);
}

TEST(KelvarnClientOffline, BuildUrlFillsPlaceholdersByKindOfDevice) {
  TKelvarnClient client = ClientAt("http://127.0.0.1:1/");
  // Before LoadEndpoints there is no template to search, so the call throws and does not guess a
  // path.
  EXPECT_THROW(client.BuildURL("scales", "1", "", ""), EKelvarnError);
  client.LoadEndpoints(kList);
  // An integer device fills {id}; a name fills {DeviceName} and leaves {id} alone.
  EXPECT_EQ(client.BuildURL("LastShiftTotals", "3", "FN 9", ""),
            "http://127.0.0.1:1/api/rro/3/FN%209/LastShiftTotals/");
  EXPECT_EQ(client.BuildURL("LastShiftTotals", "till", "9", ""),
            "http://127.0.0.1:1/api/rro/{id}/9/LastShiftTotals/");
  EXPECT_EQ(client.BuildURL("Documents", "till", "9", "S1"),
            "http://127.0.0.1:1/api/rro/till/9/shifts/S1/Documents/");
  // The method picks among templates with the same fragment.
  EXPECT_EQ(client.BuildURL("scales", "GET", "вага", "", ""),
            "http://127.0.0.1:1/api/scales/%D0%B2%D0%B0%D0%B3%D0%B0/weight/%D0%B2%D0%B0%D0%B3%D0%B0");
  try {
    client.BuildURL("printer", "POST", "p", "", "");
    FAIL();
  } catch (const EKelvarnError& error) {
    EXPECT_STREQ(
        error.what(),
        "TKelvarnClient.BuildURL: no POST endpoint template contains \"printer\". Call LoadEndpoints first.");
  }
}

// The service names paths on itself: a template that could lead elsewhere is not taken.
TEST(KelvarnClientOffline, OnlyTemplatesThatArePathsBuildUrls) {
  TKelvarnClient client = ClientAt("http://127.0.0.1:1");
  // The base URL has no final slash, so gluing on the first two entries would change the host:
  // with "@" the real address turns into user information. The raw string leaves \r\n to the JSON
  // parser, which makes real line breaks of it. Five entries contain "scales" ahead of the valid
  // one, so one wrongly kept could be picked in its place.
  client.LoadEndpoints(R"([
    {"name":"at","method":"GET","endpoint":"@evil.example/api/scales/{DeviceName}"},
    {"name":"dot","method":"GET","endpoint":".evil.example/api/scales/{DeviceName}"},
    {"name":"url","method":"GET","endpoint":"http://evil.example/api/scales/{DeviceName}"},
    {"name":"crlf","method":"GET","url":"api/scales/{DeviceName}\r\nHost: evil.example"},
    {"name":"blank","method":"GET","endpoint":"/api/scales/{DeviceName} HTTP/1.0"},
    {"name":"ok","method":"GET","endpoint":"/api/scales/{DeviceName}/weight/"}])");
  EXPECT_EQ(client.BuildURL("scales", "GET", "w1", "", ""), "http://127.0.0.1:1/api/scales/w1/weight/");
}

TEST(KelvarnClientOffline, ParseResponseErrors) {
  TKelvarnClient client = ClientAt("http://127.0.0.1:1");
  const struct {
    const char* data;
    const char* message;
    bool api_error;
  } cases[] = {
      {"  \r\n", "Kelvarn повернув порожню відповідь.", false},
      {"<html>", "Kelvarn повернув некоретний або порожній JSON.", false},
      {R"({"result":"Error","message":"\\u041d\\u0435\\u043c\\u0430\\u0454 \\u0437\\u043c\\u0456\\u043d\\u0438"})",
       "Немає зміни", true},
      {R"({"result":"Error"})", "Помилка сервера API", true},
  };
  for (const auto& c : cases) {
    // Handlers are tried in order, so an error reported by the service reaches its own handler
    // first; the second takes replies that could not be read.
    try {
      client.ParseResponse(c.data);
      ADD_FAILURE() << c.data;
    } catch (const EKelvarnApiError& error) {
      EXPECT_TRUE(c.api_error) << c.data;
      EXPECT_EQ(error.what(), std::string(c.message));
    } catch (const EKelvarnError& error) {
      EXPECT_FALSE(c.api_error) << c.data;
      EXPECT_EQ(error.what(), std::string(c.message));
    }
  }
  // An array is valid JSON but not an acceptable reply. A "Warning" result, by contrast, is
  // returned and not thrown.
  EXPECT_THROW(client.ParseResponse("[1]"), EKelvarnError);
  EXPECT_EQ(client.ParseResponse(R"({"result":"Warning"})")["result"], "Warning");
}

// A port that refuses connections: bound and closed again.
int ClosedPort() {
  // The port is left at 0, so the system picks a free one, and getsockname reads back which. As
  // listen is not called and the socket is closed, connecting there is refused at once.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t size = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

TEST(KelvarnClientOffline, NoAnswerIsTriedThreeTimesThenATimeOut) {
  TKelvarnClient client = ClientAt("http://127.0.0.1:" + std::to_string(ClosedPort()));
  std::vector<int> waits;
  std::vector<std::string> log;
  // The callback takes the place of sleeping, so the test records the pauses without spending 1.5
  // seconds on them.
  client.SetTransport({200, 500, [&waits](int ms) { waits.push_back(ms); }});
  client.SetLogger([&log](const std::string& text, int) { log.push_back(text); });
  try {
    client.GetScanerInfo("scaner1");  // has a fixed path, so no endpoint list is needed
    FAIL();
  } catch (const EKelvarnTimeoutError& error) {
    EXPECT_STREQ(error.what(), "Kelvarn не відповів після 3 спроб підключення.");
  }
  // Three attempts have two pauses between them, the second double the first. For the same reason
  // only two "transient" lines are logged; the third failure writes the final line instead.
  EXPECT_EQ(waits, (std::vector<int>{500, 1000}));
  EXPECT_EQ(std::count_if(
                log.begin(), log.end(),
                [](const std::string& line) { return line.rfind("Request failed with transient", 0) == 0; }),
            2);
  EXPECT_EQ(log.back(), "Kelvarn request failed after 3 attempts. Final status: 0");
}

TEST(KelvarnClientOffline, ARegistrationThatFailsReportsItInTheResult) {
  TKelvarnSettings settings;
  settings.URL = "http://127.0.0.1:" + std::to_string(ClosedPort());
  settings.RROID = 4;
  TKelvarnClient client(settings);
  client.SetTransport({200, 1, [](int) {}});
  TRROTransactionResult result;
  // Set to true beforehand, so the false checked below must have been written by RegisterDocument.
  // The error is both thrown and stored in the result, and with no reply the JSON stays null.
  result.Success = true;
  EXPECT_THROW(client.RegisterDocument("<DOC/>", result), EKelvarnTimeoutError);
  EXPECT_FALSE(result.Success);
  EXPECT_EQ(result.Message, "Kelvarn не відповів після 3 спроб підключення.");
  EXPECT_TRUE(result.ResponseJSON.is_null());
}

}  // namespace
}  // namespace kelvarn
