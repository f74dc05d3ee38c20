#pragma once

#include <optional>
#include <string>
#include <vector>

namespace repair {

// The phone as the acceptance form's mask "+38 (000) 000-00-00" shows it, and back: a stored number
// of "+38" and ten digits comes back in the mask's form; any other text stays as it is.
std::string MaskedPhone(const std::string& stored);
// The text of the mask without its blanks, brackets and dashes (placeholders "_" stay).
std::string StoredPhone(const std::string& masked);
// The phone the mask holds, shown with "_" for each digit not typed: stored as StoredPhone gives it,
// or empty when no digit was typed at all.
std::string PhoneOfMask(const std::string& shown);
// A phone is whole when it is "+38" and ten digits (spaces, brackets and dashes aside); ten digits
// from 0 or twelve from 38 are the same number written without the plus.
bool IsWholePhone(const std::string& phone);
// A bookmark button's caption: a name longer than 34 characters shows its first 32 and "...".
std::string BookmarkCaption(const std::string& name);

// Where the n-th (from 1) completeness box stands: left and top, for boxes of that height.
struct TBoxPlace {
  int left = 0;
  int top = 0;
};
TBoxPlace ComplectBoxPlace(int n, int box_height);

// The captions ticked, joined by ","; and the captions a stored value ticks.
std::string JoinComplect(const std::vector<std::string>& ticked);
std::vector<std::string> SplitComplect(const std::string& value);

}  // namespace repair
