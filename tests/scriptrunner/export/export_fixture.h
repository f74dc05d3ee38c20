#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "block_fixture.h"
#include "data/mem_table.h"
#include "fb/transaction.h"
#include "temp_database.h"

// Checks on the start and the end of a file's bytes.
#define EXPECT_STARTS(text, prefix) EXPECT_TRUE(std::string_view(text).starts_with(prefix)) << (text)
#define EXPECT_ENDS(text, suffix) EXPECT_TRUE(std::string_view(text).ends_with(suffix)) << (text)

namespace qvs {

// Opens `table` with one INTEGER field N holding 1 to `rows`, for tests of a writer on its own.
void FillNumbers(data::MemTable& table, int rows);

// One table with the values exports get wrong: Cyrillic text with separators, quotes and line
// breaks, NUMERIC at 18 digits, dates, a double, text and binary blobs, booleans and a row of NULLs.
// Exports run as a block statement on the embedded database; files are read back by Python.
class ExportTest : public BlockTest {
 public:
  static std::string FileText(const std::string& path);

 protected:
  void SetUp() override;

  // SELECT `columns` FROM T ORDER BY ID (or SELECT `columns` when it names its own FROM) EXPORT AS `format`
  // INTO the file `name` OPTIONS `options`; returns the file's path. Errors of the block fail the test.
  std::string Export(const std::string& format, const std::string& name, const std::string& options,
                     const std::string& columns = "*");
  // Runs the block and returns its error texts.
  std::vector<std::string> ExportErrors(const std::string& format, const std::string& file,
                                        const std::string& options, const std::string& columns = "*");
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  // What read_export.py KIND reads from the file.
  static nlohmann::json ReadBack(const std::string& kind, const std::string& path,
                                 const std::string& arg = "");

  testsupport::TempDatabase db_;
  testsupport::TempDir dir_;
  std::unique_ptr<fb::Transaction> transaction_;
};

}  // namespace qvs
