/*
 * Converts database values into the QVariants that Qt models return, for cells and for column
 * headers. CellData gives formatted text for display and editing but the typed value under
 * kValueRole, which lets a caller compare or add values without parsing text. A role that is not
 * handled yields an invalid QVariant, which Qt takes as "use the default".
 */
#include "gui/grid/cell_data.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace gui {
namespace {

QDate ToDate(const fb::Date& d) {
  return QDate(d.year, d.month, d.day);
}
QTime ToTime(const fb::Time& t) {
  // QTime wants milliseconds, while the fraction counts tenths of one: 1234 becomes 123 and the
  // last digit is cut off.
  return QTime(t.hour, t.minute, t.second, t.fraction / 10);
}

}  // namespace

QVariant ToVariant(const fb::Value& value) {
  if (value.IsNull()) {
    return {};
  }
  if (value.Is<bool>()) {
    return value.Get<bool>();
  }
  if (value.Is<std::int16_t>() || value.Is<std::int32_t>() || value.Is<std::int64_t>()) {
    return static_cast<qlonglong>(value.AsInt64());
  }
  if (value.Is<fb::Numeric>() || value.Is<float>() || value.Is<double>()) {
    // A double holds about 15 significant digits, so a very large scaled number may lose its
    // lowest ones here.
    return value.AsDouble();
  }
  if (value.Is<std::string>()) {
    return QString::fromStdString(value.Get<std::string>());
  }
  if (value.Is<fb::Bytes>()) {
    const std::string& data = value.Get<fb::Bytes>().data;
    // The length is passed explicitly because binary data may contain zero bytes.
    return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
  }
  if (value.Is<fb::Date>()) {
    return ToDate(value.Get<fb::Date>());
  }
  if (value.Is<fb::Time>()) {
    return ToTime(value.Get<fb::Time>());
  }
  if (value.Is<fb::Timestamp>()) {
    const auto& ts = value.Get<fb::Timestamp>();
    return QDateTime(ToDate(ts.date), ToTime(ts.time));
  }
  // Value types without a branch above are handed over as their text.
  return QString::fromStdString(value.AsString());
}

QVariant CellData(const data::Field& field, const fb::Value& value, int role) {
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(field.FormatDisplay(value));
    case Qt::EditRole:
      return QString::fromStdString(field.FormatEdit(value));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(field.IsNumeric() ? Qt::AlignRight | Qt::AlignVCenter
                                                                 : Qt::AlignLeft | Qt::AlignVCenter));
    case kValueRole:
      return ToVariant(value);
    default:
      return {};
  }
}

QVariant HeaderData(const data::Field& field, int role) {
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(field.display_label());
    case kFieldNameRole:
      return QString::fromStdString(field.name());
    case kFieldVisibleRole:
      return field.visible();
    default:
      return {};
  }
}

}  // namespace gui
