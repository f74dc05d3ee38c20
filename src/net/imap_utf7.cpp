/*
 * Converts mailbox names between UTF-8 and IMAP's modified UTF-7. Encoding turns the text into
 * code points and collects those outside printable ASCII as UTF-16 units, which are written as one
 * Base64 run as soon as a printable character or the end of the text comes. Decoding copies plain
 * text and gathers the six-bit values of a run until sixteen bits make a unit, which goes out as
 * UTF-8.
 */
#include "net/imap_utf7.h"

#include <cstdint>
#include <vector>

namespace net {
namespace {

// The last character is "," where ordinary Base64 has "/"; the position of a character is its
// six-bit value.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

// UTF-8 to code points; a broken sequence gives U+FFFD.
std::vector<char32_t> CodePoints(std::string_view utf8) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells how many bytes follow: 0xC3 >> 5 is 6, so one. A continuation byte in
    // lead position gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // The last byte of the sequence, at i + extra, has to lie inside the text. A sequence cut off
    // by the end is passed over one byte at a time.
    if (extra < 0 || i + extra >= utf8.size() + (extra == 0 ? 1 : 0)) {
      points.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the payload of the lead byte. For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) |
    // 0x29 gives U+00E9.
    char32_t point = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    points.push_back(point);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return points;
}

void AppendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// Writes the collected units as one run and empties the list. With no units it writes nothing, so
// callers need not check first.
void FlushBase64(std::string& out, std::vector<std::uint16_t>& units) {
  if (units.empty()) {
    return;
  }
  out += '&';
  std::uint32_t bits = 0;
  int count = 0;
  for (const std::uint16_t unit : units) {
    // At most four bits are left over before this shift. Older ones run off the top unharmed,
    // since the mask below reads just the six bits due.
    bits = (bits << 16) | unit;
    count += 16;
    while (count >= 6) {
      count -= 6;
      out += kAlphabet[(bits >> count) & 0x3F];
    }
  }
  if (count > 0) {
    // The last bits are filled up with zeros on the right: 0x00E9 gives A, O and the rest 1001,
    // which becomes 100100 or "k", so the run is "&AOk-".
    out += kAlphabet[(bits << (6 - count)) & 0x3F];
  }
  out += '-';
  units.clear();
}

int AlphabetIndex(char c) {
  for (int i = 0; i < 64; ++i) {
    if (kAlphabet[i] == c) {
      return i;
    }
  }
  return -1;
}

}  // namespace

std::string EncodeImapUtf7(std::string_view utf8) {
  std::string out;
  std::vector<std::uint16_t> units;
  for (const char32_t point : CodePoints(utf8)) {
    if (point >= 0x20 && point <= 0x7E) {
      // The waiting units stand before this character in the name, so they have to go out first.
      FlushBase64(out, units);
      out += point == '&' ? std::string("&-") : std::string(1, static_cast<char>(point));
    } else if (point >= 0x10000) {
      // Beyond U+FFFF a surrogate pair is needed: U+1F600 leaves 0xF600, which splits into 0xD83D
      // and 0xDE00.
      const char32_t v = point - 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 | (v >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 | (v & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(point));
    }
  }
  FlushBase64(out, units);
  return out;
}

std::string DecodeImapUtf7(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const std::size_t end = text.find('-', i + 1);
    // A "&" that no "-" closes is no run; the rest of the text is kept as it stands.
    if (end == std::string_view::npos) {
      out += text.substr(i);
      break;
    }
    if (end == i + 1) {
      out += '&';
    } else {
      std::uint32_t bits = 0;
      int count = 0;
      char32_t high = 0;
      for (std::size_t k = i + 1; k < end; ++k) {
        const int value = AlphabetIndex(text[k]);
        if (value < 0) {
          continue;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        // Bits that never fill a unit are the padding: "AOk" holds 18 bits, 16 make 0x00E9 and two
        // are dropped.
        if (count >= 16) {
          count -= 16;
          const auto unit = static_cast<char32_t>((bits >> count) & 0xFFFF);
          if (unit >= 0xD800 && unit < 0xDC00) {
            // Half a pair is no character yet, so nothing is written until the second half comes.
            high = unit;
          } else if (unit >= 0xDC00 && unit < 0xE000 && high != 0) {
            AppendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
            high = 0;
          } else {
            AppendUtf8(out, unit);
          }
        }
      }
    }
    i = end;
  }
  return out;
}

}  // namespace net
