#pragma once

#include <string>
#include <string_view>

namespace qvs {

// What a statement is, from its first words. The numbers are the codes scripts and hosts know the
// kinds by; codes 66, 81 to 83 and 127 are never produced by the classifier.
enum class StatementKind : int {
  kConnect = 0,
  kCreateDatabase = 1,
  kAlterDatabase = 2,
  kDropDatabase = 3,
  kShutdown = 4,
  kOnline = 5,
  kCreateDomain = 6,
  kAlterDomain = 7,
  kDropDomain = 8,
  kCreateTable = 9,
  kAlterTable = 10,
  kDropTable = 11,
  kRecreateTable = 12,
  kCreateView = 13,
  kAlterView = 14,
  kDropView = 15,
  kRecreateView = 16,
  kCreateProcedure = 17,
  kAlterProcedure = 18,
  kDropProcedure = 19,
  kRecreateProcedure = 20,
  kCreateTrigger = 21,
  kAlterTrigger = 22,
  kDropTrigger = 23,
  kRecreateTrigger = 24,
  kCreateException = 25,
  kAlterException = 26,
  kDropException = 27,
  kCreateGenerator = 28,
  kSetGenerator = 29,
  kDropGenerator = 30,
  kAlterSequence = 31,
  kRecreateGenerator = 32,
  kCreateIndex = 33,
  kAlterIndex = 34,
  kDropIndex = 35,
  kCreateRole = 36,
  kDropRole = 37,
  kCreateUser = 38,
  kAlterUser = 39,
  kDropUser = 40,
  kCreatePackage = 41,
  kAlterPackage = 42,
  kDropPackage = 43,
  kCreatePackageBody = 44,
  kRecreatePackageBody = 45,
  kDropPackageBody = 46,
  kCreateFunction = 47,
  kRecreateFunction = 48,
  kAlterFunction = 49,
  kDropFunction = 50,
  kCreateCollation = 51,
  kDropCollation = 52,
  kDescribeDomain = 53,
  kDescribeTable = 54,
  kDescribeView = 55,
  kDescribeProcedure = 56,
  kDescribeTrigger = 57,
  kDescribeFunction = 58,
  kDescribeException = 59,
  kDescribeGenerator = 60,
  kDescribeRole = 61,
  kDescribeField = 62,
  kDescribeParameter = 63,
  kDescribeIndex = 64,
  kDescribePackage = 65,
  kDescribeUdf = 66,
  kDeclareExternalFunction = 67,
  kDropExternalFunction = 68,
  kAlterExternalFunction = 69,
  kCommit = 70,
  kRollback = 71,
  kCreateShadow = 72,
  kSetDocumentation = 73,
  kInsert = 74,
  kUpdate = 75,
  kDelete = 76,
  kSetTerm = 77,
  kSetAutoDDL = 78,
  kSetNames = 79,
  kSetSqlDialect = 80,
  kReserved81 = 81,
  kReserved82 = 82,
  kReserved83 = 83,
  kSetStopOnError = 84,
  kSetStatistics = 85,
  kSetBlobFile = 86,
  kSetParamFile = 87,
  kSetClientLib = 88,
  kSetGarbageCollect = 89,
  kSetTrParams = 90,
  kSetTransaction = 91,
  kIgnoredSetOption = 92,
  kSetLoginPrompt = 93,
  kSetStateFile = 94,
  kSetDBTriggers = 95,
  kGrant = 96,
  kRevoke = 97,
  kExecuteProcedure = 98,
  kExecuteBlock = 99,
  kExecuteQvsBlock = 100,
  kSelect = 101,
  kInput = 102,
  kExit = 103,
  kQuit = 104,
  kReconnect = 105,
  kInsertEx = 106,
  kReinsert = 107,
  kShell = 108,
  kOutput = 109,
  kConditionalDirective = 110,
  kDisplay = 111,
  kCommentOnOther = 112,
  kCommentOnDatabase = 113,
  kCommentOnDomain = 114,
  kCommentOnTable = 115,
  kCommentOnView = 116,
  kCommentOnProcedure = 117,
  kCommentOnTrigger = 118,
  kCommentOnExternalFunction = 119,
  kCommentOnException = 120,
  kCommentOnGenerator = 121,
  kCommentOnRole = 122,
  kCommentOnColumn = 123,
  kCommentOnParameter = 124,
  kCommentOnPackage = 125,
  kCommentOnFunction = 126,
  kReserved127 = 127,
  kBatchStart = 128,
  kBatchExecute = 129,
  kMerge = 130,
  kWith = 131,
  kUpdateOrInsert = 132,
  kUnknown = 133,
};

inline constexpr int kStatementKindCount = 134;

// Object types of the version history table (QVS$VH_OBJECT_TYPE); kNone: the text is not kept.
enum class VersionHistoryType : int {
  kNone = 0,
  kProcedure = 1,
  kTrigger = 2,
  kView = 3,
  kFunction = 4,
  kPackage = 5,
  kPackageBody = 6,
};

// One row of the kind table.
struct StatementKindInfo {
  StatementKind kind;
  std::string_view keywords;           // the statement's leading words, e.g. "CREATE TABLE"
  std::string_view log_text;           // text of the run's log line; empty: no line
  std::string_view or_alter_log_text;  // for CREATE OR ALTER, when it differs
  bool psql_body;                      // a body whose inner statements end with ";"
  bool replayed_on_resume;             // run again before the resume position of a state file
  VersionHistoryType history_type;
};

// The row of a kind; kUnknown's row for a code outside the table.
const StatementKindInfo& KindInfo(StatementKind kind);

// Log text of a statement kind; empty when no line is printed for it.
std::string GetStatementKindText(StatementKind kind, bool or_alter);

}  // namespace qvs
