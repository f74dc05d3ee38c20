// The client against the simulator: every operation, retries, errors and device redirects. Each
// test uses registers and devices of its own names, so tests sharing the simulator do not meet.
#include <gtest/gtest.h>

#include "kelvarn/kelvarn_client.h"
#include "sim_fixture.h"

namespace kelvarn {
namespace {

using kelvarn_test::KyivNow;
using kelvarn_test::SharedSimURL;
using kelvarn_test::SimControl;
using kelvarn_test::TestOwnName;
using nlohmann::json;

// Each test gets a fresh client on the shared simulator. The retry waits and log lines of that
// client go into waits_ and log_, so a test can assert on them and no retry really sleeps.
class KelvarnClientTest : public testing::Test {
 protected:
  void SetUp() override {
    settings_.Enabled = true;
    // The base URL ends in a slash here, while the redirect and fixed-path tests pass one without,
    // so both spellings are exercised.
    settings_.URL = SharedSimURL() + "/";
    settings_.RROID = kelvarn_test::TestOwnId();
    // The id is kept as text too, because it appears in the fiscal numbers ("FN" + id + "-1") and
    // in the path that Fault aims at.
    register_ = std::to_string(settings_.RROID);
    client_ = MakeClient(settings_);
  }

  std::unique_ptr<TKelvarnClient> MakeClient(const TKelvarnSettings& settings) {
    auto client = std::make_unique<TKelvarnClient>(settings);
    // The 10 is the delay before the first retry: two failures in a row show up in waits_ as 10
    // and then 20.
    client->SetTransport({2000, 10, [this](int ms) { waits_.push_back(ms); }});
    client->SetLogger([this](const std::string& text, int) { log_.push_back(text); });
    // Transport, logger and token are set before InitializeEndpoints, so whatever it requests
    // already runs under them.
    client->SetTokenResolver([](const std::string&) { return std::string("sim-token"); });
    client->InitializeEndpoints();
    return client;
  }

  // Builds a one-element document stamped with the Kyiv time of the call, since the service
  // refuses a stamp an hour off. Type 100 opens a shift, 101 closes it, 32768 is the Z report and
  // 0 is a check. For example Doc(0, 3, "20", 1) is a check of subtype 1, which the totals count
  // as a return of 20.00.
  static std::string Doc(int type, int local, const char* sum = "0", int subtype = 0) {
    return "<DOC TYPE=\"" + std::to_string(type) + "\" SUBTYPE=\"" + std::to_string(subtype) +
           "\" LOCALNUM=\"" + std::to_string(local) + "\" SUM=\"" + sum + "\" TS=\"" + KyivNow() +
           "\" TEST=\"0\"/>";
  }

  // Hands the result back by value, so it is lost when RegisterDocument throws. Tests that inspect
  // the message of a failure call the client directly with a result of their own.
  TRROTransactionResult Register(const std::string& xml) {
    TRROTransactionResult result;
    client_->RegisterDocument(xml, result);
    return result;
  }

  // Makes the simulator spoil the next count requests whose path holds this register's id between
  // slashes. Requests for other registers on the shared simulator are left alone.
  void Fault(const std::string& kind, int count = 1) {
    SimControl(SharedSimURL(), "/sim/fault",
               {{"path", "/" + register_ + "/"}, {"kind", kind}, {"count", count}});
  }

  TKelvarnSettings settings_;
  std::string register_;
  std::unique_ptr<TKelvarnClient> client_;
  std::vector<int> waits_;
  std::vector<std::string> log_;
};

TEST_F(KelvarnClientTest, AShiftWithChecksReportsAndCloses) {
  // Asserted first because the client also works from fixed paths when the list is not loaded, and
  // the rest of this test needs the list.
  ASSERT_EQ(client_->Endpoints().size(), 8u);
  const TRROTransactionResult opened = Register(Doc(100, 1));
  ASSERT_TRUE(opened.Success) << opened.Message;
  const std::string shift = opened.OrderTaxNum;
  EXPECT_EQ(shift, "FN" + register_ + "-1");
  EXPECT_EQ(opened.ResponseJSON["result"], "OK");

  const TRROTransactionResult sale = Register(Doc(0, 2, "150.5"));
  ASSERT_TRUE(sale.Success);
  EXPECT_EQ(sale.OrderTaxNum, "FN" + register_ + "-2");
  EXPECT_NE(sale.Message.find(sale.OrderTaxNum), std::string::npos);
  // Subtype 1 is counted under Ret and subtype 2 under ServiceInput, which the totals below tell
  // apart from the plain sale under Real.
  ASSERT_TRUE(Register(Doc(0, 3, "20", 1)).Success);
  ASSERT_TRUE(Register(Doc(0, 4, "5.25", 2)).Success);

  // The number passed differs from the register id, yet the totals are those of the register named
  // in the settings. Sums come back as text with two decimals, so "150.5" reads "150.50".
  json totals = client_->GetShiftInfo("4000123");
  EXPECT_EQ(totals["ShiftState"], 1);
  EXPECT_TRUE(totals["Closed"].is_null());
  EXPECT_EQ(totals["ZRepPresent"], false);
  EXPECT_EQ(totals["Totals"]["Real"]["Sum"], "150.50");
  EXPECT_EQ(totals["Totals"]["Ret"]["Sum"], "20.00");
  EXPECT_EQ(totals["Totals"]["ServiceInput"], "5.25");

  EXPECT_EQ(client_->RecoverDocumentByLocalNum("4000123", shift, 3), "FN" + register_ + "-3");
  EXPECT_EQ(client_->RecoverDocumentByLocalNum("4000123", "", 2), sale.OrderTaxNum);  // the current shift
  // An unknown local number is an ordinary outcome: the answer is an empty string and nothing is
  // thrown.
  EXPECT_EQ(client_->RecoverDocumentByLocalNum("4000123", shift, 99), "");

  // Closing needs the Z report first; the service's refusal is an API error.
  EXPECT_THROW(Register(Doc(101, 5)), EKelvarnApiError);
  // The refused closing used local number 5, so the Z report goes on with 6 and the second attempt
  // to close with 7.
  ASSERT_TRUE(Register(Doc(32768, 6)).Success);
  ASSERT_TRUE(Register(Doc(101, 7)).Success);
  totals = client_->GetShiftInfo("4000123");
  EXPECT_EQ(totals["ShiftState"], 0);
  EXPECT_EQ(totals["Closed"], true);
  EXPECT_EQ(totals["ZRepPresent"], true);
}

// The local number identifies a document within the shift, so sending number 2 twice gives one
// fiscal number. The client's retries depend on this: a repeat after a lost answer must not
// register a second sale.
TEST_F(KelvarnClientTest, ADocumentSentAgainKeepsItsNumberAndAWrongClockIsRefused) {
  ASSERT_TRUE(Register(Doc(100, 1)).Success);
  const std::string first = Register(Doc(0, 2, "10")).OrderTaxNum;
  EXPECT_EQ(Register(Doc(0, 2, "10")).OrderTaxNum, first);
  // An hour off Kyiv time, as a stamp in UTC would be in winter.
  const std::string stale = "<DOC TYPE=\"0\" LOCALNUM=\"3\" SUM=\"1\" TS=\"" + KyivNow(-3600) + "\"/>";
  // Declared here and not taken from Register, because the message has to be readable after the
  // exception. The client fills the result before it throws.
  TRROTransactionResult result;
  EXPECT_THROW(client_->RegisterDocument(stale, result), EKelvarnApiError);
  EXPECT_FALSE(result.Success);
  EXPECT_NE(result.Message.find("відрізняється від київського часу"), std::string::npos) << result.Message;
}

TEST_F(KelvarnClientTest, TransientFailuresAreRetriedClientErrorsAreNot) {
  ASSERT_TRUE(Register(Doc(100, 1)).Success);
  // Two failures are the most a request survives: attempts one and two get a 500, the waits are 10
  // and 20, and the third attempt succeeds.
  Fault("500", 2);
  EXPECT_TRUE(Register(Doc(0, 2, "1")).Success);
  EXPECT_EQ(waits_, (std::vector<int>{10, 20}));

  waits_.clear();
  Fault("404");
  try {
    Register(Doc(0, 3, "1"));
    // Reached only when no exception came, so a 404 that is silently accepted fails the test.
    FAIL();
  } catch (const EKelvarnApiError& error) {
    EXPECT_STREQ(
        error.what(),
        "Сервіс Kelvarn відповів помилкою HTTP 404: сервіс не знає такого запиту чи пристрою (Not found).");
  }
  EXPECT_TRUE(waits_.empty());
  EXPECT_NE(std::find(log_.begin(), log_.end(), "Request failed with client error 404. Not retrying."),
            log_.end());

  // Three faults use up all three attempts, so the error reaches the caller. It also leaves no
  // fault behind for a later request.
  Fault("500", 3);
  EXPECT_THROW(client_->GetShiftInfo("1"), EKelvarnApiError);
}

TEST_F(KelvarnClientTest, ALostAnswerTimesOutAndTheDocumentIsRecoveredByItsLocalNumber) {
  ASSERT_TRUE(Register(Doc(100, 1)).Success);
  // Replaces the transport of MakeClient with a 300 ms limit, so three unanswered attempts end
  // quickly. Waits are dropped here and not recorded.
  client_->SetTransport({300, 1, [](int) {}});
  // The simulator registers the document but withholds the reply. Three faults cover the three
  // attempts, so the recovery request at the end is answered normally.
  Fault("lost-reply", 3);
  TRROTransactionResult result;
  EXPECT_THROW(client_->RegisterDocument(Doc(0, 2, "42"), result), EKelvarnTimeoutError);
  EXPECT_EQ(result.Message, "Kelvarn не відповів після 3 спроб підключення.");
  // The number ends in -2 although the sale was sent three times, so the repeats did not create
  // further documents.
  EXPECT_EQ(client_->RecoverDocumentByLocalNum("1", "", 2), "FN" + register_ + "-2");
}

TEST_F(KelvarnClientTest, ServiceRepliesThatAreNotUsable) {
  // For each case the exception type is left open, while the text stored in the result must match
  // exactly. The first one arrives with escaped letters and has to come out readable.
  const struct {
    const char* kind;
    const char* message;
  } cases[] = {
      {"error-escaped", "Помилка ПРРО"},
      {"empty", "Kelvarn повернув порожню відповідь."},
      {"not-json", "Kelvarn повернув некоретний або порожній JSON."},
  };
  for (const auto& c : cases) {
    // One fault is enough only because such replies are not retried: a second attempt would get a
    // good answer and nothing would be thrown.
    Fault(c.kind);
    TRROTransactionResult result;
    EXPECT_ANY_THROW(client_->RegisterDocument(Doc(100, 1), result));
    EXPECT_EQ(result.Message, c.message) << c.kind;
  }
  // A warning is no success but no error either.
  Fault("warning");
  const TRROTransactionResult warned = Register(Doc(100, 1));
  EXPECT_FALSE(warned.Success);
  EXPECT_EQ(warned.Message, "Зв'язок з ДПС відсутній");
}

TEST_F(KelvarnClientTest, TokensGoWithEveryRequestAndAWrongOneIsRefused) {
  // This resolver supplies the key for the register's requests only. The general one from
  // MakeClient stays in force for the devices, which is why the scales still answer below.
  client_->SetRROTokenResolver([](const std::string&) { return std::string("wrong"); });
  try {
    Register(Doc(100, 1));
    FAIL();
  } catch (const EKelvarnApiError& error) {
    // The message joins the client's own explanation of the status code with the service's reason
    // in brackets.
    EXPECT_STREQ(error.what(),
                 "Сервіс Kelvarn відповів помилкою HTTP 401: сервіс не прийняв ключ доступу касира (Invalid "
                 "API key).");
  }
  // The device token serves the scales.
  EXPECT_EQ(client_->GetScalesWeight(TestOwnName("scales"))["status"], "ok");
}

TEST_F(KelvarnClientTest, ScalesScannersAndThePrinter) {
  const std::string scales = TestOwnName("scales");
  SimControl(SharedSimURL(), "/sim/scales", {{"name", scales}, {"weight", "750"}});
  EXPECT_EQ(client_->GetScalesWeight(scales)["weight"], "750");
  EXPECT_EQ(client_->GetScanerInfo("scaner 1")["name"], "scaner 1");  // the blank travels encoded

  const std::string printer = TestOwnName("printer");
  const json receipt = {{"type", "check"}, {"lines", json::array({"Хліб", "12.50"})}};
  client_->PrintDocument(receipt, printer);
  bool found = false;
  // Other tests print to the same simulator, so the receipt is searched for by printer name and
  // content, not by its position in the list.
  for (const json& printed : SimControl(SharedSimURL(), "/sim/printed")) {
    found = found || (printed["printer"] == printer && printed["document"] == receipt);
  }
  EXPECT_TRUE(found);

  // A printer that answers with an error result did not print.
  SimControl(SharedSimURL(), "/sim/fault", {{"path", printer}, {"kind", "error-escaped"}});
  EXPECT_THROW(client_->PrintDocument(receipt, printer), EKelvarnApiError);
}

// The redirect leads back to the same simulator under another printer name, so the name on the
// printed document shows whether the redirect was followed. The worker is listed as "Printer1" and
// asked for as "printer1" and "PRINTER1", so names must match in any case.
TEST_F(KelvarnClientTest, ARedirectedDeviceIsServedByASubClientOfThatMachine) {
  TKelvarnStatus status;
  const std::string remote = TestOwnName("remote");
  status.LoadFromJSON(json{
      {"status", "OK"},
      {"workers", json::array({{{"workerName", "Printer1"},
                                {"deviceType", "printer"},
                                {"deviceSubtype", "redirect"},
                                {"details", {{"redirect_url", SharedSimURL()}, {"redirect_name", remote}}}},
                               {{"workerName", "printer2"},
                                {"deviceType", "printer"},
                                {"deviceSubtype", "redirect"},
                                {"details", {{"redirect_url", ""}}}}})}}
                          .dump());
  client_->SetStatus(&status);
  client_->PrintDocument({{"n", 1}}, "printer1");
  client_->PrintDocument({{"n", 2}}, "printer1");
  std::vector<json> on_remote;
  for (const json& printed : SimControl(SharedSimURL(), "/sim/printed")) {
    if (printed["printer"] == remote) {
      on_remote.push_back(printed["document"]);
    }
  }
  EXPECT_EQ(on_remote, (std::vector<json>{{{"n", 1}}, {{"n", 2}}}));
  // One sub-client per machine and name.
  auto [first, name] = client_->ResolveDeviceClient("PRINTER1");
  // Compares addresses: a second lookup for the same URL and name has to return the existing
  // sub-client, not an equal new one.
  EXPECT_EQ(first, &client_->GetRedirectClient(SharedSimURL(), remote));
  EXPECT_EQ(name, remote);
  // A redirect without a URL leaves the device here.
  EXPECT_EQ(client_->ResolveDeviceClient("printer2").first, client_.get());
}

// Runs its own simulator, because the option that withholds the endpoint list would affect every
// test on the shared one. Registering, scanner info and printing have built-in paths to fall back
// on, while shift info, recovery and scales do not and must throw.
TEST(KelvarnClientWithoutList, FixedPathsServeAndTheRestFails) {
  kelvarn_test::SimProcess sim(0, 0, {"--no-list", "--ping-ms", "0"});
  TKelvarnSettings settings;
  settings.URL = sim.url();
  // A fixed id is possible here since no other test talks to this process, and it makes the
  // expected number simply FN91-1.
  settings.RROID = 91;
  TKelvarnClient client(settings);
  client.SetTokenResolver([](const std::string&) { return std::string("sim-token"); });
  client.InitializeEndpoints();
  EXPECT_FALSE(client.EndpointsLoaded());
  TRROTransactionResult result;
  const std::string open = "<DOC TYPE=\"100\" LOCALNUM=\"1\" TS=\"" + KyivNow() + "\"/>";
  client.RegisterDocument(open, result);
  EXPECT_EQ(result.OrderTaxNum, "FN91-1");
  EXPECT_EQ(client.GetScanerInfo("s1")["status"], "ok");
  client.PrintDocument({{"x", 1}}, "p1");
  // Index 0 is reliable because this process has printed nothing else.
  EXPECT_EQ(SimControl(sim.url(), "/sim/printed")[0]["printer"], "p1");
  EXPECT_THROW(client.GetShiftInfo("1"), EKelvarnError);
  EXPECT_THROW(client.RecoverDocumentByLocalNum("1", "", 1), EKelvarnError);
  EXPECT_THROW(client.GetScalesWeight("w"), EKelvarnError);
}

}  // namespace
}  // namespace kelvarn
