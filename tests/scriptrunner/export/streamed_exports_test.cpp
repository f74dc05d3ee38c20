#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "export_fixture.h"
#include "scriptrunner/block/run/block_datasets.h"
#include "scriptrunner/export/dataset_export.h"

namespace qvs {
namespace {

struct Form {
  const char* format;
  const char* file;
  const char* options;
};

// What the same writer makes of the rows a table holds: a named dataset's export.
std::string HeldExport(fb::Transaction& transaction, const std::string& query, const Form& form,
                       const std::string& path) {
  fb::Statement select(transaction, query);
  select.Execute();
  const std::unique_ptr<data::MemTable> table = TableOf(select);
  ExportDatasetToFile(*table, path, form.format, true, form.options);
  return path;
}

// A data packet names the moment it was saved; a table the day.
std::string WithoutSaveTime(std::string text, const std::string& format) {
  if (format == "XML") {
    const std::size_t start = text.find("<datapacket");
    text.erase(start, text.find('\n', start) - start);
  }
  if (format == "DBF" && text.size() > 4) {
    text.replace(1, 3, "YMD");
  }
  return text;
}

// A block's SELECT ... EXPORT writes each row as the query gives it and holds none; its file is the
// one the writer makes of the same rows held in a table: byte for byte, a workbook cell for cell.
// Every row of the table, with its NULLs, texts, dates and numbers, and no row at all.
TEST_F(ExportTest, StreamedExportsEqualTheExportsOfTheRowsHeld) {
  const Form forms[] = {
      {"TXT", "t.txt", ""},           {"CSV", "t.csv", "QuoteStrings;ExportTextBlobs"},
      {"DIF", "t.dif", ""},           {"SYLK", "t.slk", ""},
      {"JSON", "t.json", "Readable"}, {"HTML", "t.html", ""},
      {"XMLTABLE", "t.xml", ""},      {"XML", "t.packet", "StringAsText;MemoAsText"},
      {"DBF", "t.dbf", ""},           {"XLSX", "t.xlsx", ""},
  };
  // The same names in two folders: a name shows in some files (a sheet's, a memo file's).
  std::filesystem::create_directory(Path("streamed"));
  std::filesystem::create_directory(Path("held"));
  for (const std::string& where : {std::string(""), std::string(" WHERE ID < 0")}) {
    const std::string query = "SELECT * FROM T" + where + " ORDER BY ID";
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(form.format) + where);
      const std::string streamed = Export(form.format, std::string("streamed/") + form.file, form.options,
                                          "*" + query.substr(std::string("SELECT *").size()));
      const std::string held = HeldExport(*transaction_, query, form, Path(std::string("held/") + form.file));
      if (std::string(form.format) == "XLSX") {
        EXPECT_EQ(ReadBack("xlsx", streamed), ReadBack("xlsx", held));
        continue;
      }
      EXPECT_EQ(WithoutSaveTime(FileText(streamed), form.format),
                WithoutSaveTime(FileText(held), form.format));
      if (std::string(form.format) == "DBF") {
        EXPECT_EQ(FileText(Path("streamed/t.dbt")), FileText(Path("held/t.dbt")));
      }
    }
  }
  // Nothing is left beside the targets.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace qvs
