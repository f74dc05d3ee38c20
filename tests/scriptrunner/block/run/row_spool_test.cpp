// The rows a loop holds come back as they went in, in memory and past the buffer in the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scriptrunner/block/run/row_spool.h"

namespace qvs {
namespace {

std::vector<fb::Value> RowNumber(std::size_t n) {
  return {fb::Value(), fb::Value(n % 2 == 0), fb::Value(static_cast<std::int16_t>(n)),
          fb::Value(static_cast<std::int32_t>(n)), fb::Value(static_cast<std::int64_t>(n) << 40),
          fb::Value(fb::Numeric{static_cast<std::int64_t>(n), -2}), fb::Value(static_cast<float>(n) / 4),
          fb::Value(static_cast<double>(n) / 3),
          // texts of changing length, so that rows straddle the buffer's end at every offset
          fb::Value(std::string(n % 997, static_cast<char>('a' + n % 26)) + "Ключ"),
          fb::Value(fb::Bytes{std::string(n % 13, '\0')}),
          fb::Value(fb::Date{2026, 1 + static_cast<int>(n % 12), 1}),
          fb::Value(fb::Time{1, 2, 3, static_cast<int>(n % 10000)}),
          fb::Value(fb::Timestamp{{2026, 2, 28}, {23, 59, 59, 9999}}),
          fb::Value(fb::BlobId{static_cast<std::uint32_t>(n), 7})};
}

TEST(RowSpool, RowsComeBackInOrderWhetherTheyFitInMemoryOrNot) {
  for (const std::size_t rows : {std::size_t{0}, std::size_t{3}, std::size_t{8000}}) {
    SCOPED_TRACE(rows);
    RowSpool spool;
    for (std::size_t n = 0; n < rows; ++n) {
      spool.Add(RowNumber(n));
    }
    spool.Rewind();
    std::vector<fb::Value> row;
    for (std::size_t n = 0; n < rows; ++n) {
      ASSERT_TRUE(spool.Next(row));
      ASSERT_EQ(row, RowNumber(n)) << "row " << n;
    }
    EXPECT_FALSE(spool.Next(row));
    EXPECT_EQ(spool.Count(), rows);
  }
}

}  // namespace
}  // namespace qvs
