#pragma once

#include <string>

#include "fb/attachment.h"
#include "shop_database.h"

namespace testsupport {

// A login of the loopback server with a random password and one role of the shop database granted,
// as a shop sets up a workstation's login; dropped when it goes.
class ServerLogin {
 public:
  ServerLogin(const ServerShopDatabase& shop, std::string role);
  ~ServerLogin();
  ServerLogin(const ServerLogin&) = delete;
  ServerLogin& operator=(const ServerLogin&) = delete;

  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  const std::string& role() const { return role_; }
  // The shop database as this login, through its role.
  fb::Attachment Attach(std::string_view charset = "UTF8") const;

 private:
  const ServerShopDatabase& shop_;
  std::string user_;
  std::string password_;
  std::string role_;
};

}  // namespace testsupport
