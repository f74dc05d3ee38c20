// Extracts the demo shop's whole metadata (every object kind but table data, with the privileges
// and descriptions) with the extractor, as qvsscript runs it from a block, and with isql-fb -x, both
// as whole processes on the same database in turn, and prints the median seconds of each, their
// ratio (extractor / isql-fb; below 1.0 is faster) and the lines each wrote. Fails when either
// script misses an object of the database, or its grants or descriptions.
//
//   extract_vs_isql [RUNS]         (5 by default)
//   extract_vs_isql --scripts DIR  writes the database and both commands' scripts into DIR and runs
//                                  none, for an outside timer: `qvsscript DIR/extract.sql -S` and
//                                  `isql-fb -x DIR/shop.fdb -user SYSDBA -ch UTF8 -o DIR/isql.sql`

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "shop_database.h"
#include "timed_run.h"

namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The extractor as a script runs it: every kind of object (the lists left empty), grants and
// descriptions as COMMENT ON, as isql-fb -x writes them.
std::string ExtractScript(const std::string& database, const fs::path& output) {
  return "SET LOGINPROMPT OFF;\nCONNECT '" + database +
         "' USER 'SYSDBA';\n"
         "EXECUTE QVSBLOCK AS\nDECLARE VARIABLE R VARIANT;\nBEGIN\n"
         "  R = qvsc_ExtractMetadata(qvsc_GetDefaultConnection(), '" +
         output.string() + "', 'ExtractPrivileges; ExtractDescriptions; UseComment', '');\nEND;\n";
}

std::vector<std::string> IsqlCommand(const std::string& database, const fs::path& output) {
  return {"isql-fb", "-x", database, "-user", "SYSDBA", "-ch", "UTF8", "-o", output.string()};
}

struct Expected {
  const char* kind;  // as the DDL names it
  const char* query;
};

// Every user object of the database, by the word its DDL names it with.
const Expected kObjects[] = {
    {"DOMAIN",
     "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
     "AND RDB$FIELD_NAME NOT STARTING WITH 'RDB$'"},
    {"TABLE",
     "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
     "AND RDB$VIEW_BLR IS NULL"},
    {"VIEW",
     "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
     "AND RDB$VIEW_BLR IS NOT NULL"},
    {"PROCEDURE",
     "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
    {"FUNCTION", "SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
    {"TRIGGER", "SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
    {"GENERATOR",
     "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
    {"EXCEPTION",
     "SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
    {"ROLE", "SELECT TRIM(RDB$ROLE_NAME) FROM RDB$ROLES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
};

// "KIND NAME" of every object a script creates or alters (a sequence counts as a generator, an
// external function as a function, a temporary table as a table), and whether it grants and describes.
struct ScriptObjects {
  std::vector<std::string> objects;
  bool grants = false;
  bool descriptions = false;
};

ScriptObjects Scan(const std::string& script) {
  static const std::regex ddl(
      R"re(^\s*(?:CREATE|RECREATE|ALTER|DECLARE EXTERNAL)(?: OR ALTER)?\s+(?:GLOBAL\s+TEMPORARY\s+)?(DOMAIN|TABLE|VIEW|PROCEDURE|FUNCTION|TRIGGER|GENERATOR|SEQUENCE|EXCEPTION|ROLE)\s+"?([A-Za-z0-9_$]+))re",
      std::regex::icase);
  ScriptObjects found;
  std::istringstream lines(script);
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, match, ddl)) {
      std::string kind = match[1].str();
      std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return std::toupper(c); });
      found.objects.push_back((kind == "SEQUENCE" ? "GENERATOR" : kind) + " " + match[2].str());
    }
    found.grants = found.grants || line.rfind("GRANT ", 0) == 0;
    found.descriptions = found.descriptions || line.rfind("COMMENT ON ", 0) == 0;
  }
  std::sort(found.objects.begin(), found.objects.end());
  return found;
}

// What a script lacks of the database's objects, grants and descriptions; empty when nothing.
std::vector<std::string> Missing(const std::string& script, const std::string& database) {
  const ScriptObjects found = Scan(script);
  std::vector<std::string> missing;
  for (const Expected& expected : kObjects) {
    for (const std::string& name : testsupport::QueryRows(database, expected.query)) {
      const std::string object = std::string(expected.kind) + " " + name;
      if (!std::binary_search(found.objects.begin(), found.objects.end(), object)) {
        missing.push_back(object);
      }
    }
  }
  if (!found.grants && !testsupport::QueryRows(database,
                                               "SELECT FIRST 1 1 FROM RDB$USER_PRIVILEGES "
                                               "WHERE RDB$USER <> 'SYSDBA' AND RDB$GRANTOR IS NOT NULL")
                            .empty()) {
    missing.push_back("grants");
  }
  if (!found.descriptions &&
      !testsupport::QueryRows(database,
                              "SELECT FIRST 1 1 FROM RDB$RELATIONS WHERE RDB$DESCRIPTION "
                              "IS NOT NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0")
           .empty()) {
    missing.push_back("descriptions");
  }
  return missing;
}

std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int WriteScripts(const fs::path& dir, const testsupport::ShopDatabase& shop) {
  fs::create_directories(dir);
  const fs::path database = dir / "shop.fdb";
  fs::copy_file(shop.path(), database, fs::copy_options::overwrite_existing);
  std::ofstream(dir / "extract.sql", std::ios::binary)
      << ExtractScript(database.string(), dir / "extracted.sql");
  std::printf("%s: shop.fdb and extract.sql\n", dir.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool scripts_only = argc > 2 && std::string(argv[1]) == "--scripts";
  const long runs = !scripts_only && argc > 1 ? std::strtol(argv[1], nullptr, 10) : 5;
  if (runs <= 0) {
    std::fprintf(stderr, "usage: extract_vs_isql [RUNS] | extract_vs_isql --scripts DIR\n");
    return 2;
  }
  try {
    const testsupport::ShopDatabase shop;
    if (scripts_only) {
      return WriteScripts(argv[2], shop);
    }
    const fs::path dir = shop.folder();
    const fs::path extracted = dir / "extracted.sql";
    const fs::path by_isql = dir / "isql.sql";
    std::ofstream(dir / "extract.sql", std::ios::binary) << ExtractScript(shop.path(), extracted);
    std::vector<double> extractor;
    std::vector<double> isql;
    for (long i = 0; i < runs; ++i) {
      fs::remove(extracted);
      extractor.push_back(bench::TimedRun({QVSSCRIPT_PROGRAM, (dir / "extract.sql").string(), "-S"}, false));
      fs::remove(by_isql);  // isql-fb -o appends
      isql.push_back(bench::TimedRun(IsqlCommand(shop.path(), by_isql), false));
    }
    const std::string extractor_text = FileText(extracted);
    const std::string isql_text = FileText(by_isql);
    std::printf("extractor (qvsscript): %.3f s, %zu lines\n", Median(extractor), LineCount(extractor_text));
    std::printf("isql-fb -x:            %.3f s, %zu lines\n", Median(isql), LineCount(isql_text));
    std::printf("ratio extractor / isql-fb: %.2f (medians of %ld runs, whole processes)\n",
                Median(extractor) / Median(isql), runs);
    bool complete = true;
    for (const auto& [who, text] :
         {std::pair{"extractor", &extractor_text}, std::pair{"isql-fb -x", &isql_text}}) {
      for (const std::string& what : Missing(*text, shop.path())) {
        std::fprintf(stderr, "%s wrote no %s\n", who, what.c_str());
        complete = false;
      }
    }
    return complete ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "extract_vs_isql: %s\n", error.what());
    return 1;
  }
}
