#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "event_server.h"
#include "fiscal_registers.h"
#include "http_server.h"

namespace kelvarn_sim {

using fake_http::HttpExchange;
using fake_http::HttpRequest;
using fake_http::HttpServer;

struct SimOptions {
  quint16 port = 18765;
  quint16 events_port = 0;
  QByteArray token = "sim-token";  // empty: any key is taken
  int ping_ms = 10000;
  int timestamp_tolerance_s = 300;
  bool serve_list = true;
  // The host the discovery reply names for the event socket (a hostile service names another).
  std::string events_host = "127.0.0.1";
  bool rro_by_name = false;  // register templates with {DeviceName} instead of {id}
};

// The hardware service on 127.0.0.1: its REST interface, its event socket, and a control interface
// under /sim/ for tests and people (faults, weights, scans, status, what was printed).
class Simulator : public QObject {
  Q_OBJECT
 public:
  explicit Simulator(SimOptions options, QObject* parent = nullptr);
  bool Start();
  quint16 Port() const { return http_->Port(); }
  quint16 EventsPort() const { return events_->Port(); }

 private:
  struct Fault {
    QByteArray path;
    QString kind;
    int count = 1;
  };

  void Handle(const HttpRequest& request, HttpExchange& exchange);
  void HandleApi(const HttpRequest& request, HttpExchange& exchange);
  void HandleControl(const HttpRequest& request, HttpExchange& exchange);
  // The answer of an API call, or nothing for an unknown path.
  bool Serve(const HttpRequest& request, int& status, nlohmann::json& reply);
  nlohmann::json RegisterDocument(const QList<QByteArray>& parts, const HttpRequest& request);
  nlohmann::json Print(const QByteArray& printer, const HttpRequest& request);
  nlohmann::json EndpointList() const;
  QByteArray StatusLine() const;
  bool TakeFault(const QByteArray& path, Fault& fault);
  bool TimestampIsKyivNow(const std::string& timestamp, QString& error) const;

  SimOptions options_;
  std::unique_ptr<HttpServer> http_;
  std::unique_ptr<EventServer> events_;
  FiscalRegisters registers_;
  QList<Fault> faults_;
  QMap<QByteArray, QByteArray> weights_;  // scales name -> grams; "" is every other scale
  nlohmann::json printed_ = nlohmann::json::array();
  nlohmann::json requests_ = nlohmann::json::array();
  nlohmann::json status_;
};

}  // namespace kelvarn_sim
