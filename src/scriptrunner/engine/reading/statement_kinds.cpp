/*
 * Keeps the fixed facts of the statement kinds in one constexpr table and answers two questions
 * from it: which row belongs to a kind, and which text to log for it. The kind's number is the
 * row's index, so a lookup is one array access with no search, and a compile-time check holds the
 * rows to that order. GetStatementKindText goes through KindInfo, so both share one fallback for
 * numbers outside the table. Adding a kind means changing the enum, kStatementKindCount and the
 * table together.
 */
#include "scriptrunner/engine/reading/statement_kinds.h"

#include <array>

namespace qvs {
namespace {

using K = StatementKind;
using H = VersionHistoryType;

// Shared by the DESCRIBE and COMMENT ON rows that have a log text, so one change of wording
// reaches both families. It ends in "for" without a name because the table knows kinds, not the
// objects a statement names. It must be declared before the table, whose constant initialisation
// reads it. Not every DESCRIBE row uses it: DESCRIBE INDEX, for one, has an empty log text
// instead.
constexpr std::string_view kDescribing = "Setting description for";

// One row per kind, in code order: keywords, log text, or-alter log text, PSQL body, replayed on
// resume, version-history type.
constexpr std::array<StatementKindInfo, kStatementKindCount> kKinds{{
    {K::kConnect, "CONNECT", "Connecting to:", "", false, true, H::kNone},
    {K::kCreateDatabase, "CREATE DATABASE", "Creating database", "", false, false, H::kNone},
    {K::kAlterDatabase, "ALTER DATABASE", "", "", false, false, H::kNone},
    {K::kDropDatabase, "DROP DATABASE", "Dropping database", "", false, false, H::kNone},
    {K::kShutdown, "SHUTDOWN", "", "", false, false, H::kNone},
    {K::kOnline, "ONLINE", "", "", false, false, H::kNone},
    {K::kCreateDomain, "CREATE DOMAIN", "Creating domain", "", false, false, H::kNone},
    {K::kAlterDomain, "ALTER DOMAIN", "Altering domain", "", false, false, H::kNone},
    {K::kDropDomain, "DROP DOMAIN", "Dropping domain", "", false, false, H::kNone},
    {K::kCreateTable, "CREATE TABLE", "Creating table", "", false, false, H::kNone},
    {K::kAlterTable, "ALTER TABLE", "Altering table", "", false, false, H::kNone},
    {K::kDropTable, "DROP TABLE", "Dropping table", "", false, false, H::kNone},
    {K::kRecreateTable, "RECREATE TABLE", "Recreating table", "", false, false, H::kNone},
    {K::kCreateView, "CREATE VIEW", "Creating view", "Creating or altering view", false, false, H::kView},
    {K::kAlterView, "ALTER VIEW", "Altering view", "", false, false, H::kView},
    {K::kDropView, "DROP VIEW", "Dropping view", "", false, false, H::kNone},
    {K::kRecreateView, "RECREATE VIEW", "", "", false, false, H::kView},
    {K::kCreateProcedure, "CREATE PROCEDURE", "Creating procedure", "Creating or altering procedure", true,
     false, H::kProcedure},
    {K::kAlterProcedure, "ALTER PROCEDURE", "Altering procedure", "", true, false, H::kProcedure},
    {K::kDropProcedure, "DROP PROCEDURE", "Dropping procedure", "", false, false, H::kNone},
    {K::kRecreateProcedure, "RECREATE PROCEDURE", "", "", true, false, H::kProcedure},
    {K::kCreateTrigger, "CREATE TRIGGER", "Creating trigger", "Creating or altering trigger", true, false,
     H::kTrigger},
    {K::kAlterTrigger, "ALTER TRIGGER", "Altering trigger", "", true, false, H::kTrigger},
    {K::kDropTrigger, "DROP TRIGGER", "Dropping trigger", "", false, false, H::kNone},
    {K::kRecreateTrigger, "RECREATE TRIGGER", "", "", true, false, H::kTrigger},
    {K::kCreateException, "CREATE EXCEPTION", "Creating exception", "", false, false, H::kNone},
    {K::kAlterException, "ALTER EXCEPTION", "Altering exception", "", false, false, H::kNone},
    {K::kDropException, "DROP EXCEPTION", "Dropping exception", "", false, false, H::kNone},
    {K::kCreateGenerator, "CREATE GENERATOR", "Creating generator/sequence", "", false, false, H::kNone},
    {K::kSetGenerator, "SET GENERATOR", "Setting generator/sequence", "", false, false, H::kNone},
    {K::kDropGenerator, "DROP GENERATOR", "Dropping generator/sequence", "", false, false, H::kNone},
    {K::kAlterSequence, "ALTER SEQUENCE", "Altering generator/sequence", "", false, false, H::kNone},
    {K::kRecreateGenerator, "RECREATE GENERATOR", "Recreating generator/sequence", "", false, false,
     H::kNone},
    {K::kCreateIndex, "CREATE INDEX", "Creating index", "", false, false, H::kNone},
    {K::kAlterIndex, "ALTER INDEX", "Altering index", "", false, false, H::kNone},
    {K::kDropIndex, "DROP INDEX", "Dropping index", "", false, false, H::kNone},
    {K::kCreateRole, "CREATE ROLE", "Creating role", "", false, false, H::kNone},
    {K::kDropRole, "DROP ROLE", "Dropping role", "", false, false, H::kNone},
    {K::kCreateUser, "CREATE USER", "Creating user", "", false, false, H::kNone},
    {K::kAlterUser, "ALTER USER", "Altering user", "", false, false, H::kNone},
    {K::kDropUser, "DROP USER", "Dropping user", "", false, false, H::kNone},
    {K::kCreatePackage, "CREATE PACKAGE", "Creating package", "", true, false, H::kPackage},
    {K::kAlterPackage, "ALTER PACKAGE", "Altering package header", "", true, false, H::kPackage},
    {K::kDropPackage, "DROP PACKAGE", "Dropping package", "", false, false, H::kNone},
    {K::kCreatePackageBody, "CREATE PACKAGE BODY", "Creating package body", "", true, false, H::kPackageBody},
    {K::kRecreatePackageBody, "RECREATE PACKAGE BODY", "Recreating package body", "", true, false,
     H::kPackageBody},
    {K::kDropPackageBody, "DROP PACKAGE BODY", "Dropping package body", "", false, false, H::kNone},
    {K::kCreateFunction, "CREATE FUNCTION", "Creating function", "Creating or altering function", true, false,
     H::kFunction},
    {K::kRecreateFunction, "RECREATE FUNCTION", "Recreating function", "", true, false, H::kFunction},
    {K::kAlterFunction, "ALTER FUNCTION", "Altering function", "", true, false, H::kFunction},
    {K::kDropFunction, "DROP FUNCTION", "Dropping function", "", false, false, H::kNone},
    {K::kCreateCollation, "CREATE COLLATION", "", "", false, false, H::kNone},
    {K::kDropCollation, "DROP COLLATION", "", "", false, false, H::kNone},
    {K::kDescribeDomain, "DESCRIBE DOMAIN", kDescribing, "", false, false, H::kNone},
    {K::kDescribeTable, "DESCRIBE TABLE", kDescribing, "", false, false, H::kNone},
    {K::kDescribeView, "DESCRIBE VIEW", kDescribing, "", false, false, H::kNone},
    {K::kDescribeProcedure, "DESCRIBE PROCEDURE", kDescribing, "", false, false, H::kNone},
    {K::kDescribeTrigger, "DESCRIBE TRIGGER", kDescribing, "", false, false, H::kNone},
    {K::kDescribeFunction, "DESCRIBE FUNCTION", kDescribing, "", false, false, H::kNone},
    {K::kDescribeException, "DESCRIBE EXCEPTION", kDescribing, "", false, false, H::kNone},
    {K::kDescribeGenerator, "DESCRIBE GENERATOR", "", "", false, false, H::kNone},
    {K::kDescribeRole, "DESCRIBE ROLE", "", "", false, false, H::kNone},
    {K::kDescribeField, "DESCRIBE FIELD", kDescribing, "", false, false, H::kNone},
    {K::kDescribeParameter, "DESCRIBE PARAMETER", kDescribing, "", false, false, H::kNone},
    {K::kDescribeIndex, "DESCRIBE INDEX", "", "", false, false, H::kNone},
    {K::kDescribePackage, "DESCRIBE PACKAGE", kDescribing, "", false, false, H::kNone},
    {K::kDescribeUdf, "DESCRIBE UDF", "", "", false, false, H::kNone},
    {K::kDeclareExternalFunction, "DECLARE EXTERNAL FUNCTION", "Declaring UDF", "", false, false, H::kNone},
    {K::kDropExternalFunction, "DROP EXTERNAL FUNCTION", "Dropping UDF", "", false, false, H::kNone},
    {K::kAlterExternalFunction, "ALTER EXTERNAL FUNCTION", "", "", false, false, H::kNone},
    {K::kCommit, "COMMIT", "Commiting work...", "", false, false, H::kNone},
    {K::kRollback, "ROLLBACK", "Rolling back...", "", false, false, H::kNone},
    {K::kCreateShadow, "CREATE SHADOW", "Creating shadow", "", false, false, H::kNone},
    {K::kSetDocumentation, "SET DOCUMENTATION", "Setting documentation", "", false, false, H::kNone},
    {K::kInsert, "INSERT", "Inserting into", "", false, false, H::kNone},
    {K::kUpdate, "UPDATE", "Updating", "", false, false, H::kNone},
    {K::kDelete, "DELETE", "Deleting from", "", false, false, H::kNone},
    {K::kSetTerm, "SET TERM", "", "", false, false, H::kNone},
    {K::kSetAutoDDL, "SET AUTODDL", "", "", false, true, H::kNone},
    {K::kSetNames, "SET NAMES", "", "", false, true, H::kNone},
    {K::kSetSqlDialect, "SET SQL DIALECT", "", "", false, true, H::kNone},
    {K::kReserved81, "", "", "", false, false, H::kNone},
    {K::kReserved82, "", "", "", false, false, H::kNone},
    {K::kReserved83, "", "", "", false, false, H::kNone},
    {K::kSetStopOnError, "SET STOPONERROR", "", "", false, true, H::kNone},
    {K::kSetStatistics, "SET STATISTICS", "", "", false, false, H::kNone},
    {K::kSetBlobFile, "SET BLOBFILE", "", "", false, true, H::kNone},
    {K::kSetParamFile, "SET PARAMFILE", "", "", false, true, H::kNone},
    {K::kSetClientLib, "SET CLIENTLIB", "", "", false, true, H::kNone},
    {K::kSetGarbageCollect, "SET GARBAGE_COLLECT", "", "", false, true, H::kNone},
    {K::kSetTrParams, "SET TRPARAMS", "", "", false, true, H::kNone},
    {K::kSetTransaction, "SET TRANSACTION", "", "", false, false, H::kNone},
    {K::kIgnoredSetOption, "SET", "", "", false, false, H::kNone},
    {K::kSetLoginPrompt, "SET LOGINPROMPT", "", "", false, true, H::kNone},
    {K::kSetStateFile, "SET STATEFILE", "", "", false, false, H::kNone},
    {K::kSetDBTriggers, "SET DBTRIGGERS", "", "", false, true, H::kNone},
    {K::kGrant, "GRANT", "Granting privileges", "", false, false, H::kNone},
    {K::kRevoke, "REVOKE", "Revoking privileges", "", false, false, H::kNone},
    {K::kExecuteProcedure, "EXECUTE PROCEDURE", "Executing procedure", "", false, false, H::kNone},
    {K::kExecuteBlock, "EXECUTE BLOCK", "Executing Firebird block", "", true, false, H::kNone},
    {K::kExecuteQvsBlock, "EXECUTE QVSBLOCK", "Executing QVSBlock", "", true, false, H::kNone},
    {K::kSelect, "SELECT", "Executing SELECT", "", false, false, H::kNone},
    {K::kInput, "INPUT", "Input script:", "", false, false, H::kNone},
    {K::kExit, "EXIT", "", "", false, false, H::kNone},
    {K::kQuit, "QUIT", "", "", false, false, H::kNone},
    {K::kReconnect, "RECONNECT", "Reconnecting to:", "", false, false, H::kNone},
    {K::kInsertEx, "INSERTEX", "Importing data from external file", "", false, false, H::kNone},
    {K::kReinsert, "REINSERT", "Inserting into", "", false, false, H::kNone},
    {K::kShell, "SHELL", "", "", false, false, H::kNone},
    {K::kOutput, "OUTPUT", "", "", false, true, H::kNone},
    {K::kConditionalDirective, "{$IF}", "Testing conditional directive", "", false, false, H::kNone},
    {K::kDisplay, "DISPLAY", "", "", false, false, H::kNone},
    {K::kCommentOnOther, "COMMENT ON", "", "", false, false, H::kNone},
    {K::kCommentOnDatabase, "COMMENT ON DATABASE", kDescribing, "", false, false, H::kNone},
    {K::kCommentOnDomain, "COMMENT ON DOMAIN", kDescribing, "", false, false, H::kNone},
    {K::kCommentOnTable, "COMMENT ON TABLE", kDescribing, "", false, false, H::kNone},
    {K::kCommentOnView, "COMMENT ON VIEW", kDescribing, "", false, false, H::kNone},
    {K::kCommentOnProcedure, "COMMENT ON PROCEDURE", kDescribing, "", false, false, H::kNone},
    {K::kCommentOnTrigger, "COMMENT ON TRIGGER", kDescribing, "", false, false, H::kNone},
    {K::kCommentOnExternalFunction, "COMMENT ON EXTERNAL FUNCTION", kDescribing, "", false, false, H::kNone},
    {K::kCommentOnException, "COMMENT ON EXCEPTION", kDescribing, "", false, false, H::kNone},
    {K::kCommentOnGenerator, "COMMENT ON GENERATOR", kDescribing, "", false, false, H::kNone},
    {K::kCommentOnRole, "COMMENT ON ROLE", kDescribing, "", false, false, H::kNone},
    {K::kCommentOnColumn, "COMMENT ON COLUMN", kDescribing, "", false, false, H::kNone},
    {K::kCommentOnParameter, "COMMENT ON PARAMETER", kDescribing, "", false, false, H::kNone},
    {K::kCommentOnPackage, "COMMENT ON PACKAGE", kDescribing, "", false, false, H::kNone},
    {K::kCommentOnFunction, "COMMENT ON FUNCTION", "", "", false, false, H::kNone},
    {K::kReserved127, "", "", "", false, false, H::kNone},
    {K::kBatchStart, "BATCH START", "", "", false, false, H::kNone},
    {K::kBatchExecute, "BATCH EXECUTE", "", "", false, false, H::kNone},
    {K::kMerge, "MERGE", "Merging into", "", false, false, H::kNone},
    {K::kWith, "WITH", "", "", false, false, H::kNone},
    {K::kUpdateOrInsert, "UPDATE OR INSERT", "Updating (or inserting into)", "", false, false, H::kNone},
    {K::kUnknown, "", "", "", false, false, H::kNone},
}};

// Compares the kind stored in a row with the row's index and gives up at the first difference.
// Being constexpr, it can run inside the static_assert below and costs nothing at run time. It
// looks at the kind column alone: a wrong keyword, log text, flag or history type in a correctly
// placed row passes unnoticed and has to be checked by eye.
constexpr bool RowsInCodeOrder() {
  // The size is kStatementKindCount, 134, however many rows are written out, so the loop covers
  // codes 0 to 133. That is why the reserved codes have rows with empty texts too: without the
  // three rows for 81 to 83, SET STOPONERROR with code 84 would land at index 81 and every later
  // row would be off by three.
  for (std::size_t code = 0; code < kKinds.size(); ++code) {
    // With the ALTER TABLE row (code 10) left out, DROP TABLE with code 11 would move to index 10,
    // and 11 != 10 ends the check. A row missing at the very end is caught as well: the array
    // fills index 133 with a value-initialised row whose kind is 0, and 0 != 133. The cast is
    // needed because a scoped enum does not convert to a number by itself.
    if (static_cast<std::size_t>(kKinds[code].kind) != code) {
      // The first mismatch is enough, since a single misplaced row already makes indexing by code
      // unreliable.
      return false;
    }
  }
  // From here on, index and code are the same number for the whole table, which is what KindInfo
  // relies on when it indexes without looking at the row's own kind.
  return true;
}
// Turns a misplaced row into a failed build. Without it, swapping the rows of ALTER TABLE and DROP
// TABLE would compile, and the log would announce "Dropping table" for an ALTER; between kinds
// that differ in psql_body or history_type, the swap would also exchange those flags.
static_assert(RowsInCodeOrder(), "the kind table is indexed by the kind's code");

}  // namespace

// Cannot fail: any value of the enum's type yields a row. The reference points into a constant
// table with static storage duration, so a caller may hold on to it for the rest of the program
// and must not free or change it.
const StatementKindInfo& KindInfo(StatementKind kind) {
  // The enum has int as its fixed underlying type, so a cast from any int gives a valid value,
  // even one without an enumerator. Going to an unsigned type folds the negative numbers into the
  // upper range: -1 becomes the largest size_t, and the single comparison below rejects it along
  // with codes that are too high.
  const auto code = static_cast<std::size_t>(kind);
  // Code 133 is below 134 and finds its own row; code 134 or a negative one gets the row at index
  // 133. That row has empty texts, no PSQL body, no replay and no history type, so an unknown
  // number is treated as a plain statement. Its kind field then says kUnknown and not the number
  // passed in.
  return code < kKinds.size() ? kKinds[code] : kKinds[static_cast<std::size_t>(K::kUnknown)];
}

// Chooses between the two log texts of a row and returns a string of its own, so the caller does
// not depend on the table's views. A kind outside the table ends up with kUnknown's empty text
// through KindInfo.
std::string GetStatementKindText(StatementKind kind, bool or_alter) {
  const StatementKindInfo& info = KindInfo(kind);
  // Four kinds carry a second text: CREATE VIEW, CREATE PROCEDURE, CREATE TRIGGER and CREATE
  // FUNCTION. For kCreateView with or_alter set the result is "Creating or altering view". For
  // kCreateException with or_alter set the second text is empty, and the test for emptiness makes
  // it fall back to "Creating exception"; without that test its log text would be lost.
  if (or_alter && !info.or_alter_log_text.empty()) {
    // The conversion is spelled out because std::string's constructor from a string_view is
    // explicit.
    return std::string(info.or_alter_log_text);
  }
  // Also reached with or_alter set, when the row has no second text. The result may be empty, as
  // for SHUTDOWN or SET NAMES, so callers have to test for that before printing.
  return std::string(info.log_text);
}

}  // namespace qvs
