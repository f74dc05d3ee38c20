#include "data/row_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using fb::Value;

// Every kind a column may bring, with the edges of what packs into a slot and what does not.
std::vector<Value> EdgeValues() {
  return {
      Value(),
      Value(true),
      Value(false),
      Value(std::int16_t{-32768}),
      Value(std::int32_t{std::numeric_limits<std::int32_t>::min()}),
      Value(std::int64_t{std::numeric_limits<std::int64_t>::max()}),
      Value(std::int64_t{-1}),
      Value(1.5f),
      Value(-0.0),
      Value(std::numeric_limits<double>::denorm_min()),
      Value(fb::Numeric{-123456789012345678, -4}),
      Value(fb::Numeric{5, 0}),
      Value(fb::Numeric{7, -238}),  // past what the kind byte holds
      Value(fb::Numeric{7, 3}),
      Value(std::string()),
      Value(std::string("Мило дитяче «Ромашка»")),
      Value(std::string(70 * 1024, 'x')),  // longer than the pool takes
      Value(fb::Bytes{}),
      Value(fb::Bytes{std::string("\0\x01\xff", 3)}),
      Value(fb::Bytes{std::string("Мило дитяче «Ромашка»")}),  // the same bytes as the text, another kind
      Value(fb::Date{2024, 2, 29}),
      Value(fb::Date{1, 1, 1}),
      Value(fb::Date{9999, 12, 31}),
      Value(fb::Date{-44, 3, 15}),
      Value(fb::Date{2023, 2, 29}),  // no such day: kept as it is
      Value(fb::Date{2024, 13, 1}),
      Value(fb::Time{23, 59, 59, 9999}),
      Value(fb::Time{0, 0, 0, 0}),
      Value(fb::Time{25, 0, 0, 0}),
      Value(fb::Timestamp{{1969, 12, 31}, {23, 59, 59, 9999}}),
      Value(fb::Timestamp{{1, 1, 1}, {0, 0, 0, 1}}),
      Value(fb::Timestamp{{2024, 6, 30}, {12, 0, 60, 0}}),
      Value(fb::BlobId{0xFFFFFFFFu, 1}),
  };
}

// The kind and the value come back as stored, bit for bit for floating point.
void ExpectSame(const Value& stored, const Value& loaded, std::size_t column) {
  ASSERT_EQ(stored.storage().index(), loaded.storage().index()) << "column " << column;
  if (stored.Is<double>()) {
    EXPECT_EQ(std::signbit(stored.Get<double>()), std::signbit(loaded.Get<double>()));
  }
  if (stored.Is<fb::Numeric>()) {
    EXPECT_EQ(stored.Get<fb::Numeric>().scale, loaded.Get<fb::Numeric>().scale) << "column " << column;
  }
  EXPECT_TRUE(stored == loaded) << "column " << column << ": " << stored.AsString() << " came back as "
                                << loaded.AsString();
}

TEST(RowStoreTest, EveryKindComesBackAsStoredAcrossPages) {
  const std::vector<Value> values = EdgeValues();
  data::RowStore store(values.size());
  // Rows over several pages, each with its values turned by its number, so that no two neighbours
  // are alike.
  constexpr std::size_t kRows = 2500;
  std::vector<data::RowStore::RowId> ids;
  for (std::size_t row = 0; row < kRows; ++row) {
    std::vector<Value> turned(values.size());
    for (std::size_t c = 0; c < values.size(); ++c) {
      turned[c] = values[(c + row) % values.size()];
    }
    ids.push_back(store.Add(turned));
  }
  ASSERT_EQ(store.size(), kRows);
  for (std::size_t row = 0; row < kRows; row += 97) {
    for (std::size_t c = 0; c < values.size(); ++c) {
      const Value& stored = values[(c + row) % values.size()];
      ExpectSame(stored, store.Get(ids[row], c), c);
      EXPECT_EQ(store.IsNull(ids[row], c), stored.IsNull());
    }
  }
}

TEST(RowStoreTest, SetReplacesARowAndShortRowsEndInNulls) {
  data::RowStore store(3);
  const auto first = store.Add(std::vector<Value>{Value(1), Value("мило"), Value(fb::Numeric{1250, -2})});
  const auto second = store.Add(std::vector<Value>{Value(2)});
  store.Set(first, std::vector<Value>{Value(10), Value(std::string(70 * 1024, 'y')), Value()});
  EXPECT_EQ(store.GetRow(first),
            (std::vector<Value>{Value(10), Value(std::string(70 * 1024, 'y')), Value()}));
  EXPECT_EQ(store.GetRow(second), (std::vector<Value>{Value(2), Value(), Value()}));
  store.Clear();
  EXPECT_EQ(store.size(), 0u);
  const auto again = store.Add(std::vector<Value>{Value(3), Value("сіль"), Value(true)});
  EXPECT_EQ(store.GetRow(again), (std::vector<Value>{Value(3), Value("сіль"), Value(true)}));
}

}  // namespace
