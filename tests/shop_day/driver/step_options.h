#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/field.h"

namespace shop_day {

// "a,b,c" split at the separator; an empty text is one empty part.
std::vector<std::string> Split(const std::string& text, char separator);

// Money as kopecks and amounts as thousandths: the figures of the steps compare exactly.
std::int64_t Kop(const data::Field& field);
std::int64_t Thousandths(const data::Field& field);
// A fixed-point number typed as the worker types it: a decimal comma, no more places than needed.
std::string Typed(std::int64_t value, int places);

}  // namespace shop_day
