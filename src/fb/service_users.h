#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fb {

class ServiceManager;

// A user of the server's security database as the service manager shows and changes it. Empty
// texts and absent ids are left as they are by ModifyUser.
struct ServiceUser {
  std::string name;
  std::string password;
  std::string first_name;
  std::string middle_name;
  std::string last_name;
  std::optional<std::int32_t> user_id;
  std::optional<std::int32_t> group_id;
};

// Every user, in the order the server lists them (passwords are never shown).
std::vector<ServiceUser> ListUsers(ServiceManager& service);
// Refused with fb::Error when the name is empty or holds a blank, before anything reaches the server.
void AddUser(ServiceManager& service, const ServiceUser& user);
void ModifyUser(ServiceManager& service, const ServiceUser& user);
void DeleteUser(ServiceManager& service, const std::string& name);
// Throws fb::Error unless AddUser would send the user.
void CheckNewUser(const ServiceUser& user);

}  // namespace fb
