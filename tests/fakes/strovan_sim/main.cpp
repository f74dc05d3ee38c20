// strovan-sim: the import service on 127.0.0.1 for tests: file analysis, uploads that start a job,
// and jobs whose reported states follow a script.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "http_server.h"

namespace {

using fake_http::HttpExchange;
using fake_http::HttpRequest;
using nlohmann::json;

// Invalid UTF-8, as an uploaded field may contain, is replaced in the output; the library's
// default would throw.
QByteArray Dump(const json& value) {
  return QByteArray::fromStdString(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// The parts of a multipart/form-data body: name -> value, and the file part's name and type.
json ParseMultipart(const HttpRequest& request) {
  json parts = json::object();
  const QByteArray type = request.headers.value("content-type");
  const qsizetype at = type.indexOf("boundary=");
  if (at < 0) {
    return parts;
  }
  // In the body each boundary is preceded by two more dashes. The boundary is taken to be the rest
  // of the header value, so it has to be its last parameter and unquoted.
  const QByteArray delimiter = "--" + type.mid(at + 9);
  qsizetype from = request.body.indexOf(delimiter);
  while (from >= 0) {
    from += delimiter.size();
    // Two dashes right after a delimiter mark the last one.
    if (request.body.mid(from, 2) == "--") {
      break;
    }
    const qsizetype next = request.body.indexOf(delimiter, from);
    if (next < 0) {
      break;
    }
    // With the delimiter ending at 10 and the next one starting at 30, the part is the 16 bytes
    // from 12 to 27: two are skipped in front and two left off behind.
    const QByteArray part = request.body.mid(from + 2, next - from - 4);  // without CR LF around
    const qsizetype head_end = part.indexOf("\r\n\r\n");
    const QByteArray head = part.left(head_end);
    const QByteArray value = part.mid(head_end + 4);
    const auto attribute = [&head](const QByteArray& key) {
      // The first match counts, and "filename=" also contains "name=", so a part's name has to
      // stand before its file name.
      const qsizetype start = head.indexOf(key + "=\"");
      return start < 0 ? QByteArray()
                       : head.mid(start + key.size() + 2,
                                  head.indexOf('"', start + key.size() + 2) - start - key.size() - 2);
    };
    const std::string name = attribute("name").toStdString();
    if (head.contains("filename=")) {
      const qsizetype type_at = head.indexOf("Content-Type: ");
      // Of a file only the size is kept, not the contents, which keeps the log small.
      parts[name] = {{"filename", attribute("filename").toStdString()},
                     {"content_type", type_at < 0 ? "" : head.mid(type_at + 14).trimmed().toStdString()},
                     {"size", value.size()}};
    } else {
      parts[name] = value.toStdString();
    }
    from = next;
  }
  return parts;
}

// Plays the import service and its remote control. A request passes the checks in a fixed order:
// control paths, then planted faults, then the API key, then the endpoints. So the controls need
// no key, and a fault strikes even a request with a wrong key.
class StrovanSim {
 public:
  explicit StrovanSim(QByteArray token) : token_(std::move(token)) {}

  void Handle(const HttpRequest& request, HttpExchange& exchange) {
    // Parsing without exceptions lets multipart and empty bodies through as a discarded value;
    // only Control looks at the result.
    const json body = json::parse(request.body.toStdString(), nullptr, false);
    if (request.path.startsWith("/sim/")) {
      Control(request.path, body, exchange);
      return;
    }
    for (qsizetype i = 0; i < faults_.size(); ++i) {
      if (request.path.contains(faults_[i].first)) {
        const QByteArray kind = faults_[i].second;
        // A fault strikes once. The first entry whose text occurs in the path is used up, so
        // failing two requests takes two entries.
        faults_.removeAt(i);
        // Returns without any reply, so that the client's own timeout can be tested.
        if (kind == "hang")
          return;
        if (kind == "500")
          exchange.Reply(500, "Internal error", "text/plain");
        else if (kind == "not-json")
          exchange.Reply(200, "<html>busy</html>", "text/html");
        else
          exchange.Reply(200, "{}");
        return;
      }
    }
    if (request.headers.value("x-api-key") != token_) {
      exchange.Reply(401, R"({"error":"Invalid API key"})");
      return;
    }
    const QList<QByteArray> parts = request.path.split('/');  // "", api, documents, kind, import[, x]
    if (parts.size() < 5 || parts[1] != "api" || parts[2] != "documents" || parts[4] != "import") {
      exchange.Reply(404, R"({"error":"Unknown endpoint"})");
      return;
    }
    const std::string kind = parts[3].toStdString();
    if (request.method == "POST" && parts.size() == 6 && parts[5] == "analyse") {
      log_.push_back({{"call", "analyse"}, {"kind", kind}, {"parts", ParseMultipart(request)}});
      exchange.Reply(200, Dump(json{{"yaml", analysis_yaml_}}));
    } else if (request.method == "POST" && parts.size() == 5) {
      const std::string job = "job-" + std::to_string(++jobs_);
      log_.push_back({{"call", "upload"}, {"kind", kind}, {"parts", ParseMultipart(request)}, {"job", job}});
      // The job gets its own copy of the script, so a later /sim/job changes only the uploads
      // after it.
      job_steps_[job] = steps_;
      exchange.Reply(200, Dump(json{{"job_id", job}}));
    } else if (request.method == "GET" && parts.size() == 6) {
      const std::string job = QByteArray::fromPercentEncoding(parts[5]).toStdString();
      log_.push_back({{"call", "poll"}, {"job", job}});
      // An unknown id creates a null entry here, which counts as empty and so leads to the 404.
      json& steps = job_steps_[job];
      if (steps.empty()) {
        exchange.Reply(404, R"({"error":"Unknown job"})");
        return;
      }
      // Copied before the erase, which would destroy the element. The last step is never removed:
      // with the default script the polls answer "running", "done", "done" and so on.
      const json step = steps[0];
      if (steps.size() > 1) {
        steps.erase(steps.begin());
      }
      exchange.Reply(200, Dump(step));
    } else {
      exchange.Reply(404, R"({"error":"Unknown endpoint"})");
    }
  }

 private:
  void Control(const QByteArray& path, const json& body, HttpExchange& exchange) {
    if (path == "/sim/fault") {
      faults_.append({QByteArray::fromStdString(body.value("path", "")),
                      QByteArray::fromStdString(body.value("kind", ""))});
    } else if (path == "/sim/analysis") {
      analysis_yaml_ = body.value("yaml", "");
    } else if (path == "/sim/job") {
      steps_ = body.value("steps", json::array());
    } else if (path == "/sim/log") {
      // Reading the log does not clear it, so entries add up over the whole run.
      exchange.Reply(200, Dump(log_));
      return;
    } else {
      exchange.Reply(404, R"({"error":"Unknown control"})");
      return;
    }
    exchange.Reply(200, R"({"result":"OK"})");
  }

  QByteArray token_;
  QList<QPair<QByteArray, QByteArray>> faults_;
  std::string analysis_yaml_ = "columns:\n  code: 1\n  name: 2\n  price: 4\n";
  json steps_ = json::array({{{"status", "running"}, {"imported", 1}, {"total", 3}},
                             {{"status", "done"}, {"imported", 3}, {"skipped", 0}, {"total", 3}}});
  std::map<std::string, json> job_steps_;
  json log_ = json::array();
  int jobs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Import service fake on 127.0.0.1.");
  parser.addHelpOption();
  const QCommandLineOption port_option("port", "HTTP port (0: any free one).", "port", "0");
  const QCommandLineOption token_option("token", "The X-API-KEY expected.", "token", "strovan-token");
  const QCommandLineOption port_file_option("port-file", "Write \"http=P events=0\" there once listening.",
                                            "file");
  parser.addOptions({port_option, token_option, port_file_option});
  parser.process(app);

  // Declared before the server, whose handler refers to it, and therefore destroyed after it.
  StrovanSim sim(parser.value(token_option).toUtf8());
  fake_http::HttpServer server([&sim](const HttpRequest& r, HttpExchange& e) { sim.Handle(r, e); });
  if (!server.Listen(static_cast<quint16>(parser.value(port_option).toUInt()))) {
    std::fprintf(stderr, "strovan-sim: cannot listen\n");
    return 1;
  }
  // Written only once the server listens, because with port 0 the real number is not known
  // earlier. QSaveFile puts the file in place on commit, so a waiting test never reads a
  // half-written one.
  if (parser.isSet(port_file_option)) {
    QSaveFile file(parser.value(port_file_option));
    if (!file.open(QIODevice::WriteOnly)) {
      return 1;
    }
    file.write("http=" + QByteArray::number(server.Port()) + " events=0\n");
    if (!file.commit()) {
      return 1;
    }
  }
  std::printf("strovan-sim: listening on http://127.0.0.1:%u\n", server.Port());
  // Output to a pipe is buffered, and the event loop below would keep this line from a waiting
  // parent process.
  std::fflush(stdout);
  return app.exec();
}
