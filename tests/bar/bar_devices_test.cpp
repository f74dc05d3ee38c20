/*
 * Drives the scale and ticket printer code with fakes at the far end and compares what arrives
 * there. Scale replies are parsed as plain strings first, then gathered piece by piece from a port
 * until they yield a weight. Tickets follow one path: a setting picks the target, a check is
 * prepared, lines are added, and PrintCheck delivers it. The result is read back as bytes from the
 * printer file or the received job, so the encoding and line ends are checked too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "bar/print_client.h"
#include "bar/serial_scale.h"
#include "base/text/codepage.h"
#include "lpd_fake.h"
#include "scale_fake.h"
#include "shop_database.h"

namespace bar {
namespace {

TEST(ScaleReplyTest, OnlyTheTwoWeightRepliesGiveAWeight) {
  struct Case {
    std::string reply;
    std::optional<std::string> text;
  };
  // A weight needs the "@B" or "BB" head, a carriage return and then seven characters; a trailing
  // line end is dropped. "@B\r 01.2" has just five of the seven, so it yields nothing yet.
  const Case cases[] = {
      {"@B\r 01.250", " 01.250"},    {"BB\r 01.250\r\n", " 01.250"},
      {"@C\r 01.250", std::nullopt}, {"@B\r 01.2", std::nullopt},  // still arriving
      {"@B 01.250", std::nullopt},   {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WeightTextOf(c.reply), c.text) << c.reply;
  }
  EXPECT_DOUBLE_EQ(WeightOf(" 01.250").value(), 1.25);
  // A decimal comma is read like a point: "0,500" gives 0.5.
  EXPECT_DOUBLE_EQ(WeightOf("0,500").value(), 0.5);
  EXPECT_FALSE(WeightOf(" --.---")) << "an unreadable weight is no weight, not an error";
}

TEST(SerialScaleTest, AnEnqIsAnsweredWithTheWeightOverThePort) {
  fakes::ScaleFake fake("@B\r 02.375");
  TSerialScale scale(fake.Port());
  scale.Request();
  std::string reply;
  // The reply may come in pieces, so they are joined and parsed again after each read; the limit
  // of 50 turns keeps a silent port from hanging the test.
  for (int tick = 0; tick < 50 && !WeightTextOf(reply); ++tick) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    reply += scale.ReadWaiting(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(fake.Requests(), 1);
  ASSERT_TRUE(WeightTextOf(reply)) << reply;
  EXPECT_DOUBLE_EQ(WeightOf(*WeightTextOf(reply)).value(), 2.375);
  EXPECT_THROW(TSerialScale("/nonexistent/ttyS9"), std::runtime_error);
}

// Binary mode keeps the CR LF pairs and the CP1251 bytes as they were written.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int PrintTicket(TdtmPrintClient& printer, const std::string& setting, const char* line) {
  printer.ReconfigurePrinter(setting, 0);
  printer.PrepareCheck();
  printer.AddCheckLine(line);
  return printer.PrintCheck();
}

TEST(PrintClientTest, TheVirtualPrinterFileCollectsTheTicketsInOrder) {
  testsupport::TempDir data;
  TdtmPrintClient printer(data.path());
  printer.ReconfigurePrinter("file:///printer.txt", 0);
  ASSERT_TRUE(printer.UsingVirtualPrinter());
  for (const char* ticket : {"Кухня", "Бар"}) {
    printer.PrepareCheck();
    printer.AddCheckLine(ticket);
    printer.AddCheckLine("Деруни  x 2");
    EXPECT_EQ(printer.PrintCheck(), TdtmPrintClient::kPrinted);
  }
  // The second ticket is appended to the first, and each line ends in CR LF.
  EXPECT_EQ(base::ToUtf8(ReadAll(data.path() / "printer.txt"), "CP1251"),
            "Кухня\r\nДеруни  x 2\r\nБар\r\nДеруни  x 2\r\n");
  // The path as stored before: the whole path, when it lies in the data folder.
  EXPECT_EQ(PrintTicket(printer, "file://" + (data.path() / "printer.txt").string(), "Ще"),
            TdtmPrintClient::kPrinted);
  EXPECT_EQ(base::ToUtf8(ReadAll(data.path() / "printer.txt"), "CP1251"),
            "Кухня\r\nДеруни  x 2\r\nБар\r\nДеруни  x 2\r\nЩе\r\n");

  printer.ReconfigurePrinter("file:///", 0);
  // The nameless file passes ReconfigurePrinter and is refused when the check is printed.
  EXPECT_THROW(printer.PrintCheck(), std::runtime_error) << "a printer file without a name";
}

// The setting comes from the database: it may name no file of the workstation but the bar's own.
TEST(PrintClientTest, APrinterFileOutsideTheDataFolderOrThroughALinkIsRefused) {
  testsupport::TempDir data;
  testsupport::TempDir elsewhere;
  const std::filesystem::path target = elsewhere.path() / "target";
  // The target has content beforehand, so a write through one of the links would show as a change.
  std::ofstream(target) << "keep\n";
  std::filesystem::create_symlink(target, data.path() / "link.txt");
  std::filesystem::create_directory_symlink(elsewhere.path(), data.path() / "folder");
  TdtmPrintClient printer(data.path());
  // Five ways out of the folder: an existing file and a new one by absolute path, a climb by "..",
  // a link to a file and a link to a folder.
  for (const std::string& setting :
       {"file://" + target.string(), "file://" + (elsewhere.path() / "new.txt").string(),
        std::string("file:///../new.txt"), std::string("file:///link.txt"),
        std::string("file:///folder/new.txt")}) {
    SCOPED_TRACE(setting);
    EXPECT_THROW(PrintTicket(printer, setting, "Борщ"), std::runtime_error);
  }
  // The exception alone is not enough: the refusal must also leave nothing written outside.
  EXPECT_EQ(ReadAll(target), "keep\n");
  EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "new.txt"));
  EXPECT_FALSE(std::filesystem::exists(data.path().parent_path() / "new.txt"));
}

TEST(PrintClientTest, TheLinePrintServerTakesTheTicketAsAJobOfItsQueue) {
  fakes::LpdFake server;
  TdtmPrintClient printer;
  // The part after the slash names the queue; the port is passed separately.
  printer.ReconfigurePrinter("127.0.0.1/kitchen", server.port());
  printer.PrepareCheck();
  printer.AddCheckLine("Замовлення № 7, столик 3");
  printer.AddCheckLine("Борщ  x 2");
  EXPECT_EQ(printer.PrintCheck(), TdtmPrintClient::kPrinted)
      << (printer.ErrorList().empty() ? "" : printer.ErrorList()[0]);
  const std::vector<fakes::LpdFake::Job> jobs = server.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].queue, "kitchen");
  EXPECT_EQ(base::ToUtf8(jobs[0].data, "CP1251"), "Замовлення № 7, столик 3\r\nБорщ  x 2\r\n");
  // In the control file a line starting with "l" asks for the data file, whose name starts with
  // "d", to be printed with its control characters kept.
  EXPECT_NE(jobs[0].control.find("\nld"), std::string::npos) << "printed as it is";

  // A refused queue and a server that is not there are no connection; nothing is taken.
  server.RefuseQueue("bar");
  printer.ReconfigurePrinter("127.0.0.1/bar", server.port());
  EXPECT_EQ(printer.PrintCheck(), TdtmPrintClient::kNoConnection);
  EXPECT_FALSE(printer.ErrorList().empty());
  printer.ReconfigurePrinter("127.0.0.1", 1);
  // The short timeout bounds the wait for a server that does not answer.
  printer.SetTimeout(std::chrono::milliseconds(500));
  EXPECT_EQ(printer.PrintCheck(), TdtmPrintClient::kNoConnection);
  EXPECT_EQ(server.Jobs().size(), 1u);
}

}  // namespace
}  // namespace bar
