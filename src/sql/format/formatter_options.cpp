/*
 * Moves the formatter's options between ini text and the option groups and applies the letter case
 * they select. The key lists are macros that take one macro for numbers and one for booleans, so
 * the same list yields both the reader and the writer of a group. TcfOptions keeps the parsed ini
 * between loading and saving: ReadGroups fills the groups from it, and SaveToText writes them back
 * into it before turning it into text.
 */
#include "sql/format/formatter_options.h"

#include <array>

#include "base/text/ascii_case.h"

namespace qvs {

// Missing keys and values that are no number keep the current value. Case codes are 8-bit.
#define QVS_CF_READ_INT(key, value) key = ini.ReadInteger(section, #key, key);
// The member's name is also its key, so renaming a member changes the stored format.
#define QVS_CF_READ_BOOL(key, value) key = ini.ReadBool(section, #key, key);
#define QVS_CF_WRITE_INT(key, value) ini.WriteInteger(section, #key, key);
#define QVS_CF_WRITE_BOOL(key, value) ini.WriteInteger(section, #key, key ? 1 : 0);
// Defines both methods of one group. The section is erased before writing, so keys that are no
// longer in the list do not survive a save.
#define QVS_CF_GROUP_IO(Name, KEYS)                                            \
  void Name::ReadFromIni(const base::IniFile& ini, std::string_view section) { \
    KEYS(QVS_CF_READ_INT, QVS_CF_READ_BOOL)                                    \
  }                                                                            \
  void Name::WriteToIni(base::IniFile& ini, std::string_view section) const {  \
    ini.EraseSection(section);                                                 \
    KEYS(QVS_CF_WRITE_INT, QVS_CF_WRITE_BOOL)                                  \
  }

QVS_CF_GROUP_IO(TcfGeneralOptions, QVS_CF_GENERAL)
QVS_CF_GROUP_IO(TcfSelectOptions, QVS_CF_SELECT)
QVS_CF_GROUP_IO(TcfInputOutputOptions, QVS_CF_INPUT_OUTPUT)
QVS_CF_GROUP_IO(TcfDeclareSectionOptions, QVS_CF_DECLARE_SECTION)
QVS_CF_GROUP_IO(TcfInsertOptions, QVS_CF_INSERT)
QVS_CF_GROUP_IO(TcfUpdateOptions, QVS_CF_UPDATE)
QVS_CF_GROUP_IO(TcfDeleteOptions, QVS_CF_DELETE)
QVS_CF_GROUP_IO(TcfForOptions, QVS_CF_FOR)
QVS_CF_GROUP_IO(TcfIfThenElseOptions, QVS_CF_IF_THEN_ELSE)
QVS_CF_GROUP_IO(TcfDoLoopOptions, QVS_CF_DO_LOOP)
QVS_CF_GROUP_IO(TcfExecuteOptions, QVS_CF_EXECUTE)
QVS_CF_GROUP_IO(TcfWithOptions, QVS_CF_WITH)
QVS_CF_GROUP_IO(TcfMergeOptions, QVS_CF_MERGE)
QVS_CF_GROUP_IO(TcfFetchOptions, QVS_CF_FETCH)
QVS_CF_GROUP_IO(TcfCaseOptions, QVS_CF_CASE)
QVS_CF_GROUP_IO(TcfConditionOptions, QVS_CF_CONDITION)
QVS_CF_GROUP_IO(TcfInOptions, QVS_CF_IN)
QVS_CF_GROUP_IO(TcfJoinOnOptions, QVS_CF_JOIN_ON)

namespace {

bool IsAsciiAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Each run of ASCII letters and digits gets a capital first and small letters after it; any other
// character ends the run. "ORDER_ITEM" becomes "Order_Item", while "2ND" becomes "2nd" because the
// digit already counts as the run's first character.
std::string CapitalizeRuns(std::string_view word) {
  std::string out(word);
  bool in_run = false;
  for (char& c : out) {
    if (!IsAsciiAlnum(c)) {
      in_run = false;
      continue;
    }
    c = in_run ? base::AsciiLowerChar(c) : base::AsciiUpperChar(c);
    in_run = true;
  }
  return out;
}

}  // namespace

// Only the low byte of the code counts, so 257 acts like 1. A code that matches no case returns
// the word as it is.
std::string ApplyCharCase(std::string_view word, int code) {
  switch (static_cast<CharCase>(code & 0xFF)) {
    case CharCase::kLower:
      return base::AsciiLower(word);
    case CharCase::kUpper:
      return base::AsciiUpper(word);
    case CharCase::kCapitalizeRuns:
      return CapitalizeRuns(word);
    // Unlike the run form, only the very first character is raised: "ORDER_ITEM" becomes
    // "Order_item".
    case CharCase::kCapitalizeFirst: {
      std::string out = base::AsciiLower(word);
      if (!out.empty()) {
        out[0] = base::AsciiUpperChar(out[0]);
      }
      return out;
    }
    case CharCase::kUnchanged:
      break;
  }
  return std::string(word);
}

// Replaces the kept ini but not the groups' values: a key missing from the new text leaves its
// option as it was before the call.
void TcfOptions::LoadFromText(std::string_view text) {
  ini_ = base::IniFile::FromText(text);
  ReadGroups();
}

// The section names must match those in SaveToText, or a saved group would not be found again.
void TcfOptions::ReadGroups() {
  General.ReadFromIni(ini_, "General");
  Select.ReadFromIni(ini_, "Select");
  InputOutput.ReadFromIni(ini_, "InputOutput");
  DeclareSection.ReadFromIni(ini_, "DeclareSection");
  Insert.ReadFromIni(ini_, "Insert");
  Update.ReadFromIni(ini_, "Update");
  Delete.ReadFromIni(ini_, "Delete");
  For.ReadFromIni(ini_, "For");
  IfThenElse.ReadFromIni(ini_, "IfThenElse");
  While.ReadFromIni(ini_, "While");
  When.ReadFromIni(ini_, "When");
  Execute.ReadFromIni(ini_, "Execute");
  With.ReadFromIni(ini_, "With");
  Merge.ReadFromIni(ini_, "Merge");
  Fetch.ReadFromIni(ini_, "Fetch");
  Case.ReadFromIni(ini_, "Case");
  Where.ReadFromIni(ini_, "Where");
  In.ReadFromIni(ini_, "In");
  InAutonomousTransaction.ReadFromIni(ini_, "InAutonomousTransaction");
  JoinOn.ReadFromIni(ini_, "JoinOn");
  MergeOn.ReadFromIni(ini_, "MergeOn");
  // The codes are cut to the byte that ApplyCharCase looks at, so a stored 258 is held, and later
  // saved, as 2.
  General.IdentCharCase &= 0xFF;
  General.KeywordCharCase &= 0xFF;
}

// The groups are written into the ini kept from loading, so sections that belong to no group stay
// in it. This is also why the method is not const.
std::string TcfOptions::SaveToText() {
  General.WriteToIni(ini_, "General");
  Select.WriteToIni(ini_, "Select");
  InputOutput.WriteToIni(ini_, "InputOutput");
  DeclareSection.WriteToIni(ini_, "DeclareSection");
  Insert.WriteToIni(ini_, "Insert");
  Update.WriteToIni(ini_, "Update");
  Delete.WriteToIni(ini_, "Delete");
  For.WriteToIni(ini_, "For");
  IfThenElse.WriteToIni(ini_, "IfThenElse");
  While.WriteToIni(ini_, "While");
  When.WriteToIni(ini_, "When");
  Execute.WriteToIni(ini_, "Execute");
  With.WriteToIni(ini_, "With");
  Merge.WriteToIni(ini_, "Merge");
  Fetch.WriteToIni(ini_, "Fetch");
  Case.WriteToIni(ini_, "Case");
  Where.WriteToIni(ini_, "Where");
  In.WriteToIni(ini_, "In");
  InAutonomousTransaction.WriteToIni(ini_, "InAutonomousTransaction");
  JoinOn.WriteToIni(ini_, "JoinOn");
  MergeOn.WriteToIni(ini_, "MergeOn");
  return ini_.ToText();
}

// Letter case does not matter here, so the word may come straight from the source text.
bool TcfOptions::IsBlockWord(std::string_view word) {
  static constexpr std::array<std::string_view, 4> kWords = {"BEGIN", "END", "THEN", "ELSE"};
  for (const std::string_view block_word : kWords) {
    if (base::AsciiSameText(word, block_word)) {
      return true;
    }
  }
  return false;
}

}  // namespace qvs
