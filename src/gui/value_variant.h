#pragma once

#include <QVariant>

#include "fb/value.h"

namespace gui {

// A cell value for Qt: integers as qlonglong, scaled numbers and floats as double, text as QString,
// dates and times as QDate/QTime/QDateTime, binary data as QByteArray, NULL as an invalid QVariant.
QVariant ToVariant(const fb::Value& value);

}  // namespace gui
