/*
 * Packs each value into an 8-byte slot and a kind byte, and turns the two back into a value on
 * reading. PlaceOf maps a row and column to a page and a cell; Store picks the kind and fills the
 * slot, and Load switches on that kind to undo it. A slot holds the number itself, a reference
 * into the text pool, or an index into overflow_, so pages, pool and overflow list are emptied
 * together. Overwriting a cell leaves its old text or overflow value in place until Clear.
 */
#include "data/row_store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <type_traits>
#include <variant>

namespace data {
namespace {

// The kind decides how Load reads the slot. Values from kNumeric (16) up carry a scale, so a new
// kind has to go before it.
enum Kind : std::uint8_t {
  kNull,
  kBool,
  kInt16,
  kInt32,
  kInt64,
  kFloat,
  kDouble,
  kText,
  kEmptyText,
  kBytes,
  kEmptyBytes,
  kDate,
  kTime,
  kTimestamp,
  kBlobId,
  kOverflow,
  kNumeric,  // kNumeric + n: scale -n
};
// The kind is one byte: with kNumeric at 16, scales 0 to -239 fit, and any other scale goes to
// overflow_.
constexpr int kMaxPackedScale = 255 - kNumeric;

// Pages hold 16, 32, ... 1024 rows, then 1024 each.
constexpr std::size_t kFirstPageRows = 16;
// Pages 0 to 6 double in size; from page 7 on the size is fixed.
constexpr std::size_t kGrowingPages = 7;
constexpr std::size_t kPageRows = kFirstPageRows << (kGrowingPages - 1);
// Rows in all the doubling pages together: 16 * 127 = 2032, so row 2032 is the first of page 7.
constexpr std::size_t kGrowingRows = kFirstPageRows * ((std::size_t{1} << kGrowingPages) - 1);

std::size_t PageRows(std::size_t page) {
  return page < kGrowingPages ? kFirstPageRows << page : kPageRows;
}

// Text chunks of 1 KB doubling up to 1 MB; a reference holds the chunk, the offset in it and the
// length.
constexpr std::size_t kFirstChunk = 1024;
// From the top bit down, a reference is the chunk index, 20 bits of offset and 24 bits of length.
constexpr std::size_t kOffsetBits = 20;
// An offset has to fit its 20 bits, so no chunk may be larger than this.
constexpr std::size_t kMaxChunk = std::size_t{1} << kOffsetBits;
constexpr std::uint64_t kLengthBits = 24;
// The table size has to stay a power of two, because probing masks the hash with size - 1.
constexpr std::size_t kFirstTable = 64;
// Longer texts are rare (notes, descriptions): they stay values of their own.
constexpr std::size_t kMaxPooledText = 64 * 1024;

// A tick is 1/10000 of a second, the unit of fb::Time's fraction, which makes 864000000 a day.
constexpr std::int64_t kTicksADay = 86400LL * 10000;

// Days from 1970-01-01 of a proleptic Gregorian date (exact for every year).
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Years are counted from March, so the leap day is the last day of its year and shifts no month
  // after it.
  y -= m <= 2 ? 1 : 0;
  // Rounds down for negative years too, which keeps yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Day of the March-based year: March 1 gives 0, January 1 gives (153 * 10 + 2) / 5 = 306.
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days; 719468 is the distance from 0000-03-01 to 1970-01-01, which
  // therefore comes out as 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, by the same March-based 400-year eras.
fb::Date CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term is for day 146096, the final one
  // of an era, which would otherwise give year 400 instead of 399.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

// A date that round-trips through its day number; out-of-range fields stay values of their own.
bool PackDate(const fb::Date& date, std::int64_t& days) {
  // The year limit also keeps a timestamp's ticks far inside 64 bits: about 3.7e8 days times
  // 8.64e8 ticks is near 3.2e17.
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 || date.year < -1000000 ||
      date.year > 1000000) {
    return false;
  }
  days = DaysFromCivil(date.year, date.month, date.day);
  // Catches days the month does not have: 2023-02-31 comes back as 2023-03-03, so it is not
  // packed.
  return CivilFromDays(days) == date;
}

// The largest result, 23:59:59.9999, is 863999999, one less than kTicksADay, so a timestamp splits
// back into day and time without doubt.
bool PackTime(const fb::Time& time, std::int64_t& ticks) {
  if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
      time.second > 59 || time.fraction < 0 || time.fraction > 9999) {
    return false;
  }
  ticks = ((time.hour * 60LL + time.minute) * 60 + time.second) * 10000 + time.fraction;
  return true;
}

// Expects ticks within one day, not negative, and peels the fields off from the smallest unit up.
fb::Time UnpackTime(std::int64_t ticks) {
  fb::Time time;
  time.fraction = static_cast<int>(ticks % 10000);
  ticks /= 10000;
  time.second = static_cast<int>(ticks % 60);
  ticks /= 60;
  time.minute = static_cast<int>(ticks % 60);
  time.hour = static_cast<int>(ticks / 60);
  return time;
}

// Rounds down where C++ division rounds toward zero: -1 tick is day -1 with 863999999 ticks left,
// the last moment of 1969-12-31.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

}  // namespace

// --- texts ----------------------------------------------------------------------------------------

std::uint64_t RowStore::TextPool::Intern(std::string_view text) {
  // 0 also marks a free table entry. It cannot be a real reference, since a pooled text has a
  // length of at least 1 in the low bits.
  if (text.empty() || text.size() > kMaxPooledText) {
    return 0;
  }
  // Keeps the table at most three quarters full, and makes it on first use. The probe below has no
  // other end than a match or a free entry, so one must exist.
  if ((entries_ + 1) * 4 > table_.size() * 3) {
    Grow();
  }
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = std::hash<std::string_view>{}(text)&mask;; i = (i + 1) & mask) {
    if (table_[i] == 0) {
      table_[i] = Append(text);
      ++entries_;
      return table_[i];
    }
    // Different texts may share a hash or a run of entries, so the text itself decides.
    if (Text(table_[i]) == text) {
      return table_[i];
    }
  }
}

std::uint64_t RowStore::TextPool::Append(std::string_view text) {
  // A text never spans two chunks; what is left of the old chunk stays unused.
  if (chunks_.empty() || used_ + text.size() > last_size_) {
    last_size_ = chunks_.empty() ? kFirstChunk : std::min(last_size_ * 2, kMaxChunk);
    // A text larger than the next size gets a chunk of its own length: a first text of 5000 bytes
    // makes a 5000-byte chunk, and the one after it has 10000.
    last_size_ = std::max(last_size_, text.size());
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(last_size_));
    used_ = 0;
  }
  std::memcpy(chunks_.back().get() + used_, text.data(), text.size());
  // used_ is below 2^20 here, since the text has at least one byte and fits the chunk, so the two
  // parts do not overlap.
  const std::uint64_t place = static_cast<std::uint64_t>(chunks_.size() - 1) << kOffsetBits | used_;
  used_ += text.size();
  return place << kLengthBits | text.size();
}

// The view points into the chunk and holds until Clear.
std::string_view RowStore::TextPool::Text(std::uint64_t ref) const {
  const std::uint64_t place = ref >> kLengthBits;
  const std::size_t length = ref & ((std::uint64_t{1} << kLengthBits) - 1);
  return {chunks_[place >> kOffsetBits].get() + (place & (kMaxChunk - 1)), length};
}

void RowStore::TextPool::Grow() {
  std::vector<std::uint64_t> old = std::move(table_);
  table_.assign(old.empty() ? kFirstTable : old.size() * 2, 0);
  const std::size_t mask = table_.size() - 1;
  for (const std::uint64_t ref : old) {
    if (ref == 0) {
      continue;
    }
    // Hashes are not stored, so each is taken again from the text; the old position means nothing
    // under the new mask.
    std::size_t i = std::hash<std::string_view>{}(Text(ref)) & mask;
    // The texts in the table are distinct, so the first free entry will do without comparing.
    while (table_[i] != 0) {
      i = (i + 1) & mask;
    }
    table_[i] = ref;
  }
}

void RowStore::TextPool::Clear() {
  if (chunks_.size() > 1) {
    chunks_.resize(1);
    // The first chunk may be larger than this but never smaller, so the lower limit stays within
    // it.
    last_size_ = kFirstChunk;
  }
  used_ = 0;
  // A grown table is dropped, and the next Intern starts again at kFirstTable; a small one is
  // zeroed and reused.
  if (table_.size() > kFirstTable) {
    table_.clear();
  } else {
    std::fill(table_.begin(), table_.end(), 0);
  }
  entries_ = 0;
}

// --- rows -----------------------------------------------------------------------------------------

RowStore::RowId RowStore::Add(std::span<const fb::Value> values) {
  const auto row = static_cast<RowId>(size_);
  // Rows are added one at a time, so the page is either there already or the next one to make.
  const std::size_t page = PlaceOf(row, 0).page;
  if (page == pages_.size()) {
    // The payload starts uninitialised, because Set writes every cell of a row before the row can
    // be read.
    const std::size_t cells = PageRows(page) * columns_;
    pages_.push_back(
        {std::make_unique_for_overwrite<std::uint64_t[]>(cells), std::make_unique<std::uint8_t[]>(cells)});
  }
  ++size_;
  Set(row, values);
  return row;
}

void RowStore::Set(RowId row, std::span<const fb::Value> values) {
  Place place = PlaceOf(row, 0);
  for (std::size_t column = 0; column < columns_; ++column, ++place.cell) {
    // The cells of a row lie side by side, so one PlaceOf serves the whole row.
    Store(place, column < values.size() ? values[column] : fb::Value());
  }
}

fb::Value RowStore::Get(RowId row, std::size_t column) const {
  return Load(PlaceOf(row, column));
}

std::vector<fb::Value> RowStore::GetRow(RowId row) const {
  std::vector<fb::Value> values;
  values.reserve(columns_);
  for (std::size_t column = 0; column < columns_; ++column) {
    values.push_back(Get(row, column));
  }
  return values;
}

// Looks at the kind alone where it can, so no text is copied out just to test for NULL.
bool RowStore::IsNull(RowId row, std::size_t column) const {
  const Place place = PlaceOf(row, column);
  const std::uint8_t kind = pages_[place.page].kinds[place.cell];
  return kind == kNull || (kind == kOverflow && overflow_[pages_[place.page].payload[place.cell]].IsNull());
}

void RowStore::Clear() {
  size_ = 0;
  // The kept page still has old kinds and slots; Add overwrites a row's cells before its id is
  // given out.
  pages_.resize(std::min<std::size_t>(pages_.size(), 1));
  texts_.Clear();
  overflow_.clear();
}

void RowStore::Reset(std::size_t columns) {
  Clear();
  if (columns != columns_) {
    // A page is sized for its column count, so even the first one cannot be kept for another
    // count.
    pages_.clear();
  }
  columns_ = columns;
}

RowStore::Place RowStore::PlaceOf(RowId row, std::size_t column) const {
  const std::size_t r = row;
  if (r < kGrowingRows) {
    // Page p starts at row 16 * (2^p - 1). Row 50 gives 50 / 16 + 1 = 4, three bits wide, so page
    // 2, which starts at row 48; with 5 columns its first cell is 2 * 5 = 10.
    const std::size_t page = static_cast<std::size_t>(std::bit_width(r / kFirstPageRows + 1)) - 1;
    const std::size_t first = kFirstPageRows * ((std::size_t{1} << page) - 1);
    return {page, (r - first) * columns_ + column};
  }
  // Row 4000 is 1968 past the doubling pages: page 7 + 1 = 8, row 944 in it.
  const std::size_t past = r - kGrowingRows;
  return {kGrowingPages + past / kPageRows, (past % kPageRows) * columns_ + column};
}

void RowStore::Store(Place place, const fb::Value& value) {
  std::uint64_t slot = 0;
  // The visitor fills slot and returns the kind. A branch that cannot pack its value returns
  // nothing and falls through to the overflow code at the end.
  const std::uint8_t kind = std::visit(
      [&](const auto& v) -> std::uint8_t {
        using T = std::decay_t<decltype(v)>;
        std::int64_t packed = 0;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return kNull;
        } else if constexpr (std::is_same_v<T, bool>) {
          slot = v ? 1 : 0;
          return kBool;
        } else if constexpr (std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t> ||
                             std::is_same_v<T, std::int64_t>) {
          // Widened with its sign, so that Load gets a negative number back by narrowing.
          slot = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
          return std::is_same_v<T, std::int16_t> ? kInt16
                                                 : (std::is_same_v<T, std::int32_t> ? kInt32 : kInt64);
        } else if constexpr (std::is_same_v<T, float>) {
          // The bits are kept, not the number, so negative zero and NaN survive.
          slot = std::bit_cast<std::uint32_t>(v);
          return kFloat;
        } else if constexpr (std::is_same_v<T, double>) {
          slot = std::bit_cast<std::uint64_t>(v);
          return kDouble;
        } else if constexpr (std::is_same_v<T, fb::Numeric>) {
          // 12.34 held as 1234 with scale -2 gets slot 1234 and kind 16 + 2 = 18.
          if (v.scale <= 0 && -v.scale <= kMaxPackedScale) {
            slot = static_cast<std::uint64_t>(v.value);
            return static_cast<std::uint8_t>(kNumeric - v.scale);
          }
        } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, fb::Bytes>) {
          const std::string& text = [&]() -> const std::string& {
            if constexpr (std::is_same_v<T, std::string>) {
              return v;
            } else {
              return v.data;
            }
          }();
          constexpr bool is_text = std::is_same_v<T, std::string>;
          // The pool refuses empty texts, so they have kinds of their own that need no slot.
          if (text.empty()) {
            return is_text ? kEmptyText : kEmptyBytes;
          }
          // 0 here means the text is too long for the pool; slot is then set again below.
          if ((slot = texts_.Intern(text)) != 0) {
            return is_text ? kText : kBytes;
          }
        } else if constexpr (std::is_same_v<T, fb::Date>) {
          if (PackDate(v, packed)) {
            slot = static_cast<std::uint64_t>(packed);
            return kDate;
          }
        } else if constexpr (std::is_same_v<T, fb::Time>) {
          if (PackTime(v, packed)) {
            slot = static_cast<std::uint64_t>(packed);
            return kTime;
          }
        } else if constexpr (std::is_same_v<T, fb::Timestamp>) {
          std::int64_t ticks = 0;
          if (PackDate(v.date, packed) && PackTime(v.time, ticks)) {
            // One second into 1970-01-02 is 1 * 864000000 + 10000. Days before 1970 make the sum
            // negative, which Load undoes with FloorDiv.
            slot = static_cast<std::uint64_t>(packed * kTicksADay + ticks);
            return kTimestamp;
          }
        } else if constexpr (std::is_same_v<T, fb::BlobId>) {
          slot = std::uint64_t{v.high} << 32 | v.low;
          return kBlobId;
        }
        // The slot is the value's index. Storing such a value over another adds a new entry rather
        // than reusing the old one.
        slot = overflow_.size();
        overflow_.push_back(value);
        return kOverflow;
      },
      value.storage());
  pages_[place.page].payload[place.cell] = slot;
  pages_[place.page].kinds[place.cell] = kind;
}

fb::Value RowStore::Load(Place place) const {
  const std::uint64_t slot = pages_[place.page].payload[place.cell];
  const auto number = static_cast<std::int64_t>(slot);
  switch (const std::uint8_t kind = pages_[place.page].kinds[place.cell]) {
    case kNull:
      return {};
    case kBool:
      return fb::Value(slot != 0);
    case kInt16:
      return fb::Value(static_cast<std::int16_t>(number));
    case kInt32:
      return fb::Value(static_cast<std::int32_t>(number));
    case kInt64:
      return fb::Value(number);
    case kFloat:
      return fb::Value(std::bit_cast<float>(static_cast<std::uint32_t>(slot)));
    case kDouble:
      return fb::Value(std::bit_cast<double>(slot));
    case kText:
      return fb::Value(std::string(texts_.Text(slot)));
    case kEmptyText:
      return fb::Value(std::string());
    case kBytes:
      return fb::Value(fb::Bytes{std::string(texts_.Text(slot))});
    case kEmptyBytes:
      return fb::Value(fb::Bytes{});
    case kDate:
      return fb::Value(CivilFromDays(number));
    case kTime:
      return fb::Value(UnpackTime(number));
    case kTimestamp: {
      // Rounding down leaves a time part of 0 to 863999999 ticks, as UnpackTime needs, before 1970
      // too.
      const std::int64_t days = FloorDiv(number, kTicksADay);
      return fb::Value(fb::Timestamp{CivilFromDays(days), UnpackTime(number - days * kTicksADay)});
    }
    case kBlobId:
      return fb::Value(fb::BlobId{static_cast<std::uint32_t>(slot >> 32), static_cast<std::uint32_t>(slot)});
    case kOverflow:
      return overflow_[slot];
    default:
      // Every kind from kNumeric up lands here: kind 18 gives scale -2.
      return fb::Value(fb::Numeric{number, -(kind - kNumeric)});
  }
}

}  // namespace data
