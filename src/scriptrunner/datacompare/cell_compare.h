#pragma once

#include "fb/value.h"

namespace qvs {

// Order of two key values, master against target: the order in which the comparison reads both
// sides. Numbers by value whatever their storage (NUMERIC digit for digit), text by its UTF-8 bytes
// with the shorter value padded with blanks as Firebird compares (OCTETS padded with zero bytes),
// dates and times in time order, NULL first. Returns <0, 0 or >0; throws fb::Error for two values
// that have no common order, such as a number and a date.
int CompareKeyValues(const fb::Value& master, const fb::Value& target);

// True when the target holds the master's value exactly: NULL only equals NULL (never an empty
// text), numbers by value (floating-point values of one type by their bits), text byte for byte. With
// fixed_text (a CHAR column on either side) trailing blanks do not count, since the column pads whatever it
// is given.
bool SameValue(const fb::Value& master, const fb::Value& target, bool fixed_text);

}  // namespace qvs
