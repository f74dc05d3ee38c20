/*
 * Sends a file to the import service and follows the job that the service makes of it.
 * ImportDocument leads: it checks the settings and the target, lets the user choose a file, gets a
 * token, and then goes through Analyse (only without a stored configuration), Upload and
 * FollowJob. Each step reports its own failure to the window and returns an empty value, on which
 * the caller just stops. The steps share the token header, which must be set before the first
 * request. Everything runs in the calling thread, and the window gets its turn only between polls.
 */
#include "common/core/shop/strovan_import.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/files/trailing_slash.h"
#include "base/numbers/format.h"
#include "common/core/settings/settings_blocks.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/text/string_utils.h"
#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "net/http_request.h"
#include "net/url_text.h"

namespace common {
namespace {

using nlohmann::json;

// The query in FindBlockId spells this value out in its text, so the two must change together.
constexpr const char* kBlockType = "import";

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// A missing key, a null and a value of another type all give nothing, so a reply of an unexpected
// shape does not throw here.
std::optional<std::string> StringMember(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) {
    return std::nullopt;
  }
  return it->get<std::string>();
}

// Only a JSON integer is taken: 12 is read, while 12.0 and "12" give the fallback.
int IntMember(const json& object, const char* key, int fallback) {
  const auto it = object.find(key);
  return it != object.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

// Any status but these three, the empty one included, ends the polling in FollowJob.
bool IsRunning(const std::string& status) {
  return status == "pending" || status == "running" || status == "processing";
}

}  // namespace

std::string ImportContentType(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  for (char& c : extension) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char of a non-ASCII name may have.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (extension == ".csv")
    return "text/csv";
  if (extension == ".xls")
    return "application/vnd.ms-excel";
  if (extension == ".xlsx")
    return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
  return "application/octet-stream";
}

TImportSettings LoadImportSettings(fb::Attachment& attachment, int doc_type, int counterparty_id) {
  const TSettingsBlocks blocks(attachment, {});
  TImportSettings settings;
  // The counterparty's own configuration, then the type's general one, then the general one.
  const std::pair<int, int> keys[] = {{doc_type, counterparty_id}, {doc_type, -1}, {-1, -1}};
  // For type 1 and counterparty 57 the blocks tried are 1/57, 1/-1 and -1/-1. A block that parses
  // to no entries counts as absent, and the search goes on.
  for (const auto& [name, param] : keys) {
    settings.raw = blocks.Load(kBlockType, std::to_string(name), std::to_string(param));
    settings.parsed = ParseYaml(settings.raw);
    if (TSettingsNode(settings.parsed.get()).Count() > 0) {
      break;
    }
  }
  return settings;
}

// Writes only the exact pair; the general blocks with -1 stay as they are unless -1 is passed in.
void StoreImportSettings(fb::Attachment& attachment, int doc_type, int counterparty_id,
                         const std::string& config) {
  TSettingsBlocks(attachment, {})
      .Save(kBlockType, std::to_string(doc_type), std::to_string(counterparty_id), config);
}

// The attachment and the window are kept by reference and must outlive this object. The settings
// are read once, so a later change of the host block needs a new object.
TStrovanImport::TStrovanImport(const TSettingsNode& host_root, fb::Attachment& attachment, TokenFn get_token,
                               TImportWindow& window, TStrovanTiming timing)
    : attachment_(attachment), get_token_(std::move(get_token)), window_(window), timing_(std::move(timing)) {
  const TSettingsNode node = host_root.Node("strovan");
  enabled_ = node.GetBool("enabled", false);
  base_url_ = node.GetStr("url");
}

void TStrovanImport::Wait(int ms) const {
  if (timing_.wait) {
    timing_.wait(ms);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

std::optional<TStrovanImport::Endpoints> TStrovanImport::EndpointsFor(int doc_type) const {
  // With the slash ensured here, the paths below can be appended whether or not the stored URL
  // ends in one.
  const std::string base = base::IncludeTrailingSlash(base_url_);
  switch (doc_type) {
    // 1 is DocType::kIncomingDelivery and 18 below is DocType::kPriceList; Upload tests the first
    // by its name to add fields.
    case 1:
      return Endpoints{base + "api/documents/invoices/import",
                       base + "api/documents/invoices/import/analyse"};
    case 18:
      return Endpoints{base + "api/documents/pricelists/import",
                       base + "api/documents/pricelists/import/analyse"};
    default:
      return std::nullopt;
  }
}

// Looks for the exact type and counterparty, without the general blocks that LoadImportSettings
// falls back on. A counterparty that has only a general configuration is therefore sent through
// Analyse. The transaction is a short one of its own, so a block must be committed to be found.
std::optional<long long> TStrovanImport::FindBlockId(const TImportTarget& target) const {
  fb::Transaction transaction(attachment_, fb::TransactionParams::ReadCommitted());
  fb::Statement statement(
      transaction,
      "select id from s_blockyaml where block_type = 'import' and block_name = :P1 and block_param = :P2");
  statement.SetParam("P1", std::to_string(target.doc_type));
  statement.SetParam("P2", std::to_string(target.counterparty_id));
  statement.Execute();
  std::optional<long long> id;
  if (statement.Fetch()) {
    id = statement.Get(0).AsInt64();
  }
  transaction.Commit();
  return id;
}

// The checks that need neither the user nor the network come first, so nobody chooses a file for
// an import that cannot start.
void TStrovanImport::ImportDocument(const TImportTarget& target) {
  if (!enabled_) {
    window_.ShowMessage("Службу Strovan не налаштовано або вимкнено.");
    return;
  }
  if (base_url_.empty()) {
    window_.ShowMessage("Не задано URL служби Strovan.");
    return;
  }
  // -1 is the target's default, meaning that nothing is selected; 0 passes.
  if (target.counterparty_id < 0) {
    window_.ShowMessage("Потрібно вибрати контрагента для роботи з документом.");
    return;
  }
  const std::optional<Endpoints> endpoints = EndpointsFor(target.doc_type);
  if (!endpoints) {
    window_.ShowMessage(target.document_name + " не підтримує імпорт через Strovan.");
    return;
  }
  const std::optional<std::filesystem::path> file = window_.ChooseImportFile(
      "Виберіть файл для імпорту",
      "Підтримувані формати|*.csv;*.xls;*.xlsx|CSV файли|*.csv|Excel файли|*.xls;*.xlsx|Всі файли|*.*");
  // Cancelling the dialog is no error and gets no message.
  if (!file) {
    return;
  }
  const std::string content_type = ImportContentType(*file);
  std::optional<long long> block_id = FindBlockId(target);
  std::ifstream in(*file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The iterators read the stream's buffer directly and leave its flags alone, so what this test
  // catches is a file that did not open.
  if (!in.good() && !in.eof()) {
    window_.ShowMessage("Не вдалося прочитати файл " + Quoted(file->string()) + ".");
    return;
  }
  // An absent callback is treated like an empty token: the user is told and nothing is sent.
  const std::string token = get_token_ ? get_token_(base_url_) : std::string();
  if (token.empty()) {
    window_.ShowMessage(base::Format("У вас немає токена автризації для доступу до %s", base_url_));
    return;
  }
  // Kept in a member because Analyse, Upload and FollowJob all send it; it is renewed on each
  // import.
  token_header_ = "X-API-KEY:" + token;
  const std::string file_name = file->filename().string();
  // The upload refers to the configuration by its id, so one must be stored first. Without an id
  // Analyse has either told the user why or been cancelled.
  if (!block_id) {
    block_id = Analyse(target, *endpoints, file_name, content_type, bytes);
    if (!block_id) {
      return;
    }
  }
  const std::string job_id = Upload(target, *endpoints, *block_id, file_name, content_type, bytes);
  if (job_id.empty()) {
    return;
  }
  // Done as soon as the service has accepted the file; the data is refreshed separately, when the
  // job has ended.
  window_.RefreshHeaders();
  // The id comes from the service and is encoded so that a slash or a question mark in it cannot
  // change the path.
  FollowJob(endpoints->upload + "/" + net::EncodePathSegment(job_id), file_name);
}

// The same bytes are sent here and again by Upload: this request only yields a proposed
// configuration, and no form fields go with it.
std::optional<long long> TStrovanImport::Analyse(const TImportTarget& target, const Endpoints& endpoints,
                                                 const std::string& file_name,
                                                 const std::string& content_type, const std::string& bytes) {
  window_.DrawStatusMessage("Аналіз файлу імпорту...");
  const net::THttpResponse response = net::PostMultipartFile(endpoints.analyse, {}, "file", {token_header_},
                                                   content_type, bytes, file_name, timing_.upload_timeout_ms);
  if (!response.Success) {
    window_.ShowMessage("Не вдалося визначити конфігурацію імпорту.\r\n" + response.ErrorString + " (" +
                        std::to_string(response.StatusCode) + ")\r\n" + response.Body);
    return std::nullopt;
  }
  // With exceptions switched off, malformed JSON yields a discarded value, which is not an object
  // either. The one test below thus covers both broken text and a reply of the wrong kind.
  const json reply = json::parse(response.Body, nullptr, false);
  if (!reply.is_object()) {
    window_.ShowMessage("Неочікувана відповідь сервісу аналізу: " + response.Body);
    return std::nullopt;
  }
  const std::optional<std::string> yaml = StringMember(reply, "yaml");
  if (!yaml || yaml->empty()) {
    window_.ShowMessage("Сервіс не зміг визначити конфігурацію імпорту для цього файлу.\r\n" + response.Body);
    return std::nullopt;
  }
  // What gets stored is the text the user returns, not the service's proposal. On cancel nothing
  // is stored, so the next import for this pair starts with the analysis again.
  const std::optional<std::string> edited = window_.EditImportSettings(*yaml);
  if (!edited) {
    return std::nullopt;
  }
  StoreImportSettings(attachment_, target.doc_type, target.counterparty_id, *edited);
  // Reading the block back gives the id for the upload and shows at the same time whether the
  // configuration was stored.
  std::optional<long long> id = FindBlockId(target);
  if (!id) {
    window_.ShowMessage("Не вдалося зберегти конфігурацію імпорту.");
  }
  return id;
}

// Success needs three things: an accepted request, a JSON object in the reply and a non-empty
// job_id in it. Each failure shows the details in a message and leaves a short line in the status
// bar.
std::string TStrovanImport::Upload(const TImportTarget& target, const Endpoints& endpoints,
                                   long long block_id, const std::string& file_name,
                                   const std::string& content_type, const std::string& bytes) {
  std::vector<net::TFormField> fields{{"block_id", std::to_string(block_id)},
                                 {"ext_contragent", std::to_string(target.counterparty_id)},
                                 {"operator", std::to_string(target.operator_id)}};
  // Only a delivery is sent with the company's own counterparty and a storage; a price list goes
  // without both.
  if (target.doc_type == CodeOf(DocType::kIncomingDelivery)) {
    fields.push_back({"int_contragent", std::to_string(target.int_counterparty_id)});
    fields.push_back({"storage", std::to_string(target.storage_id)});
  }
  window_.DrawStatusMessage("Імпортується файл " + Quoted(file_name) + "...");
  const net::THttpResponse response = net::PostMultipartFile(endpoints.upload, fields, "file", {token_header_},
                                                   content_type, bytes, file_name, timing_.upload_timeout_ms);
  if (!response.Success) {
    window_.ShowMessage("Помилка відправки файлу: " + response.ErrorString + " (код " +
                        std::to_string(response.StatusCode) + ")\r\n" + response.Body);
    window_.DrawStatusMessage("Помилка " + std::to_string(response.StatusCode) + "імпорту файлу " +
                              Quoted(file_name) + ".");
    return {};
  }
  const json reply = json::parse(response.Body, nullptr, false);
  if (!reply.is_object()) {
    window_.ShowMessage("Неочікувана відповідь сервісу: " + response.Body);
    window_.DrawStatusMessage("Неочіувана відповідь при імпорті файлу " + Quoted(file_name) + ".");
    return {};
  }
  const std::optional<std::string> job_id = StringMember(reply, "job_id");
  if (!job_id || job_id->empty()) {
    window_.ShowMessage("Сервіс не повернув ідентифікатор задачі.\r\n" + response.Body);
    window_.DrawStatusMessage(" Сервіс не повернув ідентифікатор задачі при імпорті файлу " +
                              Quoted(file_name) + ".");
    return {};
  }
  return *job_id;
}

void TStrovanImport::FollowJob(const std::string& job_url, const std::string& file_name) {
  // Starts as a running status so that the loop asks the service at least once.
  std::string status = "pending";
  int imported = 0;
  int skipped = 0;
  std::string error;
  while (IsRunning(status)) {
    // The wait comes before the request, so the first poll also leaves the job some time: 500 ms
    // by default.
    Wait(timing_.poll_wait_ms);
    // The window's events are handled here, in the middle of the import, and its handlers run
    // before the next request goes out.
    window_.ProcessMessages();
    const net::THttpResponse response = net::SendGetRequest(job_url, {token_header_}, timing_.poll_timeout_ms);
    // One failed poll ends the following without a retry and without the closing refresh. Nothing
    // is sent to stop the job.
    if (!response.Success) {
      window_.ShowMessage("Помилка отримання статусу задачі: " + std::to_string(response.StatusCode) +
                          "\r\n" + response.Body);
      window_.DrawStatusMessage(" Помилка отримання статусу задачі при імпорті файлу " + Quoted(file_name) +
                                ".");
      return;
    }
    const json reply = json::parse(response.Body, nullptr, false);
    if (!reply.is_object()) {
      window_.ShowMessage("Неочікувана відповідь при опитуванні статусу: " + response.Body);
      window_.DrawStatusMessage("Неочікувана відповідь опитування статусу при імпорті файлу " +
                                Quoted(file_name) + ".");
      return;
    }
    // All values are taken anew from each reply, so after the loop they are those of the last one;
    // a counter missing there is 0, not its earlier value.
    status = StringMember(reply, "status").value_or("");
    imported = IntMember(reply, "imported", 0);
    skipped = IntMember(reply, "skipped", 0);
    error = StringMember(reply, "error").value_or("");
    const int total = IntMember(reply, "total", imported);
    // A job that does not know its total yet shows no progress.
    window_.DrawStatusPercent(total > 0 ? static_cast<int>(std::lround(100.0 * imported / total)) : 0);
    window_.DrawStatusMessage(base::Format("Імпорт: %d завантажено, %d пропущено...", imported, skipped));
  }
  // Reached only when the polling has ended by status; the early returns above leave the
  // percentage as it was.
  window_.DrawStatusPercent(100);
  const std::string done =
      base::Format("Імпорт завершено. Завантажено: %d, пропущено: %d.", imported, skipped);
  // The error text alone chooses the message, not the final status. The counts are shown in both
  // cases, since a job with errors may have imported some lines.
  if (!error.empty()) {
    window_.ShowMessage(base::Format("Імпорт завершено з помилками:%s%s%sЗавантажено: %d, пропущено: %d.",
                                     std::string("\r\n"), error, std::string("\r\n"), imported, skipped));
  } else {
    window_.ShowMessage(done);
  }
  window_.DrawStatusMessage(done);
  // The service writes the document, so the window must read the data again to show the imported
  // lines.
  window_.RefreshData();
}

}  // namespace common
