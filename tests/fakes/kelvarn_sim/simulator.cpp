/*
 * Plays the hardware and fiscal service over HTTP and an event socket, and lets tests steer it.
 * Handle sends /sim/ paths to HandleControl and the rest to HandleApi, which logs the request,
 * applies a planned fault, checks the key and lets Serve build the answer. The two sides meet in
 * shared members: control calls set faults_, weights_, status_ and options_, and read back what
 * API calls left in registers_, printed_ and requests_. Start has to succeed before ports are read
 * or requests arrive, because it creates both servers.
 */
#include "simulator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>
#include <QTimer>
#include <QUrlQuery>
#include <cstdio>

namespace kelvarn_sim {
namespace {

using nlohmann::json;

// Bounds the log behind /sim/requests; with the 201st entry the oldest one goes.
constexpr std::size_t kRequestLogSize = 200;

// Writes compact JSON without line breaks. Bytes that are not valid UTF-8 are replaced; by default
// dump would throw on them, and request bodies and headers can carry them into replies.
QByteArray Dump(const json& value) {
  return QByteArray::fromStdString(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// With exceptions turned off, a body that is not JSON gives a discarded value. That is not an
// object, so StringOf returns its fallback and callers need no separate check.
json ParseBody(const HttpRequest& request) {
  return json::parse(request.body.toStdString(), nullptr, false);
}

// A body that is not an object, a missing key and a value that is not a string all give the
// fallback.
std::string StringOf(const json& object, const char* key, const std::string& fallback = "") {
  if (!object.is_object()) {
    return fallback;
  }
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

json Error(const std::string& message) {
  return json{{"result", "Error"}, {"message", message}};
}

// Time zone databases before the renaming know the zone only under the older spelling, so that one
// is the second try.
QTimeZone KyivZone() {
  const QTimeZone kyiv("Europe/Kyiv");
  return kyiv.isValid() ? kyiv : QTimeZone("Europe/Kiev");
}

QString IsoNow() {
  return QDateTime::currentDateTime().toTimeZone(KyivZone()).toString("yyyy-MM-ddTHH:mm:ss");
}

}  // namespace

// Prepares the status that StatusLine later completes with its type and the current time. The
// start time is taken once, so it stays the same in later status lines until /sim/status replaces
// the whole object.
Simulator::Simulator(SimOptions options, QObject* parent) : QObject(parent), options_(std::move(options)) {
  const std::string started = IsoNow().toStdString();
  status_ =
      json{{"version", "sim-1.0"},
           {"status", "OK"},
           {"startupTimestamp", started},
           {"workers",
            json::array({{{"workerName", "printer1"},
                          {"status", "OK"},
                          {"device", "sim"},
                          {"deviceType", "printer"},
                          {"deviceSubtype", "escpos"}},
                         {{"workerName", "scaner1"},
                          {"status", "OK"},
                          {"device", "sim"},
                          {"deviceType", "scaner"},
                          {"deviceSubtype", "serial"}},
                         {{"workerName", "scales1"},
                          {"status", "OK"},
                          {"device", "sim"},
                          {"deviceType", "scales"},
                          {"deviceSubtype", "serial"}},
                         {{"workerName", "prro1"},
                          {"status", "OK"},
                          {"device", "sim"},
                          {"deviceType", "prro"},
                          {"deviceSubtype", "software"},
                          {"details", {{"key_expiry_date", "2027-12-31"}, {"remote_status", "OK"}}}}})}};
  // The weight route falls back to this entry for a scale that has no weight of its own, so it
  // answers 1000 until a test sets another.
  weights_.insert("", "1000");
}

// Creates both servers, then listens. Port and EventsPort dereference them, so they may be called
// only after this. If the HTTP port cannot be had, the event port is not tried.
bool Simulator::Start() {
  http_ = std::make_unique<HttpServer>([this](const HttpRequest& r, HttpExchange& e) { Handle(r, e); }, this);
  events_ = std::make_unique<EventServer>([this] { return StatusLine(); }, this);
  if (!http_->Listen(options_.port) || !events_->Listen(options_.events_port)) {
    return false;
  }
  events_->SetPingInterval(options_.ping_ms);
  return true;
}

// Works on a copy, so the two added fields do not end up in status_. It also serves as the event
// server's callback, so the time is that of the call.
QByteArray Simulator::StatusLine() const {
  json line = status_;
  line["type"] = "status";
  line["currentTimestamp"] = IsoNow().toStdString();
  return Dump(line);
}

json Simulator::EndpointList() const {
  // Changes just the placeholder in the templates. Serve goes by the position of path segments and
  // takes whatever stands there as the register's key, so a client must use the same form
  // throughout.
  const std::string rro = options_.rro_by_name ? "{DeviceName}" : "{id}";
  return json::array({
      {{"name", "List"}, {"method", "GET"}, {"endpoint", "/api/list"}},
      {{"name", "Events"}, {"method", "GET"}, {"endpoint", "/api/events"}},
      {{"name", "RegisterDocument"}, {"method", "POST"}, {"endpoint", "/api/rro/doc/" + rro + "/"}},
      {{"name", "LastShiftTotals"},
       {"method", "GET"},
       {"endpoint", "/api/rro/" + rro + "/{fn}/LastShiftTotals/"}},
      {{"name", "ShiftDocuments"},
       {"method", "GET"},
       {"endpoint", "/api/rro/" + rro + "/{fn}/shifts/{docid}/Documents/"}},
      {{"name", "ScanerStatus"}, {"method", "GET"}, {"endpoint", "/api/scaner/{DeviceName}/status/"}},
      {{"name", "ScalesWeight"}, {"method", "GET"}, {"endpoint", "/api/scales/{DeviceName}/weight/"}},
      {{"name", "Print"}, {"method", "POST"}, {"endpoint", "/api/printer/{DeviceName}/"}},
  });
}

// Faults are tried in the order they were added, and the first whose path occurs anywhere in the
// request path is used. A count of 2 hits two matching requests and is then removed.
bool Simulator::TakeFault(const QByteArray& path, Fault& fault) {
  for (qsizetype i = 0; i < faults_.size(); ++i) {
    if (path.contains(faults_[i].path)) {
      // Copied before the removal below, which would leave the caller without the entry.
      fault = faults_[i];
      if (--faults_[i].count <= 0) {
        faults_.removeAt(i);
      }
      return true;
    }
  }
  return false;
}

// Control calls skip the log, the faults and the key check, so a test can still steer the
// simulator while its API calls fail.
void Simulator::Handle(const HttpRequest& request, HttpExchange& exchange) {
  if (request.path.startsWith("/sim/")) {
    HandleControl(request, exchange);
  } else {
    HandleApi(request, exchange);
  }
}

void Simulator::HandleApi(const HttpRequest& request, HttpExchange& exchange) {
  const QByteArray token = request.headers.value("x-api-key");
  // Logged before faults and the key check, so hung, dropped and rejected requests show up too. A
  // request without the header has a null token, which sets it apart from one that sent an empty
  // key.
  requests_.push_back(
      {{"method", request.method.toStdString()},
       {"path", request.path.toStdString()},
       {"token", request.headers.contains("x-api-key") ? json(token.toStdString()) : json(nullptr)}});
  if (requests_.size() > kRequestLogSize) {
    requests_.erase(requests_.begin());
  }
  Fault fault;
  // A match uses up one count even if the key check would have rejected the request.
  const bool faulty = TakeFault(request.path, fault);
  if (faulty && fault.kind == "hang") {
    return;  // the connection stays open without an answer
  }
  if (faulty && fault.kind == "drop") {
    exchange.Drop();
    return;
  }
  // A lost reply passes on to the normal path: the request takes full effect and only the answer
  // at the end is held back. The client's second try then meets the duplicate check in
  // FiscalRegisters::Register and gets the same fiscal number. A kind that is not named below ends
  // in the last branch, the escaped error message.
  if (faulty && fault.kind != "lost-reply") {
    if (fault.kind == "500")
      exchange.Reply(500, "Internal error", "text/plain");
    else if (fault.kind == "404")
      exchange.Reply(404, "Not found", "text/plain");
    else if (fault.kind == "empty")
      exchange.Reply(200, "");
    else if (fault.kind == "not-json")
      exchange.Reply(200, "<html>busy</html>", "text/html");
    else if (fault.kind == "warning")
      exchange.Reply(200, R"({"result":"Warning","message":"Зв'язок з ДПС відсутній"})");
    // The message arrives with its escapes written out, as some service versions send it.
    else
      exchange.Reply(
          200,
          R"({"result":"Error","message":"\\u041f\\u043e\\u043c\\u0438\\u043b\\u043a\\u0430 \\u041f\\u0420\\u0420\\u041e"})");
    return;
  }
  // An empty expected token turns the check off.
  if (!options_.token.isEmpty() && token != options_.token) {
    exchange.Reply(401, Dump(Error("Invalid API key")));
    return;
  }
  int status = 200;
  json reply;
  if (!Serve(request, status, reply)) {
    status = 404;
    reply = Error("Unknown endpoint " + request.path.toStdString());
  }
  if (!faulty) {
    exchange.Reply(status, Dump(reply));
  }
}

bool Simulator::Serve(const HttpRequest& request, int& status, json& reply) {
  const QByteArray& path = request.path;
  // Split first and decoded afterwards, so an encoded slash inside a register or device name does
  // not start a new segment. "/api/rro/doc/7/" gives "", "api", "rro", "doc", "7", "", with the
  // register at index 4. The closing slash adds an empty part, which is why sizes are tested with
  // >=.
  QList<QByteArray> parts = path.split('/');  // "", "api", ...
  for (QByteArray& part : parts) {
    part = QByteArray::fromPercentEncoding(part);
  }
  const bool get = request.method == "GET";
  const bool post = request.method == "POST";
  // With the list switched off no later branch fits this path, so the caller answers 404.
  if (get && path == "/api/list" && options_.serve_list) {
    reply = EndpointList();
  } else if (get && path == "/api/events") {
    reply = json{{"host", options_.events_host}, {"port", events_->Port()}};
  } else if (post && parts.size() >= 5 && parts[2] == "rro" && parts[3] == "doc") {
    reply = RegisterDocument(parts, request);
  } else if (get && parts.size() >= 6 && parts[2] == "rro" && parts[5] == "LastShiftTotals") {
    reply = registers_.ShiftTotals(parts[3].toStdString());
  } else if (get && parts.size() >= 8 && parts[2] == "rro" && parts[7] == "Documents") {
    // In /api/rro/7/55/shifts/FN7-1/Documents/ the register is part 3 and the shift part 6; part 4
    // is not looked at.
    reply = registers_.Documents(parts[3].toStdString(), parts[6].toStdString());
  } else if (get && parts.size() >= 5 && parts[2] == "scaner" && parts[4] == "status") {
    reply = json{{"status", "ok"}, {"name", parts[3].toStdString()}};
  } else if (get && parts.size() >= 5 && parts[2] == "scales" && parts[4] == "weight") {
    const QByteArray weight = weights_.value(parts[3], weights_.value(""));
    reply = json{{"status", "ok"}, {"name", parts[3].toStdString()}, {"weight", weight.toStdString()}};
  } else if (post && parts.size() >= 4 && parts[2] == "printer") {
    reply = Print(parts[3], request);
  } else {
    return false;
  }
  // A refused document is also status 200; the client has to read "result" to tell it from an
  // accepted one.
  status = 200;
  return true;
}

// Unpacks the JSON body, then the Base64 text, then the XML. Parsing and the time check come
// before Register, so a document that fails there leaves no trace in the register.
json Simulator::RegisterDocument(const QList<QByteArray>& parts, const HttpRequest& request) {
  const json body = ParseBody(request);
  const std::string encoded = StringOf(body, "xmlcontent");
  if (encoded.empty()) {
    return Error("Запит без xmlcontent.");
  }
  const std::string xml = QByteArray::fromBase64(QByteArray::fromStdString(encoded)).toStdString();
  std::string error;
  const std::optional<FiscalDocument> document = ParseFiscalXml(xml, error);
  if (!document) {
    return Error(error);
  }
  QString time_error;
  if (!TimestampIsKyivNow(document->timestamp, time_error)) {
    return Error(time_error.toStdString());
  }
  const FiscalRegisters::Outcome outcome = registers_.Register(parts[4].toStdString(), *document);
  if (!outcome.ok) {
    return Error(outcome.message);
  }
  std::printf("kelvarn-sim: register %s: document %d/%d local %d sum %s -> %s\n", parts[4].constData(),
              document->type, document->subtype, document->local_num, KopToText(document->sum_kop).c_str(),
              outcome.fiscal_number.c_str());
  std::fflush(stdout);
  return json{{"result", "OK"}, {"ordertaxnum", outcome.fiscal_number}, {"message", outcome.message}};
}

// Takes any printer name and keeps the content for /sim/printed. The list grows until /sim/reset.
json Simulator::Print(const QByteArray& printer, const HttpRequest& request) {
  const json body = ParseBody(request);
  const std::string encoded = StringOf(body, "content");
  if (encoded.empty()) {
    return Error("Запит без content.");
  }
  const std::string text = QByteArray::fromBase64(QByteArray::fromStdString(encoded)).toStdString();
  const json document = json::parse(text, nullptr, false);
  // Content that is not JSON is kept as plain text instead of being refused, so a test can see
  // exactly what was sent.
  printed_.push_back(
      {{"printer", printer.toStdString()}, {"document", document.is_discarded() ? json(text) : document}});
  std::printf("kelvarn-sim: printed on %s: %s\n", printer.constData(), text.c_str());
  std::fflush(stdout);
  return json{{"result", "OK"}};
}

bool Simulator::TimestampIsKyivNow(const std::string& timestamp, QString& error) const {
  const QString text = QString::fromStdString(timestamp);
  // The first 19 characters are the date and time up to the seconds; whatever follows, such as a
  // fraction or an offset, is ignored.
  QDateTime stamp = QDateTime::fromString(text.left(19), "yyyy-MM-ddTHH:mm:ss");
  if (!stamp.isValid()) {
    error = "Некоректний час документа: " + text;
    return false;
  }
  // fromString reads the text as the machine's local time. The same date and clock time are set
  // again in the Kyiv zone, so the result does not depend on where the test runs: 12:00 at an
  // offset of +3 is 09:00 UTC.
  stamp = QDateTime(stamp.date(), stamp.time(), KyivZone());
  const qint64 off = stamp.secsTo(QDateTime::currentDateTimeUtc());
  // Positive means the document is older than now, negative that it is ahead. With a tolerance of
  // 300, a distance of 300 seconds passes and 301 is refused in both directions.
  if (off > options_.timestamp_tolerance_s || -off > options_.timestamp_tolerance_s) {
    error = QString("Час документа %1 відрізняється від київського часу %2.").arg(text, IsoNow());
    return false;
  }
  return true;
}

// Picks the action by path and does not look at the method. Branches that change something keep
// the default OK reply, others replace it, and those that send an answer of their own return so
// that the final Reply is not a second one.
void Simulator::HandleControl(const HttpRequest& request, HttpExchange& exchange) {
  const json body = ParseBody(request);
  const QByteArray& path = request.path;
  json reply = json{{"result", "OK"}};
  if (path == "/sim/fault") {
    faults_.append({QByteArray::fromStdString(StringOf(body, "path")),
                    QString::fromStdString(StringOf(body, "kind")),
                    body.is_object() ? body.value("count", 1) : 1});
  } else if (path == "/sim/clear-faults") {
    faults_.clear();
  } else if (path == "/sim/reset") {
    // Clears what requests have left behind and the planned faults. Weights, the status and
    // changed options stay as they are, so a test that altered them has to set them back.
    registers_.Clear();
    faults_.clear();
    printed_ = json::array();
    requests_ = json::array();
    events_->ClearReceived();
  } else if (path == "/sim/events-host") {
    options_.events_host = StringOf(body, "host", "127.0.0.1");
  } else if (path == "/sim/list") {
    options_.serve_list = body.is_object() && body.value("serve", true);
  } else if (path == "/sim/scales") {
    weights_.insert(QByteArray::fromStdString(StringOf(body, "name")),
                    QByteArray::fromStdString(StringOf(body, "weight", "0")));
  } else if (path == "/sim/printed") {
    reply = printed_;
  } else if (path == "/sim/ledger") {
    reply = registers_.Ledger(StringOf(body, "register"));
  } else if (path == "/sim/requests") {
    reply = requests_;
  } else if (path == "/sim/scan") {
    events_->Broadcast(Dump(json{{"type", "scan"}, {"data", StringOf(body, "data")}}));
  } else if (path == "/sim/status") {
    if (!body.is_object()) {
      exchange.Reply(400, Dump(Error("The status is a JSON object.")));
      return;
    }
    // Replaces the whole object, workers included, rather than merging. Connected clients get it
    // at once, and later status lines are built from it.
    status_ = body;
    events_->Broadcast(StatusLine());
  } else if (path == "/sim/send") {
    // The line goes out as given, without passing through JSON, so a test can send clients
    // malformed events.
    events_->Broadcast(QByteArray::fromStdString(StringOf(body, "line")));
  } else if (path == "/sim/ping") {
    events_->Broadcast(R"({"type":"ping"})");
  } else if (path == "/sim/pings") {
    events_->SetPingInterval(body.is_object() ? body.value("ms", 0) : 0);
  } else if (path == "/sim/events") {
    json received = json::array();
    for (const QString& line : events_->Received()) {
      received.push_back(line.toStdString());
    }
    reply = json{{"clients", events_->ClientCount()}, {"received", received}};
  } else if (path == "/sim/shutdown") {
    events_->Broadcast(R"({"type":"shutdown"})");
    // Passing "exit" as false announces a shutdown while the process keeps running.
    if (!body.is_object() || body.value("exit", true)) {
      // The delay of 100 ms gives the event loop time to send the reply below and the event before
      // it ends.
      QTimer::singleShot(100, qApp, [] { QCoreApplication::exit(0); });
    }
  } else if (path.startsWith("/sim/redirect/")) {
    // A chain of redirects for HTTP client tests: /sim/redirect/N answers after N hops.
    const int hops = path.mid(14).toInt();
    // /sim/redirect/2 leads to /1, then to /0, which answers. A tail that is not a number reads as
    // 0 and answers at once. The last reply repeats method and body, showing what the client kept
    // across the hops.
    if (hops > 0) {
      exchange.Reply(302, "", "text/plain",
                     "Location: /sim/redirect/" + QByteArray::number(hops - 1) + "\r\n");
      return;
    }
    reply = json{{"method", request.method.toStdString()}, {"body", request.body.toStdString()}};
  } else if (path == "/sim/redirect-to") {
    // One redirect of the status asked for to any location: ?status=307&location=http://...
    const QUrlQuery query(QString::fromUtf8(request.query));
    // The location is decoded fully, so a target address that carries its own query has to arrive
    // percent-encoded.
    exchange.Reply(query.queryItemValue("status").toInt(), "", "text/plain",
                   "Location: " + query.queryItemValue("location", QUrl::FullyDecoded).toUtf8() + "\r\n");
    return;
  } else if (path == "/sim/no-location") {
    // A redirect that names no target, to see how a client copes.
    exchange.Reply(302, "", "text/plain");
    return;
  } else if (path == "/sim/not-modified") {
    exchange.Reply(304, "", "text/plain");
    return;
  } else if (path == "/sim/echo") {
    json headers = json::object();
    for (auto it = request.headers.begin(); it != request.headers.end(); ++it) {
      headers[it.key().toStdString()] = it.value().toStdString();
    }
    reply = json{
        {"method", request.method.toStdString()}, {"headers", headers}, {"body", request.body.toStdString()}};
  } else {
    exchange.Reply(404, Dump(Error("Unknown control " + path.toStdString())));
    return;
  }
  exchange.Reply(200, Dump(reply));
}

}  // namespace kelvarn_sim
