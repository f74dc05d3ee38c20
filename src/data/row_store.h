#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "fb/value.h"

namespace data {

// Rows of values kept packed: a cell is an 8-byte slot and a kind byte, texts live in a shared pool
// where each distinct text is kept once. A fb::Value per cell costs 40 bytes and a text of its own
// on the heap; a list of every goods item would take gigabytes that way. Values come back equal to
// those stored (what does not fit a slot is kept as it is).
//
// Rows are addressed by the id Add returns; ids stay valid until Clear. Pages and text chunks start
// small and grow, so that a dataset of a few rows stays a few hundred bytes.
class RowStore {
 public:
  using RowId = std::uint32_t;

  RowStore() = default;
  explicit RowStore(std::size_t columns) : columns_(columns) {}
  RowStore(RowStore&&) noexcept = default;
  RowStore& operator=(RowStore&&) noexcept = default;
  RowStore(const RowStore&) = delete;
  RowStore& operator=(const RowStore&) = delete;

  std::size_t columns() const { return columns_; }
  // Rows added since the last Clear (removed ones included).
  std::size_t size() const { return size_; }
  // Missing values are NULL, extra ones are dropped.
  RowId Add(std::span<const fb::Value> values);
  void Set(RowId row, std::span<const fb::Value> values);
  fb::Value Get(RowId row, std::size_t column) const;
  std::vector<fb::Value> GetRow(RowId row) const;
  bool IsNull(RowId row, std::size_t column) const;
  // Drops every row; the column count stays, and so does the first page for the next rows.
  void Clear();
  // Takes another column count; drops every row.
  void Reset(std::size_t columns);

 private:
  struct Page {
    std::unique_ptr<std::uint64_t[]> payload;
    std::unique_ptr<std::uint8_t[]> kinds;
  };
  // Texts, each distinct one once, in chunks that never move.
  class TextPool {
   public:
    // The text's reference (never 0), or 0 when it is too long for the pool.
    std::uint64_t Intern(std::string_view text);
    std::string_view Text(std::uint64_t ref) const;
    // Keeps the first chunk for the next texts.
    void Clear();

   private:
    std::uint64_t Append(std::string_view text);
    void Grow();
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::size_t last_size_ = 0;  // of the last chunk
    std::size_t used_ = 0;       // in the last chunk
    std::vector<std::uint64_t> table_;
    std::size_t entries_ = 0;
  };

  // A row's page and its first cell there.
  struct Place {
    std::size_t page;
    std::size_t cell;
  };
  Place PlaceOf(RowId row, std::size_t column) const;
  void Store(Place place, const fb::Value& value);
  fb::Value Load(Place place) const;

  std::size_t columns_ = 0;
  std::size_t size_ = 0;
  std::vector<Page> pages_;
  TextPool texts_;
  std::vector<fb::Value> overflow_;  // values no slot holds
};

}  // namespace data
