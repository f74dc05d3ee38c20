/*
 * Expands a format string against a list of typed arguments. Literal text is copied; each
 * specifier is read as an optional index, left flag, width and precision, then its argument is
 * converted by the type letter and padded. The position in the argument list is shared by all
 * specifiers, so the order in which the parts are read decides which argument each one gets. A
 * specifier that is malformed, lacks an argument or does not match its argument's kind raises
 * ConvertError, and no partial text is returned.
 */
#include "base/numbers/format.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/numbers/format_float.h"
#include "base/numbers/string_convert.h"
#include "base/text/utf8.h"

namespace base {
namespace {

size_t CharCount(std::string_view text) {
  return Utf8CharCount(text);
}

// The first `count` characters of UTF-8 text.
std::string_view FirstChars(std::string_view text, size_t count) {
  return text.substr(0, Utf8PrefixBytes(text, count));
}

// Takes digits without a sign, so callers add the minus afterwards. "7" at precision 3 gives
// "007"; a precision of -1 changes nothing.
std::string WithMinDigits(std::string digits, int precision) {
  if (static_cast<int>(digits.size()) < precision) {
    digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
  }
  return digits;
}

std::string UnsignedHex(uint64_t value) {
  return IntToHex(static_cast<int64_t>(value), 1);
}

// Meant for a single Run, which does not reset the argument position. It holds views and a
// reference, so the format, arguments and settings must outlive it.
class Formatter {
 public:
  Formatter(std::string_view format, std::span<const FormatArg> args, const FormatSettings& settings)
      : format_(format), args_(args), settings_(settings) {}

  std::string Run() {
    std::string out;
    size_t i = 0;
    while (i < format_.size()) {
      const size_t percent = format_.find('%', i);
      if (percent == std::string_view::npos) {
        out.append(format_.substr(i));
        break;
      }
      out.append(format_.substr(i, percent - i));
      i = percent + 1;
      // "%%" is settled before any specifier is read and uses up no argument.
      if (i < format_.size() && format_[i] == '%') {
        out += '%';
        ++i;
        continue;
      }
      i = Specifier(i, out);
    }
    return out;
  }

 private:
  [[noreturn]] void Invalid() const {
    throw ConvertError("Format '" + std::string(format_) + "' invalid or incompatible with argument");
  }

  const FormatArg& Next() {
    // The one bounds check for arguments; it also catches an explicit index that is too large,
    // which Specifier stores untested.
    if (next_ >= args_.size()) {
      throw ConvertError("No argument for format '" + std::string(format_) + "'");
    }
    return args_[next_++];
  }

  // A number or "*"; -1 when neither is there.
  int Number(size_t& i) {
    // A "*" takes its number from the next argument, which must be a signed integer. Clamping
    // keeps the cast to int in range and limits the padding; a negative number becomes -1, the
    // same as none given.
    if (i < format_.size() && format_[i] == '*') {
      ++i;
      const FormatArg& arg = Next();
      if (arg.kind() != FormatArg::Kind::kInt32 && arg.kind() != FormatArg::Kind::kInt64) {
        Invalid();
      }
      return static_cast<int>(std::clamp<int64_t>(arg.Int(), -1, 1 << 20));
    }
    if (i >= format_.size() || format_[i] < '0' || format_[i] > '9') {
      return -1;
    }
    int64_t value = 0;
    while (i < format_.size() && format_[i] >= '0' && format_[i] <= '9') {
      // Capping at each step keeps a long run of digits from overflowing.
      value = std::min<int64_t>(value * 10 + (format_[i] - '0'), 1 << 20);
      ++i;
    }
    return static_cast<int>(value);
  }

  size_t Specifier(size_t i, std::string& out) {
    // The first number may be an index or a width, and only a following ":" tells which. In
    // "%1:5d" the 1 is the index and the 5 is read later; in "%5d" the 5 is already the width; in
    // "%-5d" nothing is found until the "-" has been passed.
    int width = Number(i);
    if (i < format_.size() && format_[i] == ':') {
      if (width < 0) {
        Invalid();
      }
      // The index counts from zero and moves the shared position: after "%1:s" a plain "%s" takes
      // the third argument.
      next_ = static_cast<size_t>(width);
      ++i;
      width = -1;
    }
    bool left = false;
    if (i < format_.size() && format_[i] == '-') {
      left = true;
      ++i;
    }
    if (width < 0) {
      width = Number(i);
    }
    int precision = -1;
    if (i < format_.size() && format_[i] == '.') {
      ++i;
      // A "." without a number means precision 0, as does a negative "*".
      precision = std::max(Number(i), 0);
    }
    if (i >= format_.size()) {
      Invalid();
    }
    // Setting this bit turns capital letters into small ones, so "%D" works like "%d".
    const char type = static_cast<char>(format_[i] | 0x20);
    // The value is taken after any "*" arguments, so "%*.*f" uses width, precision and value in
    // that order.
    const std::string text = Convert(type, Next(), precision);
    // Padding counts characters, as bytes would leave columns with non-ASCII text too narrow. Text
    // longer than the width is not cut.
    const size_t length = CharCount(text);
    const size_t pad =
        width > 0 && static_cast<size_t>(width) > length ? static_cast<size_t>(width) - length : 0;
    if (!left) {
      out.append(pad, ' ');
    }
    out += text;
    if (left) {
      out.append(pad, ' ');
    }
    return i + 1;
  }

  std::string Convert(char type, const FormatArg& arg, int precision) {
    using Kind = FormatArg::Kind;
    const Kind kind = arg.kind();
    const bool integer = kind == Kind::kInt32 || kind == Kind::kInt64 || kind == Kind::kUInt64;
    const bool number = kind == Kind::kDouble || kind == Kind::kCurrency;
    switch (type) {
      case 'd':
      case 'u': {
        if (!integer) {
          Invalid();
        }
        if (kind == Kind::kUInt64) {
          return WithMinDigits(std::to_string(arg.UInt()), precision);
        }
        int64_t value = arg.Int();
        // A negative number wraps at the width of its own type: -1 gives 4294967295 from 32 bits
        // and 18446744073709551615 from 64.
        if (type == 'u' && value < 0) {
          const uint64_t wrapped =
              kind == Kind::kInt32 ? static_cast<uint32_t>(value) : static_cast<uint64_t>(value);
          return WithMinDigits(std::to_string(wrapped), precision);
        }
        // The unsigned magnitude covers the smallest int64, and the minus is added outside the
        // zero padding, so -7 at precision 3 is "-007".
        const uint64_t magnitude =
            value < 0 ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
        return (value < 0 ? "-" : "") + WithMinDigits(std::to_string(magnitude), precision);
      }
      case 'x': {
        if (!integer) {
          Invalid();
        }
        uint64_t value = kind == Kind::kUInt64 ? arg.UInt() : static_cast<uint64_t>(arg.Int());
        // Removes the sign extension of a negative 32-bit value, which would otherwise print as 16
        // digits instead of 8.
        if (kind == Kind::kInt32) {
          value &= 0xFFFFFFFFu;
        }
        return WithMinDigits(UnsignedHex(value), precision);
      }
      case 'p':
        if (kind != Kind::kPointer) {
          Invalid();
        }
        // Asks for two digits per byte of a pointer; the precision is ignored.
        return IntToHex(static_cast<int64_t>(reinterpret_cast<uintptr_t>(arg.Pointer())), 2 * sizeof(void*));
      case 's': {
        if (kind != Kind::kText) {
          Invalid();
        }
        const std::string_view text = arg.Text();
        // Here the precision is a maximum number of characters, so the cut does not split a UTF-8
        // sequence; 0 gives empty text.
        return std::string(precision >= 0 ? FirstChars(text, static_cast<size_t>(precision)) : text);
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm':
        // Integers are refused here, not converted to floating point.
        if (!number) {
          Invalid();
        }
        return Floating(type, arg, precision);
      default:
        Invalid();
    }
  }

  std::string Floating(char type, const FormatArg& arg, int precision) const {
    FloatFormat format = FloatFormat::kFixed;
    // For fixed, number and currency forms the precision is the number of decimals, by default two
    // or the settings' own count for currency. For 'e' and 'g' it is the number of significant
    // digits, by default 15.
    int digits = precision < 0 ? 2 : precision;
    int significant = 18;
    switch (type) {
      case 'e':
        format = FloatFormat::kExponent;
        significant = precision < 0 ? 15 : precision;
        digits = 3;
        break;
      case 'g':
        format = FloatFormat::kGeneral;
        significant = precision < 0 ? 15 : precision;
        digits = 0;
        break;
      case 'n':
        format = FloatFormat::kNumber;
        break;
      case 'm':
        format = FloatFormat::kCurrency;
        digits = precision < 0 ? settings_.currency_decimals : precision;
        break;
      default:
        break;
    }
    // Money in these three forms is formatted from its fixed-point value, without passing through
    // a double; in the 'e' and 'g' forms it is converted to one first.
    if (arg.kind() == FormatArg::Kind::kCurrency &&
        (format == FloatFormat::kFixed || format == FloatFormat::kNumber ||
         format == FloatFormat::kCurrency)) {
      return CurrToStrF(arg.Money(), format, digits, settings_);
    }
    const double value = arg.kind() == FormatArg::Kind::kCurrency ? arg.Money().ToDouble() : arg.Double();
    return FloatToStrF(value, format, significant, digits, settings_);
  }

  std::string_view format_;
  std::span<const FormatArg> args_;
  const FormatSettings& settings_;
  // Index of the argument that Next hands out, for values and "*" alike.
  size_t next_ = 0;
};

}  // namespace

std::string FormatV(std::string_view format, std::span<const FormatArg> args,
                    const FormatSettings& settings) {
  return Formatter(format, args, settings).Run();
}

}  // namespace base
