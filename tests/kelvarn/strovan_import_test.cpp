// The import of invoices and price lists through the import service, against its fake and the shop
// database.
#include <gtest/gtest.h>

#include <fstream>

#include "common/core/shop/strovan_import.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "shop_database.h"
#include "sim_fixture.h"

namespace common {
namespace {

using kelvarn_test::SimControl;
using kelvarn_test::SimProcess;
using nlohmann::json;

// Records what the import shows and answers its questions.
class RecordingWindow : public TImportWindow {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void DrawStatusMessage(const std::string& text) override { status = text; }
  void DrawStatusPercent(int value) override { percents.push_back(value); }
  // Returns the prepared file, where an empty value stands for a cancelled dialog. The counter
  // lets a test prove that the dialog was not opened at all.
  std::optional<std::filesystem::path> ChooseImportFile(const std::string&, const std::string&) override {
    ++files_asked;
    return file;
  }
  // Keeps the configuration the import proposed and answers with the prepared text. While edited
  // is empty, the editor counts as cancelled.
  std::optional<std::string> EditImportSettings(const std::string& config) override {
    offered = config;
    return edited;
  }
  void ProcessMessages() override {}
  void RefreshHeaders() override { ++header_refreshes; }
  void RefreshData() override { ++data_refreshes; }

  std::optional<std::filesystem::path> file;
  std::optional<std::string> edited;
  std::vector<std::string> messages;
  std::string status;
  std::vector<int> percents;
  std::string offered;
  int files_asked = 0;
  int header_refreshes = 0;
  int data_refreshes = 0;
};

// Each test has its own fake service and its own shop database, so call logs, faults and stored
// configurations start out empty.
class StrovanImportTest : public testing::Test {
 protected:
  void SetUp() override {
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before an import reads it.
    std::ofstream(dir_.path() / "Invoice 7.CSV") << "code;name;qty;price\r\n4820001;Хліб;10;12.50\r\n";
    window_.file = dir_.path() / "Invoice 7.CSV";
  }

  std::string Url() const { return sim_.url(); }

  void Import(const std::string& host_yaml, const TImportTarget& target,
              std::string token = "strovan-token") {
    // The settings node is given a raw pointer into this tree, so the tree has to outlive the
    // import.
    const std::unique_ptr<YamlNode> host = ParseYaml(host_yaml);
    TStrovanTiming timing;
    // Waits between polls are recorded instead of slept, which keeps the tests fast and makes the
    // intervals checkable.
    timing.wait = [this](int ms) { waits_.push_back(ms); };
    TStrovanImport import(
        TSettingsNode(host.get()), db_, [token](const std::string&) { return token; }, window_, timing);
    import.ImportDocument(target);
  }
  void Import(const TImportTarget& target) {
    Import("strovan: {enabled: true, url: '" + Url() + "'}", target);
  }

  // Picks one kind of call from the service's log in the order logged, so tests can check how
  // often a step ran and what it sent.
  std::vector<json> Calls(const std::string& call) {
    std::vector<json> calls;
    for (const json& entry : SimControl(Url(), "/sim/log")) {
      if (entry["call"] == call) {
        calls.push_back(entry);
      }
    }
    return calls;
  }

  // Reads the database directly, independent of the import's own loading code. Type and
  // counterparty are stored as text in the block's name and parameter, and -1 means no such row.
  long long BlockId(int doc_type, int counterparty) {
    fb::Transaction transaction(db_, fb::TransactionParams::ReadCommitted());
    fb::Statement statement(transaction,
                            "select id from s_blockyaml where block_type = 'import' and block_name = :N and "
                            "block_param = :P");
    statement.SetParam("N", std::to_string(doc_type));
    statement.SetParam("P", std::to_string(counterparty));
    statement.Execute();
    return statement.Fetch() ? statement.Get(0).AsInt64() : -1;
  }

  // Document type 1, counterparty 7, operator 2, own party 1 and storage 3. The numbers differ
  // where the upload test must tell the fields apart.
  static TImportTarget Invoice() { return {1, "Прихідна накладна", 7, 2, 1, 3}; }

  SimProcess sim_{STROVAN_SIM_PROGRAM, {}};
  // Declared before db_, which is attached from it: members are built in this order and destroyed
  // in reverse, so the connection closes before the database goes.
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
  testsupport::TempDir dir_;
  RecordingWindow window_;
  std::vector<int> waits_;
};

// The checks follow a ladder: service enabled, URL present, counterparty chosen, document type
// supported. Each case passes the earlier ones, and the host in the later cases is never
// contacted.
TEST_F(StrovanImportTest, RefusalsComeBeforeAnyDialog) {
  const struct {
    std::string host;
    TImportTarget target;
    const char* message;
  } cases[] = {
      {"other: 1", Invoice(), "Службу Strovan не налаштовано або вимкнено."},
      {"strovan: {enabled: true}", Invoice(), "Не задано URL служби Strovan."},
      {"strovan: {enabled: true, url: 'http://x'}",
       {1, "Накладна", -1},
       "Потрібно вибрати контрагента для роботи з документом."},
      {"strovan: {enabled: true, url: 'http://x'}",
       {3, "Товарний чек", 7},
       "Товарний чек не підтримує імпорт через Strovan."},
  };
  for (const auto& c : cases) {
    window_.messages.clear();
    Import(c.host, c.target);
    EXPECT_EQ(window_.messages, std::vector<std::string>{c.message}) << c.host;
  }
  EXPECT_EQ(window_.files_asked, 0);
  // An empty token is refused as well. The empty call log shows that this happens before the first
  // request.
  Import("strovan: {enabled: true, url: '" + Url() + "'}", Invoice(), "");
  EXPECT_EQ(window_.messages.back(), "У вас немає токена автризації для доступу до " + Url());
  EXPECT_TRUE(SimControl(Url(), "/sim/log").empty());
}

// The full path with nothing stored yet: the file is analysed, the proposal is edited, the edited
// text is stored, the file is uploaded with the id of the stored block, and the job is polled to
// its end.
TEST_F(StrovanImportTest, AnalysesStoresTheConfigurationUploadsAndFollowsTheJob) {
  window_.edited = "columns: {code: 1, name: 2, price: 4, qty: 3}\n";
  Import(Invoice());
  // The proposal has no quantity column, whereas the edited text adds one. This shows that the
  // user's version is what gets stored, not the proposal.
  EXPECT_EQ(window_.offered, "columns:\n  code: 1\n  name: 2\n  price: 4\n");
  const long long block = BlockId(1, 7);
  ASSERT_GT(block, 0);
  EXPECT_EQ(LoadImportSettings(db_, 1, 7).raw, *window_.edited);

  const std::vector<json> analyses = Calls("analyse");
  ASSERT_EQ(analyses.size(), 1u);
  EXPECT_EQ(analyses[0]["parts"]["file"]["filename"], "Invoice 7.CSV");
  EXPECT_EQ(analyses[0]["parts"]["file"]["content_type"], "text/csv");
  const std::vector<json> uploads = Calls("upload");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0]["kind"], "invoices");
  const json parts = uploads[0]["parts"];
  EXPECT_EQ(parts["block_id"], std::to_string(block));
  EXPECT_EQ(parts["ext_contragent"], "7");
  EXPECT_EQ(parts["operator"], "2");
  EXPECT_EQ(parts["int_contragent"], "1");
  EXPECT_EQ(parts["storage"], "3");
  EXPECT_EQ(Calls("poll").size(), 2u);

  // There is one wait of 500 ms for each of the two polls.
  EXPECT_EQ(waits_, (std::vector<int>{500, 500}));
  EXPECT_EQ(window_.percents, (std::vector<int>{33, 100, 100}));
  EXPECT_EQ(window_.messages, std::vector<std::string>{"Імпорт завершено. Завантажено: 3, пропущено: 0."});
  EXPECT_EQ(window_.status, "Імпорт завершено. Завантажено: 3, пропущено: 0.");
  EXPECT_EQ(window_.header_refreshes, 1);
  EXPECT_EQ(window_.data_refreshes, 1);
}

TEST_F(StrovanImportTest, AStoredConfigurationSkipsTheAnalysisAndJobErrorsAreShown) {
  StoreImportSettings(db_, 18, 7, "columns: {code: 1}\n");
  // Replaces the job's normal course with a single step that has already failed. Two rows were
  // imported all the same, so the counts must be reported along with the error.
  SimControl(
      Url(), "/sim/job",
      {{"steps",
        json::array({{{"status", "failed"}, {"error", "bad row 5"}, {"imported", 2}, {"skipped", 1}}})}});
  TImportTarget prices{18, "Прайс-лист", 7, 2, 1, 3};
  Import("strovan: {enabled: true, url: '" + Url() + "/'}", prices);  // a trailing "/" changes nothing
  EXPECT_TRUE(Calls("analyse").empty());
  const std::vector<json> uploads = Calls("upload");
  ASSERT_EQ(uploads.size(), 1u);
  // Type 18 goes to the price list endpoint, and its upload has no storage part even though the
  // target names storage 3.
  EXPECT_EQ(uploads[0]["kind"], "pricelists");
  EXPECT_FALSE(uploads[0]["parts"].contains("storage"));
  EXPECT_EQ(window_.messages,
            std::vector<std::string>{
                "Імпорт завершено з помилками:\r\nbad row 5\r\nЗавантажено: 2, пропущено: 1."});
  EXPECT_EQ(window_.status, "Імпорт завершено. Завантажено: 2, пропущено: 1.");
}

TEST_F(StrovanImportTest, ServiceFailuresAreReportedAndStopTheImport) {
  const struct {
    const char* path;
    const char* kind;
    bool stored;
    std::string message;
  } cases[] = {
      {"analyse", "500", false, "Не вдалося визначити конфігурацію імпорту.\r\n (500)\r\nInternal error"},
      {"analyse", "not-json", false, "Неочікувана відповідь сервісу аналізу: <html>busy</html>"},
      {"analyse", "empty-json", false,
       "Сервіс не зміг визначити конфігурацію імпорту для цього файлу.\r\n{}"},
      {"/import", "500", true, "Помилка відправки файлу:  (код 500)\r\nInternal error"},
      {"/import", "not-json", true, "Неочікувана відповідь сервісу: <html>busy</html>"},
      {"/import", "empty-json", true, "Сервіс не повернув ідентифікатор задачі.\r\n{}"},
      {"job-", "500", true, "Помилка отримання статусу задачі: 500\r\nInternal error"},
      {"job-", "not-json", true, "Неочікувана відповідь при опитуванні статусу: <html>busy</html>"},
  };
  // An edited text is ready in every case, so a missing block after a failed analysis means that
  // the editor's answer was never used.
  window_.edited = "columns: {code: 1}\n";
  for (const auto& c : cases) {
    window_.messages.clear();
    window_.data_refreshes = 0;
    if (c.stored) {
      StoreImportSettings(db_, 1, 7, "columns: {code: 1}\n");
    }
    SimControl(Url(), "/sim/fault", {{"path", c.path}, {"kind", c.kind}});
    Import(Invoice());
    EXPECT_EQ(window_.messages, std::vector<std::string>{c.message}) << c.path << " " << c.kind;
    // A failed import must not reload the document's rows, since nothing was brought in.
    EXPECT_EQ(window_.data_refreshes, 0);
    EXPECT_EQ(BlockId(1, 7) > 0, c.stored) << c.path << " " << c.kind;
  }
}

TEST_F(StrovanImportTest, CancellingTheFileOrTheEditorEndsSilently) {
  window_.file.reset();
  Import(Invoice());
  window_.file = dir_.path() / "Invoice 7.CSV";
  Import(Invoice());  // the editor is cancelled: nothing stored, nothing uploaded
  EXPECT_TRUE(window_.messages.empty());
  EXPECT_EQ(BlockId(1, 7), -1);
  EXPECT_TRUE(Calls("upload").empty());
}

// Goes from the general to the specific, storing one more configuration at a time. For type 1 and
// counterparty 7 the exact pair wins, then type 1 with -1, then -1 with -1, and with none of them
// the text is empty.
TEST_F(StrovanImportTest, SettingsFallBackToTheGeneralConfigurations) {
  EXPECT_EQ(LoadImportSettings(db_, 1, 7).raw, "");
  StoreImportSettings(db_, -1, -1, "general: 1\n");
  EXPECT_EQ(LoadImportSettings(db_, 1, 7).raw, "general: 1\n");
  StoreImportSettings(db_, 1, -1, "invoices: 1\n");
  EXPECT_EQ(LoadImportSettings(db_, 1, 7).raw, "invoices: 1\n");
  StoreImportSettings(db_, 1, 7, "own: 1\n");
  // Held in a variable because it owns the parsed tree that the node below points into.
  const TImportSettings own = LoadImportSettings(db_, 1, 7);
  EXPECT_EQ(own.raw, "own: 1\n");
  EXPECT_EQ(TSettingsNode(own.parsed.get()).GetInt("own"), 1);
}

// The extension is compared without regard to case and the folder part is ignored. An unknown or
// absent extension gives the generic binary type, not an error.
TEST(ImportContentType, ByExtensionInAnyCase) {
  EXPECT_EQ(ImportContentType("a/b.CSV"), "text/csv");
  EXPECT_EQ(ImportContentType("b.xls"), "application/vnd.ms-excel");
  EXPECT_EQ(ImportContentType("b.XlsX"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(ImportContentType("b.txt"), "application/octet-stream");
  EXPECT_EQ(ImportContentType("noext"), "application/octet-stream");
}

}  // namespace
}  // namespace common
