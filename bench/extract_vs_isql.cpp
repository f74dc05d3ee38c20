// Extracts the shop database's metadata with the extractor and with isql-fb -x on the same file and
// prints the seconds of each and their ratio (extractor / isql-fb; below 1.0 is faster).
//
//   extract_vs_isql [RUNS]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "fb/attachment.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "shop_database.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::size_t ExtractWithExtractor(const testsupport::ShopDatabase& shop) {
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
  return lines.size();
}

std::size_t ExtractWithIsql(const testsupport::ShopDatabase& shop) {
  const std::string command = "isql-fb -x '" + shop.path() + "' -user SYSDBA -ch UTF8 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    throw std::runtime_error("isql-fb does not start");
  }
  std::size_t lines = 0;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    ++lines;
  }
  if (pclose(pipe) != 0) {
    throw std::runtime_error("isql-fb failed");
  }
  return lines;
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
    double extractor = 0;
    double isql = 0;
    std::size_t extractor_lines = 0;
    std::size_t isql_lines = 0;
    for (long i = 0; i < runs; ++i) {
      auto start = std::chrono::steady_clock::now();
      extractor_lines = ExtractWithExtractor(shop);
      extractor += Seconds(start);
      start = std::chrono::steady_clock::now();
      isql_lines = ExtractWithIsql(shop);
      isql += Seconds(start);
    }
    std::printf("extractor: %.3f s per run, %zu lines\n", extractor / runs, extractor_lines);
    std::printf("isql-fb -x: %.3f s per run, %zu lines\n", isql / runs, isql_lines);
    std::printf("ratio extractor / isql-fb: %.2f\n", extractor / isql);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
