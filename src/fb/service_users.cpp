/*
 * Lists, adds, changes and deletes users through the service manager. Changes are checked for a
 * name, packed into a request and run to the end. Listing goes the other way: RunForItem collects
 * the whole answer as bytes, and UserReader cuts it into users.
 */
#include "fb/service_users.h"

#include <ibase.h>

#include "fb/error.h"
#include "fb/service.h"

namespace fb {
namespace {

// The fields every change sends: texts only when given, ids only when given.
void AddFields(ServiceRequest& request, const ServiceUser& user) {
  request.AddString(isc_spb_sec_username, user.name);
  // Presence decides, not the value: an id set to 0 is still sent.
  if (user.user_id) {
    request.AddInt(isc_spb_sec_userid, static_cast<std::uint32_t>(*user.user_id));
  }
  if (user.group_id) {
    request.AddInt(isc_spb_sec_groupid, static_cast<std::uint32_t>(*user.group_id));
  }
  const struct {
    unsigned char tag;
    const std::string& value;
  } texts[] = {{isc_spb_sec_password, user.password},
               {isc_spb_sec_firstname, user.first_name},
               {isc_spb_sec_middlename, user.middle_name},
               {isc_spb_sec_lastname, user.last_name}};
  for (const auto& [tag, value] : texts) {
    // An empty text counts as not given, so ModifyUser cannot be used to blank out a field.
    if (!value.empty()) {
      request.AddString(tag, value);
    }
  }
}

void CheckName(const std::string& name) {
  if (name.empty()) {
    throw Error("a user name is required");
  }
}

// Walks the bytes once, with at_ on the next unread one. It keeps only a reference, so the bytes
// must outlive the reader.
class UserReader {
 public:
  explicit UserReader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}

  std::vector<ServiceUser> ReadAll() {
    std::vector<ServiceUser> users;
    while (at_ < bytes_.size() && bytes_[at_] != isc_info_end) {
      const unsigned char tag = bytes_[at_++];
      if (tag == isc_spb_sec_username) {
        // A user name opens a new entry, and the fields after it belong to that user until the
        // next name. No bytes at all give an empty list.
        users.emplace_back().name = Text();
        continue;
      }
      if (users.empty()) {
        throw Error("user list of the service does not begin with a user name");
      }
      ServiceUser& user = users.back();
      switch (tag) {
        case isc_spb_sec_firstname:
          user.first_name = Text();
          break;
        case isc_spb_sec_middlename:
          user.middle_name = Text();
          break;
        case isc_spb_sec_lastname:
          user.last_name = Text();
          break;
        case isc_spb_sec_userid:
          user.user_id = Number();
          break;
        case isc_spb_sec_groupid:
          user.group_id = Number();
          break;
        case isc_spb_sec_admin:
          // The value is dropped, but its four bytes must be consumed or the next tag would be
          // read from inside it.
          Number();
          break;
        default:
          throw Error("unexpected item " + std::to_string(tag) + " in the user list of the service");
      }
    }
    return users;
  }

 private:
  // Has to run before each read, since the lengths come from the answer itself.
  void Need(std::size_t count) const {
    if (at_ + count > bytes_.size()) {
      throw Error("user list of the service cut short");
    }
  }
  std::string Text() {
    Need(2);
    // The low byte comes first: 0x2C 0x01 is 44 + 256 = 300 characters.
    const std::size_t length = bytes_[at_] | (bytes_[at_ + 1] << 8);
    at_ += 2;
    Need(length);
    std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += length;
    return text;
  }
  std::int32_t Number() {
    Need(4);
    // The top byte is widened to unsigned before the shift, so a set high bit does not land in the
    // sign of an int. Four 0xFF bytes come back as -1.
    const std::uint32_t value = bytes_[at_] | (bytes_[at_ + 1] << 8) | (bytes_[at_ + 2] << 16) |
                                (static_cast<std::uint32_t>(bytes_[at_ + 3]) << 24);
    at_ += 4;
    return static_cast<std::int32_t>(value);
  }

  const std::vector<unsigned char>& bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::vector<ServiceUser> ListUsers(ServiceManager& service) {
  // The temporary byte vector lives until the end of this full expression, so ReadAll must be
  // called within it.
  return UserReader(service.RunForItem(ServiceRequest(isc_action_svc_display_user), isc_info_svc_get_users))
      .ReadAll();
}

void CheckNewUser(const ServiceUser& user) {
  CheckName(user.name);
  // Only new names are held to this; ModifyUser and DeleteUser require just a name that is not
  // empty.
  if (user.name.find(' ') != std::string::npos) {
    throw Error("a user name cannot contain a blank: \"" + user.name + "\"");
  }
}

void AddUser(ServiceManager& service, const ServiceUser& user) {
  CheckNewUser(user);
  ServiceRequest request(isc_action_svc_add_user);
  AddFields(request, user);
  service.Run(request);
}

void ModifyUser(ServiceManager& service, const ServiceUser& user) {
  CheckName(user.name);
  ServiceRequest request(isc_action_svc_modify_user);
  AddFields(request, user);
  service.Run(request);
}

void DeleteUser(ServiceManager& service, const std::string& name) {
  CheckName(name);
  ServiceRequest request(isc_action_svc_delete_user);
  request.AddString(isc_spb_sec_username, name);
  service.Run(request);
}

}  // namespace fb
