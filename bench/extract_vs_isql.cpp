// Extracts the shop database's metadata with the extractor and with isql-fb -x on the same file and
// prints the seconds of each and their ratio (extractor / isql-fb; below 1.0 is faster). Fails when
// either script misses a CREATE TABLE of one of the database's tables.
//
//   extract_vs_isql [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fb/attachment.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "shop_database.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::vector<std::string> ExtractWithExtractor(const testsupport::ShopDatabase& shop) {
  fb::Attachment attachment = shop.Attach("UTF8");
  qvs::TpFIBExtract extract;
  using enum qvs::TExtractObject;
  for (const qvs::TExtractObject kind :
       {eoDomain, eoTable, eoView, eoGenerator, eoException, eoUDF, eoRole}) {
    extract.SetExtractAll(kind, true);
  }
  extract.SetDatabase(&attachment);
  std::vector<std::string> lines;
  extract.ExtractToStrings(lines);
  return lines;
}

std::vector<std::string> ExtractWithIsql(const testsupport::ShopDatabase& shop) {
  const std::string command = "isql-fb -x '" + shop.path() + "' -user SYSDBA -ch UTF8 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    throw std::runtime_error("isql-fb does not start");
  }
  std::vector<std::string> lines;
  std::string line;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    line += buffer;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  if (pclose(pipe) != 0) {
    throw std::runtime_error("isql-fb failed");
  }
  return lines;
}

// The tables of the database that a script has no CREATE TABLE for.
std::vector<std::string> MissingTables(const std::vector<std::string>& script,
                                       const std::vector<std::string>& tables) {
  const std::regex create(R"re(^\s*CREATE TABLE\s+"?(\w+)"?)re");
  std::vector<std::string> created;
  std::smatch match;
  for (const std::string& line : script) {
    if (std::regex_search(line, match, create)) {
      created.push_back(match[1].str());
    }
  }
  std::vector<std::string> missing;
  for (const std::string& table : tables) {
    if (std::find(created.begin(), created.end(), table) == created.end()) {
      missing.push_back(table);
    }
  }
  return missing;
}

}  // namespace

int main(int argc, char** argv) {
  const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 5;
  if (runs <= 0) {
    std::fprintf(stderr, "usage: extract_vs_isql [RUNS]\n");
    return 2;
  }
  try {
    const testsupport::ShopDatabase shop;
    const std::vector<std::string> tables = testsupport::QueryRows(
        shop.path(),
        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "AND RDB$VIEW_BLR IS NULL");
    double extractor = 0;
    double isql = 0;
    std::vector<std::string> extractor_lines;
    std::vector<std::string> isql_lines;
    for (long i = 0; i < runs; ++i) {
      auto start = std::chrono::steady_clock::now();
      extractor_lines = ExtractWithExtractor(shop);
      extractor += Seconds(start);
      start = std::chrono::steady_clock::now();
      isql_lines = ExtractWithIsql(shop);
      isql += Seconds(start);
    }
    std::printf("extractor: %.3f s per run, %zu lines\n", extractor / runs, extractor_lines.size());
    std::printf("isql-fb -x: %.3f s per run, %zu lines\n", isql / runs, isql_lines.size());
    std::printf("ratio extractor / isql-fb: %.2f\n", extractor / isql);
    bool complete = true;
    for (const auto& [who, lines] :
         {std::pair{"extractor", &extractor_lines}, std::pair{"isql-fb -x", &isql_lines}}) {
      for (const std::string& table : MissingTables(*lines, tables)) {
        std::fprintf(stderr, "%s wrote no CREATE TABLE %s\n", who, table.c_str());
        complete = false;
      }
    }
    if (!complete) {
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
