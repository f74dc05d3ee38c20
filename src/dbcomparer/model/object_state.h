/*
 * Defines the two bit sets that carry a comparison through the model: a 32-bit state of each
 * object and a 64-bit set of differences. The constants are bit positions and not masks, so
 * StateBit or DiffBit has to shift them before they are combined. A kind's CompareWith fills the
 * difference set with SetDiffBit; its statement writer and MarkDependents then test it with
 * HasDiff to choose clauses or a recreate.
 */
#pragma once

#include <cstdint>

namespace dbc {

// Bits of TDbObjState. 0 to 4 are the outcome of the comparison; the rest record what the script did.
enum TDbObjStateBit : int {
  osDrop = 0,
  osAlter = 1,
  osCreate = 2,
  osDescription = 3,
  osRecreate = 4,
  osDeactivated = 5,
  osAllDescriptions = 6,
  osDomainDeactivated = 7,
  osRecreated = 8,
  osBodyPending = 9,
  osHeaderChanged = 10,
  osBodyChanged = 11,
  osDropBody = 12,
  osPositionsChanged = 13,
  osComputedPending = 14,
  osComputedDrop = 15,
  osDropped = 16,
  // The numbering has a gap before this one; positions need not be consecutive, only distinct and
  // below 32.
  osCreated = 18,
  osMasterSide = 19,
  // The writers of exceptions, generators and external functions give no ALTER text without this
  // bit. External functions clear it after the base comparison and set it again by a stricter
  // rule.
  osCompared = 20,
  osChildrenLinked = 21,
  osWasDropped = 22,
  osInterfaceChanged = 23,
  osWriteCharset = 24,
};

using TDbObjState = std::uint32_t;

// The shift starts from an unsigned 32-bit one, so osRecreate, at position 4, gives 16 and every
// position up to 31 is valid.
constexpr TDbObjState StateBit(TDbObjStateBit bit) {
  return TDbObjState{1} << bit;
}

// The 64-bit difference set against the counterpart; each kind owns some of the bits.
using TDiffSet = std::uint64_t;

namespace diff {
inline constexpr int kNoObject = 0;
inline constexpr int kKind = 1;
inline constexpr int kName = 2;
inline constexpr int kTableName = 3;  // relation of a trigger, index or constraint
inline constexpr int kRefTable = 4;
inline constexpr int kColumns = 5;
inline constexpr int kRefColumns = 6;
inline constexpr int kUsingIndex = 7;
inline constexpr int kCheck = 8;
inline constexpr int kUpdateRule = 9;
inline constexpr int kDeleteRule = 10;
inline constexpr int kUnique = 11;
inline constexpr int kDescending = 12;
// For an index this is the difference that ALTER INDEX can remove.
inline constexpr int kActive = 13;
inline constexpr int kIndexExpression = 14;
inline constexpr int kStartValue = 15;
inline constexpr int kIncrement = 16;
// This and kModuleName are the differences that ALTER EXTERNAL FUNCTION can remove.
inline constexpr int kEntryPoint = 17;
inline constexpr int kModuleName = 18;
// For an external function this, kArguments, kReturnValue and kFreeIt each rule out an ALTER.
inline constexpr int kInputCount = 19;
inline constexpr int kArguments = 20;
inline constexpr int kOutputCount = 21;
inline constexpr int kReturnValue = 22;
inline constexpr int kFreeIt = 23;
inline constexpr int kOutputNames = 24;
inline constexpr int kDomain = 25;
inline constexpr int kRawType = 26;
inline constexpr int kLength = 27;
inline constexpr int kCharLength = 28;
inline constexpr int kPrecision = 29;
inline constexpr int kSubType = 30;
inline constexpr int kScale = 31;
inline constexpr int kDefault = 32;
inline constexpr int kComputed = 33;
inline constexpr int kCharset = 34;
inline constexpr int kCollation = 35;
inline constexpr int kNullability = 36;
inline constexpr int kMessage = 37;
inline constexpr int kPackageName = 38;
inline constexpr int kDeterministic = 39;
inline constexpr int kColumnCount = 40;
inline constexpr int kCheckOption = 41;
inline constexpr int kParams = 42;  // also a package header
inline constexpr int kPackageBody = 43;
inline constexpr int kSource = 44;
inline constexpr int kTriggerKind = 45;
inline constexpr int kPosition = 46;
inline constexpr int kDatabaseEvent = 47;
inline constexpr int kDdlEvents = 48;
inline constexpr int kBeforeAfter = 49;
inline constexpr int kDmlEvents = 50;
inline constexpr int kExternalFile = 51;
inline constexpr int kGlobalTemporary = 52;
inline constexpr int kOnCommit = 53;
inline constexpr int kDescription = 55;
inline constexpr int kIndexDescription = 56;
inline constexpr int kCollAttributes = 57;
inline constexpr int kSpecificAttributes = 58;
inline constexpr int kExternalName = 59;
// The highest position in use; a new one must stay at 63 or below to fit TDiffSet.
inline constexpr int kBaseCollation = 60;
}  // namespace diff

// The one is widened to 64 bits before the shift. With a plain 32-bit int, positions such as
// kMessage at 37 would be out of range.
constexpr TDiffSet DiffBit(int bit) {
  return TDiffSet{1} << bit;
}
constexpr bool HasDiff(TDiffSet set, int bit) {
  return (set & DiffBit(bit)) != 0;
}
// Returns a copy and leaves the argument alone. A set with bits 5 and 13 is 8224; without bit 13
// it is 32. Clearing a bit that is not set changes nothing.
constexpr TDiffSet WithoutDiff(TDiffSet set, int bit) {
  return set & ~DiffBit(bit);
}

// Sets the bit when the values differ; true when it did.
bool SetDiffBit(TDiffSet& set, int bit, bool equal);

}  // namespace dbc
