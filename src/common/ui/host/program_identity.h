#pragma once

#include <string>

namespace common {

// Which program this is and who works at it now: the code name that keys its settings, its name for
// people, whether scanned codes beep, and the logged-in user with the rights (-1 until a login).
class TProgramIdentity {
 public:
  std::string AppCodeName;
  std::string AppHumanName;
  // The programs that take scanners set it: each scanned code beeps.
  bool BeepOnScan = false;

  int UserID() const { return user_id_; }
  int UserRights() const { return user_rights_; }
  void SetUser(int user_id, int rights) {
    user_id_ = user_id;
    user_rights_ = rights;
  }

 protected:
  TProgramIdentity() = default;
  ~TProgramIdentity() = default;

 private:
  int user_id_ = -1;
  int user_rights_ = -1;
};

}  // namespace common
