/*
 * Keeps texts in order, with an integer stored beside each, and converts the list to and from
 * line-broken and delimited text. While sorted_ is set, lookup is a binary search that relies on
 * the items being in CompareStrings order, so additions go to the place Find gives and a change of
 * case sensitivity sorts again. Name and value access splits an item at its first separator.
 * Loading text of either form replaces the previous contents.
 */
#include "base/text/string_list.h"

#include <algorithm>
#include <numeric>

#include "base/files/stream64.h"
#include "base/text/collation.h"

namespace base {
namespace {

// Codes 1 to 32. NUL is left out here, and DelimitedText tests for it separately.
bool IsBlankOrControl(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= ' ';
}

}  // namespace

// Expects `position` on the opening quote and leaves it just past the closing one; without an
// opening quote it returns empty text and does not move. Doubled quotes collapse, so "a""b" gives
// a"b. Unterminated text is taken to its end.
std::string ExtractQuotedStr(std::string_view text, std::size_t& position, char quote) {
  std::string result;
  if (position >= text.size() || text[position] != quote) {
    return result;
  }
  ++position;
  while (position < text.size()) {
    if (text[position] == quote) {
      if (position + 1 < text.size() && text[position + 1] == quote) {
        result += quote;
        position += 2;
        continue;
      }
      ++position;
      return result;
    }
    result += text[position++];
  }
  return result;
}

std::string QuotedStr(std::string_view text, char quote) {
  std::string result(1, quote);
  for (const char c : text) {
    result += c;
    if (c == quote) {
      result += quote;
    }
  }
  result += quote;
  return result;
}

const std::string& StringList::Strings(int index) const {
  CheckIndex(index);
  return items_[index].text;
}

// Refused on a sorted list because new text in the same place could break the order that Find
// depends on.
void StringList::SetString(int index, std::string text) {
  if (sorted_) {
    throw StringListError("Operation not allowed on sorted list");
  }
  CheckIndex(index);
  items_[index].text = std::move(text);
}

std::int64_t StringList::Objects(int index) const {
  CheckIndex(index);
  return items_[index].object;
}

void StringList::SetObject(int index, std::int64_t object) {
  CheckIndex(index);
  items_[index].object = object;
}

// An unsorted list appends without looking at duplicates_. On a sorted one Find sets `index` to
// the insertion place even when it finds nothing. With kIgnore the existing item keeps its own
// object and its index is returned; with kAccept the new item goes before its equals.
int StringList::AddObject(std::string text, std::int64_t object) {
  int index = Count();
  if (sorted_ && Find(text, index)) {
    switch (duplicates_) {
      case Duplicates::kIgnore:
        return index;
      case Duplicates::kError:
        throw StringListError("String list does not allow duplicates");
      case Duplicates::kAccept:
        break;
    }
  }
  InsertItem(index, std::move(text), object);
  return index;
}

// Goes through AddObject, so this list's order and duplicate rule apply to the incoming items.
void StringList::AddStrings(const StringList& other) {
  for (const Item& item : other.items_) {
    AddObject(item.text, item.object);
  }
}

void StringList::InsertObject(int index, std::string text, std::int64_t object) {
  if (sorted_) {
    throw StringListError("Operation not allowed on sorted list");
  }
  // Unlike CheckIndex, this allows Count() itself, which appends.
  if (index < 0 || index > Count()) {
    throw StringListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  InsertItem(index, std::move(text), object);
}

// Checks nothing: callers must pass an index from 0 to Count() and, on a sorted list, the one Find
// gave.
void StringList::InsertItem(int index, std::string text, std::int64_t object) {
  items_.insert(items_.begin() + index, Item{std::move(text), object});
}

void StringList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

void StringList::Exchange(int first, int second) {
  CheckIndex(first);
  CheckIndex(second);
  std::swap(items_[first], items_[second]);
}

// `to` is the item's index after the move, since the item is taken out first: moving 0 to 2 in A,
// B, C gives B, C, A.
void StringList::Move(int from, int to) {
  if (from == to) {
    return;
  }
  CheckIndex(from);
  CheckIndex(to);
  Item item = std::move(items_[from]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(item));
}

// Gives the first of several equal items in both branches, as Find also settles on the leftmost
// match.
int StringList::IndexOf(std::string_view text) const {
  if (sorted_) {
    int index = 0;
    return Find(text, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i) {
    if (CompareStrings(items_[i].text, text) == 0) {
      return i;
    }
  }
  return -1;
}

// Scans linearly even on a sorted list, because the order covers whole items and not the names
// alone. Items without a separator are passed over.
int StringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string_view item = items_[i].text;
    const std::size_t separator = item.find(name_value_separator_);
    if (separator != std::string_view::npos && CompareStrings(item.substr(0, separator), name) == 0) {
      return i;
    }
  }
  return -1;
}

int StringList::IndexOfObject(std::int64_t object) const {
  for (int i = 0; i < Count(); ++i) {
    if (items_[i].object == object) {
      return i;
    }
  }
  return -1;
}

std::string StringList::Names(int index) const {
  const std::string& item = Strings(index);
  const std::size_t separator = item.find(name_value_separator_);
  return separator == std::string::npos ? std::string() : item.substr(0, separator);
}

std::string StringList::Values(std::string_view name) const {
  const int index = IndexOfName(name);
  return index < 0 ? std::string() : ValueFromIndex(index);
}

// An empty value removes the entry, or does nothing when the name is absent, so this call never
// stores "name=" with nothing after it.
void StringList::SetValue(std::string_view name, std::string_view value) {
  int index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) {
      Delete(index);
    }
    return;
  }
  std::string item = std::string(name) + name_value_separator_ + std::string(value);
  if (index < 0) {
    Add(std::move(item));
  } else if (sorted_) {
    // Replacing in place could break the order.
    const std::int64_t object = items_[index].object;
    Delete(index);
    AddObject(std::move(item), object);
  } else {
    items_[index].text = std::move(item);
  }
}

std::string StringList::ValueFromIndex(int index) const {
  const std::string& item = Strings(index);
  const std::size_t separator = item.find(name_value_separator_);
  return separator == std::string::npos ? std::string() : item.substr(separator + 1);
}

// An empty value deletes the item at this index; otherwise the name is read from it and the work
// is left to SetValue.
void StringList::SetValueFromIndex(int index, std::string_view value) {
  if (value.empty()) {
    Delete(index);
    return;
  }
  SetValue(Names(index), value);
}

void StringList::SetSorted(bool sorted) {
  if (sorted == sorted_) {
    return;
  }
  // Sorting must come before the flag is set, since SortItems returns at once on a list already
  // marked sorted.
  if (sorted) {
    Sort();
  }
  sorted_ = sorted;
}

void StringList::SetCaseSensitive(bool on) {
  if (on == case_sensitive_) {
    return;
  }
  case_sensitive_ = on;
  // The order depends on the comparison rule, so the items are sorted again; the flag is lowered
  // meanwhile or Sort would do nothing.
  if (sorted_) {
    sorted_ = false;
    Sort();
    sorted_ = true;
  }
}

bool StringList::Find(std::string_view text, int& index) const {
  return FindWith(text, index, [this](std::string_view left, std::string_view right) {
    return CompareStrings(left, right);
  });
}

// `compare` must agree with the current order of the items. A match does not stop the search but
// continues it to the left, so `index` ends on the first equal item, or on the insertion place if
// there is none. Looking for b in a, b, b, c probes 1, then 0, and gives 1.
bool StringList::FindWith(std::string_view text, int& index,
                          const std::function<int(std::string_view, std::string_view)>& compare) const {
  int low = 0;
  int high = Count() - 1;
  bool found = false;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    const int result = compare(items_[middle].text, text);
    if (result < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      found = found || result == 0;
    }
  }
  index = low;
  return found;
}

void StringList::Sort() {
  SortItems([this](std::string_view left, std::string_view right) { return CompareStrings(left, right); });
}

// The stable sort keeps items that compare equal in their previous relative order.
void StringList::SortItems(const std::function<int(std::string_view, std::string_view)>& compare) {
  if (sorted_ || items_.size() < 2) {
    return;
  }
  std::stable_sort(items_.begin(), items_.end(), [&compare](const Item& left, const Item& right) {
    return compare(left.text, right.text) < 0;
  });
}

void StringList::CustomSort(const CompareFunction& compare) {
  if (sorted_ || items_.size() < 2) {
    return;
  }
  // The comparison sees item indexes, so sort a permutation and apply it afterwards.
  std::vector<int> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int left, int right) { return compare(*this, left, right) < 0; });
  // Items are moved only after sorting has finished, because `compare` reads them through the list
  // by their old indexes.
  std::vector<Item> reordered;
  reordered.reserve(items_.size());
  for (const int i : order) {
    reordered.push_back(std::move(items_[i]));
  }
  items_ = std::move(reordered);
}

int StringList::CompareStrings(std::string_view left, std::string_view right) const {
  return case_sensitive_ ? AnsiCompareStr(left, right) : AnsiCompareText(left, right);
}

// A break follows the last item too. SetText adds no empty item for a final break, so this does
// not lengthen the list when read back.
std::string StringList::Text() const {
  std::string result;
  for (const Item& item : items_) {
    result += item.text;
    result += line_break_;
  }
  return result;
}

// Accepts CR LF, a lone CR and a lone LF, even mixed: a CR LF LF b gives a, an empty item and b.
void StringList::SetText(std::string_view text) {
  Clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      Add(std::string(text.substr(start)));
      break;
    }
    Add(std::string(text.substr(start, end - start)));
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
  }
}

// Reads from the stream's current position to its end, not from the start; a position beyond the
// end counts as nothing left.
void StringList::LoadFromStream(TStream64& stream) {
  const std::int64_t left = stream.GetSize() - stream.Position();
  std::string text(static_cast<std::size_t>(std::max<std::int64_t>(left, 0)), '\0');
  stream.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  SetText(text);
}

void StringList::SaveToStream(TStream64& stream) const {
  const std::string text = Text();
  stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

std::string StringList::DelimitedText() const {
  // A single empty item is written as two quotes, because empty text would read back as a list
  // with no items.
  if (Count() == 1 && items_[0].text.empty()) {
    return std::string(2, quote_char_);
  }
  std::string result;
  for (int i = 0; i < Count(); ++i) {
    const std::string& item = items_[i].text;
    const bool needs_quotes = std::any_of(item.begin(), item.end(), [this](char c) {
      return c == quote_char_ || c == delimiter_ || c == '\0' || (!strict_delimiter_ && IsBlankOrControl(c));
    });
    if (i > 0) {
      result += delimiter_;
    }
    result += needs_quotes ? QuotedStr(item, quote_char_) : item;
  }
  return result;
}

// Unless strict_delimiter_ is set, blanks separate items as well, so with a comma as delimiter "a
// b,c" gives three items. Two delimiters in a row enclose an empty item.
void StringList::SetDelimitedText(std::string_view text) {
  Clear();
  std::size_t position = 0;
  auto skip_blanks = [&] {
    while (!strict_delimiter_ && position < text.size() && IsBlankOrControl(text[position])) {
      ++position;
    }
  };
  skip_blanks();
  while (position < text.size()) {
    if (text[position] == quote_char_) {
      Add(ExtractQuotedStr(text, position, quote_char_));
    } else {
      const std::size_t start = position;
      while (position < text.size() && text[position] != delimiter_ &&
             (strict_delimiter_ || static_cast<unsigned char>(text[position]) > ' ')) {
        ++position;
      }
      Add(std::string(text.substr(start, position - start)));
    }
    skip_blanks();
    if (position < text.size() && text[position] == delimiter_) {
      // A delimiter at the very end stands for one more, empty item, which the loop would
      // otherwise end without adding: "a," gives two items.
      if (position + 1 == text.size()) {
        Add(std::string());
      }
      ++position;
      skip_blanks();
    }
  }
}

// Only the items are copied, so the text is built with a new list's default delimiter, quote and
// strictness instead of this list's own.
std::string StringList::CommaText() const {
  StringList copy;
  copy.items_ = items_;
  return copy.DelimitedText();
}

// Borrows the list's own settings for the parse, so they are put back both on return and when an
// exception passes through.
void StringList::SetCommaText(std::string_view text) {
  const char delimiter = delimiter_;
  const char quote = quote_char_;
  const bool strict = strict_delimiter_;
  delimiter_ = ',';
  quote_char_ = '"';
  strict_delimiter_ = false;
  try {
    SetDelimitedText(text);
  } catch (...) {
    delimiter_ = delimiter;
    quote_char_ = quote;
    strict_delimiter_ = strict;
    throw;
  }
  delimiter_ = delimiter;
  quote_char_ = quote;
  strict_delimiter_ = strict;
}

void StringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) {
    throw StringListError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

}  // namespace base
