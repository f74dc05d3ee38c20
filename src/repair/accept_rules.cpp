/*
 * Holds the form's text and layout rules as plain functions without widgets or database. Phones go
 * between a stored form and a masked one, with StoredPhone as the common step that strips the
 * mask's punctuation. The rest shortens bookmark captions, places completeness boxes, and turns
 * ticked captions into one stored string and back.
 */
#include "repair/accept_rules.h"

#include <algorithm>

#include "base/text/utf8.h"

namespace repair {
namespace {

constexpr std::size_t kPhoneLength = 13;
constexpr std::size_t kBookmarkLimit = 34;
constexpr std::size_t kBookmarkKept = 32;

}  // namespace

std::string MaskedPhone(const std::string& stored) {
  // Only the length is checked: "+380501234567" becomes "+38 (050) 123-45-67".
  if (stored.size() != kPhoneLength) {
    return stored;
  }
  return stored.substr(0, 3) + " (" + stored.substr(3, 3) + ") " + stored.substr(6, 3) + "-" +
         stored.substr(9, 2) + "-" + stored.substr(11, 2);
}

std::string StoredPhone(const std::string& masked) {
  std::string stored;
  for (const char c : masked) {
    if (c != ' ' && c != '(' && c != ')' && c != '-') {
      stored += c;
    }
  }
  return stored;
}

std::string PhoneOfMask(const std::string& shown) {
  const std::string stored = StoredPhone(shown);
  // The mask's own "+38" is no digit typed.
  const std::size_t typed_from = stored.starts_with("+38") ? 3 : 0;
  // An untouched mask strips to "+38" and underscores, which gives an empty phone; a partly typed
  // one keeps its underscores.
  return stored.find_first_of("0123456789", typed_from) == std::string::npos ? std::string() : stored;
}

bool IsWholePhone(const std::string& phone) {
  std::string number = StoredPhone(phone);
  const bool plus = number.starts_with('+');
  if (plus) {
    number.erase(0, 1);
  }
  // The empty check is needed because all_of is true for an empty range.
  if (number.empty() ||
      !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  if (number.size() == 12) {
    return number.starts_with("38");
  }
  // Ten digits after a plus are refused, since the plus promises the country code.
  return !plus && number.size() == 10 && number.front() == '0';
}

std::string BookmarkCaption(const std::string& name) {
  // Counts characters, not bytes, so Cyrillic names are not cut early or in mid-character.
  if (base::Utf8CharCount(name) <= kBookmarkLimit) {
    return name;
  }
  return name.substr(0, base::Utf8PrefixBytes(name, kBookmarkKept)) + "...";
}

TBoxPlace ComplectBoxPlace(int n, int box_height) {
  // With boxes 20 high, box 1 stands at 10, 30 and box 6 opens the next column at 170, 30.
  return {10 + 160 * (n / 6), 5 + ((n % 6) + (n / 6)) * (box_height + 5)};
}

// Commas are not escaped, so a caption holding one comes back from SplitComplect as two.
std::string JoinComplect(const std::vector<std::string>& ticked) {
  std::string value;
  for (const std::string& caption : ticked) {
    value += (value.empty() ? "" : ",") + caption;
  }
  return value;
}

std::vector<std::string> SplitComplect(const std::string& value) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // An empty value gives no pieces, while "a," gives "a" and an empty one.
  while (start <= value.size() && !value.empty()) {
    const std::size_t comma = value.find(',', start);
    pieces.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) {
      break;
    }
    start = comma + 1;
  }
  return pieces;
}

}  // namespace repair
