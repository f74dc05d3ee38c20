#pragma once

#include <string>
#include <string_view>

#include "base/text/string_list.h"

namespace qvs {

// Option texts such as `Delimiter=";"; FieldNames; Encoding=UTF8` as name=value or bare-name items.
// Lookups by name ignore case; the order-case flag only changes how the list sorts (and, for
// TQVSStringList, how a sorted list searches).
class OptionListBase : public base::StringList {
 public:
  bool CaseSensitiveOrder() const { return case_sensitive_order_; }
  void SetCaseSensitiveOrder(bool on);

  // Items split at ";" and control characters; double-quoted parts lose their quotes.
  void SetOptionsText(std::string_view text);
  // Items separated by blanks, control characters or commas; single-quoted items may hold both.
  void SetCommaList(std::string_view text);

  void Sort() override;

 protected:
  explicit OptionListBase(bool case_sensitive_order) : case_sensitive_order_(case_sensitive_order) {}

  // True with the value when an item name=value exists.
  bool FindValue(std::string_view name, std::string& value) const;
  bool HasBareItem(std::string_view name) const { return IndexOf(name) >= 0; }
  bool BoolValue(std::string_view name, bool default_value) const;

 private:
  bool case_sensitive_order_;
};

class TQVSStringList : public OptionListBase {
 public:
  TQVSStringList() : OptionListBase(true) {}

  bool Find(std::string_view text, int& index) const override;

  bool GetBoolValue(std::string_view name, bool default_value) const {
    return BoolValue(name, default_value);
  }
  std::string GetStrValue(std::string_view name, std::string_view default_value, bool trim) const;
  std::string GetStrValue2(std::string_view name, std::string_view alt_name,
                           std::string_view default_value) const;
  // Dequoted when it begins with a double quote.
  static std::string DequoteValue(std::string_view value);
  bool HasOption(std::string_view name) const;
  bool HasAnyOption(std::string_view name, std::string_view alt_name) const {
    return HasOption(name) || HasOption(alt_name);
  }
};

class TMyStringList : public OptionListBase {
 public:
  TMyStringList() : OptionListBase(false) {}

  bool GetBoolValue(std::string_view name, bool default_value) const {
    return BoolValue(name, default_value);
  }
  int GetIntValue(std::string_view name, int default_value) const;
  std::string GetStrValue(std::string_view name, std::string_view default_value) const;
  std::string GetStrValue2(std::string_view name, std::string_view alt_name,
                           std::string_view default_value) const;
  char GetCharValue(std::string_view name, char default_value) const;
  void DeleteEmptyLines();
  // Index of the added line, or -1 for a blank one.
  int AddNonEmpty(std::string_view line);
};

// The item that names an option, as "name=value" or as a bare word (any case); -1 when none.
int FindOption(const base::StringList& options, std::string_view name);

// Looks an option up and removes it, so that the items left over are the unknown ones. A bare
// word, or a value of 1, TRUE or nothing (any case), is true; another value false; the value is
// handed back. An absent option is false with an empty value.
bool GetBooleanOption(base::StringList& options, std::string_view name, std::string& value);

}  // namespace qvs
