#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class TStream64;

class StringListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A list of strings with one integer tag per item, name=value access, optional sorting and the
// delimited, comma and line-break text forms of the classic run-time string list.
class StringList {
 public:
  enum class Duplicates { kIgnore, kAccept, kError };
  using CompareFunction = std::function<int(const StringList& list, int left, int right)>;

  StringList() = default;
  StringList(const StringList&) = default;
  StringList& operator=(const StringList&) = default;
  virtual ~StringList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Strings(int index) const;
  const std::string& operator[](int index) const { return Strings(index); }
  void SetString(int index, std::string text);
  std::int64_t Objects(int index) const;
  void SetObject(int index, std::int64_t object);

  // Add keeps a sorted list sorted and applies the duplicates rule; returns the index, or the index of
  // the existing item when a duplicate is ignored.
  int Add(std::string text) { return AddObject(std::move(text), 0); }
  int AddObject(std::string text, std::int64_t object);
  void AddStrings(const StringList& other);
  void Insert(int index, std::string text) { InsertObject(index, std::move(text), 0); }
  void InsertObject(int index, std::string text, std::int64_t object);
  void Delete(int index);
  void Clear() { items_.clear(); }
  void Exchange(int first, int second);
  void Move(int from, int to);

  int IndexOf(std::string_view text) const;
  int IndexOfName(std::string_view name) const;
  int IndexOfObject(std::int64_t object) const;

  // The part before the first separator; empty for an item without one.
  std::string Names(int index) const;
  std::string Values(std::string_view name) const;
  // An empty value deletes the item; otherwise the item is replaced or added.
  void SetValue(std::string_view name, std::string_view value);
  // The part after the first separator; empty for an item without one.
  std::string ValueFromIndex(int index) const;
  void SetValueFromIndex(int index, std::string_view value);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  Duplicates DuplicatesMode() const { return duplicates_; }
  void SetDuplicates(Duplicates mode) { duplicates_ = mode; }
  bool CaseSensitive() const { return case_sensitive_; }
  void SetCaseSensitive(bool on);
  char NameValueSeparator() const { return name_value_separator_; }
  void SetNameValueSeparator(char separator) { name_value_separator_ = separator; }
  char Delimiter() const { return delimiter_; }
  void SetDelimiter(char delimiter) { delimiter_ = delimiter; }
  char QuoteChar() const { return quote_char_; }
  void SetQuoteChar(char quote) { quote_char_ = quote; }
  bool StrictDelimiter() const { return strict_delimiter_; }
  void SetStrictDelimiter(bool on) { strict_delimiter_ = on; }
  const std::string& LineBreak() const { return line_break_; }
  void SetLineBreak(std::string line_break) { line_break_ = std::move(line_break); }

  // Binary search on a sorted list: true when found; index is the first equal item or the insertion point.
  virtual bool Find(std::string_view text, int& index) const;
  // Orders the items unless the list is already sorted (a sorted list stays in order by itself).
  virtual void Sort();
  void CustomSort(const CompareFunction& compare);

  // Every item followed by the line break.
  std::string Text() const;
  // Splits at CR LF, CR or LF; a final line break adds no empty item.
  void SetText(std::string_view text);
  // The rest of the stream as Text; Text written at the stream's position.
  void LoadFromStream(TStream64& stream);
  void SaveToStream(TStream64& stream) const;
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);
  // DelimitedText with "," and '"'.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);

 protected:
  // Order and equality of items: AnsiCompareStr or AnsiCompareText after the case flag.
  virtual int CompareStrings(std::string_view left, std::string_view right) const;
  // Stable reorder with a comparison of item texts, for lists that sort by their own rule.
  void SortItems(const std::function<int(std::string_view, std::string_view)>& compare);
  bool FindWith(std::string_view text, int& index,
                const std::function<int(std::string_view, std::string_view)>& compare) const;

 private:
  struct Item {
    std::string text;
    std::int64_t object = 0;
  };

  void CheckIndex(int index) const;
  void InsertItem(int index, std::string text, std::int64_t object);

  std::vector<Item> items_;
  bool sorted_ = false;
  Duplicates duplicates_ = Duplicates::kIgnore;
  bool case_sensitive_ = false;
  char name_value_separator_ = '=';
  char delimiter_ = ',';
  char quote_char_ = '"';
  bool strict_delimiter_ = false;
  std::string line_break_ = "\r\n";
};

// Text between the quotes of a quoted string starting at position, doubled quotes made single; position
// moves past the closing quote (or to the end when there is none).
std::string ExtractQuotedStr(std::string_view text, std::size_t& position, char quote);
// The text in quotes with inner quotes doubled.
std::string QuotedStr(std::string_view text, char quote);

}  // namespace base
