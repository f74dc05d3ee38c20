#pragma once

#include <string>
#include <string_view>

#include "fb/value.h"

namespace data {

// Order of two cell values for local sorting: NULL first, numbers by value whatever their storage,
// text in alphabetical order (base::AnsiCompareStr), dates and times chronologically. Returns <0, 0 or >0.
int CompareValues(const fb::Value& a, const fb::Value& b);

// Upper case for Latin and Cyrillic letters of UTF-8 text; other characters stay.
std::string UpperText(std::string_view text);

}  // namespace data
