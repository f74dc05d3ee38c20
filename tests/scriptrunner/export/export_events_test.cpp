/*
 * Drives the export writers directly on a small in-memory table, without a script block, and stops
 * them midway. The case table supplies a writer, a file name and the expected result; the loop
 * logs the writer's events in the order they fire and then looks into the file left behind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "data/mem_table.h"
#include "export_fixture.h"
#include "scriptrunner/export/ascii_export.h"
#include "scriptrunner/export/dbf_export.h"
#include "scriptrunner/export/excel_xml_export.h"
#include "scriptrunner/export/html_table_export.h"

namespace qvs {
namespace {

// One class writes several text formats, chosen by export_type. The expected texts below are
// written for readable = false.
std::unique_ptr<TVExport> Ascii(TASCIIExportType type) {
  auto writer = std::make_unique<TVASCIIExport>();
  writer->export_type = type;
  writer->readable = false;
  return writer;
}

struct StopCase {
  const char* name;
  // A factory, so that the writer is made inside the loop after the table it points to, and
  // destroyed before it.
  std::function<std::unique_ptr<TVExport>()> make;
  const char* file;
  std::string expected_end;  // how the stopped file ends
  bool end_fired;            // on_end_export after a stop
};

// A stop requested after the second of three rows ends every form cleanly after that row.
TEST(ExportEvents, StopAfterARowEndsEachFormItsOwnWay) {
  const StopCase cases[] = {
      {"csv", [] { return Ascii(TASCIIExportType::etCSV); }, "x.csv", "N\r\n1\r\n2\r\n", false},
      {"txt", [] { return Ascii(TASCIIExportType::etTxt); }, "x.txt", "N\r\n1\r\n2\r\n", false},
      {"dif", [] { return Ascii(TASCIIExportType::etDIF); }, "x.dif", "0,2\r\nV\r\n-1,0\r\nEOD\r\n", false},
      {"sylk", [] { return Ascii(TASCIIExportType::etSYLK); }, "x.slk", "C;X1;Y3;K\"2\"\r\n", false},
      {"json", [] { return Ascii(TASCIIExportType::etJSON); }, "x.json", "{\"N\":1},{\"N\":2}", false},
      {"html", [] { return std::make_unique<TVHTMLExport>(); }, "x.html",
       "<td class=\"TrRows\">2</td>\r\n  </tr>\r\n</Table>\r\n<br>\r\n</BODY>\r\n</HTML>\r\n", false},
      {"xml spreadsheet", [] { return std::make_unique<TVExcelExport>(); }, "x.xml",
       ">2</Data></Cell>\r\n      </Row>\r\n    </Table>\r\n", true},
      {"dbf", [] { return std::make_unique<TVDBFExport>(); }, "x.dbf", std::string(19, ' ') + "2", false},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    data::MemTable table;
    FillNumbers(table, 3);
    std::unique_ptr<TVExport> writer = c.make();
    writer->file_name = (dir.path() / c.file).string();
    writer->dataset = &table;
    std::string events;
    writer->on_begin_export = [&](TVExport&) { events += "begin;"; };
    writer->on_record_exported = [&](TVExport& sender, int rec_no) {
      events += std::to_string(rec_no) + ";";
      // Set on every record: false after row 1, true after row 2. Row 2 is already written by
      // then, and no event for row 3 follows.
      sender.stop_requested = rec_no == 2;
    };
    writer->on_stop_export = [&](TVExport&) { events += "stop;"; };
    writer->on_end_export = [&](TVExport&) { events += "end;"; };
    // A requested stop still counts as success.
    EXPECT_TRUE(writer->Execute());
    EXPECT_EQ(events, std::string("begin;1;2;stop;") + (c.end_fired ? "end;" : ""));
    // The writer clears the request itself, so it does not carry over into another Execute.
    EXPECT_FALSE(writer->stop_requested);
    const std::string text = ExportTest::FileText(writer->file_name);
    EXPECT_NE(text.rfind(c.expected_end), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace qvs
