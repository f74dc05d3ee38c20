#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace report {

// Small pieces the document exports share.

// "#rrggbb".
std::string HexColor(std::uint32_t rgb);

// The MIME type of encoded picture bytes by their signature; "application/octet-stream" when unknown.
std::string_view PictureMimeType(std::string_view data);

// A number with `digits` decimals and a dot, whatever the locale.
std::string Decimal(double value, int digits);

// A length in millimetres as text with two decimals and a unit: "12.50mm".
std::string Millimetres(double mm);

}  // namespace report
