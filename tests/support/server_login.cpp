/*
 * Creates a database user for one test, grants it a role and drops it again. The administrative
 * statements run through the shop's own attachment, while Attach connects as the new user. The
 * login keeps a reference to the shop, which must therefore outlive it.
 */
#include "server_login.h"

#include <unistd.h>

#include <atomic>
#include <random>

#include "fb/transaction.h"

namespace testsupport {
namespace {

// Each byte gives two digits, high half first: 0xA7 becomes "a7", and 12 bytes make 24 characters.
std::string RandomHex(int bytes) {
  std::random_device random;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < bytes; ++i) {
    const unsigned value = random() & 0xFF;
    text += kDigits[value >> 4];
    text += kDigits[value & 0xF];
  }
  return text;
}

// Every statement gets its own connection and is committed, so the user exists for the GRANT that
// follows its creation.
void RunAsOwner(const ServerShopDatabase& shop, const std::string& sql) {
  fb::Attachment owner = shop.Attach("UTF8");
  fb::Transaction transaction(owner);
  transaction.ExecuteImmediate(sql);
  transaction.Commit();
}

}  // namespace

ServerLogin::ServerLogin(const ServerShopDatabase& shop, std::string role)
    : shop_(shop), password_(RandomHex(12)), role_(std::move(role)) {
  // One server serves every test of a run: the name is this process's and this login's own.
  static std::atomic<int> counter{0};
  // The leading letter lets the name stand unquoted in SQL; process 4711 gets a first name such as
  // T4711_0_a1b2c3.
  user_ = std::string("T").append(std::to_string(getpid())).append("_").append(std::to_string(counter++));
  user_.append("_").append(RandomHex(3));
  RunAsOwner(shop_, "CREATE USER " + user_ + " PASSWORD '" + password_ + "' USING PLUGIN Srp");
  RunAsOwner(shop_, "GRANT " + role_ + " TO USER " + user_);
}

ServerLogin::~ServerLogin() {
  try {
    RunAsOwner(shop_, "DROP USER " + user_ + " USING PLUGIN Srp");
  } catch (const std::exception&) {
    // The server's folder goes with the fixture at the latest.
  }
}

fb::Attachment ServerLogin::Attach(std::string_view charset) const {
  fb::ConnectionParams params;
  params.SetUserName(user_).SetPassword(password_).SetRole(role_).SetCharset(std::string(charset));
  return fb::Attachment::Attach(shop_.address(), params);
}

}  // namespace testsupport
