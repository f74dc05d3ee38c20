/*
 * Checks how connection strings are split into protocol, server, port and path, and how single
 * connection parameters are written as name=value lines. The split is tested both through
 * ParseConnectString and through the helpers that return one part, which must agree with it on the
 * path.
 */
#include <gtest/gtest.h>

#include "scriptrunner/toolbox/connect_string.h"

namespace {

TEST(ConnectString, Forms) {
  struct Case {
    const char* text;
    int protocol;
    const char* server;
    const char* port;
    const char* path;
    int flags;
    // The server together with its port, joined as in the text: "srv/3051" in the classic form,
    // "srv:3051" in the URL form.
    const char* server_name;
    int services_protocol;
  };
  const Case cases[] = {
      {"srv/3051:C:\\db\\x.fdb", 0, "srv", "3051", "C:\\db\\x.fdb", 0, "srv/3051", 0},
      {"srv:/var/db/x.fdb", 0, "srv", "", "/var/db/x.fdb", 0, "srv", 0},
      {"srv/gds_db:employee", 0, "srv", "gds_db", "employee", 0, "srv/gds_db", 0},
      {"\\\\srv\\d\\x.fdb", 1, "srv", "", "d\\x.fdb", 0, "srv", 1},
      {"C:\\db\\x.fdb", 3, "", "", "C:\\db\\x.fdb", 0, "", 3},
      {"/var/db/x.fdb", 3, "", "", "/var/db/x.fdb", 0, "", 3},
      {"", 4, "", "", "", 0, "", 3},
      {"employee", 4, "", "", "", 0, "", 3},
      {"inet://srv:3051/C:\\db\\x.fdb", 8, "srv", "3051", "C:\\db\\x.fdb", 15, "srv:3051", 7},
      {"INET6://srv//var/db/x.fdb", 11, "srv", "", "/var/db/x.fdb", 15, "srv", 10},
      {"inet4://x.fdb", 10, "", "", "x.fdb", 15, "", 9},
      {"wnet://srv/x.fdb", 9, "srv", "", "x.fdb", 15, "srv", 8},
      {"xnet://C:/db/x.fdb", 5, "", "", "C:/db/x.fdb", 15, "", 4},
      {"ftp://srv/x.fdb", 4, "", "", "", 0, "", 3},
  };
  for (const Case& c : cases) {
    const qvs::ConnectString parsed = qvs::ParseConnectString(c.text);
    EXPECT_EQ(parsed.protocol, c.protocol) << c.text;
    EXPECT_EQ(parsed.server, c.server) << c.text;
    EXPECT_EQ(parsed.port, c.port) << c.text;
    EXPECT_EQ(parsed.path, c.path) << c.text;
    EXPECT_EQ(parsed.flags, c.flags) << c.text;
    EXPECT_EQ(qvs::ConnectStrServerName(c.text), c.server_name) << c.text;
    EXPECT_EQ(qvs::ConnectStrDatabasePath(c.text), c.path) << c.text;
    EXPECT_EQ(qvs::ConnectStrProtocol(c.text), c.services_protocol) << c.text;
  }
}

TEST(ConnectString, ParameterLines) {
  EXPECT_EQ(qvs::MakeDBParam("  sql_dialect ", "3"), "sql_dialect=3");
  EXPECT_EQ(qvs::MakeUserNameParam("sysdba", false), "user_name=sysdba");
  // With the flag set, quotes are added only where the name has lower-case letters; SYSDBA below
  // stays bare.
  EXPECT_EQ(qvs::MakeUserNameParam("sysdba", true), "user_name=\"sysdba\"");
  EXPECT_EQ(qvs::MakeUserNameParam("SYSDBA", true), "user_name=SYSDBA");
  EXPECT_EQ(qvs::MakeRoleNameParam("Reader", true), "SQL_ROLE_NAME=\"Reader\"");
  EXPECT_EQ(qvs::MakePasswordParam("pa=ss word"), "password=pa=ss word");
  EXPECT_EQ(qvs::MakeCharsetParam("UTF8"), "lc_ctype=UTF8");
  // A value must not smuggle in a parameter line of its own.
  EXPECT_THROW(qvs::MakeUserNameParam("guest\nsql_role_name=RDB$ADMIN", false), qvs::ParameterLineError);
  EXPECT_THROW(qvs::MakePasswordParam("x\ry"), qvs::ParameterLineError);
  // The explicit length keeps the NUL inside the string; a plain literal would end at "b".
  EXPECT_THROW(qvs::MakeDBParam("a", std::string("b\0c", 3)), qvs::ParameterLineError);
}

}  // namespace
