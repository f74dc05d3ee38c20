// A block summing a column over a million rows with FOR SELECT, against the raw fetch of the same
// rows through the client layer. Prints both times, their ratio and the memory the block's run
// takes above what the process held; fails when either sum is wrong.
//
//   block_for_select [ROWS]   (1000000 by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "peak_memory.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "temp_database.h"

namespace {

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  if (rows <= 0) {
    std::fprintf(stderr, "usage: block_for_select [ROWS]\n");
    return 2;
  }
  testsupport::TempDatabase db;
  db.Execute({"CREATE TABLE R (ID INTEGER, V INTEGER)"});
  db.Execute({"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(rows) +
              ") DO BEGIN INSERT INTO R VALUES (:I, MOD(:I, 100)); I = I + 1; END END"});

  fb::Transaction transaction(db.attachment());
  qvs::TQVSBlock block;
  block.SetText(
      "EXECUTE QVSBLOCK RETURNS (S BIGINT) AS DECLARE VARIABLE V INTEGER; BEGIN S = 0; "
      "FOR SELECT V FROM R INTO :V DO S = S + V; END");
  block.Prepare();

  // The best of three runs each, taken in turns, so that neither side gets the cold cache alone.
  double raw = 1e9;
  double in_block = 1e9;
  double block_mb = 0;
  long long raw_sum = 0;
  long long block_sum = 0;
  for (int run = 0; run < 3; ++run) {
    auto start = std::chrono::steady_clock::now();
    raw_sum = 0;
    fb::Statement statement(transaction, "SELECT V FROM R");
    statement.Execute();
    while (statement.Fetch()) {
      raw_sum += statement.Get(std::size_t{0}).AsInt64();
    }
    raw = std::min(raw, Seconds(start));

    block.Reset();
    block.GetDefaultConnection()->Bind(&db.attachment(), &transaction);
    start = std::chrono::steady_clock::now();
    block_mb = std::max(block_mb, bench::PeakMb([&] { block.Execute(); }));
    in_block = std::min(in_block, Seconds(start));
    block_sum = block.GetOutputVars().front()->Value().ToInt64();
  }

  // V is I mod 100 for I = 0 .. rows - 1.
  const long long expected = (rows / 100) * 4950LL + (rows % 100) * (rows % 100 - 1) / 2;
  std::printf("rows: %ld, sums: raw %lld, block %lld, expected %lld\n", rows, raw_sum, block_sum, expected);
  std::printf("raw fetch: %.3f s, block FOR SELECT: %.3f s, ratio: %.2f\n", raw, in_block, in_block / raw);
  std::printf("block FOR SELECT: peak %.1f MB above the process\n", block_mb);
  return raw_sum == expected && block_sum == expected ? 0 : 1;
}
