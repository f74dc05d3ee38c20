#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_db_fixture.h"

namespace qvs {
namespace {

class ConnectionBuiltins : public BlockOnDatabase {};

TEST_F(ConnectionBuiltins, TwoConnectionsAreUsedInTurnWithTheirProperties) {
  const std::string other = (dir_.path() / "other.fdb").string();
  db_.Execute({"CREATE TABLE T (A INTEGER)"});
  RunBody("DECLARE VARIABLE CN VARIANT; DECLARE VARIABLE CL VARIANT; DECLARE VARIABLE DEF VARIANT;",
          "CN = qvsc_CreateDatabase(2, 'dbname=" + other +
              ";user=SYSDBA;password=pw;PageSize=8192;DefaultCharset=UTF8');\n"
              "qvsc_CloseConnection(CN);\n"
              "CN = qvsc_CreateConnection(2, 'DBName=" +
              other +
              ";user=SYSDBA;password=pw;names=WIN1251');\n"
              "DEF = qvsc_GetDefaultConnection();\n"
              "qvsc_UseConnection(CN); EXECUTE STATEMENT 'CREATE TABLE T (A INTEGER)'; COMMIT;\n"
              "INSERT INTO T VALUES (10); INSERT INTO T VALUES (11); COMMIT;\n"
              "UPDATE T SET A = A + 1;\n"
              "R = qvsc_GetConnectionProp(CN, ' rows_affected ') || ' ' || "
              "qvsc_GetConnectionProp(CN, 'PageSize') || ' ' || qvsc_GetConnectionProp(CN, 'DBSQLDialect') "
              "|| ' ' || "
              "qvsc_GetConnectionProp(CN, 'user') || ' ' || qvsc_GetConnectionProp(CN, 'LC_CTYPE') || ' ' || "
              "(qvsc_GetConnectionProp(CN, 'DBNAME') = '" +
              other +
              "') || ' ' || (qvsc_GetConnectionProp(CN, 'ODSMajorVersion') >= 12); SUSPEND;\n"
              "qvsc_SetConnectionProp(CN, 'GetRowCount', FALSE); DELETE FROM T;\n"
              "R = qvsc_GetConnectionProp(CN, 'ROW_COUNT'); SUSPEND;\n"
              "qvsc_SetConnectionProp(CN, 'TRPARAMS', 'read_committed;rec_version,nowait');\n"
              "R = qvsc_GetConnectionProp(CN, 'TRParams'); SUSPEND;\n"
              "qvsc_UseConnection(DEF); INSERT INTO T VALUES (1); COMMIT;\n"
              // a clone is another attachment with the same login; what it commits the original sees
              "CL = qvsc_CloneConnection(CN); qvsc_UseConnection(CL); INSERT INTO T VALUES (20); COMMIT;\n"
              "R = qvsc_GetConnectionProp(CL, 'USER_NAME') || ' ' || (CL <> CN); SUSPEND;\n"
              "R = qvsc_CloseConnection(CL) || ' ' || qvsc_Coalesce(qvsc_CloseConnection(DEF), 'kept'); "
              "SUSPEND;\n"
              "qvsc_UseConnection(CN); SELECT COUNT(*) FROM T INTO :R; SUSPEND;\n"
              "qvsc_UseConnection(DEF); SELECT COUNT(*) FROM T INTO :R; SUSPEND;\n"
              "qvsc_CloseConnection(CN);\n"
              "TRY qvsc_GetConnectionProp(DEF, 'Colour'); EXCEPT R = qvsc_GetLastError(); SUSPEND; END\n"
              "TRY qvsc_UseConnection(CN); EXCEPT R = qvsc_GetLastError(); SUSPEND; END\n"
              "R = qvsc_Coalesce(qvsc_GetUserDBConnection(), 'no host'); SUSPEND;");
  ASSERT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, (Rows{"2 8192 3 SYSDBA WIN1251 True True", "2", "read_committed,rec_version,nowait",
                         "SYSDBA True", "0 kept", "1", "1", "Unknown connection property: Colour",
                         "Invalid connection.", "no host"}));
}

}  // namespace
}  // namespace qvs
