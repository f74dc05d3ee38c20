#pragma once

#include <QVariant>

#include "data/field.h"
#include "fb/value.h"

namespace gui {

// Roles beyond Qt's own: the raw value of a cell, and per column the field name and whether the
// field is meant to be shown.
inline constexpr int kValueRole = Qt::UserRole + 1;
inline constexpr int kFieldNameRole = Qt::UserRole + 2;
inline constexpr int kFieldVisibleRole = Qt::UserRole + 3;

// A cell value for Qt: integers as qlonglong, scaled numbers and floats as double, text as QString,
// dates and times as QDate/QTime/QDateTime, binary data as QByteArray, NULL as an invalid QVariant.
QVariant ToVariant(const fb::Value& value);

// What a model gives for a cell of the field and for the field's column header.
QVariant CellData(const data::Field& field, const fb::Value& value, int role);
QVariant HeaderData(const data::Field& field, int role);

}  // namespace gui
