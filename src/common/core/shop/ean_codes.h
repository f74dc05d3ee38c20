#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// The digits followed by their GS1 modulo-10 check digit (on 12 digits: the EAN-13 check digit).
// Anything but decimal digits raises std::invalid_argument.
std::string AppendEanCheckDigit(std::string_view digits);

// The 13-digit in-store EAN "2" + the goods number in 11 digits + check digit; the number must be
// from 0 to 10^11 - 1 (std::out_of_range otherwise).
std::int64_t MakeInternalEan13(std::int64_t number);

// "2" + the code left-padded with "0" to 12 characters; a longer code is only prefixed.
std::string PadInternalCode(std::string_view code);

}  // namespace common
