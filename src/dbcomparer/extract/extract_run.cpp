/*
 * Supplies the readers with row access and with clean-up of what the system tables return.
 * ForEachRow runs a query and shows each record through a Row, whose getters turn NULL into an
 * empty string or 0. The remaining functions work out a column's declared numeric type, load array
 * bounds and bring stored source texts into a uniform shape.
 */
#include "dbcomparer/extract/extract_run.h"

#include <algorithm>

#include "base/text/ascii_case.h"
#include "base/text/line_ends.h"
#include "base/text/utf8.h"
#include "dbcomparer/model/column.h"
#include "fb/field_type_codes.h"

namespace dbc {
namespace {

// The number of decimal digits the storage type can hold in full: a SMALLINT reaches 32767, so
// 9999 fits but 99999 does not, giving 4. Other types keep the precision passed in.
int MaxPrecision(fb::FieldTypeCode field_type, int precision) {
  switch (field_type) {
    case fb::FieldTypeCode::kSmallint:
      return 4;
    case fb::FieldTypeCode::kInteger:
      return 9;
    case fb::FieldTypeCode::kBigint:
      return 18;
    case fb::FieldTypeCode::kInt128:
      return 38;
    case fb::FieldTypeCode::kDouble:
      return 15;
    default:
      return precision;
  }
}

}  // namespace

bool Row::IsNull(std::string_view column) const {
  return query_.FieldByName(column).IsNull();
}

std::string Row::Text(std::string_view column) const {
  return base::Trim(Raw(column));
}

// Keeps surrounding blanks, which Text strips.
std::string Row::Raw(std::string_view column) const {
  const fb::Value value = query_.FieldByName(column);
  return value.IsNull() ? std::string() : value.AsString();
}

std::int64_t Row::Int(std::string_view column) const {
  const fb::Value value = query_.FieldByName(column);
  return value.IsNull() ? 0 : value.AsInt64();
}

// Each call has its own query, so a visitor may start another one. If the visitor throws,
// destroying the query closes the cursor.
void TExtractRun::ForEachRow(const std::string& sql, const std::map<std::string, fb::Value>& params,
                             const std::function<void(const Row&)>& visit) {
  auto query = Connection.CreateQuery();
  if (query == nullptr) {
    throw std::runtime_error("the connection is not open");
  }
  query->SQL = sql;
  query->Params = params;
  // One Row serves the whole loop and reads whatever record the cursor is on, so a visitor must
  // copy values rather than keep it.
  const Row row(*query);
  for (query->Open(); !query->Eof(); query->Next()) {
    visit(row);
  }
  query->Close();
}

// Scale is stored as a negative number. An INTEGER with sub-type 1, precision 9 and scale -2
// becomes NUMERIC with precision 9 and scale 2, with INTEGER kept as BaseFieldType.
void ResolveNumericType(TFldData& column, fb::FieldTypeCode field_type, int sub_type, bool has_precision,
                        const Row& row, std::string_view scale_column, std::string_view precision_column,
                        bool dialect3_capable) {
  const bool eligible = field_type == fb::FieldTypeCode::kSmallint ||
                        field_type == fb::FieldTypeCode::kInteger ||
                        field_type == fb::FieldTypeCode::kDouble ||
                        (field_type == fb::FieldTypeCode::kBigint && dialect3_capable);
  const int scale = static_cast<int>(row.Int(scale_column));
  bool resolved = false;
  if (has_precision) {
    int precision = static_cast<int>(row.Int(precision_column));
    column.Precision = precision;
    if (eligible && precision > 0) {
      // Caps the declared precision at what the storage holds: 10 on a SMALLINT becomes 4.
      precision = std::min(precision, MaxPrecision(field_type, precision));
      // Must be saved before FieldType is overwritten below.
      column.BaseFieldType = column.FieldType;
      if (sub_type == 1 || sub_type == 2) {
        column.FieldType = sub_type == 1 ? ftype::kNumeric : ftype::kDecimal;
        column.Precision = precision;
        column.Scale = -scale;
        resolved = true;
      }
    }
  } else {
    column.Precision = 0;
  }
  // Covers columns whose decimals show only in the scale: an INTEGER with scale -2, sub-type 0 and
  // no precision also becomes NUMERIC with precision 9 and scale 2.
  if (!resolved && scale < 0) {
    column.Precision = MaxPrecision(field_type, column.Precision);
    column.Scale = -scale;
    if (sub_type == 0) {
      column.BaseFieldType = column.FieldType;
      column.FieldType = ftype::kNumeric;
    }
  }
}

std::string RemoveSqlComments(std::string_view text, bool remove_line_comments) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    // Quoted text is copied whole, so comment marks inside it survive; a doubled quote does not
    // end it. Without a closing quote the rest of the text is copied.
    if (c == '\'' || c == '"') {
      std::size_t end = i + 1;
      while (end < text.size()) {
        if (text[end] == c) {
          if (end + 1 < text.size() && text[end + 1] == c) {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      end = std::min(end + 1, text.size());
      out.append(text.substr(i, end - i));
      i = end;
    } else if (text.substr(i, 2) == "/*") {
      const std::size_t close = text.find("*/", i + 2);
      i = close == std::string_view::npos ? text.size() : close + 2;
    } else if (remove_line_comments && text.substr(i, 2) == "--") {
      const std::size_t eol = text.find_first_of("\r\n", i);
      // Stops at the line end without consuming it, so the following line stays separate.
      i = eol == std::string_view::npos ? text.size() : eol;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

void ReadArrayDimensions(TExtractRun& run, TFldData& column) {
  // Cleared first, so reading a column again replaces its bounds; the order by keeps them in
  // dimension order.
  column.ArrayDims.clear();
  run.ForEachRow(
      "select DM.* from RDB$FIELD_DIMENSIONS DM where DM.RDB$FIELD_NAME = :FIELD_NAME order by "
      "DM.RDB$DIMENSION",
      {{"FIELD_NAME", fb::Value(column.AltCaption)}}, [&](const Row& row) {
        column.ArrayDims.emplace_back(static_cast<int>(row.Int("RDB$LOWER_BOUND")),
                                      static_cast<int>(row.Int("RDB$UPPER_BOUND")));
      });
}

// Reduces both "DEFAULT 0" and "= 0" to "0". Block comments go first, so one in front cannot hide
// the keyword.
std::string CleanDefaultSource(std::string_view text) {
  std::string clean = base::Trim(RemoveSqlComments(text, false));
  if (base::Utf8UpperCase(clean.substr(0, 8)) == "DEFAULT ") {
    clean.erase(0, 8);
  } else if (!clean.empty() && clean.front() == '=') {
    clean.erase(0, 1);
  }
  return base::Trim(clean);
}

// Texts that differ only in line ends or outer blanks come out equal.
std::string NormalizeSource(std::string_view text) {
  return base::Trim(base::WithCrLf(text));
}

}  // namespace dbc
