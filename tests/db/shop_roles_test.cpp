// A workstation's own database login, used as an attacker would use it with isql: on the loopback
// server, through the cash desk's role, it reads no secret and changes no right.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/core/program/workstation_login.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "server_login.h"
#include "shop_database.h"

namespace {

// SetUp writes this over the token of user 1. The token test expects it back only under the admin
// login, and the scan of the relations searches every value it reads for it, so it has to be a
// text that occurs nowhere else in the shop.
constexpr const char* kAdminToken = "adm1n-t0ken-8f41c2";

// A null comes back as an empty string, so callers can't tell the two apart. A blob is read whole,
// which lets the scan for secrets search its contents too.
std::string Text(fb::Statement& rows, std::size_t column) {
  if (rows.IsNull(column)) {
    return {};
  }
  if (rows.Columns()[column].type == fb::SqlType::kBlob) {
    return rows.OpenBlob(column, true).ReadAll();
  }
  return rows.Get(column).AsString();
}

// The statement's error, nothing when it ran and was committed.
std::optional<std::string> Refusal(fb::Attachment& db, const std::string& sql) {
  try {
    fb::Transaction transaction(db, fb::TransactionParams::WriteReadCommitted());
    fb::Statement statement(transaction, sql);
    statement.Execute();
    // A selectable procedure runs as its rows are fetched, so an error it raises may appear only
    // here; without draining the cursor such a refusal would be missed.
    while (statement.HasCursor() && statement.Fetch()) {
    }
    // The commit stays inside the try, so an error raised by committing counts as a refusal too.
    transaction.Commit();
    return std::nullopt;
  } catch (const fb::Error& error) {
    return std::string(error.what());
  }
}

std::string OwnerValue(const testsupport::ServerShopDatabase& shop, const std::string& sql) {
  fb::Attachment owner = shop.Attach("UTF8");
  fb::Transaction read(owner, fb::TransactionParams::ReadCommitted());
  fb::Statement statement(read, sql);
  statement.Execute();
  return statement.Fetch() ? Text(statement, 0) : "<none>";
}

// The shop on the loopback server and a workstation's login of one program kind.
class WorkstationLoginTest : public ::testing::Test {
 protected:
  // Only the pointer is kept, so the role's name must outlive the fixture; the derived classes
  // pass string literals.
  explicit WorkstationLoginTest(const char* role) : role_(role) {}
  void SetUp() override {
    server_ = testsupport::LoopbackServer();
    // A fatal failure here leaves SetUp before server_ is dereferenced, and GoogleTest then skips
    // the test body, which would use the empty login_.
    ASSERT_TRUE(server_) << "the fbserver fixture is not running (TORNEL_FBSERVER_DIR)";
    shop_.emplace(*server_, testsupport::ServerShopDatabase::Making::kCopiedFromTemplate);
    fb::Attachment owner = shop_->Attach("UTF8");
    fb::Transaction write(owner, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate(std::string("update s_tokens set token = '") + kAdminToken +
                           "' where user_id = 1");
    write.ExecuteImmediate(
        "insert into s_tokens (user_id, service_name, service_url, token) values (-1, 'magento', 'shop', "
        "'shop-key')");
    // The tokens have to be committed before a test attaches with its own login, since another
    // attachment sees no uncommitted rows.
    write.Commit();
    login_.emplace(*shop_, role_);
  }

  // Members are destroyed in reverse order, so the login goes before the shop it was made on.
  const char* role_;
  std::optional<testsupport::ServerInfo> server_;
  std::optional<testsupport::ServerShopDatabase> shop_;
  std::optional<testsupport::ServerLogin> login_;
};

class CashDeskLoginTest : public WorkstationLoginTest {
 protected:
  CashDeskLoginTest() : WorkstationLoginTest("TORNEL_CASHDESK") {}
};

class BackOfficeLoginTest : public WorkstationLoginTest {
 protected:
  BackOfficeLoginTest() : WorkstationLoginTest("TORNEL_BACKOFFICE") {}
};

// When it is allowed, this call takes the rights of 'taras' from 1 to 4, which the rights test
// reads back as the owner.
const std::string kRaiseTaras =
    "select worker_id from worker_save(4, 'Тарас', 'Бондар', null, null, 'Продавець', null, null, null, "
    "null, "
    "null, 4, 'taras', null)";

// The statement inside a block, after the block's own first steps.
std::string InBlock(const std::string& steps, const std::string& select) {
  // The steps and the select share one attachment and one transaction, so a login or context
  // variable set by the steps is in force for the select. The steps must end with their own
  // semicolon, the select must carry none and return at most one row, and its result overwrites
  // whatever the steps left in u.
  return "execute block as declare u integer; declare r integer; begin " + steps + " " + select +
         " into :u; end";
}

std::string LoggedIn(const char* login, const char* password, const std::string& select) {
  // The login's two results go into u and r, which InBlock declares. Both arguments are pasted
  // into SQL literals, so neither may contain an apostrophe.
  return InBlock(std::string("execute procedure login_user('") + login + "', '" + password +
                     "') returning_values :u, :r;",
                 select);
}

TEST_F(CashDeskLoginTest, ReadsNoPasswordHashTokenOrCardSecretAnywhere) {
  fb::Attachment cashier = login_->Attach();
  fb::Transaction read(cashier, fb::TransactionParams::ReadCommitted());
  std::vector<std::string> relations;
  {
    fb::Statement names(
        read,
        "select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0 "
        "order by 1");
    names.Execute();
    while (names.Fetch()) {
      relations.push_back(names.Get(0).AsString());
    }
  }
  // A nearly empty list would let the loop below pass without checking anything.
  ASSERT_GT(relations.size(), 50u);
  int readable = 0;
  for (const std::string& relation : relations) {
    std::optional<fb::Statement> rows;
    // Missing rights may be reported on preparing or on executing, so both are inside the try.
    // Only a permission error is accepted as a reason to skip a relation.
    try {
      rows.emplace(read, "select * from \"" + relation + "\"");
      rows->Execute();
    } catch (const fb::Error& refused) {
      EXPECT_NE(std::string(refused.what()).find("no permission"), std::string::npos) << refused.what();
      continue;
    }
    ++readable;
    while (rows->Fetch()) {
      for (std::size_t column = 0; column < rows->ColumnCount(); ++column) {
        const std::string value = Text(*rows, column);
        for (const char* secret : {"pbkdf2-sha256$", "sha256$", kAdminToken, "sim-token"}) {
          EXPECT_EQ(value.find(secret), std::string::npos)
              << relation << "." << rows->Columns()[column].name << " holds " << secret;
        }
      }
    }
  }
  // The programs need to read most of the shop.
  EXPECT_GT(readable, 50);
}

std::string TokenOf(fb::Attachment& db, const char* login, const char* password, int user,
                    const char* service, const char* url) {
  fb::Transaction read(db, fb::TransactionParams::WriteReadCommitted());
  // Without a login the token is asked for under whatever the attachment already holds, so the
  // order of calls on one attachment matters.
  if (login != nullptr) {
    fb::Statement log_in(read, "execute procedure login_user(:L, :P)");
    log_in.SetParam("L", login);
    log_in.SetParam("P", password);
    log_in.Execute();
  }
  fb::Statement token(read, "select token from user_token(:U, :S, :A)");
  token.SetParam("U", user);
  token.SetParam("S", service);
  token.SetParam("A", url);
  token.Execute();
  return token.Fetch() ? token.Get(0).AsString() : "<none>";
}

// The programs get their tokens through the database: the hardware service's shared one every
// workstation, a worker's own only under his login, the online shop's key only the back office.
TEST_F(CashDeskLoginTest, TokensComeOnlyToWhomTheyBelong) {
  fb::Attachment desk = login_->Attach();
  constexpr const char* kService = "http://127.0.0.1:18765";
  EXPECT_EQ(TokenOf(desk, nullptr, nullptr, -1, "kelvarn", kService), "sim-token");
  EXPECT_EQ(TokenOf(desk, nullptr, nullptr, 1, "kelvarn", kService), "<none>");
  // A seller's valid login still gets nothing when it asks for the token of user 1.
  EXPECT_EQ(TokenOf(desk, "taras", "prodavets", 1, "kelvarn", kService), "<none>");
  EXPECT_EQ(TokenOf(desk, "admin", "admin-demo", 1, "kelvarn", kService), kAdminToken);
  EXPECT_EQ(TokenOf(desk, nullptr, nullptr, -1, "magento", "shop"), "<none>");
  // The same shop and the same request as the line above, so only the role can explain the
  // different answer.
  testsupport::ServerLogin office(*shop_, "TORNEL_BACKOFFICE");
  fb::Attachment back = office.Attach();
  EXPECT_EQ(TokenOf(back, nullptr, nullptr, -1, "magento", "shop"), "shop-key");
}

// A workstation's program asks for the wire to be encrypted and logs in by Srp256 (docs/shop-network.md).
TEST_F(CashDeskLoginTest, TheProgramsConnectionIsEncryptedAndUsesSrp256) {
  // The parameters come from the programs' own function instead of the fixture's Attach, so the
  // test checks the connection the programs really ask for.
  fb::Attachment desk = fb::Attachment::Attach(
      shop_->address(), common::WorkstationConnectionParams(login_->user(), login_->password(), "app_vesk"));
  fb::Transaction read(desk, fb::TransactionParams::ReadCommitted());
  fb::Statement facts(read,
                      "select rdb$get_context('SYSTEM', 'WIRE_ENCRYPTED'), a.mon$auth_method, current_role "
                      "from mon$attachments a where a.mon$attachment_id = current_connection");
  facts.Execute();
  ASSERT_TRUE(facts.Fetch());
  EXPECT_EQ(facts.Get(0).AsString(), "TRUE");
  EXPECT_EQ(facts.Get(1).AsString(), "Srp256");
  EXPECT_EQ(facts.Get(2).AsString(), "TORNEL_CASHDESK");
}

// The workers book's procedure takes the acting worker from the attachment's login: neither a worker
// claimed by hand nor a seller's own login raises anybody; an administrator's login does.
TEST_F(BackOfficeLoginTest, RightsChangeOnlyUnderAnAdministratorsLogin) {
  fb::Attachment office = login_->Attach();
  const std::string forged = InBlock("rdb$set_context('USER_SESSION', 'TORNEL_WORKER', '1');", kRaiseTaras);
  // Four ways without an administrator: no login, a worker set by hand in the session context, a
  // seller's login, and the admin's name with a wrong password. The last must also end in the
  // workers book's refusal, not in an error of the login itself.
  for (const std::string& attempt : {kRaiseTaras, forged, LoggedIn("taras", "prodavets", kRaiseTaras),
                                     LoggedIn("admin", "wrong", kRaiseTaras)}) {
    const std::optional<std::string> refusal = Refusal(office, attempt);
    ASSERT_TRUE(refusal) << attempt;
    EXPECT_NE(refusal->find("Недостатньо прав для зміни довідника працівників."), std::string::npos)
        << *refusal;
  }
  EXPECT_EQ(OwnerValue(*shop_, "select rights from r_workers where login = 'taras'"), "1");
  // The same call goes through with the right password, which shows that the refusals above came
  // from the login and not from the call's arguments.
  EXPECT_EQ(Refusal(office, LoggedIn("admin", "admin-demo", kRaiseTaras)), std::nullopt);
  EXPECT_EQ(OwnerValue(*shop_, "select rights from r_workers where login = 'taras'"), "4");
}

}  // namespace
