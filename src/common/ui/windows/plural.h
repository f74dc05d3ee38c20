#pragma once

#include <QString>

namespace common {

// The form of a Ukrainian noun that goes with a number: "1 одиниця", "3 одиниці", "5 одиниць";
// a number with a fraction takes the second form ("2,5 одиниці").
QString PluralForm(double number, const QString& one, const QString& few, const QString& many);

}  // namespace common
