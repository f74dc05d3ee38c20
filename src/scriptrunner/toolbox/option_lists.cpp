/*
 * Parses option texts into string lists and looks options up by name. SetOptionsText and
 * SetCommaList replace the list's content; the getters then tell three cases apart: an item
 * name=value, a bare name, and no item at all, which yields the default. TQVSStringList and
 * TMyStringList share this base but differ in sort order, dequoting and fallback rules. FindOption
 * and GetBooleanOption do their own matching on a plain StringList and, unlike the getters, trim
 * the names.
 */
#include "scriptrunner/toolbox/option_lists.h"

#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "base/text/collation.h"
#include "base/text/utf8.h"
#include "sql/sql_text.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

bool IsBlankOrControl(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= ' ';
}

bool IsControl(char c) {
  return static_cast<unsigned char>(c) < ' ';
}

// Text stops at a NUL byte, as the option texts always have.
std::string_view UpToNul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

}  // namespace

// Sort picks its comparison by this flag, as does Find in TQVSStringList, so a sorted list must be
// put in order again when the flag flips.
void OptionListBase::SetCaseSensitiveOrder(bool on) {
  if (on == case_sensitive_order_) {
    return;
  }
  case_sensitive_order_ = on;
  if (Sorted()) {
    SetSorted(false);
    SetSorted(true);
  }
}

void OptionListBase::SetOptionsText(std::string_view input) {
  // The cut is also what lets the loop below end: a NUL would stop the item scan, yet skip_blanks
  // does not step over it.
  const std::string_view text = UpToNul(input);
  Clear();
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && IsBlankOrControl(text[i])) {
      ++i;
    }
  };
  skip_blanks();
  while (i < text.size()) {
    std::string item;
    // A plain space does not end an item, so inner blanks are kept, as are those before a
    // semicolon. Delimiter=";"; FieldNames gives the items Delimiter=; and FieldNames, because the
    // quoted semicolon is consumed by ExtractQuotedStr.
    while (i < text.size() && text[i] != ';' && !IsControl(text[i])) {
      if (text[i] == '"') {
        item += base::ExtractQuotedStr(text, i, '"');
      } else {
        item += text[i++];
      }
    }
    Add(std::move(item));
    skip_blanks();
    if (i < text.size() && text[i] == ';') {
      ++i;
      skip_blanks();
    }
  }
}

void OptionListBase::SetCommaList(std::string_view input) {
  const std::string_view text = UpToNul(input);
  Clear();
  std::size_t i = 0;
  // Takes at most one comma together with the blanks around it. So "a, b" gives two items, while
  // "a,,b" gives three with an empty one in the middle.
  auto skip_separator = [&] {
    while (i < text.size() && IsBlankOrControl(text[i])) {
      ++i;
    }
    if (i < text.size() && text[i] == ',') {
      ++i;
      while (i < text.size() && IsBlankOrControl(text[i])) {
        ++i;
      }
    }
  };
  while (i < text.size() && IsBlankOrControl(text[i])) {
    ++i;
  }
  while (i < text.size()) {
    // A quote counts only at the start of an item; further in, it is an ordinary character.
    if (text[i] == '\'') {
      Add(base::ExtractQuotedStr(text, i, '\''));
    } else {
      const std::size_t start = i;
      while (i < text.size() && text[i] != ',' && !IsBlankOrControl(text[i])) {
        ++i;
      }
      Add(std::string(text.substr(start, i - start)));
    }
    skip_separator();
  }
}

void OptionListBase::Sort() {
  if (case_sensitive_order_) {
    SortItems(base::AnsiCompareStr);
  } else {
    base::StringList::Sort();
  }
}

// Leaves value untouched when nothing is found; GetStrValue relies on that to return an empty
// string for a bare name.
bool OptionListBase::FindValue(std::string_view name, std::string& value) const {
  const int index = IndexOfName(name);
  if (index < 0) {
    return false;
  }
  value = ValueFromIndex(index);
  return true;
}

bool OptionListBase::BoolValue(std::string_view name, bool default_value) const {
  const std::string value = base::Utf8UpperCase(Values(name));
  if (value == "TRUE" || value == "1") {
    return true;
  }
  if (value == "FALSE" || value == "0") {
    return false;
  }
  // An unrecognized value such as "yes" gives the default, not false. An empty one goes on to the
  // bare-name test, where a bare name means true.
  if (!value.empty()) {
    return default_value;
  }
  return HasBareItem(name) ? true : default_value;
}

bool TQVSStringList::Find(std::string_view text, int& index) const {
  if (!CaseSensitiveOrder()) {
    return base::StringList::Find(text, index);
  }
  return FindWith(text, index, base::AnsiCompareStr);
}

std::string TQVSStringList::DequoteValue(std::string_view value) {
  return !value.empty() && value[0] == '"' ? DequoteAny(value) : std::string(value);
}

// Trimming comes last, so it also applies to the default and to blanks inside the quotes.
std::string TQVSStringList::GetStrValue(std::string_view name, std::string_view default_value,
                                        bool trim) const {
  std::string value;
  if (FindValue(name, value)) {
    value = DequoteValue(value);
  } else if (!HasBareItem(name)) {
    value = std::string(default_value);
  }
  return trim ? base::Trim(value) : value;
}

// The first name wins in either form: with the items A and B=x, asking for A then B gives an empty
// string, not x.
std::string TQVSStringList::GetStrValue2(std::string_view name, std::string_view alt_name,
                                         std::string_view default_value) const {
  std::string value;
  if (FindValue(name, value)) {
    return DequoteValue(value);
  }
  if (HasBareItem(name)) {
    return std::string();
  }
  if (FindValue(alt_name, value)) {
    return DequoteValue(value);
  }
  if (HasBareItem(alt_name)) {
    return std::string();
  }
  return std::string(default_value);
}

bool TQVSStringList::HasOption(std::string_view name) const {
  return IndexOfName(name) >= 0 || HasBareItem(name);
}

int TMyStringList::GetIntValue(std::string_view name, int default_value) const {
  std::string value;
  return FindValue(name, value) ? base::StrToIntDef(value, default_value) : default_value;
}

std::string TMyStringList::GetStrValue(std::string_view name, std::string_view default_value) const {
  std::string value;
  if (FindValue(name, value)) {
    return DequotedStr(value, '"');
  }
  return HasBareItem(name) ? std::string() : std::string(default_value);
}

// Here an empty or bare first name does not hide the second: the items A and B=x give x. The
// default is used only when neither name has a value or stands bare, and it is dequoted too.
std::string TMyStringList::GetStrValue2(std::string_view name, std::string_view alt_name,
                                        std::string_view default_value) const {
  std::string result = Values(name);
  if (result.empty()) {
    result = Values(alt_name);
  }
  if (result.empty()) {
    result = HasBareItem(name) || HasBareItem(alt_name) ? std::string() : std::string(default_value);
  }
  return result.empty() ? result : DequotedStr(result, '"');
}

// A bare name or an empty value gives the default; otherwise the first byte after dequoting
// counts.
char TMyStringList::GetCharValue(std::string_view name, char default_value) const {
  std::string value;
  if (!FindValue(name, value)) {
    return default_value;
  }
  value = DequotedStr(value, '"');
  return value.empty() ? default_value : value[0];
}

void TMyStringList::DeleteEmptyLines() {
  // Runs backwards so that a deletion does not shift the items still to be visited.
  for (int i = Count() - 1; i >= 0; --i) {
    if (base::Trim(Strings(i)).empty()) {
      Delete(i);
    }
  }
}

int TMyStringList::AddNonEmpty(std::string_view line) {
  return base::Trim(line).empty() ? -1 : Add(std::string(line));
}

// Both sides are trimmed, so the item " Header = 1" is found as header. With duplicates the first
// one wins.
int FindOption(const base::StringList& options, std::string_view name) {
  const std::string wanted = base::AsciiUpper(base::Trim(name));
  for (int i = 0; i < options.Count(); ++i) {
    const std::string& item = options[i];
    const std::size_t equals = item.find('=');
    const std::string key = equals == std::string::npos ? item : item.substr(0, equals);
    if (base::AsciiUpper(base::Trim(key)) == wanted) {
      return i;
    }
  }
  return -1;
}

bool GetBooleanOption(base::StringList& options, std::string_view name, std::string& value) {
  value.clear();
  const int index = FindOption(options, name);
  if (index < 0) {
    return false;
  }
  // Copied, not referenced, because the next line deletes the item while its text is still needed.
  const std::string item = options[index];
  options.Delete(index);
  const std::size_t equals = item.find('=');
  if (equals == std::string::npos) {
    return true;
  }
  // The value is handed back untrimmed; only the true or false test ignores blanks and case, so
  // "Opt= true" gives true and the value " true".
  value = item.substr(equals + 1);
  const std::string upper = base::AsciiUpper(base::Trim(value));
  return upper.empty() || upper == "1" || upper == "TRUE";
}

}  // namespace qvs
