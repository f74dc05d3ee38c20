/*
 * Checks the log line made for an executed SQL statement, first by formatting alone and then end
 * to end against a real database. The formatter takes the SQL with its parameter names and values
 * and gives the text with the values filled in, followed by a PARAMS list; secrets are masked in
 * both places. The end-to-end test attaches a log to a write transaction, runs handwritten and
 * dataset-generated statements through it and reads the log file back. It needs a working Firebird
 * client and a writable temporary folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/core/program/app_log.h"
#include "common/core/program/statement_log.h"
#include "data/sql_dataset.h"
#include "fb/fb.h"

namespace common {
namespace {

namespace fs = std::filesystem;

// The two lists run in parallel: a value belongs to the name at the same index, and a plain "?"
// has an empty name.
std::string Format(std::string_view sql, std::vector<std::string> names, std::vector<fb::Value> values) {
  return FormatStatementLog(fb::ExecuteEvent{sql, names, values});
}

TEST(StatementLog, Lines) {
  struct Case {
    const char* sql;
    std::vector<std::string> names;
    std::vector<fb::Value> values;
    const char* line;
  };
  // In the SQL part text is quoted with inner quotes doubled, while PARAMS shows it raw:
  // 'O''Brien' against NAME=O'Brien. A masked number gets quotes as well, so the 12 of apiKey does
  // not even show its type. Line breaks do not reach the log line, but a tab does. In an INSERT a
  // "?" is matched by position with the column list: the second one belongs to AUTH_TOKEN, so
  // "t0k" is masked.
  const Case cases[] = {
      {"update t set a = :A, b = :B where id = :ID",
       {"A", "B", "ID"},
       {fb::Value(), fb::Value(5), fb::Value(std::int64_t{7})},
       "EXECUTING SQL: update t set a = NULL, b = 5 where id = 7. PARAMS: A IS NULL;B=5;ID=7;"},
      {"insert into\r\n  t (name)\tvalues (:NAME)",
       {"NAME"},
       {fb::Value("O'Brien")},
       "EXECUTING SQL: insert into  t (name)\tvalues ('O''Brien'). PARAMS: NAME=O'Brien;"},
      {"execute procedure LOGIN_USER (:USERNAME, :USERPASS)",
       {"USERNAME", "USERPASS"},
       {fb::Value("admin"), fb::Value("s3cret")},
       "EXECUTING SQL: execute procedure LOGIN_USER ('admin', '***'). PARAMS: USERNAME=admin;USERPASS=***;"},
      {"update s_tokens set token = :Token, api_key = :apiKey, x = :client_secret",
       {"Token", "apiKey", "client_secret"},
       {fb::Value("t"), fb::Value(12), fb::Value("c")},
       "EXECUTING SQL: update s_tokens set token = '***', api_key = '***', x = '***'. PARAMS: "
       "Token=***;apiKey=***;client_secret=***;"},
      // Markers inside literals and comments stay; a repeated name is one parameter.
      {"select '?:X' from t /* :X ? */ where a = :X or b = :X -- ?\n and c = ?",
       {"X", ""},
       {fb::Value(1), fb::Value("q")},
       "EXECUTING SQL: select '?:X' from t /* :X ? */ where a = 1 or b = 1 -- ?  and c = 'q'. PARAMS: "
       "X=1;=q;"},
      // A plain "?" of a generated statement stands for the column it is set to or compared with.
      {"UPDATE \"R_WORKERS\" SET \"NAME\" = ?, \"PASS\" = ? WHERE \"ID\" = ?",
       {"", "", ""},
       {fb::Value("Ann"), fb::Value("s3cret"), fb::Value(3)},
       "EXECUTING SQL: UPDATE \"R_WORKERS\" SET \"NAME\" = 'Ann', \"PASS\" = '***' WHERE \"ID\" = 3. PARAMS: "
       "=Ann;=***;=3;"},
      {"INSERT INTO \"R_WORKERS\" (\"ID\", \"AUTH_TOKEN\", \"LOGIN\") VALUES (?, ?, ?)",
       {"", "", ""},
       {fb::Value(3), fb::Value("t0k"), fb::Value("ann")},
       "EXECUTING SQL: INSERT INTO \"R_WORKERS\" (\"ID\", \"AUTH_TOKEN\", \"LOGIN\") VALUES (3, '***', "
       "'ann'). "
       "PARAMS: =3;=***;=ann;"},
      {"SELECT * FROM (select id, pass from r_workers) TORNEL_ROW WHERE TORNEL_ROW.\"PASS\" = ?",
       {""},
       {fb::Value("s3cret")},
       "EXECUTING SQL: SELECT * FROM (select id, pass from r_workers) TORNEL_ROW WHERE TORNEL_ROW.\"PASS\" = "
       "'***'. PARAMS: =***;"},
      {"commit", {}, {}, "EXECUTING SQL: commit. PARAMS: "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Format(c.sql, c.names, c.values), c.line) << c.sql;
}

// The check ignores case and finds the word inside a longer name, as in EmailPass or secretword.
// Words cut short must not match, nor the empty name that a plain "?" has.
TEST(StatementLog, SecretNames) {
  for (const char* name : {"PASS", "userpass", "PASSWORD", "EmailPass", "TOKEN", "ACCESS_TOKEN", "KEY",
                           "api_key", "SECRET", "secretword"}) {
    EXPECT_TRUE(IsSecretParamName(name)) << name;
  }
  for (const char* name : {"ID", "NAME", "PAS", "TOK", "KE", ""})
    EXPECT_FALSE(IsSecretParamName(name)) << name;
}

TEST(StatementLog, WriteTransactionLogsEveryStatement) {
  // The process id keeps simultaneous runs apart, and leftovers under the same name are cleared
  // before use.
  const fs::path folder = fs::temp_directory_path() / ("tornel_stmtlog_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  {
    fb::ConnectionParams params;
    params.SetUserName("SYSDBA").SetCharset("UTF8");
    fb::Attachment db = fb::Attachment::Create((folder / "test.fdb").string(), params);
    // The client library tears itself down at exit before the layer's client registry is
    // destroyed; keeping one reference alive skips the release that would then crash.
    static const auto* const kKeepClient = new std::shared_ptr<fb::Client>(db.client());
    (void)kKeepClient;
    {
      // Firebird lets other statements use a new table only after its creation is committed, so
      // this step has a transaction of its own, with no log attached.
      fb::Transaction ddl(db);
      db.ExecuteImmediate(ddl, "create table users (id integer, login varchar(20), pass varchar(20))");
      ddl.Commit();
    }
    TAppLog log("tarvo", folder);
    fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
    AttachStatementLog(write, log);
    fb::Statement insert(write, "insert into users (id, login, pass)\n  values (:ID, :LOGIN, :PASS)");
    // LOGIN gets no value, which the expected line below shows as NULL in the SQL and as LOGIN IS
    // NULL in PARAMS.
    insert.SetParam("ID", 1);
    insert.SetParam("PASS", "hunter2");
    insert.Execute();
    // Statements the dataset generates for its posts name no parameters.
    data::SqlDataSet users("users");
    // The dataset shares the logged transaction, so the statements it generates reach the same
    // log.
    users.set_transaction(&write);
    users.SetSelectSql("select id, login, pass from users");
    users.SetUpdateTable("USERS", {"ID"});
    users.Open();
    users.Append();
    users.FieldByName("ID").SetAsInteger(2);
    users.FieldByName("PASS").SetAsString("hunter3");
    users.Post();
    // The first post inserts the row and this one updates it, so a password passes through both
    // kinds of generated statement.
    users.Edit();
    users.FieldByName("PASS").SetAsString("hunter4");
    users.Post();
    write.Commit();
    // With the level at 0 the delete that follows must leave no trace in the file.
    log.SetAppLogLevel(0);
    fb::Statement quiet(write, "delete from users");
    quiet.Execute();
    write.Commit();

    // The log object is still alive here, so its lines must already have reached the file. Binary
    // mode keeps the \r\n that the expected text ends with.
    std::ifstream in(log.FileName(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(bytes.find("\t1\tEXECUTING SQL: insert into users (id, login, pass)  values (1, NULL, '***'). "
                         "PARAMS: ID=1;LOGIN IS NULL;PASS=***;\r\n"),
              std::string::npos)
        << bytes;
    // All three passwords start with this word, so one search covers the handwritten insert and
    // both posts.
    EXPECT_EQ(bytes.find("hunter"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("delete"), std::string::npos);
    db.Drop();
  }
  // The block above has ended, so the log and database objects are destroyed before their folder
  // is removed.
  fs::remove_all(folder);
}

}  // namespace
}  // namespace common
