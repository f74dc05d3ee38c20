#include <unistd.h>

#include <optional>

#include "fb/attachment.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "program_fixture.h"

namespace qvs {
namespace {

constexpr std::int64_t kGdsShutdown = 335544528;  // the database is shut down

// Scripts on a database of the loopback server: SHUTDOWN and ONLINE go through the service manager
// of the server that holds it, and blocks reach it over the network.
class QvsscriptServer : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    const auto info = testsupport::LoopbackServer();
    ASSERT_TRUE(info) << "the fbserver fixture is not running (TORNEL_FBSERVER_DIR)";
    server_ = *info;
    path_ = (std::filesystem::path(server_.database).parent_path() /
             ("qvs_service_" + std::to_string(::getpid()) + ".fdb"))
                .string();
  }
  void TearDown() override {
    try {
      fb::Attachment::Attach(server_.Address(path_), Admin()).Drop();
    } catch (const fb::Error&) {
      // not created, or shut down by a failed test
    }
  }
  fb::ConnectionParams Admin() const {
    fb::ConnectionParams params;
    params.SetUserName("SYSDBA").SetPassword(server_.sysdba_password);
    return params;
  }
  // Creating and shutting down databases takes an administrator.
  std::string Login(const std::string& password) const {
    return "'" + server_.Address(path_) + "' USER 'SYSDBA' PASSWORD '" + password + "'";
  }
  // The error of an attachment of the test user (no administrator), or nullopt when it attached.
  std::optional<fb::Error> UserAttachFails() const {
    fb::ConnectionParams params;
    params.SetUserName(server_.user).SetPassword(server_.password);
    try {
      fb::Attachment::Attach(server_.Address(path_), params).Detach();
      return std::nullopt;
    } catch (const fb::Error& error) {
      return error;
    }
  }
  Rows AdminQuery(const std::string& sql) const {
    fb::Attachment att = fb::Attachment::Attach(server_.Address(path_), Admin());
    fb::Transaction tx(att);
    fb::Statement st(tx, sql);
    st.Execute();
    Rows rows;
    while (st.Fetch()) {
      rows.push_back(st.Get(0).AsString());
    }
    return rows;
  }

  testsupport::ServerInfo server_;
  std::string path_;
};

TEST_F(QvsscriptServer, ShutdownKeepsOutUsersUntilOnline) {
  const std::string password = server_.sysdba_password;
  // The work still open at SHUTDOWN is kept, although the shutdown cuts the script's attachment.
  Write("shut.sql", "CREATE DATABASE " + Login(password) + ";\nCREATE TABLE T (A INTEGER);\n" +
                        "INSERT INTO T VALUES (1);\nSHUTDOWN;\n");
  ASSERT_EQ(Program("'" + Path("shut.sql") + "'"), 0) << output_;
  const auto refused = UserAttachFails();
  ASSERT_TRUE(refused) << "a user attached to a database that is shut down";
  EXPECT_TRUE(refused->HasGdsCode(kGdsShutdown)) << refused->what();

  Write("online.sql", "CONNECT " + Login(password) + ";\nONLINE;\nRECONNECT;\nINSERT INTO T VALUES (2);\n");
  ASSERT_EQ(Program("'" + Path("online.sql") + "'"), 0) << output_;
  const auto after_online = UserAttachFails();
  EXPECT_FALSE(after_online) << after_online->what();
  EXPECT_EQ(AdminQuery("SELECT A FROM T ORDER BY A"), (Rows{"1", "2"}));
}

TEST_F(QvsscriptServer, RefusedServiceCallIsAnError) {
  Write("create.sql", "CREATE DATABASE " + Login(server_.sysdba_password) + ";\n");
  ASSERT_EQ(Program("'" + Path("create.sql") + "'"), 0) << output_;
  // ONLINE of a database that is online, and SHUTDOWN by a user the server refuses.
  Write("online.sql", "CONNECT " + Login(server_.sysdba_password) + ";\nONLINE;\n");
  EXPECT_EQ(Program("'" + Path("online.sql") + "'"), 1) << output_;
  EXPECT_TRUE(Shows("--------  ERROR ----------")) << output_;
  Write("shut.sql", "CONNECT '" + server_.Address(path_) + "' USER '" + server_.user + "' PASSWORD '" +
                        server_.password + "';\nSHUTDOWN;\n");
  EXPECT_EQ(Program("'" + Path("shut.sql") + "'"), 1) << output_;
  EXPECT_TRUE(Shows("User: " + server_.user + "... Successful")) << output_;
  EXPECT_FALSE(Shows(server_.password)) << output_;
  EXPECT_FALSE(UserAttachFails());
}

// The client moves a cursor over the network only forward: a SCROLL cursor of a block moves over
// its rows as it does on a local database.
TEST_F(QvsscriptServer, BlockScrollCursorsMoveOverTheNetwork) {
  Write("scroll.sql",
        "CREATE DATABASE " + Login(server_.sysdba_password) +
            ";\nCREATE TABLE T (A INTEGER);\n"
            "INSERT INTO T VALUES (1);\nINSERT INTO T VALUES (2);\nINSERT INTO T VALUES (3);\n"
            "EXECUTE QVSBLOCK AS\n"
            "DECLARE VARIABLE A INTEGER; DECLARE VARIABLE R VARCHAR(20) = '';\n"
            "DECLARE c SCROLL CURSOR FOR (SELECT A FROM T ORDER BY A);\n"
            "BEGIN\n"
            "  OPEN c; FETCH NEXT FROM c INTO :A; R = R || A; FETCH NEXT FROM c INTO :A; R = R || A;\n"
            "  FETCH LAST FROM c INTO :A; R = R || A; FETCH PRIOR FROM c INTO :A; R = R || A;\n"
            "  FETCH ABSOLUTE 5 FROM c INTO :A; R = R || A || ROW_COUNT;\n"
            "  FETCH RELATIVE -2 FROM c INTO :A; R = R || A; CLOSE c;\n"
            "  INSERT INTO T VALUES (CAST(:R AS INTEGER));\n"
            "END;\nCOMMIT;\n");
  ASSERT_EQ(Program("'" + Path("scroll.sql") + "'"), 0) << output_;
  EXPECT_EQ(AdminQuery("SELECT MAX(A) FROM T"), Rows{"1232201"});
}

}  // namespace
}  // namespace qvs
