/*
 * Turns the current values of a block's output variables into one text line or one INSERT
 * statement per row and hands it to the shared OutputState. WriteRow picks the form from
 * options_.kind; both forms render a value through FormattedValue and then add their own null
 * text, decimal separator or quotes. The first row also fixes what later rows reuse: the column
 * widths for text, the INSERT head for SQL. The variables must therefore keep their order, names
 * and types between rows. Finish belongs after the last row.
 */
#include "scriptrunner/engine/execution/block_output.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/numbers/decimal.h"
#include "base/numbers/format_settings.h"
#include "base/time/date_serial.h"
#include "base/time/format_datetime.h"
#include "scriptrunner/block/vm/variables.h"
#include "scriptrunner/toolbox/ib_dates.h"
#include "sql/format/sql_quoting.h"

namespace qvs {
namespace {

constexpr const char* kCommitLines = "\r\nCOMMIT WORK;\r\n\r\n";

bool IsTextType(int type) {
  return type == kTypeChar || type == kTypeVarChar;
}

// The least width of a column in undelimited text, wide enough for the longest plain value: 6
// holds -32768, 11 holds -2147483648 and the default 20 holds the lowest 64-bit integer. A
// character column gets 2 more for its quotes. Nothing is cut to this width; a longer value just
// pushes the row out.
std::size_t TypeWidth(const TVar& var, char quote) {
  switch (var.data_type) {
    case kTypeSmallInt:
    case kTypeBooleanOld:
    case kTypeBoolean:
      return 6;
    case kTypeInteger:
      return var.scale != 0 ? 20 : 11;
    case kTypeTime:
      return 16;
    case kTypeChar:
    case kTypeVarChar:
      return static_cast<std::size_t>(std::max(var.length, 0)) + (quote != 0 ? 2 : 0);
    case kTypeTimestamp:
      return 36;
    default:
      return 20;
  }
}

// A scaled number in the general floating-point text, which holds 15 significant digits; an exact
// value with more keeps all of them.
std::string ScaledNumberText(const Variant& value) {
  if (value.Type() == VarType::kDecimal) {
    const base::Decimal& exact = value.DecimalValue();
    // Negated as an unsigned number, because the lowest 64-bit value has no positive counterpart
    // in the signed type.
    std::uint64_t digits = exact.Mantissa() < 0 ? 0 - static_cast<std::uint64_t>(exact.Mantissa())
                                                : static_cast<std::uint64_t>(exact.Mantissa());
    // Trailing zeros don't count as significant: a mantissa of 1234500 is judged as 12345. The
    // test for 0 keeps a zero value from looping for ever.
    while (digits != 0 && digits % 10 == 0) {
      digits /= 10;
    }
    if (digits >= 1'000'000'000'000'000) {  // 16 digits or more
      std::string text = exact.ToString();
      // Zeros are cut only behind a decimal point, as those of a whole number carry its size.
      // 1234567890123456.70 becomes 1234567890123456.7, and 1234567890123456.00 loses its point as
      // well.
      if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
          text.pop_back();
        }
      }
      return text;
    }
  }
  return ShortestDoubleText(value.ToDouble());
}

}  // namespace

// Keeps references to the state, its options and the keyword list, and plain pointers to the
// variables, so all of them must outlive this object. Each row reads the variables anew.
BlockOutput::BlockOutput(OutputState& state, std::vector<TVar*> vars, int dialect,
                         const std::vector<std::string>& keywords)
    : state_(state),
      options_(state.options),
      vars_(std::move(vars)),
      dialect_(dialect),
      keywords_(keywords) {}

void BlockOutput::WriteRow() {
  if (options_.kind == kOutputText) {
    WriteTextRow();
  } else {
    WriteSqlRow();
  }
  // Cleared only after the row is written, since both writers test it to build their header or
  // INSERT head.
  first_row_ = false;
}

void BlockOutput::Finish() {
  if (options_.kind != kOutputText && state_.Active()) {
    state_.Write(kCommitLines);
  }
  state_.Flush();
}

// The value's text before the caller's finishing touches; null and empty values are handled by the
// callers beforehand. `sql` matters for character types only.
std::string BlockOutput::FormattedValue(const TVar& var, bool sql) const {
  const Variant& value = var.Value();
  const base::FormatSettings& settings = base::DefaultFormatSettings();
  switch (var.data_type) {
    case kTypeSmallInt:
    case kTypeInteger:
    case kTypeBigInt:
      if (var.scale != 0) {
        return ScaledNumberText(value);
      }
      return value.IsMarked() ? value.StringValue() : std::to_string(value.ToInt64());
    case kTypeFloat:
    case kTypeDouble:
      return ShortestDoubleText(value.ToDouble());
    case kTypeDate:
      return options_.date_format.empty()
                 ? DateToIBStr(value.ToDateTime())
                 : base::FormatDateTime(options_.date_format, value.ToDateTime(), settings);
    case kTypeTime:
      return options_.time_format.empty()
                 ? base::TimeToStr(base::TimeOf(value.ToDateTime()), settings)
                 : base::FormatDateTime(options_.time_format, base::TimeOf(value.ToDateTime()), settings);
    case kTypeChar:
    case kTypeVarChar:
      // For SQL the text stays bare, because SqlValue puts the quotes on; quoting here too would
      // quote it twice.
      return !sql && options_.quote != 0 ? QuotedText(value.ToString(), options_.quote) : value.ToString();
    case kTypeBooleanOld:
    case kTypeBoolean:
      return value.ToBoolean() ? "TRUE" : "FALSE";
    // Date and time are formatted apart, each with its own option or default, and joined by one
    // blank. The default time part shows whole seconds.
    case kTypeTimestamp: {
      const double serial = value.ToDateTime();
      const std::string date = options_.date_format.empty()
                                   ? DateToIBStr(base::DateOf(serial))
                                   : base::FormatDateTime(options_.date_format, serial, settings);
      const std::string time = options_.time_format.empty()
                                   ? base::FormatDateTime("hh:nn:ss", serial, settings)
                                   : base::FormatDateTime(options_.time_format, serial, settings);
      return date + " " + time;
    }
    case kTypeVariant:
    case kTypeUntyped:
      return value.ToString();
    default:
      return {};
  }
}

std::string BlockOutput::TextValue(const TVar& var) const {
  if (var.Value().IsNull() || var.Value().IsEmpty()) {
    return options_.nulls ? "<null>" : "";
  }
  const std::string text = FormattedValue(var, false);
  const bool number = var.data_type == kTypeSmallInt || var.data_type == kTypeInteger ||
                      var.data_type == kTypeBigInt || var.data_type == kTypeFloat ||
                      var.data_type == kTypeDouble;
  // Only numbers get the chosen decimal separator; a point inside a date or a string must stay as
  // it is.
  return number ? WithDecimalSeparator(text, DecimalSeparatorOf(state_)) : text;
}

// NULL goes out as a bare word, never as a quoted string. Numbers and booleans are also left
// unquoted, and numbers don't get the separator that TextValue applies.
std::string BlockOutput::SqlValue(const TVar& var) const {
  if (var.Value().IsNull() || var.Value().IsEmpty()) {
    return "NULL";
  }
  const std::string text = FormattedValue(var, true);
  switch (var.data_type) {
    case kTypeDate:
    case kTypeTime:
    case kTypeChar:
    case kTypeTimestamp:
    case kTypeVarChar:
    case kTypeVariant:
    case kTypeUntyped:
      return QuotedText(text, '\'');
    default:
      return text;
  }
}

void BlockOutput::WriteTextRow() {
  std::string text;
  if (first_row_) {
    std::string header;
    for (const TVar* var : vars_) {
      // Filled on the first row even when no header is printed, since the padding of every later
      // row reads it.
      widths_.push_back(std::max(TypeWidth(*var, options_.quote), var->Name().size()));
      if (options_.delimiter != 0) {
        header += (header.empty() ? "" : std::string(1, options_.delimiter)) + var->Name();
      } else {
        header += var->Name() + std::string(widths_.back() - var->Name().size(), ' ') + " ";
      }
    }
    if (options_.field_names) {
      // The header starts the first row's text, so both go out in one write.
      text = header + "\r\n";
    }
  }
  for (std::size_t n = 0; n < vars_.size(); ++n) {
    const std::string value = TextValue(*vars_[n]);
    if (options_.delimiter != 0) {
      text += (n > 0 ? std::string(1, options_.delimiter) : "") + value;
      continue;
    }
    // The comparison comes first because the sizes are unsigned: a value longer than its column
    // would make the subtraction wrap round. In a column of width 11, "42" gets 9 blanks.
    const std::string padding(value.size() < widths_[n] ? widths_[n] - value.size() : 0, ' ');
    // Character values stand at the left of their column, all others at the right.
    text += (IsTextType(vars_[n]->data_type) ? value + padding : padding + value) + " ";
  }
  state_.Write(text + "\r\n");
}

void BlockOutput::WriteSqlRow() {
  if (first_row_) {
    std::string names;
    for (const TVar* var : vars_) {
      names += (names.empty() ? "" : ", ") + FormatIdentifier(var->Name(), dialect_, keywords_);
    }
    // Built once and reused for each row; without a target table in the options a placeholder name
    // stands in.
    head_ = "INSERT INTO " + (options_.into.empty() ? std::string("<qvs_block>") : options_.into) + " (" +
            names + ") VALUES (";
  }
  std::string values;
  for (const TVar* var : vars_) {
    values += (values.empty() ? "" : ", ") + SqlValue(*var);
  }
  std::string text = head_ + values + ");\r\n";
  // Blocks commit every 500 rows whatever COMMIT AFTER says.
  if (++row_count_ % 500 == 0) {
    // The count is raised before the test, so the first commit follows row 500 and goes out in the
    // same write as that row.
    text += kCommitLines;
  }
  state_.Write(text);
}

}  // namespace qvs
