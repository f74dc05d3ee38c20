// kelvarn-sim: the hardware and fiscal service on 127.0.0.1, for tests and for trying the cash
// desk without hardware.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

#include "simulator.h"

namespace {

// QSaveFile writes to a temporary file and puts it in place on commit, so a test waiting for the
// file does not read half a line. A failed write makes commit return false.
bool WritePortFile(const QString& name, quint16 port, quint16 events_port) {
  QSaveFile file(name);
  if (!file.open(QIODevice::WriteOnly)) {
    return false;
  }
  file.write(QByteArray("http=") + QByteArray::number(port) + " events=" + QByteArray::number(events_port) +
             "\n");
  return file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Hardware and fiscal service simulator on 127.0.0.1.");
  parser.addHelpOption();
  const QCommandLineOption port_option("port", "HTTP port (0: any free one).", "port", "18765");
  const QCommandLineOption events_option("events-port", "Event socket port (0: any free one).", "port", "0");
  const QCommandLineOption token_option("token", "The X-API-KEY expected (empty: any).", "token",
                                        "sim-token");
  const QCommandLineOption ping_option("ping-ms", "Ping interval on the event socket (0: none).", "ms",
                                       "10000");
  const QCommandLineOption tolerance_option(
      "ts-tolerance", "Allowed distance of a document's time from Kyiv time.", "seconds", "300");
  const QCommandLineOption no_list_option("no-list", "Answer 404 for the endpoint list.");
  const QCommandLineOption by_name_option("rro-by-name", "Register templates name the register, not its id.");
  const QCommandLineOption port_file_option("port-file", "Write \"http=P events=E\" there once listening.",
                                            "file");
  parser.addOptions({port_option, events_option, token_option, ping_option, tolerance_option, no_list_option,
                     by_name_option, port_file_option});
  // Ends the process itself for --help and for unknown options, so the code below sees a command
  // line that parsed.
  parser.process(app);

  kelvarn_sim::SimOptions options;
  options.port = static_cast<quint16>(parser.value(port_option).toUInt());
  options.events_port = static_cast<quint16>(parser.value(events_option).toUInt());
  options.token = parser.value(token_option).toUtf8();
  options.ping_ms = parser.value(ping_option).toInt();
  options.timestamp_tolerance_s = parser.value(tolerance_option).toInt();
  // The option is a negative, the setting a positive: giving --no-list turns the list off.
  options.serve_list = !parser.isSet(no_list_option);
  options.rro_by_name = parser.isSet(by_name_option);

  kelvarn_sim::Simulator simulator(options);
  if (!simulator.Start()) {
    std::fprintf(stderr, "kelvarn-sim: cannot listen on 127.0.0.1:%u\n", options.port);
    return 1;
  }
  // Written after Start has succeeded, so the file's presence means both sockets are listening.
  // The ports are read back from the simulator, since with port 0 the system picks them and the
  // options still say 0.
  if (parser.isSet(port_file_option) &&
      !WritePortFile(parser.value(port_file_option), simulator.Port(), simulator.EventsPort())) {
    std::fprintf(stderr, "kelvarn-sim: cannot write %s\n", qPrintable(parser.value(port_file_option)));
    return 1;
  }
  std::printf("kelvarn-sim: listening on http://127.0.0.1:%u (event socket 127.0.0.1:%u), X-API-KEY \"%s\"\n",
              simulator.Port(), simulator.EventsPort(), options.token.constData());
  // Output to a pipe is buffered in blocks; without the flush a parent process waiting for this
  // line might not see it.
  std::fflush(stdout);
  // Requests are served from this event loop, which runs until /sim/shutdown makes it exit.
  return app.exec();
}
