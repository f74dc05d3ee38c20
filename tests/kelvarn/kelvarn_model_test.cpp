/*
 * Checks the parts of the client that need no running service: settings read from YAML, the device
 * status read from JSON, check URLs, the endpoint list and the text encoders. Each test feeds
 * literal input to one of them and compares the parsed fields or the produced text, so no state
 * passes between tests. Much of the input is deliberately incomplete, because the defaults and
 * fallbacks are part of what callers rely on. Malformed input is treated in two ways: a bad status
 * throws and keeps the old one, while a bad endpoint list simply gives an empty list.
 */
#include <gtest/gtest.h>

#include "base/time/date_serial.h"
#include "common/core/settings/settings_node.h"
#include "common/core/settings/yaml_document.h"
#include "common/core/text/string_utils.h"
#include "kelvarn/api_endpoints.h"
#include "kelvarn/fiscal_params.h"
#include "kelvarn/kelvarn_settings.h"
#include "kelvarn/kelvarn_status.h"
#include "kelvarn/unicode_escapes.h"
#include "net/url_text.h"

namespace kelvarn {
namespace {

// The YAML tree lives only until this function returns, so the settings must hold their own values
// and no reference into the tree.
TKelvarnSettings SettingsFrom(const char* yaml) {
  const std::unique_ptr<common::YamlNode> root = common::ParseYaml(yaml);
  return TKelvarnSettings::LoadFromNode(common::TSettingsNode(root.get()));
}

TEST(KelvarnSettings, ReadsTheHostNodeWithDefaultsForMissingKeys) {
  const TKelvarnSettings s = SettingsFrom(
      "kelvarn:\n"
      "  enabled: true\n"
      "  url: http://127.0.0.1:18765/\n"
      "  rro: {enabled: true, id: 3, checktemplate: 12, qrcodeurl: 'q?%s'}\n"
      "  printer: {enabled: true, name: printer1}\n"
      "  scales: {name: scales1}\n");
  EXPECT_TRUE(s.Enabled);
  EXPECT_EQ(s.URL, "http://127.0.0.1:18765/");
  EXPECT_TRUE(s.RROEnabled);
  EXPECT_EQ(s.RROID, 3);
  EXPECT_EQ(s.RROReceiptTemplate, 12);
  // A template key missing from a present node gives -1, whereas a missing node leaves 0, as the
  // next test shows. Code that reads the templates has to cope with both.
  EXPECT_EQ(s.RROZReportTemplate, -1);
  EXPECT_EQ(s.RROQRCodeURL, "q?%s");
  EXPECT_TRUE(s.PrinterEnabled);
  EXPECT_EQ(s.PrinterName, "printer1");
  EXPECT_FALSE(s.ScalesEnabled);
  EXPECT_EQ(s.ScalesName, "scales1");
  EXPECT_EQ(s.RRODeviceParam(), "3");
}

TEST(KelvarnSettings, WithoutTheNodeTheServiceIsOffAndTemplatesAreZero) {
  const TKelvarnSettings s = SettingsFrom("other: 1\n");
  EXPECT_FALSE(s.Enabled);
  EXPECT_EQ(s.RROReceiptTemplate, 0);
  EXPECT_EQ(s.RRODeviceParam(), "0");
}

TEST(KelvarnSettings, RedirectSettingsNameEveryDevice) {
  const TKelvarnSettings s = TKelvarnSettings::CreateForRedirect("http://10.0.0.2:1", "till2");
  EXPECT_TRUE(s.Enabled);
  EXPECT_EQ(s.URL, "http://10.0.0.2:1");
  // For a redirect the name takes the place of the numeric id in the request parameter: "till2"
  // here, against "3" for a register configured by id.
  EXPECT_EQ(s.RRODeviceParam(), "till2");
  EXPECT_EQ(s.PrinterName, "till2");
  EXPECT_EQ(s.ScanerName, "till2");
  EXPECT_EQ(s.ScalesName, "till2");
  EXPECT_EQ(s.RROPaymentTemplate, 0);
}

// The list has five entries, but the bare 7 is not an object and is skipped, which leaves four
// workers. Missing or unusable fields get defaults: an activity of "n/a" becomes 0 and an absent
// subtype becomes "n/a".
TEST(KelvarnStatus, LoadsWorkersRedirectsAndTheSummary) {
  TKelvarnStatus status;
  EXPECT_EQ(status.GlobalStatus(), "Undefined");
  status.LoadFromJSON(R"({"version":"2.1","status":"Warning","startupTimestamp":"2026-03-05T08:07:00",
    "workers":[
      {"workerName":"Printer1","status":"OK","deviceType":"printer","lastActivity":"n/a","totalEvents":4},
      {"workerName":"Scan2","status":"OK","deviceType":"scaner","deviceSubtype":"redirect",
       "details":{"redirect_url":"http://till2:8000","redirect_name":"scaner1"}},
      {"workerName":"Scan3","status":"Error","statusMessage":"offline","deviceType":"scaner",
       "deviceSubtype":"redirect","details":{"redirect_url":"","redirect_name":"x"}},
      {"workerName":"fiscal","status":"OK","deviceType":"prro",
       "details":{"key_expiry_date":"2027-01-01","remote_status":"OK"}},
      7]})");
  EXPECT_EQ(status.GlobalStatus(), "Warning");
  EXPECT_EQ(status.Version(), "2.1");
  ASSERT_EQ(status.Workers().size(), 4u);
  EXPECT_EQ(status.Workers()[0].LastActivity, 0);
  EXPECT_EQ(status.Workers()[0].TotalEvents, 4);
  EXPECT_EQ(status.Workers()[0].DeviceSubtype, "n/a");

  std::string url, name;
  // The worker is called "Scan2" in the list, so the lookup ignores case.
  EXPECT_TRUE(status.GetWorkerRedirect("scan2", url, name));
  EXPECT_EQ(url, "http://till2:8000");
  EXPECT_EQ(name, "scaner1");
  EXPECT_FALSE(status.GetWorkerRedirect("Printer1", url, name));
  // A failed lookup also clears the URL, so the address found for Scan2 does not linger in a
  // reused variable.
  EXPECT_EQ(url, "");
  const std::vector<TRedirect> scanners = status.GetScannerRedirectURLs();
  ASSERT_EQ(scanners.size(), 1u);  // the one with an empty URL is left out
  EXPECT_EQ(scanners[0].name, "scaner1");

  // Lines are joined by CR LF with none at the end. Scan3 shows its message and no redirect,
  // because its redirect URL is empty.
  EXPECT_EQ(status.Gist(),
            "Kelvarn v.2.1 -> Warning (запущено 05.03.2026 08:07)\r\n"
            "принтер Printer1 -> OK\r\n"
            "сканер Scan2 -> OK [переспрямування → scaner1 @ http://till2:8000]\r\n"
            "сканер Scan3 -> Error: offline\r\n"
            "ПРРО fiscal -> OK, ключ дійсний до: 2027-01-01, стан серверів ДПС: OK");

  status.Reset();
  EXPECT_EQ(status.GlobalStatus(), "Undefined");
  EXPECT_TRUE(status.Workers().empty());
  // After a reset the version is empty and the start time is left out, so only the bare frame of
  // the first line remains.
  EXPECT_EQ(status.Gist(), "Kelvarn v. -> Undefined");
}

// Without a workers list the devices come from one map per kind, registers before scanners here.
// An object as the value counts as OK and false counts as Error.
TEST(KelvarnStatus, OlderServicesDescribeDevicesByMaps) {
  TKelvarnStatus status;
  status.LoadFromJSON(R"({"rro_status":{"till-A":{"x":1}},"scaner_status":{"scanA":false,"scanB":true}})");
  const std::vector<TWorkerStatus> workers = status.Workers();
  ASSERT_EQ(workers.size(), 2u);
  EXPECT_EQ(workers[0].WorkerName, "till-A");
  EXPECT_EQ(workers[0].DeviceType, "prro");
  EXPECT_EQ(workers[0].Status, "OK");
  EXPECT_EQ(workers[1].WorkerName, "scanA");
  EXPECT_EQ(workers[1].Status, "Error");
  EXPECT_EQ(status.GlobalStatus(), "Error");  // no "status" member
  EXPECT_EQ(status.Version(), "n/a");
}

// The old status must survive both kinds of bad text, valid JSON of the wrong shape and JSON that
// does not parse, so a garbled message cannot wipe what is known.
TEST(KelvarnStatus, TextThatIsNotAnObjectLeavesTheStatus) {
  TKelvarnStatus status;
  status.LoadFromJSON(R"({"status":"OK"})");
  EXPECT_ANY_THROW(status.LoadFromJSON("[1,2]"));
  EXPECT_ANY_THROW(status.LoadFromJSON("{broken"));
  EXPECT_EQ(status.GlobalStatus(), "OK");
}

TEST(FiscalParams, CheckUrlUsesPointAndFixedPatterns) {
  const base::TDateTime date = base::EncodeDate(2026, 2, 3);
  const base::TDateTime time = base::EncodeTime(9, 5, 7, 0);
  // Date and time parts are padded with zeros and the sum always has a point and two decimals:
  // 9:05:07 becomes 09:05:07 and 12.5 becomes 12.50.
  EXPECT_EQ(
      FormatCheckURL(kDefaultCheckURL, "4000123", "FN77", date, time, 12.5),
      "https://cabinet.tax.gov.ua/cashregs/check?id=4000123&date=20260203&time=09:05:07&fn=FN77&sm=12.50");
  const TFiscalReceiptParams receipt;
  EXPECT_FALSE(receipt.Available);
  EXPECT_EQ(receipt.CheckURL, kDefaultCheckURL);
  const TPaymentParams payment = TPaymentParams::Initial(4, 2);
  EXPECT_EQ(payment.PaymentID, -1);
  EXPECT_EQ(payment.OperatorID, -1);
  EXPECT_EQ(payment.StorageID, 4);
  EXPECT_EQ(payment.PayDate, base::Today());
}

TEST(ApiEndpoints, ListEntriesFallBackAndBadListsAreEmpty) {
  // Five entries give three: the one without a name or description and the bare string are
  // dropped. "description", "type" and "url" stand in for the usual keys, methods are put in upper
  // case with GET as the default, and a path without a leading slash gains one.
  const std::vector<TApiEndpoint> list = ParseEndpointList(R"([
    {"name":"a","method":"post","endpoint":"/api/x"},
    {"description":"b","type":"get","url":"api/y"},
    {"method":"GET","endpoint":"/api/nameless"},
    "skip me",
    {"name":"c"}])");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Method, "POST");
  EXPECT_EQ(list[1].Name, "b");
  EXPECT_EQ(list[1].Method, "GET");
  EXPECT_EQ(list[1].EndpointTemplate, "/api/y");
  EXPECT_EQ(list[2].Method, "GET");
  EXPECT_EQ(list[2].EndpointTemplate, "");
  for (const char* bad : {"", "{}", "[1,", "null"}) {
    EXPECT_TRUE(ParseEndpointList(bad).empty()) << bad;
  }
}

TEST(ApiEndpoints, PathValuesAreEncodedOnlyWhereAPathNeedsIt) {
  EXPECT_EQ(net::EncodePathSegment("printer_1-A.b~"), "printer_1-A.b~");
  // The text is encoded byte by byte in UTF-8, so one Cyrillic letter gives two escapes. The slash
  // becomes %2F, as otherwise a device name could split the path.
  EXPECT_EQ(net::EncodePathSegment("Каса 1/2?#"), "%D0%9A%D0%B0%D1%81%D0%B0%201%2F2%3F%23");
  EXPECT_EQ(ReplaceAllNoCase("/a/{ID}/{id}/b", "{id}", "7"), "/a/7/7/b");
}

TEST(UnicodeEscapes, DecodesEscapesAndCopiesTheRest) {
  // The raw strings keep the backslashes for the function to decode. The pair d83d, de00 combines
  // as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, four bytes in UTF-8, while a lone half becomes
  // the replacement character U+FFFD.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {R"(\u0410)", "А"},
      {R"(x\u0410y\u0411)", "xАyБ"},
      {R"(cut \u041)", R"(cut \u041)"},              // too short at the end
      {R"(bad \u04G0 text)", R"(bad \u04G0 text)"},  // not hexadecimal: kept, not an error
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
      {R"(\ud83d alone)", "\xEF\xBF\xBD alone"},
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeUnicodeEscapes(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace kelvarn
