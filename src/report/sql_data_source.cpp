/*
 * Runs a SELECT on a Firebird transaction and delivers its rows as report values. Open prepares a
 * statement, binds the converted parameters, executes it and moves it into a cursor, which then
 * converts each row as it is fetched. FromFbValue and ToFbValue translate in the two directions
 * and agree on the scale of money, so amounts pass through without rounding.
 */
#include "report/sql_data_source.h"

#include "base/time/date_serial.h"
#include "fb/error.h"
#include "fb/statement.h"

namespace report {
namespace {

// The scale is a decimal exponent and matches Money's raw unit of 10^-4: a raw 15000 stands for
// 1.5.
constexpr int kMoneyScale = -4;

// Owns the statement, so the rows stay readable for as long as the cursor lives. The field names
// are taken once, at construction, and their number also sets how many values Fetch reads per row.
class SqlCursor : public DataCursor {
 public:
  explicit SqlCursor(fb::Statement statement) : statement_(std::move(statement)) {
    for (const fb::ColumnInfo& column : statement_.Columns()) {
      // The alias wins, so a report names a field as the query's AS clause does.
      fields_.push_back(column.alias.empty() ? column.name : column.alias);
    }
  }

  const std::vector<std::string>& Fields() const override { return fields_; }

  bool Fetch(std::vector<Value>& row) override {
    if (!statement_.Fetch()) {
      return false;
    }
    // Reached only when a row was fetched; at the end of the data the caller's row keeps its last
    // content.
    row.clear();
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      row.push_back(FromFbValue(statement_.Get(i)));
    }
    return true;
  }

 private:
  fb::Statement statement_;
  std::vector<std::string> fields_;
};

// A fraction of 5000 is half a second and becomes 500 milliseconds.
base::TDateTime TimeSerial(const fb::Time& t) {
  // Firebird keeps 1/10000 s; date serials carry milliseconds.
  return base::EncodeTime(t.hour, t.minute, t.second, t.fraction / 10);
}

// Scale 0 stays an integer. With up to four decimals the value is brought to money's scale: 12345
// at scale -2 becomes 1234500 at scale -4, money 123.45. More decimals than money can hold give a
// float.
Value FromNumeric(const fb::Numeric& n) {
  if (n.scale == 0) {
    return Value(n.value);
  }
  if (n.scale >= kMoneyScale) {
    try {
      return Value(Money::FromRaw(n.Rescaled(kMoneyScale).value));
    } catch (const fb::Error&) {
      // Too large for money: fall through to a float.
    }
  }
  return Value(n.ToDouble());
}

}  // namespace

// Keeps a reference to the transaction, which must outlive this object.
SqlDataSource::SqlDataSource(fb::Transaction& transaction, std::string sql)
    : transaction_(transaction), sql_(std::move(sql)) {}

std::unique_ptr<DataCursor> SqlDataSource::Open(const DataParams& params) {
  fb::Statement statement(transaction_, sql_);
  for (const auto& [name, value] : params) {
    // Parameters have to be bound before Execute, which runs the query with them.
    statement.SetParam(name, ToFbValue(value));
  }
  statement.Execute();
  return MakeStatementCursor(std::move(statement));
}

// Expects a statement that has already been executed, since the cursor only fetches from it.
std::unique_ptr<DataCursor> MakeStatementCursor(fb::Statement statement) {
  return std::make_unique<SqlCursor>(std::move(statement));
}

Value FromFbValue(const fb::Value& value) {
  return std::visit(
      [](const auto& v) -> Value {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, bool>) {
          return Value(v);
        } else if constexpr (std::is_integral_v<T>) {
          return Value(static_cast<std::int64_t>(v));
        } else if constexpr (std::is_same_v<T, fb::Numeric>) {
          return FromNumeric(v);
        } else if constexpr (std::is_floating_point_v<T>) {
          return Value(static_cast<double>(v));
        } else if constexpr (std::is_same_v<T, std::string>) {
          return Value(v);
        } else if constexpr (std::is_same_v<T, fb::Bytes>) {
          return Value(Bytes{v.data});
        } else if constexpr (std::is_same_v<T, fb::Date>) {
          return Value(DateTime{base::EncodeDate(v.year, v.month, v.day)});
        } else if constexpr (std::is_same_v<T, fb::Time>) {
          // A time alone has no day part: 06:00 becomes serial 0.25.
          return Value(DateTime{TimeSerial(v)});
        } else if constexpr (std::is_same_v<T, fb::Timestamp>) {
          return Value(DateTime{base::ComposeDateTime(base::EncodeDate(v.date.year, v.date.month, v.date.day),
                                                      TimeSerial(v.time))});
        } else {
          throw ReportError("a blob column was not read");
        }
      },
      value.storage());
}

// The reverse of FromFbValue, though not for every type: a date or a time read from the database
// goes back as a full timestamp, because DateTime does not record which it was.
fb::Value ToFbValue(const Value& value) {
  return std::visit(
      [](const auto& v) -> fb::Value {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, Money>) {
          return fb::Value(fb::Numeric{v.Raw(), kMoneyScale});
        } else if constexpr (std::is_same_v<T, DateTime>) {
          const base::DateTimeParts parts = base::DecodeDateTime(v.serial);
          return fb::Value(fb::Timestamp{
              {parts.date.year, parts.date.month, parts.date.day},
              {parts.time.hour, parts.time.minute, parts.time.second, parts.time.millisecond * 10}});
        } else if constexpr (std::is_same_v<T, Bytes>) {
          return fb::Value(fb::Bytes{v.data});
        } else {
          // Booleans, integers, floats and text are passed on unchanged.
          return fb::Value(v);
        }
      },
      value.data());
}

}  // namespace report
