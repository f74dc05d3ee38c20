#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/settings/ini_file.h"

namespace qvs {

// Settings of the SQL code formatter, one group per ini section. Each group is listed once below as
// (section, keys); the struct fields, the defaults and the ini reading and writing all come from
// that list, so a key cannot be declared in one place and forgotten in another. Member names are
// the ini keys, spelling included ("CRLFAfterMatching" is written that way in stored option texts).
//
// I(key, default) is an Integer, B(key, default) a Boolean.

// clang-format off
#define QVS_CF_GENERAL(I, B) \
  I(BlockIndent, 2) \
  I(IdentCharCase, 2) \
  I(KeywordCharCase, 1) \
  B(KeepEmptyLines, false) \
  I(EmptyLinesNumber, 1) \
  B(SpaceAfterComma, true) \
  I(RightMargin, 120) \
  B(NoSpaceAfterCommaInDatatypes, true) \
  B(NoSpaceBetweenProcNameAndBracket, true) \
  B(StartSingleLineCommentsFromFirstColumn, false)

// The backslashes hold the list together. The last entry has none, so a key added at the end needs
// a backslash on the entry above it, or it falls outside the macro. ROWS, OFFSET and FETCH have a
// break-before key and an indent but, unlike FROM or WHERE, no break-after key and no Items
// indent.
#define QVS_CF_SELECT(I, B) \
  B(CRLFBeforeColumnsList, false) \
  B(CRLFBeforeCommaInColumnList, false) \
  B(CRLFBeforeCommaInVarsList, false) \
  B(CRLFBeforeFROM, true) \
  B(CRLFAfterFROM, false) \
  B(CRLFBeforeWHERE, true) \
  B(CRLFAfterWHERE, false) \
  B(CRLFBeforeINTO, true) \
  B(CRLFAfterINTO, false) \
  B(CRLFBeforeJOIN, true) \
  B(CRLFAfterJOIN, false) \
  B(CRLFBeforeUNION, true) \
  B(CRLFAfterUNION, true) \
  B(CRLFBeforeORDER_BY, true) \
  B(CRLFAfterORDER_BY, false) \
  B(CRLFBeforeGROUP_BY, true) \
  B(CRLFAfterGROUP_BY, false) \
  B(CRLFBeforeHAVING, true) \
  B(CRLFAfterHAVING, false) \
  B(CRLFBeforePLAN, true) \
  B(CRLFAfterPLAN, false) \
  B(CRLFBeforeROWS, false) \
  B(CRLFBeforeOFFSET, true) \
  B(CRLFBeforeFETCH, true) \
  I(IndentBeforeColumn, 4) \
  I(IndentBeforeFROM, 0) \
  I(IndentBeforeFROMItems, 4) \
  I(IndentBeforeJOIN, 0) \
  I(IndentBeforeJOINItems, 4) \
  I(IndentBeforeWHERE, 0) \
  I(IndentBeforeWHEREItems, 4) \
  I(IndentBeforeGROUP_BY, 0) \
  I(IndentBeforeGROUP_BYItems, 4) \
  I(IndentBeforeORDER_BY, 0) \
  I(IndentBeforeORDER_BYItems, 4) \
  I(IndentBeforeHAVING, 0) \
  I(IndentBeforeHAVINGItems, 4) \
  I(IndentBeforePLAN, 0) \
  I(IndentBeforePLANItems, 4) \
  I(IndentBeforeINTO, 0) \
  I(IndentBeforeINTOItems, 4) \
  I(IndentBeforeROWS, 0) \
  I(IndentBeforeOFFSET, 0) \
  I(IndentBeforeFETCH, 0) \
  B(OneColumnInLine, false) \
  B(OneVariableInLine, false) \
  B(OneOrderByItemInLine, false) \
  B(CRLFBeforeCommaInOrderByList, false)

// AlignTypeDefinitions appears again in the DECLARE list with the same default. The two are
// separate fields, so changing one leaves the other alone.
#define QVS_CF_INPUT_OUTPUT(I, B) \
  I(Indent, 4) \
  B(CRLFBeforeRETURNS, true) \
  B(AlignTypeDefinitions, false)

// IndentBeforeSELECT starts at 4 here and at 0 in the INSERT list. Equal key names do not clash,
// because each list becomes its own struct and the ini methods are told which section to use.
#define QVS_CF_DECLARE_SECTION(I, B) \
  B(CRLFBeforeSELECT, true) \
  I(IndentBeforeDECLARE, 0) \
  I(IndentBeforeSELECT, 4) \
  B(AlignTypeDefinitions, false)

// The indent keys are not named uniformly: VALUES and INTO have an Items indent, MATCHING and
// RETURNING a Columns indent. Evening out the names would turn stored keys into unknown ones,
// which are ignored, and the defaults would silently apply instead.
#define QVS_CF_INSERT(I, B) \
  B(CRLFBeforeVALUES, true) \
  B(CRLFAfterVALUES, false) \
  B(CRLFBeforeMATCHING, true) \
  B(CRLFAfterMatching, false) \
  B(CRLFBeforeRETURNING, true) \
  B(CRLFAfterRETURNING, false) \
  B(CRLFBeforeSELECT, true) \
  B(CRLFBeforeINTO, true) \
  B(CRLFAfterINTO, false) \
  B(CRLFBeforeListOfInsertedColumns, false) \
  B(OneInsertedColumnInLine, false) \
  B(OneIntoVariableInLine, false) \
  B(OneValuesExpressionInLine, false) \
  B(OneMatchingColumnInLine, false) \
  B(OneReturningColumnInLine, false) \
  I(ColumnValueIndent, 4) \
  I(IndentBeforeVALUES, 0) \
  I(IndentBeforeSELECT, 0) \
  I(IndentBeforeINTO, 0) \
  I(IndentBeforeMATCHING, 0) \
  I(IndentBeforeRETURNING, 0) \
  I(IndentBeforeVALUESItems, 4) \
  I(IndentBeforeMATCHINGColumns, 4) \
  I(IndentBeforeRETURNINGColumns, 4) \
  I(IndentBeforeINTOItems, 4)

// OneColumnValueExpressionInLine is the only One...InLine key in these lists that starts out true.
#define QVS_CF_UPDATE(I, B) \
  B(CRLFBeforeSET, true) \
  B(CRLFAfterSET, false) \
  B(CRLFBeforeWHERE, true) \
  B(CRLFAfterWHERE, false) \
  B(CRLFBeforeRETURNING, true) \
  B(CRLFAfterRETURNING, false) \
  B(CRLFBeforeINTO, true) \
  B(CRLFAfterINTO, false) \
  B(CRLFAfterUPDATE, false) \
  B(CRLFBeforeCommaInColumnList, false) \
  I(IndentBeforeTableName, 4) \
  I(IndentBeforeSET, 0) \
  I(IndentBeforeWHERE, 0) \
  I(IndentBeforeWHEREItems, 4) \
  I(IndentBeforeRETURNING, 0) \
  I(IndentBeforeRETURNINGColumns, 4) \
  I(IndentBeforeINTO, 0) \
  I(IndentBeforeINTOItems, 4) \
  I(IndentBeforeFieldValue, 4) \
  B(OneColumnValueExpressionInLine, true) \
  B(OneIntoVariableInLine, false) \
  B(OneReturningColumnInLine, false)

// CRLFBeforeFROM is false here but true in the SELECT list; the defaults of one statement say
// nothing about another's.
#define QVS_CF_DELETE(I, B) \
  B(CRLFBeforeFROM, false) \
  B(CRLFAfterFROM, false) \
  B(CRLFBeforeWHERE, true) \
  B(CRLFAfterWHERE, false) \
  B(CRLFBeforeRETURNING, true) \
  B(CRLFAfterRETURNING, false) \
  B(CRLFBeforeINTO, true) \
  B(CRLFAfterINTO, false) \
  I(IndentBeforeFROM, 0) \
  I(IndentBeforeTableName, 4) \
  I(IndentBeforeWHERE, 0) \
  I(IndentBeforeWHEREItems, 4) \
  I(IndentBeforeRETURNING, 0) \
  I(IndentBeforeRETURNINGColumns, 4) \
  I(IndentBeforeINTO, 0) \
  I(IndentBeforeINTOItems, 4) \
  B(OneIntoVariableInLine, false) \
  B(OneReturningColumnInLine, false)

// CRLFBeforeDO is true here but false in QVS_CF_DO_LOOP, so moving FOR to the shared list would
// change its default as well as drop the SELECT, EXECUTE and WITH keys.
#define QVS_CF_FOR(I, B) \
  B(CRLFBeforeSELECT, false) \
  B(CRLFBeforeEXECUTE, false) \
  B(CRLFBeforeWITH, false) \
  B(CRLFBeforeDO, true) \
  B(CRLFBeforeBEGIN, true) \
  I(SelectExecuteIndent, 4)

// The AND and OR break keys have the same defaults as in QVS_CF_CONDITION and QVS_CF_JOIN_ON, but
// they are written out three times: a new default for all conditions has to be entered in each
// list. Unlike those two, this list has no indent keys for AND and OR.
#define QVS_CF_IF_THEN_ELSE(I, B) \
  B(CRLFAfterTHEN, true) \
  B(NoCRLFBetweenTHEN_BEGIN, false) \
  B(CRLFAfterELSE, true) \
  B(NoCRLFBetweenELSE_IF, false) \
  B(NoCRLFBetweenELSE_BEGIN, false) \
  B(CRLFBeforeAND, false) \
  B(CRLFAfterAND, true) \
  B(CRLFBeforeOR, false) \
  B(CRLFAfterOR, false) \
  I(IndentBeforeELSE, 0)

// WHILE, WHEN and IN AUTONOMOUS TRANSACTION loops share these keys.
#define QVS_CF_DO_LOOP(I, B) \
  B(CRLFBeforeDO, false) \
  B(CRLFBeforeBEGIN, true)

// Break and indent keys that belong together are not always spelled alike: CRLFBeforeRETURNING
// goes with IndentBeforeRETURNING_VALUES. IndentBeforePassword is 7 where the other indents of
// this group are 4.
#define QVS_CF_EXECUTE(I, B) \
  B(CRLFBeforeRETURNING, true) \
  B(CRLFBeforeINTO, true) \
  B(CRLFBeforeParamsList, false) \
  B(CRLFBeforeVarsList, false) \
  B(OneParamValueInLine, false) \
  B(OneVariableInLine, false) \
  B(CRLFBeforeOnExternal, true) \
  B(CRLFBeforeWithTransaction, true) \
  B(CRLFBeforeAsUser, true) \
  B(CRLFBeforePassword, false) \
  B(CRLFBeforeWithCallerPrivileges, true) \
  I(IndentBeforeRETURNING_VALUES, 4) \
  I(IndentBeforeINTO, 4) \
  I(IndentBeforeParamValue, 4) \
  I(IndentBeforeVariable, 4) \
  I(IndentBeforeOnExternal, 4) \
  I(IndentBeforeWithTransaction, 4) \
  I(IndentBeforeAsUser, 4) \
  I(IndentBeforePassword, 7) \
  I(IndentBeforeWithCallerPrivileges, 4)

#define QVS_CF_WITH(I, B) \
  B(CRLFBeforeAS, true) \
  B(CRLFBeforeListOfColumns, false) \
  B(OneColumnInLine, false) \
  I(IndentBeforeColumnName, 4)

// Only INSERT_UPDATE has an indent key; USING, ON and WHEN have just a break key. The AND and OR
// keys of the ON condition are in the separate MergeOn group.
#define QVS_CF_MERGE(I, B) \
  B(CRLFBeforeUSING, true) \
  B(CRLFBeforeON, true) \
  B(CRLFBeforeWHEN, true) \
  B(CRLFBeforeINSERT_UPDATE, true) \
  I(IndentBeforeINSERT_UPDATE, 4)

// These keys are unrelated to CRLFBeforeFETCH and IndentBeforeFETCH, which belong to the SELECT
// list. IndentBeforeINTO is 0 here and 4 in the EXECUTE list.
#define QVS_CF_FETCH(I, B) \
  B(CRLFBeforeINTO, true) \
  B(CRLFBeforeVarsList, false) \
  B(OneVariableInLine, false) \
  I(IndentBeforeINTO, 0) \
  I(IndentBeforeVariable, 4)

// The indents of 2 equal the default of BlockIndent but are literals of their own, so changing
// BlockIndent does not move them.
#define QVS_CF_CASE(I, B) \
  B(CRLFBeforeWHEN, true) \
  B(CRLFBeforeELSE, true) \
  B(CRLFBeforeTHEN, false) \
  B(CRLFBeforeEND, true) \
  B(CRLFAfterTHEN, false) \
  I(IndentBeforeWHEN, 2) \
  I(IndentBeforeTHEN, 4) \
  I(IndentBeforeELSE, 2) \
  I(IndentBeforeTHENExpression, 4)

// WHERE and MERGE ... ON conditions share these keys.
#define QVS_CF_CONDITION(I, B) \
  B(CRLFBeforeAND, false) \
  B(CRLFAfterAND, true) \
  B(CRLFBeforeOR, false) \
  B(CRLFAfterOR, false) \
  I(IndentBeforeAND, 0) \
  I(IndentBeforeOR, 0)

// ItemsInLine is a count, not a Boolean like the One...InLine keys. The field is a plain int, so
// nothing in the struct keeps zero or negative values out.
#define QVS_CF_IN(I, B) \
  B(CRLFBeforeOpenBracket, false) \
  B(CRLFAfterOpenBracket, false) \
  B(CRLFBeforeCloseBracket, false) \
  B(CRLFAfterCloseBracket, false) \
  I(IndentBeforeOpenBracket, 3) \
  I(IndentBeforeCloseBracket, 3) \
  I(IndentBeforeValuesLine, 4) \
  I(ItemsInLine, 10)

// Repeats the six keys of QVS_CF_CONDITION and adds three for ON, so a key added there does not
// reach this group by itself.
#define QVS_CF_JOIN_ON(I, B) \
  B(CRLFBeforeAND, false) \
  B(CRLFAfterAND, true) \
  B(CRLFBeforeOR, false) \
  B(CRLFAfterOR, false) \
  B(CRLFBeforeON, false) \
  B(CRLFAfterON, false) \
  I(IndentBeforeAND, 0) \
  I(IndentBeforeOR, 0) \
  I(IndentBeforeON, 0)

// clang-format on

#define QVS_CF_INT_FIELD(key, value) int key = value;
// The default becomes a member initializer: B(CRLFBeforeDO, false) turns into "bool CRLFBeforeDO =
// false;", so a newly created struct already holds usable settings without any ini text.
#define QVS_CF_BOOL_FIELD(key, value) bool key = value;
// KEYS receives the name of a list macro, which is expanded only once the two field macros follow
// it in parentheses. The section name is a parameter of the ini methods, not part of the struct,
// because one struct can serve several sections, as TcfDoLoopOptions does.
#define QVS_CF_GROUP(Name, KEYS)                                          \
  struct Name {                                                           \
    KEYS(QVS_CF_INT_FIELD, QVS_CF_BOOL_FIELD)                             \
    void ReadFromIni(const base::IniFile& ini, std::string_view section); \
    void WriteToIni(base::IniFile& ini, std::string_view section) const;  \
  };

QVS_CF_GROUP(TcfGeneralOptions, QVS_CF_GENERAL)
QVS_CF_GROUP(TcfSelectOptions, QVS_CF_SELECT)
QVS_CF_GROUP(TcfInputOutputOptions, QVS_CF_INPUT_OUTPUT)
QVS_CF_GROUP(TcfDeclareSectionOptions, QVS_CF_DECLARE_SECTION)
QVS_CF_GROUP(TcfInsertOptions, QVS_CF_INSERT)
QVS_CF_GROUP(TcfUpdateOptions, QVS_CF_UPDATE)
QVS_CF_GROUP(TcfDeleteOptions, QVS_CF_DELETE)
QVS_CF_GROUP(TcfForOptions, QVS_CF_FOR)
QVS_CF_GROUP(TcfIfThenElseOptions, QVS_CF_IF_THEN_ELSE)
QVS_CF_GROUP(TcfDoLoopOptions, QVS_CF_DO_LOOP)
QVS_CF_GROUP(TcfExecuteOptions, QVS_CF_EXECUTE)
QVS_CF_GROUP(TcfWithOptions, QVS_CF_WITH)
QVS_CF_GROUP(TcfMergeOptions, QVS_CF_MERGE)
QVS_CF_GROUP(TcfFetchOptions, QVS_CF_FETCH)
QVS_CF_GROUP(TcfCaseOptions, QVS_CF_CASE)
QVS_CF_GROUP(TcfConditionOptions, QVS_CF_CONDITION)
QVS_CF_GROUP(TcfInOptions, QVS_CF_IN)
QVS_CF_GROUP(TcfJoinOnOptions, QVS_CF_JOIN_ON)

#undef QVS_CF_GROUP
#undef QVS_CF_INT_FIELD
#undef QVS_CF_BOOL_FIELD

using TcfWhileOptions = TcfDoLoopOptions;
using TcfWhenOptions = TcfDoLoopOptions;
using TcfInAutoTransactionOptions = TcfDoLoopOptions;
using TcfWhereOptions = TcfConditionOptions;
using TcfMergeOnOptions = TcfConditionOptions;

// Case codes of IdentCharCase and KeywordCharCase.
enum class CharCase : std::uint8_t {
  // The settings hold these codes as plain integers, so the numbers are part of the stored format
  // and must not be reassigned. By default IdentCharCase is 2, upper case, and KeywordCharCase is
  // 1, lower case.
  kUnchanged = 0,
  kLower = 1,
  kUpper = 2,
  kCapitalizeRuns = 3,   // first_name -> First_Name
  kCapitalizeFirst = 4,  // FIRST_NAME -> First_name
};

// Applies a case code to a word; unknown codes leave the text as it is.
std::string ApplyCharCase(std::string_view word, int code);

// Every formatter setting, read from an ini text in which any key may be missing (it keeps its
// current value). Nothing is reported: unknown sections and keys and unreadable values are ignored.
class TcfOptions {
 public:
  TcfGeneralOptions General;
  TcfSelectOptions Select;
  TcfInputOutputOptions InputOutput;
  TcfDeclareSectionOptions DeclareSection;
  TcfInsertOptions Insert;
  TcfUpdateOptions Update;
  TcfDeleteOptions Delete;
  TcfForOptions For;
  TcfIfThenElseOptions IfThenElse;
  // While, When and InAutonomousTransaction have the same type but are separate objects, so
  // setting While.CRLFBeforeDO leaves the other two unchanged. The same goes for Where and
  // MergeOn.
  TcfWhileOptions While;
  TcfWhenOptions When;
  TcfExecuteOptions Execute;
  TcfWithOptions With;
  TcfMergeOptions Merge;
  TcfFetchOptions Fetch;
  TcfCaseOptions Case;
  TcfWhereOptions Where;
  TcfInOptions In;
  TcfInAutoTransactionOptions InAutonomousTransaction;
  TcfJoinOnOptions JoinOn;
  TcfMergeOnOptions MergeOn;

  // Replaces the ini document by `text` and reads every group from it.
  void LoadFromText(std::string_view text);
  // Since missing keys keep their current value, loads add up: after a text with RightMargin=80, a
  // second text without that key leaves 80 in place, not the default 120. Start from a new
  // TcfOptions when only the defaults should lie underneath.
  void ReadGroups();
  // Every key of every group with its current value (integers decimal, Booleans 0 or 1).
  std::string SaveToText();

  // BEGIN, END, THEN and ELSE: the words after which a line always breaks.
  static bool IsBlockWord(std::string_view word);

 private:
  // ReadGroups takes no argument, so the document it reads has to be held here between calls.
  base::IniFile ini_;
};

}  // namespace qvs
