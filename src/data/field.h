#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/numbers/currency.h"
#include "base/numbers/format_settings.h"
#include "base/time/date_serial.h"
#include "data/data_error.h"
#include "fb/value.h"

namespace data {

class DataSet;

enum class FieldKind {
  kSmallInt,
  kInteger,
  kLargeInt,
  kFloat,
  kBcd,  // exact scaled number; money columns are NUMERIC(18,4)
  kString,
  kDate,
  kTime,
  kTimestamp,
  kBoolean,
  kMemo,     // text blob
  kBlob,     // binary blob
  kGraphic,  // binary blob holding a picture
};

std::string_view FieldKindName(FieldKind kind);

// A value a field cannot hold: text that is not of the field's kind, or a number beyond its range.
// The message is English for logs and scripts; a window words it for its user from the parts.
class ValueError : public Error {
 public:
  ValueError(std::string field, std::string value, FieldKind kind, const std::string& message)
      : Error(message), field_(std::move(field)), value_(std::move(value)), kind_(kind) {}

  const std::string& field() const { return field_; }
  const std::string& value() const { return value_; }
  FieldKind kind() const { return kind_; }

 private:
  std::string field_;
  std::string value_;
  FieldKind kind_;
};

// One column of a dataset: its description and typed access to the value of the current record
// (the edit buffer while the dataset is being edited). Owned by its dataset.
class Field {
 public:
  Field(DataSet& dataset, std::string name, FieldKind kind, int size, int scale);
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  DataSet& dataset() const { return *dataset_; }
  const std::string& name() const { return name_; }
  FieldKind kind() const { return kind_; }
  // Characters for strings, 0 otherwise.
  int size() const { return size_; }
  // Decimal places of a scaled number (positive: NUMERIC(18,4) has 4).
  int scale() const { return scale_; }
  // Position in the dataset's field list.
  int index() const { return index_; }
  bool IsNumeric() const;
  bool IsBlob() const;

  // Presentation. The display label falls back to the name.
  const std::string& display_label() const { return display_label_.empty() ? name_ : display_label_; }
  void set_display_label(std::string label) { display_label_ = std::move(label); }
  bool visible() const { return visible_; }
  void set_visible(bool visible) { visible_ = visible; }
  // 1 marks a default column.
  int tag() const { return tag_; }
  void set_tag(int tag) { tag_ = tag; }
  bool read_only() const { return read_only_; }
  void set_read_only(bool read_only) { read_only_ = read_only; }
  bool required() const { return required_; }
  void set_required(bool required) { required_ = required; }
  // Number pictures ("#,##0.000") for numbers, date-time pictures for dates, "yes;no" for booleans.
  const std::string& display_format() const { return display_format_; }
  void set_display_format(std::string format) { display_format_ = std::move(format); }
  const std::string& edit_format() const { return edit_format_; }
  void set_edit_format(std::string format) { edit_format_ = std::move(format); }
  // Characters an editor accepts; empty accepts everything.
  const std::string& valid_chars() const { return valid_chars_; }
  void set_valid_chars(std::string chars) { valid_chars_ = std::move(chars); }
  bool IsValidChar(std::string_view utf8_char) const;

  // Where the column comes from, for generated modification statements; empty for expressions.
  const std::string& origin_table() const { return origin_table_; }
  const std::string& origin_column() const { return origin_column_; }
  void set_origin(std::string table, std::string column);

  // Called after the value changed through this field.
  std::function<void(Field&)> on_change;
  // Replaces SetText: receives the typed text and stores what it means.
  std::function<void(Field&, const std::string&)> on_set_text;

  // Value of the current record.
  fb::Value Value() const;
  // Value stored before the current edit (null for a new record).
  fb::Value OldValue() const;
  bool IsNull() const { return Value().IsNull(); }

  std::string AsString() const;
  std::int64_t AsInteger() const;
  double AsFloat() const;
  base::Currency AsCurrency() const;
  fb::Numeric AsNumeric() const;
  bool AsBoolean() const;
  base::TDateTime AsDateTime() const;

  // Setters convert to the field's kind; the dataset must be in edit or insert state.
  void SetValue(const fb::Value& value);
  void SetAsString(std::string_view text);
  void SetAsInteger(std::int64_t value);
  void SetAsFloat(double value);
  void SetAsCurrency(base::Currency value);
  void SetAsBoolean(bool value);
  void SetAsDateTime(base::TDateTime value);
  void Clear();
  // Blob contents from and to a file.
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

  // Text for a grid cell (display format) and for an editor (edit format).
  std::string DisplayText() const { return FormatDisplay(Value()); }
  std::string EditText() const { return FormatEdit(Value()); }
  // Typed text: the on_set_text hook when set, else SetAsString.
  void SetText(const std::string& text);

  // The same texts for any value of this field (rows other than the current one).
  std::string FormatDisplay(const fb::Value& value) const;
  std::string FormatEdit(const fb::Value& value) const;
  // Converts a value to the storage form of this field; throws ValueError when it does not fit.
  // Text for a date, time or timestamp is read in the field's format settings.
  fb::Value Convert(const fb::Value& value) const;

  const base::FormatSettings& format_settings() const;

 private:
  friend class DataSet;
  std::string FormatWith(const std::string& format, const fb::Value& value) const;
  fb::Value DateOfText(const std::string& text) const;

  DataSet* dataset_;
  std::string name_;
  FieldKind kind_;
  int size_;
  int scale_;
  int index_ = 0;
  std::string display_label_;
  bool visible_ = true;
  int tag_ = 0;
  bool read_only_ = false;
  bool required_ = false;
  std::string display_format_;
  std::string edit_format_;
  std::string valid_chars_;
  std::string origin_table_;
  std::string origin_column_;
};

// Conversions between date-time serials and the database's date and time values.
base::TDateTime ToDateTime(const fb::Value& value);
fb::Value FromDateTime(base::TDateTime value, FieldKind kind);

}  // namespace data
