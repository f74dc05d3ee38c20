// The peak memory of a block's SELECT ... EXPORT of many rows, each export kind a whole qvsscript
// process: the rows go into the file as the query gives them, so the peak stays near the program's
// own. For reference the same process reading the rows with a FOR SELECT that keeps nothing, and
// the CSV of the rows held first in a named dataset. Prints the peak, the time and the file's size
// of each; fails when a file does not hold every row.
//
//   export_memory [ROWS]   (1000000 by default)
//   export_memory --scripts DIR [ROWS]
//                          writes the database and the scripts into DIR and runs none, for an
//                          outside timer: each is run with `qvsscript FILE -S`

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fb/fb.h"
#include "temp_database.h"
#include "timed_run.h"

namespace {

// A word counted in a whole file read a piece at a time, so that a long one costs no memory.
long long Occurrences(std::istream& in, const std::string& word) {
  long long count = 0;
  std::string carry;
  std::vector<char> piece(1 << 20);
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    std::string text = carry + std::string(piece.data(), static_cast<std::size_t>(in.gcount()));
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) {
      ++count;
    }
    carry = text.size() >= word.size() ? text.substr(text.size() - word.size() + 1) : text;
  }
  return count;
}

long long InFile(const std::filesystem::path& path, const std::string& word) {
  std::ifstream in(path, std::ios::binary);
  return Occurrences(in, word);
}

// Rows of the workbook's sheet: the sheet is read out of the archive a piece at a time.
long long WorkbookRows(const std::filesystem::path& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) {
    throw std::runtime_error("cannot open " + path.string());
  }
  zip_file_t* sheet = zip_fopen(archive, "xl/worksheets/sheet1.xml", 0);
  if (sheet == nullptr) {
    zip_close(archive);
    throw std::runtime_error(path.string() + " has no sheet");
  }
  const std::filesystem::path unpacked = path.string() + ".sheet";
  {
    std::ofstream out(unpacked, std::ios::binary);
    std::vector<char> piece(1 << 20);
    for (zip_int64_t n = 0; (n = zip_fread(sheet, piece.data(), piece.size())) > 0;) {
      out.write(piece.data(), n);
    }
  }
  zip_fclose(sheet);
  zip_close(archive);
  const long long rows = InFile(unpacked, "<row ");
  std::filesystem::remove(unpacked);
  return rows;
}

std::uint32_t DbfRecordCount(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[8] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  return header[4] | header[5] << 8 | header[6] << 16 | static_cast<std::uint32_t>(header[7]) << 24;
}

struct Kind {
  const char* format;
  const char* file;
  // The count of rows the file holds, the caption row where one is written.
  std::function<long long(const std::filesystem::path&)> rows;
  int caption_rows;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"TXT", "rows.txt", [](const auto& p) { return InFile(p, "\r\n") + 1; }, 1},
      {"CSV", "rows.csv", [](const auto& p) { return InFile(p, "\r\n"); }, 1},
      {"HTML", "rows.html", [](const auto& p) { return InFile(p, "<tr>"); }, 1},
      {"XMLTABLE", "rows.xml", [](const auto& p) { return InFile(p, "<Row>"); }, 1},
      {"XML", "rows.packet", [](const auto& p) { return InFile(p, "<row>"); }, 0},
      {"DBF", "rows.dbf", [](const auto& p) { return static_cast<long long>(DbfRecordCount(p)); }, 0},
      {"XLSX", "rows.xlsx", [](const auto& p) { return WorkbookRows(p); }, 1},
      {"JSON", "rows.json", [](const auto& p) { return InFile(p, "\"ID\""); }, 0},
      {"DIF", "rows.dif", [](const auto& p) { return InFile(p, "BOT"); }, 1},
      {"SYLK", "rows.slk", [](const auto& p) { return InFile(p, ";X1;Y"); }, 1},
  };
  return kinds;
}

void CreateDatabase(const std::string& database, long rows) {
  fb::ConnectionParams params = testsupport::TempDatabase::Params("UTF8");
  params.Set("set_db_charset", "UTF8");
  params.SetPageSize(8192);
  fb::Attachment attachment = fb::Attachment::Create(database, params);
  fb::Transaction transaction(attachment);
  transaction.ExecuteImmediate(
      "CREATE TABLE T (ID INTEGER, NAME VARCHAR(40), PRICE NUMERIC(15,2), D DATE, TS TIMESTAMP, "
      "NOTE VARCHAR(60))");
  transaction.Commit();
  transaction.ExecuteImmediate(
      "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(rows) +
      ") DO BEGIN INSERT INTO T VALUES (:I, 'Товар №' || :I, :I * 1.25, DATEADD(MOD(:I, 3650) DAY TO "
      "DATE '2015-01-01'), TIMESTAMP '2024-01-31 12:30:05', IIF(MOD(:I, 7) = 0, NULL, 'note; \"q\" ' || "
      ":I)); I = I + 1; END END");
  transaction.Commit();
  attachment.Detach();
}

std::string Script(const std::string& database, const std::string& declarations, const std::string& body) {
  return "SET LOGINPROMPT OFF;\nCONNECT '" + database +
         "' USER 'SYSDBA';\nSET TERM ^ ;\nEXECUTE QVSBLOCK AS\n" + declarations + "\nBEGIN\n" + body +
         "\nEND^\nSET TERM ; ^\n";
}

bench::RunTimes RunScript(const std::filesystem::path& script, const std::string& text) {
  std::ofstream(script, std::ios::binary) << text;
  return bench::TimedRunTimes({QVSSCRIPT_PROGRAM, script.string(), "-S"});
}

void Print(const char* what, const bench::RunTimes& run, const std::filesystem::path& file) {
  const double mb = file.empty() ? 0 : static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  std::printf("%-34s peak %6.1f MB, %6.2f s", what, run.peak_mb, run.wall);
  if (!file.empty()) {
    std::printf(", file %7.1f MB", mb);
  }
  std::printf("\n");
}

std::string NothingKept(const std::string& database) {
  return Script(database, "DECLARE VARIABLE I INTEGER;", "FOR SELECT ID FROM T INTO :I DO I = I + 1;");
}

std::string HeldCsv(const std::string& database, const std::filesystem::path& file) {
  return Script(database, "",
                "SELECT * FROM T AS DATASET DS;\nqvsc_ds_Export(DS, 2, '" + file.string() + "', '');");
}

std::string Streamed(const std::string& database, const Kind& kind, const std::filesystem::path& file) {
  return Script(
      database, "",
      "SELECT * FROM T EXPORT AS " + std::string(kind.format) + " INTO '" + file.string() + "' OPTIONS '';");
}

int WriteScripts(const std::filesystem::path& dir, long rows) {
  std::filesystem::create_directories(dir);
  const std::string database = (dir / "rows.fdb").string();
  std::filesystem::remove(database);
  CreateDatabase(database, rows);
  std::ofstream(dir / "nothing_kept.sql", std::ios::binary) << NothingKept(database);
  std::ofstream(dir / "held_csv.sql", std::ios::binary) << HeldCsv(database, dir / "held.csv");
  for (const Kind& kind : Kinds()) {
    std::ofstream(dir / (std::string(kind.format) + ".sql"), std::ios::binary)
        << Streamed(database, kind, dir / kind.file);
  }
  std::printf("%s: rows.fdb of %ld rows and the scripts of %zu exports\n", dir.c_str(), rows, Kinds().size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool scripts_only = argc > 2 && std::string(argv[1]) == "--scripts";
  const int rows_argument = scripts_only ? 3 : 1;
  const long rows = argc > rows_argument ? std::strtol(argv[rows_argument], nullptr, 10) : 1000000;
  if (rows <= 0) {
    std::fprintf(stderr, "usage: export_memory [ROWS] | export_memory --scripts DIR [ROWS]\n");
    return 2;
  }
  try {
    fb::PrepareEmbeddedEngine();
    if (scripts_only) {
      return WriteScripts(argv[2], rows);
    }
    const testsupport::TempDir dir;
    const std::string database = (dir.path() / "rows.fdb").string();
    const std::filesystem::path script = dir.path() / "export.sql";
    // One process at a time holds the database: the embedded engine may lock it for itself.
    CreateDatabase(database, rows);
    std::printf("%ld rows of six columns, each a whole process\n", rows);

    Print("FOR SELECT, nothing kept", RunScript(script, NothingKept(database)), {});
    const std::filesystem::path held = dir.path() / "held.csv";
    Print("CSV of the rows held in a dataset", RunScript(script, HeldCsv(database, held)), held);
    std::filesystem::remove(held);

    int failures = 0;
    for (const Kind& kind : Kinds()) {
      const std::filesystem::path file = dir.path() / kind.file;
      const bench::RunTimes run = RunScript(script, Streamed(database, kind, file));
      Print((std::string(kind.format) + " streamed").c_str(), run, file);
      const long long found = kind.rows(file);
      if (found != rows + kind.caption_rows) {
        std::fprintf(stderr, "%s: the file holds %lld rows, not %ld\n", kind.format,
                     found - kind.caption_rows, rows);
        ++failures;
      }
      std::filesystem::remove(file);
      std::filesystem::remove(dir.path() / "rows.dbt");
    }
    return failures == 0 ? 0 : 1;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "export_memory: %s\n", failure.what());
    return 1;
  }
}
