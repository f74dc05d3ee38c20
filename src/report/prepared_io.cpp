/*
 * Turns a prepared report into a flat byte string and back. Writer appends fixed-width numbers and
 * length-prefixed strings, and Reader takes them off in the same order, so a write function and
 * its reading counterpart must change together. The stream is a magic, a version and the report
 * name, then a page count and, for each page, its size, an item count and tagged items. Reader's
 * checks all end in the same ReportError, so a load never returns part of a report.
 */
#include "report/prepared_io.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "report/report_value.h"

namespace report {
namespace {

// These eight bytes open the data, followed by the version; the loader refuses a mismatch in
// either.
constexpr std::string_view kMagic = "TORNELPR";
constexpr std::uint32_t kFormatVersion = 1;
// Nothing a report lays out comes near these; larger values could only make the exports allocate
// without bound.
constexpr double kMaxLengthMm = 5000;
constexpr double kMaxFontSize = 1000;

// kTextWithValue: a text followed by its band's role and its typed value (files before it have kText);
// kTextContinued: the same, a later line of the text box before it.
enum class ItemTag : std::uint8_t {
  // The numbers are stored in saved reports, so an existing one must keep its meaning.
  kText = 1,
  kLine = 2,
  kRect = 3,
  kImage = 4,
  kTextWithValue = 5,
  kTextContinued = 6
};

// Little-endian throughout, whatever the machine.
class Writer {
 public:
  void U8(std::uint8_t v) { out_ += static_cast<char>(v); }
  void U32(std::uint32_t v) {
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) {
      out_ += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
  }
  void F64(double v) {
    // The bit pattern is stored, not a decimal text, so a double comes back exactly as it was.
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) {
      out_ += static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
  }
  // The length counts bytes and there is no terminator, so picture data with zero bytes goes
  // through the same way as text.
  void Str(std::string_view s) {
    U32(static_cast<std::uint32_t>(s.size()));
    out_ += s;
  }
  void Raw(std::string_view s) { out_ += s; }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// Holds a view of the caller's bytes, which must outlive the reader; Str copies, so the loaded
// report does not depend on them.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  [[noreturn]] static void Fail() { throw ReportError("the data is not a prepared report"); }

  std::string_view Take(std::size_t n) {
    // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + n could for a huge
    // n.
    if (n > in_.size() - pos_) {
      Fail();
    }
    const std::string_view piece = in_.substr(pos_, n);
    pos_ += n;
    return piece;
  }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Take(1)[0]); }
  std::uint32_t U32() {
    const std::string_view b = Take(4);
    std::uint32_t v = 0;
    // Starts at the last byte, the most significant one, and shifts it up as the others follow.
    for (int i = 3; i >= 0; --i) {
      v = (v << 8) | static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)]);
    }
    return v;
  }
  // A length: finite and within the paper's reach.
  double F64() {
    const double v = Number();
    // Only the magnitude is limited: -10 passes, 5001 fails.
    if (!(std::abs(v) <= kMaxLengthMm)) {
      Fail();
    }
    return v;
  }
  // Any finite number (a sum of a report).
  double Number() {
    const std::string_view b = Take(8);
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) {
      bits = (bits << 8) | static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)]);
    }
    const double v = std::bit_cast<double>(bits);
    if (!std::isfinite(v)) {
      Fail();
    }
    return v;
  }
  std::string Str() { return std::string(Take(U32())); }
  // A count of things each at least `min_size` bytes long, checked against what is left, so that a
  // forged count cannot make the loader reserve memory the data does not hold.
  std::uint32_t Count(std::size_t min_size) {
    const std::uint32_t n = U32();
    // Dividing what is left avoids an overflowing product: with 100 bytes left and a min_size of
    // 20, a count of 5 passes and 6 fails.
    if (n > (in_.size() - pos_) / min_size) {
      Fail();
    }
    return n;
  }
  bool AtEnd() const { return pos_ == in_.size(); }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
};

void WriteRect(Writer& w, const Rect& r) {
  w.F64(r.left);
  w.F64(r.top);
  w.F64(r.width);
  w.F64(r.height);
}

Rect ReadRect(Reader& r) {
  Rect rect;
  rect.left = r.F64();
  rect.top = r.F64();
  rect.width = r.F64();
  rect.height = r.F64();
  return rect;
}

void WriteItem(Writer& w, const TextItem& item) {
  // Plain body text keeps the short kText form. A continued line always gets the extra fields,
  // because its tag tells the reader to expect them.
  const bool extras = item.typed || item.role != BandRole::kBody || item.continued;
  w.U8(static_cast<std::uint8_t>(item.continued ? ItemTag::kTextContinued
                                 : extras       ? ItemTag::kTextWithValue
                                                : ItemTag::kText));
  WriteRect(w, {item.left, item.top, item.width, item.height});
  w.Str(item.text);
  w.Str(item.font.family);
  w.F64(item.font.size);
  // One bit for each style: bold and underline together give 1 + 4 = 5, and all three give 7, the
  // highest value the reader accepts.
  w.U8(static_cast<std::uint8_t>((item.font.bold ? 1 : 0) | (item.font.italic ? 2 : 0) |
                                 (item.font.underline ? 4 : 0)));
  w.U8(static_cast<std::uint8_t>(item.align));
  w.U32(item.color);
  if (extras) {
    w.U8(static_cast<std::uint8_t>(item.role));
    // 0 means no typed value; otherwise the kind plus one, so 1 is a number and 2 a date.
    w.U8(item.typed ? 1 + static_cast<std::uint8_t>(item.typed->kind) : 0);
    if (item.typed) {
      w.F64(item.typed->value);
      w.Str(item.typed->pattern);
    }
  }
}

void WriteItem(Writer& w, const LineItem& item) {
  w.U8(static_cast<std::uint8_t>(ItemTag::kLine));
  // The four rectangle slots carry the two end points here; the last two are x2 and y2, not a
  // width and height.
  WriteRect(w, {item.x1, item.y1, item.x2, item.y2});
  w.F64(item.thickness);
  w.U32(item.color);
}

void WriteItem(Writer& w, const RectItem& item) {
  w.U8(static_cast<std::uint8_t>(ItemTag::kRect));
  WriteRect(w, item.bounds);
  w.F64(item.thickness);
  w.U32(item.color);
  // The flag tells a black fill (colour 0) from no fill. The colour is written in both cases, so
  // the record has a fixed length.
  w.U8(item.fill ? 1 : 0);
  w.U32(item.fill.value_or(0));
}

void WriteItem(Writer& w, const ImageItem& item) {
  w.U8(static_cast<std::uint8_t>(ItemTag::kImage));
  WriteRect(w, item.bounds);
  w.U8(item.keep_aspect ? 1 : 0);
  w.Str(item.data);
}

PageItem ReadItem(Reader& r) {
  const std::uint8_t tag = r.U8();
  // A byte that matches no tag falls out of the switch to the Fail at the end.
  switch (static_cast<ItemTag>(tag)) {
    case ItemTag::kText:
    case ItemTag::kTextWithValue:
    case ItemTag::kTextContinued: {
      const bool extras = static_cast<ItemTag>(tag) != ItemTag::kText;
      TextItem item;
      item.continued = static_cast<ItemTag>(tag) == ItemTag::kTextContinued;
      const Rect box = ReadRect(r);
      item.left = box.left;
      item.top = box.top;
      item.width = box.width;
      item.height = box.height;
      item.text = r.Str();
      item.font.family = r.Str();
      item.font.size = r.F64();
      const std::uint8_t style = r.U8();
      const std::uint8_t align = r.U8();
      // Checked before the casts below, so that an undefined alignment never gets into an item.
      if (style > 7 || align > static_cast<std::uint8_t>(HAlign::kRight) || item.font.size <= 0 ||
          item.font.size > kMaxFontSize) {
        Reader::Fail();
      }
      item.font.bold = (style & 1) != 0;
      item.font.italic = (style & 2) != 0;
      item.font.underline = (style & 4) != 0;
      item.align = static_cast<HAlign>(align);
      item.color = r.U32();
      if (extras) {
        const std::uint8_t role = r.U8();
        const std::uint8_t typed = r.U8();
        if (role > static_cast<std::uint8_t>(BandRole::kPageFooter) || typed > 2) {
          Reader::Fail();
        }
        item.role = static_cast<BandRole>(role);
        if (typed > 0) {
          // Read with Number, not F64: a total may well exceed the 5000 allowed for a length.
          const double value = r.Number();
          item.typed = TypedValue{static_cast<TypedValue::Kind>(typed - 1), value, r.Str()};
        }
      }
      return item;
    }
    case ItemTag::kLine: {
      const Rect ends = ReadRect(r);
      LineItem item{ends.left, ends.top, ends.width, ends.height};
      item.thickness = r.F64();
      item.color = r.U32();
      return item;
    }
    case ItemTag::kRect: {
      RectItem item;
      item.bounds = ReadRect(r);
      item.thickness = r.F64();
      item.color = r.U32();
      const std::uint8_t has_fill = r.U8();
      const std::uint32_t fill = r.U32();
      if (has_fill > 1) {
        Reader::Fail();
      }
      if (has_fill == 1) {
        item.fill = fill;
      }
      return item;
    }
    case ItemTag::kImage: {
      ImageItem item;
      item.bounds = ReadRect(r);
      const std::uint8_t keep = r.U8();
      if (keep > 1) {
        Reader::Fail();
      }
      item.keep_aspect = keep == 1;
      item.data = r.Str();
      return item;
    }
  }
  Reader::Fail();
}

}  // namespace

// The size limits are applied on loading, not here. data_bands and data_rows are not written, so
// they are 0 in a loaded report.
std::string SavePreparedReport(const PreparedReport& report) {
  Writer w;
  w.Raw(kMagic);
  w.U32(kFormatVersion);
  w.Str(report.name);
  w.U32(static_cast<std::uint32_t>(report.pages.size()));
  for (const PreparedPage& page : report.pages) {
    w.F64(page.width);
    w.F64(page.height);
    w.U32(static_cast<std::uint32_t>(page.items.size()));
    for (const PageItem& item : page.items) {
      std::visit([&](const auto& i) { WriteItem(w, i); }, item);
    }
  }
  return w.Take();
}

PreparedReport LoadPreparedReport(std::string_view bytes) {
  Reader r(bytes);
  if (r.Take(kMagic.size()) != kMagic || r.U32() != kFormatVersion) {
    Reader::Fail();
  }
  PreparedReport report;
  report.name = r.Str();
  // A page is at least its two sizes and its item count; an item at least its tag and box.
  const std::uint32_t pages = r.Count(20);
  // Count has bounded this by the bytes left, at 8 + 8 + 4 = 20 a page.
  report.pages.reserve(pages);
  for (std::uint32_t p = 0; p < pages; ++p) {
    PreparedPage page;
    page.width = r.F64();
    page.height = r.F64();
    if (page.width <= 0 || page.height <= 0) {
      Reader::Fail();
    }
    // One tag byte and four doubles: 1 + 4 * 8 = 33.
    const std::uint32_t items = r.Count(33);
    page.items.reserve(items);
    for (std::uint32_t i = 0; i < items; ++i) {
      page.items.push_back(ReadItem(r));
    }
    report.pages.push_back(std::move(page));
  }
  // Bytes left over after the last page also make the data invalid.
  if (!r.AtEnd()) {
    Reader::Fail();
  }
  return report;
}

}  // namespace report
