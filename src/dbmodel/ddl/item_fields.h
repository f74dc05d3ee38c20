/*
 * Saves and loads DDL items from tables that pair a chunk tag with a pointer to a member.
 * WriteItemFields walks the table and writes a chunk for each row, or one per entry for a list.
 * ReadItemFields goes the other way: for each chunk of the record it searches the table for the
 * tag and stores the value in the item. The row's form selects the stream call in both.
 */
#pragma once

#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/text/ascii_case.h"
#include "dbmodel/file/model_stream.h"

namespace dbm {

// One chunk of a DDL item's record bound to the member that holds it. A record is written in the
// order of its table and read by looking each tag up there.
template <typename T>
struct ItemField {
  // The form must fit the member's type, because std::get throws std::bad_variant_access on a
  // mismatch. It is needed besides the type since kText and kRawText both use a string member and
  // differ only in reading.
  enum class Form { kText, kRawText, kFlag, kInt32, kTextList, kDecimal64 };
  std::int16_t tag;
  Form form;
  std::variant<std::string T::*, bool T::*, std::int32_t T::*, std::vector<std::string> T::*,
               std::int64_t T::*>
      member;
};

template <typename T>
void WriteItemFields(const T& item, std::span<const ItemField<T>> fields, ModelWriter& out) {
  using Form = typename ItemField<T>::Form;
  for (const ItemField<T>& field : fields) {
    switch (field.form) {
      case Form::kText:
      case Form::kRawText:
        out.Text(field.tag, item.*std::get<std::string T::*>(field.member));
        break;
      case Form::kFlag:
        out.Flag(field.tag, item.*std::get<bool T::*>(field.member));
        break;
      case Form::kInt32:
        out.Int32(field.tag, item.*std::get<std::int32_t T::*>(field.member));
        break;
      case Form::kTextList:
        // An empty list writes no chunk at all.
        for (const std::string& text : item.*std::get<std::vector<std::string> T::*>(field.member)) {
          out.Text(field.tag, text);
        }
        break;
      case Form::kDecimal64:
        out.Text(field.tag, std::to_string(item.*std::get<std::int64_t T::*>(field.member)));
        break;
    }
  }
}

// A signed decimal number of up to 64 bits; anything else reads as 0.
inline std::int64_t ParseDecimal64(std::string_view text) {
  text = base::TrimView(text);
  std::int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed: "-12" gives -12, while "12x", an empty text, a leading plus
  // sign or a number beyond 64 bits gives 0.
  return result.ec == std::errc() && result.ptr == text.data() + text.size() ? value : 0;
}

template <typename T>
void ReadItemFields(T& item, std::span<const ItemField<T>> fields, const ModelReader& in,
                    const Chunk& record) {
  using Form = typename ItemField<T>::Form;
  in.ReadRecord(record, [&](const Chunk& chunk) {
    for (const ItemField<T>& field : fields) {
      // A chunk whose tag matches no row is ignored.
      if (field.tag != chunk.tag) {
        continue;
      }
      switch (field.form) {
        case Form::kText:
          item.*std::get<std::string T::*>(field.member) = in.Text(chunk);
          break;
        case Form::kRawText:
          item.*std::get<std::string T::*>(field.member) = in.RawText(chunk);
          break;
        case Form::kFlag:
          item.*std::get<bool T::*>(field.member) = in.Flag(chunk);
          break;
        case Form::kInt32:
          item.*std::get<std::int32_t T::*>(field.member) = in.Int32(chunk);
          break;
        // Repeated chunks add up in a list; with the other forms the last one wins.
        case Form::kTextList:
          (item.*std::get<std::vector<std::string> T::*>(field.member)).push_back(in.Text(chunk));
          break;
        case Form::kDecimal64:
          item.*std::get<std::int64_t T::*>(field.member) = ParseDecimal64(in.Text(chunk));
          break;
      }
      // Ends the work on this chunk only, so the first row with the tag takes it.
      return;
    }
  });
}

}  // namespace dbm
