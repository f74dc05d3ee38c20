/*
 * Builds the table that the export tests share and runs exports as a script would: a QVSBLOCK
 * holding one SELECT with EXPORT AS is prepared, bound to the connection and executed. SetUp has
 * to come first, since it creates the table and the transaction used for binding. Export adds a
 * check for errors to ExportErrors and returns the path, which FileText or ReadBack can then open.
 */
#include "export_fixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace qvs {

void FillNumbers(data::MemTable& table, int rows) {
  table.AddFieldDef({"N", data::FieldKind::kInteger, 0, 0});
  table.Open();
  for (int n = 1; n <= rows; ++n) {
    table.Append();
    table.GetField(0).SetAsInteger(n);
    table.Post();
  }
}

void ExportTest::SetUp() {
  BlockTest::SetUp();
  db_.Execute(
      {"CREATE TABLE T (ID INTEGER, NAME VARCHAR(40), BIG NUMERIC(18,2), AMOUNT NUMERIC(18,4), "
       "D DATE, TS TIMESTAMP, F DOUBLE PRECISION, NOTE BLOB SUB_TYPE TEXT, PIC BLOB SUB_TYPE BINARY, "
       "OK BOOLEAN)"});
  db_.Execute(
      {"INSERT INTO T VALUES (1, 'Привіт, \"світ\"; a|b', 9999999999999999.99, 12345678901234.5678, "
       "'2024-01-31', '2024-01-31 12:30:05', 1.5, 'line1' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
       "'line2 / \"q\" ' || ASCII_CHAR(31), x'00FF', TRUE)",
       "INSERT INTO T VALUES (2, '<b>two</b> &' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'lines', "
       "-9999999999999999.99, -0.0001, '1900-01-01', '1999-12-31 00:00:00', -2.25, '', x'', FALSE)",
       "INSERT INTO T (ID) VALUES (3)"});
  // Created after the inserts, because a snapshot taken earlier would not see the rows.
  transaction_ = std::make_unique<fb::Transaction>(db_.attachment());
}

std::vector<std::string> ExportTest::ExportErrors(const std::string& format, const std::string& file,
                                                  const std::string& options, const std::string& columns) {
  errors_.clear();
  // An upper-case FROM between blanks decides: "ID, NAME" becomes "ID, NAME FROM T ORDER BY ID",
  // while "ID FROM T WHERE ID = 1" is used as given.
  const std::string query =
      columns.find(" FROM ") == std::string::npos ? columns + " FROM T ORDER BY ID" : columns;
  block_.SetText("EXECUTE QVSBLOCK\nAS\nBEGIN\n  SELECT " + query + " EXPORT AS " + format + " INTO '" +
                 file + "' OPTIONS '" + options + "';\nEND");
  block_.Prepare();
  EXPECT_TRUE(block_.GetPrepared()) << block_.SyntaxErrorMessage();
  block_.GetDefaultConnection()->Bind(&db_.attachment(), transaction_.get());
  block_.Execute();
  std::vector<std::string> texts;
  for (const auto& error : errors_) {
    texts.push_back(error.message);
  }
  return texts;
}

std::string ExportTest::Export(const std::string& format, const std::string& name, const std::string& options,
                               const std::string& columns) {
  const std::string path = Path(name);
  // Comparing with an empty list, rather than testing for emptiness, prints the messages on
  // failure.
  EXPECT_EQ(ExportErrors(format, path, options, columns), std::vector<std::string>{});
  return path;
}

std::string ExportTest::FileText(const std::string& path) {
  // Binary mode keeps line breaks and zero bytes as they are; a file that cannot be opened reads
  // as empty.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

nlohmann::json ExportTest::ReadBack(const std::string& kind, const std::string& path,
                                    const std::string& arg) {
  const std::string command = std::string("python3 '") + EXPORT_READER + "' " + kind + " '" + path + "'" +
                              (arg.empty() ? "" : " '" + arg + "'");
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
      output.append(buffer, n);
    }
    EXPECT_EQ(pclose(pipe), 0) << "the reader failed on " << path;
  }
  // No output gives a null value instead of a parse exception, so the test's own comparisons
  // report the failure.
  return output.empty() ? nlohmann::json() : nlohmann::json::parse(output);
}

}  // namespace qvs
