#pragma once

#include <cstdint>

namespace qvs {

// Switches of the first option word; the value is the bit position.
enum class TExtractOption : std::uint8_t {
  eopExtractDescriptions = 0,
  eopExtractIndices = 1,
  eopExtractReferences = 2,
  eopExtractChecks = 3,
  eopExtractUniques = 4,
  eopExtractData = 5,
  eopIncludeComments = 6,
  eopSetGenerators = 7,
  eopNormalizeProcs = 8,
  eopCreateDatabase = 9,
  eopConnectDatabase = 10,
  eopIncludePassword = 11,
  eopSingleObject = 12,
  eopBodyOnly = 13,
  eopExtractPrivileges = 14,
  eopCheckPrivilegesObjects = 15,
  eopDontCheckPrivilegeUser = 16,
  eopCreateComputedFieldsSeparately = 17,
  eopAlwaysIncludeCharacterSet = 18,
  eopUseDomainDefault = 19,
  eopUseReinsert = 20,
  eopDescAsUpdate = 21,
  eopTrimTrailings = 22,
  eopUseComment = 23,
  eopSupressTopHeader = 24,
  eopCreateProcsOnly = 25,
  eopExtractObjectPrivilegesAnyway = 26,
  eopDontUseSetTerm = 27,
  eopUseSequenceSyntax = 28,
  eopExtractPrimaryKeys = 29,
  eopRecreateScript = 30,
  eopAlterViewEnabled = 31,
};

// Switches of the second option word; bits without a member mean nothing.
enum class TExtractOptionEx : std::uint8_t {
  eoxAlwaysQuoteIdentifiers = 1,
  eoxIncludeCollate = 2,
  eoxOctetsAsHex = 4,
  eoxCreateFunctionsOnly = 5,
  eoxUseUpdateOrInsert = 6,
  eoxExtractDDLPrivileges = 7,
  eoxBlobsAsHex = 9,
  eoxDelayedTriggerActivation = 10,
  eoxUseRecreate = 12,
  eoxExplicitDDLCommit = 13,
  eoxUseBlocks = 15,
  eoxCommitBlocks = 16,
};

// A set of option switches stored as the option word itself, so that callers can pass words.
template <typename Option>
class OptionSet {
 public:
  constexpr OptionSet() = default;
  constexpr explicit OptionSet(std::uint32_t word) : word_(word) {}
  constexpr bool Has(Option option) const { return (word_ & Bit(option)) != 0; }
  constexpr OptionSet& Set(Option option, bool on = true) {
    word_ = on ? (word_ | Bit(option)) : (word_ & ~Bit(option));
    return *this;
  }
  constexpr std::uint32_t Word() const { return word_; }

 private:
  static constexpr std::uint32_t Bit(Option option) { return 1u << static_cast<unsigned>(option); }
  std::uint32_t word_ = 0;
};

using TExtractOptions = OptionSet<TExtractOption>;
using TExtractOptionsEx = OptionSet<TExtractOptionEx>;

// Descriptions, indices, references, checks, uniques, data, comments, domain defaults, primary keys.
inline constexpr std::uint32_t kDefaultExtractOptions = 0x2008007F;

// Object kinds: passed to the events and to ExtractObjects.
enum class TExtractObject : std::uint8_t {
  eoDomain = 0,
  eoTable = 1,
  eoView = 2,
  eoProcedure = 3,
  eoTrigger = 4,
  eoGenerator = 5,
  eoException = 6,
  eoUDF = 7,
  eoRole = 8,
  eoData = 9,
  eoPrimaryKey = 10,
  eoForeignKey = 11,
  eoCheck = 12,
  eoIndex = 13,
  eoUnique = 14,
  eoTableFieldDescriptions = 15,
  eoProcedureParamDescriptions = 16,
  eoViewFieldDescriptions = 17,
  eoPrivileges = 18,
  eoObjectFile = 19,
  eoPackage = 20,
  eoPackageHeader = 21,
  eoPackageBody = 22,
  eoFunction = 23,
  eoFunctionArgDescriptions = 24,
  eoCollation = 25,
};

}  // namespace qvs
