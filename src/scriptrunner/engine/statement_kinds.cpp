#include "scriptrunner/engine/statement_kinds.h"

#include <array>

#include "scriptrunner/engine/script_engine.h"

namespace qvs {
namespace {

using K = StatementKind;
using H = VersionHistoryType;
using R = KindRoutine;

constexpr std::string_view kDescribing = "Setting description for";

// One row per kind, in code order: keywords, log text, or-alter log text, PSQL body, replayed on
// resume, version-history type, routine.
constexpr std::array<StatementKindInfo, kStatementKindCount> kKinds{{
    {K::kConnect, "CONNECT", "Connecting to:", "", false, true, H::kNone, R::kDirective},
    {K::kCreateDatabase, "CREATE DATABASE", "Creating database", "", false, false, H::kNone, R::kDirective},
    {K::kAlterDatabase, "ALTER DATABASE", "", "", false, false, H::kNone, R::kSql},
    {K::kDropDatabase, "DROP DATABASE", "Dropping database", "", false, false, H::kNone, R::kDirective},
    {K::kShutdown, "SHUTDOWN", "", "", false, false, H::kNone, R::kDirective},
    {K::kOnline, "ONLINE", "", "", false, false, H::kNone, R::kDirective},
    {K::kCreateDomain, "CREATE DOMAIN", "Creating domain", "", false, false, H::kNone, R::kSql},
    {K::kAlterDomain, "ALTER DOMAIN", "Altering domain", "", false, false, H::kNone, R::kSql},
    {K::kDropDomain, "DROP DOMAIN", "Dropping domain", "", false, false, H::kNone, R::kSql},
    {K::kCreateTable, "CREATE TABLE", "Creating table", "", false, false, H::kNone, R::kSql},
    {K::kAlterTable, "ALTER TABLE", "Altering table", "", false, false, H::kNone, R::kSql},
    {K::kDropTable, "DROP TABLE", "Dropping table", "", false, false, H::kNone, R::kSql},
    {K::kRecreateTable, "RECREATE TABLE", "Recreating table", "", false, false, H::kNone, R::kSql},
    {K::kCreateView, "CREATE VIEW", "Creating view", "Creating or altering view", false, false, H::kView,
     R::kSql},
    {K::kAlterView, "ALTER VIEW", "Altering view", "", false, false, H::kView, R::kSql},
    {K::kDropView, "DROP VIEW", "Dropping view", "", false, false, H::kNone, R::kSql},
    {K::kRecreateView, "RECREATE VIEW", "", "", false, false, H::kView, R::kSql},
    {K::kCreateProcedure, "CREATE PROCEDURE", "Creating procedure", "Creating or altering procedure", true,
     false, H::kProcedure, R::kSql},
    {K::kAlterProcedure, "ALTER PROCEDURE", "Altering procedure", "", true, false, H::kProcedure, R::kSql},
    {K::kDropProcedure, "DROP PROCEDURE", "Dropping procedure", "", false, false, H::kNone, R::kSql},
    {K::kRecreateProcedure, "RECREATE PROCEDURE", "", "", true, false, H::kProcedure, R::kSql},
    {K::kCreateTrigger, "CREATE TRIGGER", "Creating trigger", "Creating or altering trigger", true, false,
     H::kTrigger, R::kSql},
    {K::kAlterTrigger, "ALTER TRIGGER", "Altering trigger", "", true, false, H::kTrigger, R::kSql},
    {K::kDropTrigger, "DROP TRIGGER", "Dropping trigger", "", false, false, H::kNone, R::kSql},
    {K::kRecreateTrigger, "RECREATE TRIGGER", "", "", true, false, H::kTrigger, R::kSql},
    {K::kCreateException, "CREATE EXCEPTION", "Creating exception", "", false, false, H::kNone, R::kSql},
    {K::kAlterException, "ALTER EXCEPTION", "Altering exception", "", false, false, H::kNone, R::kSql},
    {K::kDropException, "DROP EXCEPTION", "Dropping exception", "", false, false, H::kNone, R::kSql},
    {K::kCreateGenerator, "CREATE GENERATOR", "Creating generator/sequence", "", false, false, H::kNone,
     R::kSql},
    {K::kSetGenerator, "SET GENERATOR", "Setting generator/sequence", "", false, false, H::kNone, R::kSql},
    {K::kDropGenerator, "DROP GENERATOR", "Dropping generator/sequence", "", false, false, H::kNone, R::kSql},
    {K::kAlterSequence, "ALTER SEQUENCE", "Altering generator/sequence", "", false, false, H::kNone, R::kSql},
    {K::kRecreateGenerator, "RECREATE GENERATOR", "Recreating generator/sequence", "", false, false, H::kNone,
     R::kSql},
    {K::kCreateIndex, "CREATE INDEX", "Creating index", "", false, false, H::kNone, R::kSql},
    {K::kAlterIndex, "ALTER INDEX", "Altering index", "", false, false, H::kNone, R::kSql},
    {K::kDropIndex, "DROP INDEX", "Dropping index", "", false, false, H::kNone, R::kSql},
    {K::kCreateRole, "CREATE ROLE", "Creating role", "", false, false, H::kNone, R::kSql},
    {K::kDropRole, "DROP ROLE", "Dropping role", "", false, false, H::kNone, R::kSql},
    {K::kCreateUser, "CREATE USER", "Creating user", "", false, false, H::kNone, R::kSql},
    {K::kAlterUser, "ALTER USER", "Altering user", "", false, false, H::kNone, R::kSql},
    {K::kDropUser, "DROP USER", "Dropping user", "", false, false, H::kNone, R::kSql},
    {K::kCreatePackage, "CREATE PACKAGE", "Creating package", "", true, false, H::kPackage, R::kSql},
    {K::kAlterPackage, "ALTER PACKAGE", "Altering package header", "", true, false, H::kPackage, R::kSql},
    {K::kDropPackage, "DROP PACKAGE", "Dropping package", "", false, false, H::kNone, R::kSql},
    {K::kCreatePackageBody, "CREATE PACKAGE BODY", "Creating package body", "", true, false, H::kPackageBody,
     R::kSql},
    {K::kRecreatePackageBody, "RECREATE PACKAGE BODY", "Recreating package body", "", true, false,
     H::kPackageBody, R::kSql},
    {K::kDropPackageBody, "DROP PACKAGE BODY", "Dropping package body", "", false, false, H::kNone, R::kSql},
    {K::kCreateFunction, "CREATE FUNCTION", "", "", true, false, H::kFunction, R::kSql},
    {K::kRecreateFunction, "RECREATE FUNCTION", "", "", true, false, H::kFunction, R::kSql},
    {K::kAlterFunction, "ALTER FUNCTION", "", "", true, false, H::kFunction, R::kSql},
    {K::kDropFunction, "DROP FUNCTION", "", "", false, false, H::kNone, R::kSql},
    {K::kCreateCollation, "CREATE COLLATION", "", "", false, false, H::kNone, R::kSql},
    {K::kDropCollation, "DROP COLLATION", "", "", false, false, H::kNone, R::kSql},
    {K::kDescribeDomain, "DESCRIBE DOMAIN", kDescribing, "", false, false, H::kNone, R::kDescribeObject},
    {K::kDescribeTable, "DESCRIBE TABLE", kDescribing, "", false, false, H::kNone, R::kDescribeObject},
    {K::kDescribeView, "DESCRIBE VIEW", kDescribing, "", false, false, H::kNone, R::kDescribeObject},
    {K::kDescribeProcedure, "DESCRIBE PROCEDURE", kDescribing, "", false, false, H::kNone,
     R::kDescribeObject},
    {K::kDescribeTrigger, "DESCRIBE TRIGGER", kDescribing, "", false, false, H::kNone, R::kDescribeObject},
    {K::kDescribeFunction, "DESCRIBE FUNCTION", kDescribing, "", false, false, H::kNone, R::kDescribeObject},
    {K::kDescribeException, "DESCRIBE EXCEPTION", kDescribing, "", false, false, H::kNone,
     R::kDescribeObject},
    {K::kDescribeGenerator, "DESCRIBE GENERATOR", "", "", false, false, H::kNone, R::kDescribeObject},
    {K::kDescribeRole, "DESCRIBE ROLE", "", "", false, false, H::kNone, R::kDescribeObject},
    {K::kDescribeField, "DESCRIBE FIELD", kDescribing, "", false, false, H::kNone, R::kDirective},
    {K::kDescribeParameter, "DESCRIBE PARAMETER", kDescribing, "", false, false, H::kNone, R::kDirective},
    {K::kDescribeIndex, "DESCRIBE INDEX", "", "", false, false, H::kNone, R::kDescribeObject},
    {K::kDescribePackage, "DESCRIBE PACKAGE", kDescribing, "", false, false, H::kNone, R::kDescribeObject},
    {K::kDescribeUdf, "DESCRIBE UDF", "", "", false, false, H::kNone, R::kDescribeObject},
    {K::kDeclareExternalFunction, "DECLARE EXTERNAL FUNCTION", "Declaring UDF", "", false, false, H::kNone,
     R::kSql},
    {K::kDropExternalFunction, "DROP EXTERNAL FUNCTION", "Dropping UDF", "", false, false, H::kNone, R::kSql},
    {K::kAlterExternalFunction, "ALTER EXTERNAL FUNCTION", "", "", false, false, H::kNone, R::kSql},
    {K::kCommit, "COMMIT", "Commiting work...", "", false, false, H::kNone, R::kDirective},
    {K::kRollback, "ROLLBACK", "Rolling back...", "", false, false, H::kNone, R::kDirective},
    {K::kCreateShadow, "CREATE SHADOW", "Creating shadow", "", false, false, H::kNone, R::kSql},
    {K::kSetDocumentation, "SET DOCUMENTATION", "Setting documentation", "", false, false, H::kNone, R::kSql},
    {K::kInsert, "INSERT", "Inserting into", "", false, false, H::kNone, R::kDml},
    {K::kUpdate, "UPDATE", "Updating", "", false, false, H::kNone, R::kDml},
    {K::kDelete, "DELETE", "Deleting from", "", false, false, H::kNone, R::kDeleteOrProcedure},
    {K::kSetTerm, "SET TERM", "", "", false, false, H::kNone, R::kSql},
    {K::kSetAutoDDL, "SET AUTODDL", "", "", false, true, H::kNone, R::kDirective},
    {K::kSetNames, "SET NAMES", "", "", false, true, H::kNone, R::kDirective},
    {K::kSetSqlDialect, "SET SQL DIALECT", "", "", false, true, H::kNone, R::kDirective},
    {K::kReserved81, "", "", "", false, false, H::kNone, R::kSql},
    {K::kReserved82, "", "", "", false, false, H::kNone, R::kSql},
    {K::kReserved83, "", "", "", false, false, H::kNone, R::kSql},
    {K::kSetStopOnError, "SET STOPONERROR", "", "", false, true, H::kNone, R::kDirective},
    {K::kSetStatistics, "SET STATISTICS", "", "", false, false, H::kNone, R::kSql},
    {K::kSetBlobFile, "SET BLOBFILE", "", "", false, true, H::kNone, R::kDirective},
    {K::kSetParamFile, "SET PARAMFILE", "", "", false, true, H::kNone, R::kDirective},
    {K::kSetClientLib, "SET CLIENTLIB", "", "", false, true, H::kNone, R::kDirective},
    {K::kSetGarbageCollect, "SET GARBAGE_COLLECT", "", "", false, true, H::kNone, R::kDirective},
    {K::kSetTrParams, "SET TRPARAMS", "", "", false, true, H::kNone, R::kDirective},
    {K::kSetTransaction, "SET TRANSACTION", "", "", false, false, H::kNone, R::kDirective},
    {K::kIgnoredSetOption, "SET", "", "", false, false, H::kNone, R::kIgnored},
    {K::kSetLoginPrompt, "SET LOGINPROMPT", "", "", false, true, H::kNone, R::kDirective},
    {K::kSetStateFile, "SET STATEFILE", "", "", false, false, H::kNone, R::kDirective},
    {K::kSetDBTriggers, "SET DBTRIGGERS", "", "", false, true, H::kNone, R::kDirective},
    {K::kGrant, "GRANT", "Granting privileges", "", false, false, H::kNone, R::kSql},
    {K::kRevoke, "REVOKE", "Revoking privileges", "", false, false, H::kNone, R::kSql},
    {K::kExecuteProcedure, "EXECUTE PROCEDURE", "Executing procedure", "", false, false, H::kNone,
     R::kDeleteOrProcedure},
    {K::kExecuteBlock, "EXECUTE BLOCK", "Executing Firebird block", "", true, false, H::kNone,
     R::kExecuteBlock},
    {K::kExecuteQvsBlock, "EXECUTE QVSBLOCK", "Executing QVSBlock", "", true, false, H::kNone, R::kQvsBlock},
    {K::kSelect, "SELECT", "Executing SELECT", "", false, false, H::kNone, R::kSelect},
    {K::kInput, "INPUT", "Input script:", "", false, false, H::kNone, R::kDirective},
    {K::kExit, "EXIT", "", "", false, false, H::kNone, R::kDirective},
    {K::kQuit, "QUIT", "", "", false, false, H::kNone, R::kDirective},
    {K::kReconnect, "RECONNECT", "Reconnecting to:", "", false, false, H::kNone, R::kDirective},
    {K::kInsertEx, "INSERTEX", "Importing data from external file", "", false, false, H::kNone,
     R::kDirective},
    {K::kReinsert, "REINSERT", "Inserting into", "", false, false, H::kNone, R::kReinsert},
    {K::kShell, "SHELL", "", "", false, false, H::kNone, R::kDirective},
    {K::kOutput, "OUTPUT", "", "", false, false, H::kNone, R::kDirective},
    {K::kConditionalDirective, "{$IF}", "Testing conditional directive", "", false, false, H::kNone,
     R::kDirective},
    {K::kDisplay, "DISPLAY", "", "", false, false, H::kNone, R::kDirective},
    {K::kCommentOnOther, "COMMENT ON", "", "", false, false, H::kNone, R::kSql},
    {K::kCommentOnDatabase, "COMMENT ON DATABASE", kDescribing, "", false, false, H::kNone, R::kSql},
    {K::kCommentOnDomain, "COMMENT ON DOMAIN", kDescribing, "", false, false, H::kNone, R::kSql},
    {K::kCommentOnTable, "COMMENT ON TABLE", kDescribing, "", false, false, H::kNone, R::kSql},
    {K::kCommentOnView, "COMMENT ON VIEW", kDescribing, "", false, false, H::kNone, R::kSql},
    {K::kCommentOnProcedure, "COMMENT ON PROCEDURE", kDescribing, "", false, false, H::kNone, R::kSql},
    {K::kCommentOnTrigger, "COMMENT ON TRIGGER", kDescribing, "", false, false, H::kNone, R::kSql},
    {K::kCommentOnExternalFunction, "COMMENT ON EXTERNAL FUNCTION", kDescribing, "", false, false, H::kNone,
     R::kSql},
    {K::kCommentOnException, "COMMENT ON EXCEPTION", kDescribing, "", false, false, H::kNone, R::kSql},
    {K::kCommentOnGenerator, "COMMENT ON GENERATOR", kDescribing, "", false, false, H::kNone, R::kSql},
    {K::kCommentOnRole, "COMMENT ON ROLE", kDescribing, "", false, false, H::kNone, R::kSql},
    {K::kCommentOnColumn, "COMMENT ON COLUMN", kDescribing, "", false, false, H::kNone, R::kSql},
    {K::kCommentOnParameter, "COMMENT ON PARAMETER", kDescribing, "", false, false, H::kNone, R::kSql},
    {K::kCommentOnPackage, "COMMENT ON PACKAGE", kDescribing, "", false, false, H::kNone, R::kSql},
    {K::kCommentOnFunction, "COMMENT ON FUNCTION", "", "", false, false, H::kNone, R::kSql},
    {K::kReserved127, "", "", "", false, false, H::kNone, R::kSql},
    {K::kBatchStart, "BATCH START", "", "", false, false, H::kNone, R::kDirective},
    {K::kBatchExecute, "BATCH EXECUTE", "", "", false, false, H::kNone, R::kDirective},
    {K::kMerge, "MERGE", "Merging into", "", false, false, H::kNone, R::kDml},
    {K::kWith, "WITH", "", "", false, false, H::kNone, R::kSelect},
    {K::kUpdateOrInsert, "UPDATE OR INSERT", "Updating (or inserting into)", "", false, false, H::kNone,
     R::kDml},
    {K::kUnknown, "", "", "", false, false, H::kNone, R::kSql},
}};

constexpr bool RowsInCodeOrder() {
  for (std::size_t code = 0; code < kKinds.size(); ++code) {
    if (static_cast<std::size_t>(kKinds[code].kind) != code) {
      return false;
    }
  }
  return true;
}
static_assert(RowsInCodeOrder(), "the kind table is indexed by the kind's code");

}  // namespace

const StatementKindInfo& KindInfo(StatementKind kind) {
  const auto code = static_cast<std::size_t>(kind);
  return code < kKinds.size() ? kKinds[code] : kKinds[static_cast<std::size_t>(K::kUnknown)];
}

std::string GetStatementKindText(StatementKind kind, bool or_alter) {
  const StatementKindInfo& info = KindInfo(kind);
  if (or_alter && !info.or_alter_log_text.empty()) {
    return std::string(info.or_alter_log_text);
  }
  return std::string(info.log_text);
}

std::string GetStatementDescription(const TScriptStatement& statement) {
  std::string text = GetStatementKindText(statement.Kind, statement.OrAlter);
  if (text.empty()) {
    return text;
  }
  const StatementKind kind = statement.Kind;
  if (kind != K::kCommit && kind != K::kRollback) {
    if (!statement.ObjectName.empty()) {
      text += " " + statement.ObjectName;
    }
    if (kind != K::kInput) {
      text += "...";
    }
  }
  if (kind == K::kConnect || kind == K::kCreateDatabase || kind == K::kReconnect) {
    text += " using " + (statement.Owner ? statement.Owner->ClientLibrary() : std::string());
    if (kind != K::kCreateDatabase) {
      text += ", " + statement.Extra;
    }
    text += "...";
  }
  return text;
}

}  // namespace qvs
