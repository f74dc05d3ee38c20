/*
 * Keeps the fixed properties of the statement kinds in one compile-time table and builds the log
 * texts from it. KindInfo turns a kind into its row by using the enum code as the index, which is
 * why the rows must follow the order of the enum. The engine reads the same rows to choose a
 * routine, to decide what is replayed on resume and to see which texts belong in the version
 * history. GetStatementDescription takes the text from GetStatementKindText and adds the object
 * name and connection details of one statement. Nothing here changes at run time, so there is no
 * state to set up first.
 */
#include "scriptrunner/engine/statement_kinds.h"

#include <array>

#include "scriptrunner/engine/script_engine.h"
#include "scriptrunner/engine/statement_routines.h"

namespace qvs {
namespace {

using K = StatementKind;
using H = VersionHistoryType;

// Shared by DESCRIBE and COMMENT ON rows, so both ways of setting a description read the same in
// the log. For a table EMPLOYEE, GetStatementDescription makes "Setting description for
// EMPLOYEE..." of it. The view points to a string literal, which lives as long as the program, so
// the rows can hold it without a copy.
constexpr std::string_view kDescribing = "Setting description for";

// One row per kind, in code order: keywords, log text, or-alter log text, PSQL body, replayed on
// resume, version-history type, routine.
constexpr std::array<StatementKindInfo, kStatementKindCount> kKinds{{
    {K::kConnect, "CONNECT", "Connecting to:", "", false, true, H::kNone, DoConnect},
    {K::kCreateDatabase, "CREATE DATABASE", "Creating database", "", false, false, H::kNone,
     DoCreateDatabase},
    {K::kAlterDatabase, "ALTER DATABASE", "", "", false, false, H::kNone, RunSql},
    {K::kDropDatabase, "DROP DATABASE", "Dropping database", "", false, false, H::kNone, DoDropDatabase},
    {K::kShutdown, "SHUTDOWN", "", "", false, false, H::kNone, DoShutdown},
    {K::kOnline, "ONLINE", "", "", false, false, H::kNone, DoOnline},
    {K::kCreateDomain, "CREATE DOMAIN", "Creating domain", "", false, false, H::kNone, RunSql},
    {K::kAlterDomain, "ALTER DOMAIN", "Altering domain", "", false, false, H::kNone, RunSql},
    {K::kDropDomain, "DROP DOMAIN", "Dropping domain", "", false, false, H::kNone, RunSql},
    {K::kCreateTable, "CREATE TABLE", "Creating table", "", false, false, H::kNone, RunSql},
    {K::kAlterTable, "ALTER TABLE", "Altering table", "", false, false, H::kNone, RunSql},
    {K::kDropTable, "DROP TABLE", "Dropping table", "", false, false, H::kNone, RunSql},
    {K::kRecreateTable, "RECREATE TABLE", "Recreating table", "", false, false, H::kNone, RunSql},
    {K::kCreateView, "CREATE VIEW", "Creating view", "Creating or altering view", false, false, H::kView,
     RunSql},
    {K::kAlterView, "ALTER VIEW", "Altering view", "", false, false, H::kView, RunSql},
    {K::kDropView, "DROP VIEW", "Dropping view", "", false, false, H::kNone, RunSql},
    {K::kRecreateView, "RECREATE VIEW", "", "", false, false, H::kView, RunSql},
    {K::kCreateProcedure, "CREATE PROCEDURE", "Creating procedure", "Creating or altering procedure", true,
     false, H::kProcedure, RunSql},
    {K::kAlterProcedure, "ALTER PROCEDURE", "Altering procedure", "", true, false, H::kProcedure, RunSql},
    {K::kDropProcedure, "DROP PROCEDURE", "Dropping procedure", "", false, false, H::kNone, RunSql},
    {K::kRecreateProcedure, "RECREATE PROCEDURE", "", "", true, false, H::kProcedure, RunSql},
    {K::kCreateTrigger, "CREATE TRIGGER", "Creating trigger", "Creating or altering trigger", true, false,
     H::kTrigger, RunSql},
    {K::kAlterTrigger, "ALTER TRIGGER", "Altering trigger", "", true, false, H::kTrigger, RunSql},
    {K::kDropTrigger, "DROP TRIGGER", "Dropping trigger", "", false, false, H::kNone, RunSql},
    {K::kRecreateTrigger, "RECREATE TRIGGER", "", "", true, false, H::kTrigger, RunSql},
    {K::kCreateException, "CREATE EXCEPTION", "Creating exception", "", false, false, H::kNone, RunSql},
    {K::kAlterException, "ALTER EXCEPTION", "Altering exception", "", false, false, H::kNone, RunSql},
    {K::kDropException, "DROP EXCEPTION", "Dropping exception", "", false, false, H::kNone, RunSql},
    {K::kCreateGenerator, "CREATE GENERATOR", "Creating generator/sequence", "", false, false, H::kNone,
     RunSql},
    {K::kSetGenerator, "SET GENERATOR", "Setting generator/sequence", "", false, false, H::kNone, RunSql},
    {K::kDropGenerator, "DROP GENERATOR", "Dropping generator/sequence", "", false, false, H::kNone, RunSql},
    {K::kAlterSequence, "ALTER SEQUENCE", "Altering generator/sequence", "", false, false, H::kNone, RunSql},
    {K::kRecreateGenerator, "RECREATE GENERATOR", "Recreating generator/sequence", "", false, false, H::kNone,
     RunSql},
    {K::kCreateIndex, "CREATE INDEX", "Creating index", "", false, false, H::kNone, RunSql},
    {K::kAlterIndex, "ALTER INDEX", "Altering index", "", false, false, H::kNone, RunSql},
    {K::kDropIndex, "DROP INDEX", "Dropping index", "", false, false, H::kNone, RunSql},
    {K::kCreateRole, "CREATE ROLE", "Creating role", "", false, false, H::kNone, RunSql},
    {K::kDropRole, "DROP ROLE", "Dropping role", "", false, false, H::kNone, RunSql},
    {K::kCreateUser, "CREATE USER", "Creating user", "", false, false, H::kNone, RunSql},
    {K::kAlterUser, "ALTER USER", "Altering user", "", false, false, H::kNone, RunSql},
    {K::kDropUser, "DROP USER", "Dropping user", "", false, false, H::kNone, RunSql},
    {K::kCreatePackage, "CREATE PACKAGE", "Creating package", "", true, false, H::kPackage, RunSql},
    {K::kAlterPackage, "ALTER PACKAGE", "Altering package header", "", true, false, H::kPackage, RunSql},
    {K::kDropPackage, "DROP PACKAGE", "Dropping package", "", false, false, H::kNone, RunSql},
    {K::kCreatePackageBody, "CREATE PACKAGE BODY", "Creating package body", "", true, false, H::kPackageBody,
     RunSql},
    {K::kRecreatePackageBody, "RECREATE PACKAGE BODY", "Recreating package body", "", true, false,
     H::kPackageBody, RunSql},
    {K::kDropPackageBody, "DROP PACKAGE BODY", "Dropping package body", "", false, false, H::kNone, RunSql},
    {K::kCreateFunction, "CREATE FUNCTION", "Creating function", "Creating or altering function", true, false,
     H::kFunction, RunSql},
    {K::kRecreateFunction, "RECREATE FUNCTION", "Recreating function", "", true, false, H::kFunction, RunSql},
    {K::kAlterFunction, "ALTER FUNCTION", "Altering function", "", true, false, H::kFunction, RunSql},
    {K::kDropFunction, "DROP FUNCTION", "Dropping function", "", false, false, H::kNone, RunSql},
    {K::kCreateCollation, "CREATE COLLATION", "", "", false, false, H::kNone, RunSql},
    {K::kDropCollation, "DROP COLLATION", "", "", false, false, H::kNone, RunSql},
    {K::kDescribeDomain, "DESCRIBE DOMAIN", kDescribing, "", false, false, H::kNone, DoDescribeObject},
    {K::kDescribeTable, "DESCRIBE TABLE", kDescribing, "", false, false, H::kNone, DoDescribeObject},
    {K::kDescribeView, "DESCRIBE VIEW", kDescribing, "", false, false, H::kNone, DoDescribeObject},
    {K::kDescribeProcedure, "DESCRIBE PROCEDURE", kDescribing, "", false, false, H::kNone, DoDescribeObject},
    {K::kDescribeTrigger, "DESCRIBE TRIGGER", kDescribing, "", false, false, H::kNone, DoDescribeObject},
    {K::kDescribeFunction, "DESCRIBE FUNCTION", kDescribing, "", false, false, H::kNone, DoDescribeObject},
    {K::kDescribeException, "DESCRIBE EXCEPTION", kDescribing, "", false, false, H::kNone, DoDescribeObject},
    {K::kDescribeGenerator, "DESCRIBE GENERATOR", "", "", false, false, H::kNone, DoDescribeObject},
    {K::kDescribeRole, "DESCRIBE ROLE", "", "", false, false, H::kNone, DoDescribeObject},
    {K::kDescribeField, "DESCRIBE FIELD", kDescribing, "", false, false, H::kNone, DoDescribeField},
    {K::kDescribeParameter, "DESCRIBE PARAMETER", kDescribing, "", false, false, H::kNone, DoDescribeField},
    {K::kDescribeIndex, "DESCRIBE INDEX", "", "", false, false, H::kNone, DoDescribeObject},
    {K::kDescribePackage, "DESCRIBE PACKAGE", kDescribing, "", false, false, H::kNone, DoDescribeObject},
    {K::kDescribeUdf, "DESCRIBE UDF", "", "", false, false, H::kNone, DoDescribeObject},
    {K::kDeclareExternalFunction, "DECLARE EXTERNAL FUNCTION", "Declaring UDF", "", false, false, H::kNone,
     RunSql},
    {K::kDropExternalFunction, "DROP EXTERNAL FUNCTION", "Dropping UDF", "", false, false, H::kNone, RunSql},
    {K::kAlterExternalFunction, "ALTER EXTERNAL FUNCTION", "", "", false, false, H::kNone, RunSql},
    {K::kCommit, "COMMIT", "Commiting work...", "", false, false, H::kNone, DoCommit},
    {K::kRollback, "ROLLBACK", "Rolling back...", "", false, false, H::kNone, DoRollback},
    {K::kCreateShadow, "CREATE SHADOW", "Creating shadow", "", false, false, H::kNone, RunSql},
    {K::kSetDocumentation, "SET DOCUMENTATION", "Setting documentation", "", false, false, H::kNone, RunSql},
    {K::kInsert, "INSERT", "Inserting into", "", false, false, H::kNone, RunDml},
    {K::kUpdate, "UPDATE", "Updating", "", false, false, H::kNone, RunDml},
    {K::kDelete, "DELETE", "Deleting from", "", false, false, H::kNone, RunDeleteOrProcedure},
    {K::kSetTerm, "SET TERM", "", "", false, false, H::kNone, RunSql},
    {K::kSetAutoDDL, "SET AUTODDL", "", "", false, true, H::kNone, DoSetSwitch},
    {K::kSetNames, "SET NAMES", "", "", false, true, H::kNone, DoSetArgument},
    {K::kSetSqlDialect, "SET SQL DIALECT", "", "", false, true, H::kNone, DoSetSqlDialect},
    {K::kReserved81, "", "", "", false, false, H::kNone, RunSql},
    {K::kReserved82, "", "", "", false, false, H::kNone, RunSql},
    {K::kReserved83, "", "", "", false, false, H::kNone, RunSql},
    {K::kSetStopOnError, "SET STOPONERROR", "", "", false, true, H::kNone, DoSetSwitch},
    {K::kSetStatistics, "SET STATISTICS", "", "", false, false, H::kNone, RunSql},
    {K::kSetBlobFile, "SET BLOBFILE", "", "", false, true, H::kNone, DoSetArgument},
    {K::kSetParamFile, "SET PARAMFILE", "", "", false, true, H::kNone, DoSetArgument},
    {K::kSetClientLib, "SET CLIENTLIB", "", "", false, true, H::kNone, DoSetArgument},
    {K::kSetGarbageCollect, "SET GARBAGE_COLLECT", "", "", false, true, H::kNone, DoSetSwitch},
    {K::kSetTrParams, "SET TRPARAMS", "", "", false, true, H::kNone, DoSetArgument},
    {K::kSetTransaction, "SET TRANSACTION", "", "", false, false, H::kNone, DoSetTransaction},
    {K::kIgnoredSetOption, "SET", "", "", false, false, H::kNone, IgnoreStatement},
    {K::kSetLoginPrompt, "SET LOGINPROMPT", "", "", false, true, H::kNone, DoSetSwitch},
    {K::kSetStateFile, "SET STATEFILE", "", "", false, false, H::kNone, DoSetArgument},
    {K::kSetDBTriggers, "SET DBTRIGGERS", "", "", false, true, H::kNone, DoSetSwitch},
    {K::kGrant, "GRANT", "Granting privileges", "", false, false, H::kNone, RunSql},
    {K::kRevoke, "REVOKE", "Revoking privileges", "", false, false, H::kNone, RunSql},
    {K::kExecuteProcedure, "EXECUTE PROCEDURE", "Executing procedure", "", false, false, H::kNone,
     RunDeleteOrProcedure},
    {K::kExecuteBlock, "EXECUTE BLOCK", "Executing Firebird block", "", true, false, H::kNone,
     RunExecuteBlock},
    {K::kExecuteQvsBlock, "EXECUTE QVSBLOCK", "Executing QVSBlock", "", true, false, H::kNone, RunQvsBlock},
    {K::kSelect, "SELECT", "Executing SELECT", "", false, false, H::kNone, RunSelect},
    {K::kInput, "INPUT", "Input script:", "", false, false, H::kNone, DoInput},
    {K::kExit, "EXIT", "", "", false, false, H::kNone, DoExit},
    {K::kQuit, "QUIT", "", "", false, false, H::kNone, DoQuit},
    {K::kReconnect, "RECONNECT", "Reconnecting to:", "", false, false, H::kNone, DoReconnect},
    {K::kInsertEx, "INSERTEX", "Importing data from external file", "", false, false, H::kNone, DoInsertEx},
    {K::kReinsert, "REINSERT", "Inserting into", "", false, false, H::kNone, RunReinsert},
    {K::kShell, "SHELL", "", "", false, false, H::kNone, DoShell},
    {K::kOutput, "OUTPUT", "", "", false, true, H::kNone, DoOutput},
    {K::kConditionalDirective, "{$IF}", "Testing conditional directive", "", false, false, H::kNone,
     ProcessConditionalDirective},
    {K::kDisplay, "DISPLAY", "", "", false, false, H::kNone, DoDisplay},
    {K::kCommentOnOther, "COMMENT ON", "", "", false, false, H::kNone, RunSql},
    {K::kCommentOnDatabase, "COMMENT ON DATABASE", kDescribing, "", false, false, H::kNone, RunSql},
    {K::kCommentOnDomain, "COMMENT ON DOMAIN", kDescribing, "", false, false, H::kNone, RunSql},
    {K::kCommentOnTable, "COMMENT ON TABLE", kDescribing, "", false, false, H::kNone, RunSql},
    {K::kCommentOnView, "COMMENT ON VIEW", kDescribing, "", false, false, H::kNone, RunSql},
    {K::kCommentOnProcedure, "COMMENT ON PROCEDURE", kDescribing, "", false, false, H::kNone, RunSql},
    {K::kCommentOnTrigger, "COMMENT ON TRIGGER", kDescribing, "", false, false, H::kNone, RunSql},
    {K::kCommentOnExternalFunction, "COMMENT ON EXTERNAL FUNCTION", kDescribing, "", false, false, H::kNone,
     RunSql},
    {K::kCommentOnException, "COMMENT ON EXCEPTION", kDescribing, "", false, false, H::kNone, RunSql},
    {K::kCommentOnGenerator, "COMMENT ON GENERATOR", kDescribing, "", false, false, H::kNone, RunSql},
    {K::kCommentOnRole, "COMMENT ON ROLE", kDescribing, "", false, false, H::kNone, RunSql},
    {K::kCommentOnColumn, "COMMENT ON COLUMN", kDescribing, "", false, false, H::kNone, RunSql},
    {K::kCommentOnParameter, "COMMENT ON PARAMETER", kDescribing, "", false, false, H::kNone, RunSql},
    {K::kCommentOnPackage, "COMMENT ON PACKAGE", kDescribing, "", false, false, H::kNone, RunSql},
    {K::kCommentOnFunction, "COMMENT ON FUNCTION", "", "", false, false, H::kNone, RunSql},
    {K::kReserved127, "", "", "", false, false, H::kNone, RunSql},
    {K::kBatchStart, "BATCH START", "", "", false, false, H::kNone, DoBatchStart},
    {K::kBatchExecute, "BATCH EXECUTE", "", "", false, false, H::kNone, DoBatchExecute},
    {K::kMerge, "MERGE", "Merging into", "", false, false, H::kNone, RunDml},
    {K::kWith, "WITH", "", "", false, false, H::kNone, RunSelect},
    {K::kUpdateOrInsert, "UPDATE OR INSERT", "Updating (or inserting into)", "", false, false, H::kNone,
     RunDml},
    {K::kUnknown, "", "", "", false, false, H::kNone, RunSql},
}};

// Compares the kind written in each row with the row's own index. It has to be constexpr because
// the assertion below runs it during compilation; at run time it costs nothing. If the rows for
// CREATE TABLE and ALTER TABLE were swapped, the loop would stop at the first of the two, since
// its kind's code is one higher than its index.
constexpr bool RowsInCodeOrder() {
  for (std::size_t code = 0; code < kKinds.size(); ++code) {
    // One mismatch is enough, since a row left out or added in the middle shifts all rows after
    // it.
    if (static_cast<std::size_t>(kKinds[code].kind) != code) {
      return false;
    }
  }
  return true;
}
// A new kind needs its enum value and its row at the same place, and the count has to grow with
// them. Without this check a misplaced row would still compile, and KindInfo would return the
// properties of a neighbouring kind: the wrong routine could run, or a statement could be repeated
// on resume that must be skipped.
static_assert(RowsInCodeOrder(), "the kind table is indexed by the kind's code");

}  // namespace

// Returns a reference into the constant table, so callers may keep it as long as they like and
// nothing is copied. The lookup is a plain index without a search, cheap enough to be repeated for
// the same statement, as SkippedByResume and RunStatementRoutine do.
const StatementKindInfo& KindInfo(StatementKind kind) {
  // The conversion to an unsigned type lets one comparison cover both ends: a negative code would
  // become a huge number and fail the range test too.
  const auto code = static_cast<std::size_t>(kind);
  // A code outside the table gets the row of kUnknown, so the caller always has a valid row. That
  // row has empty texts, no version history and no replay on resume, and its routine is RunSql.
  // The index of kUnknown needs no test of its own, because the assertion above proves that its
  // row stands at its code.
  return code < kKinds.size() ? kKinds[code] : kKinds[static_cast<std::size_t>(K::kUnknown)];
}

// Gives the log text of a kind without any object name; the result is empty for kinds that are not
// logged, such as SET NAMES. CREATE and CREATE OR ALTER share one kind, so the flag is needed to
// tell them apart.
std::string GetStatementKindText(StatementKind kind, bool or_alter) {
  const StatementKindInfo& info = KindInfo(kind);
  // The second text is used only where the row has one. CREATE VIEW with the flag gives "Creating
  // or altering view", while CREATE PACKAGE, whose row leaves it empty, still gives "Creating
  // package" instead of an empty text.
  if (or_alter && !info.or_alter_log_text.empty()) {
    return std::string(info.or_alter_log_text);
  }
  // Builds a string of its own from the view, so the caller can append to the result, as
  // GetStatementDescription does.
  return std::string(info.log_text);
}

// Builds the line for one statement in steps: the kind's text, the object name, the dots, and for
// statements that open a connection the client library. CREATE VIEW for V_ORDERS gives "Creating
// view V_ORDERS...". It reads the statement and changes nothing in it, so it can be called at any
// time once the fields it uses are filled.
std::string GetStatementDescription(const TScriptStatement& statement) {
  std::string text = GetStatementKindText(statement.Kind, statement.OrAlter);
  // An empty text means that the kind has nothing to announce. Returning here keeps the steps
  // below from making a line of only a name and dots, such as " UTF8..." for a SET NAMES.
  if (text.empty()) {
    return text;
  }
  const StatementKind kind = statement.Kind;
  // The texts of COMMIT and ROLLBACK already end in dots and these statements name no object, so
  // they are returned as the table has them.
  if (kind != K::kCommit && kind != K::kRollback) {
    // Without a name the blank is left out too, so a GRANT with no object name reads "Granting
    // privileges..." with no gap before the dots.
    if (!statement.ObjectName.empty()) {
      text += " " + statement.ObjectName;
    }
    // INPUT ends with the bare name, as in "Input script: tables.sql", so that no dots run into
    // the file name.
    if (kind != K::kInput) {
      text += "...";
    }
  }
  // These three kinds load the client library to reach a database, so the line also says which one
  // is used. The part is appended after the dots set above, which is why such a line contains dots
  // twice.
  if (kind == K::kConnect || kind == K::kCreateDatabase || kind == K::kReconnect) {
    // A statement need not have an owner. The settings are read only when there is one; otherwise
    // the name of the library stays empty and the rest of the line is built as usual.
    text += " using " + (statement.Owner ? statement.Owner->Settings().client_library : std::string());
    // Extra is added for CONNECT and RECONNECT only. With the library libfbclient.so and an Extra
    // of X, a CONNECT to emp.fdb gives "Connecting to: emp.fdb... using libfbclient.so, X...", and
    // CREATE DATABASE gives "Creating database emp.fdb... using libfbclient.so...".
    if (kind != K::kCreateDatabase) {
      text += ", " + statement.Extra;
    }
    text += "...";
  }
  return text;
}

}  // namespace qvs
