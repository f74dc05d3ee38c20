#pragma once

#include <string>
#include <utility>

namespace common {

// Which program this is and who works at it now: the code name that keys its settings, its name for
// people, whether scanned codes beep, and the logged-in user with the rights (-1 until a login).
class TProgramIdentity {
 public:
  const std::string& AppCodeName() const { return code_name_; }
  const std::string& AppHumanName() const { return human_name_; }
  // The programs that take scanners set it: each scanned code beeps.
  bool BeepOnScan() const { return beep_on_scan_; }
  // Each program sets them before its start-up.
  void SetAppCodeName(std::string code_name) { code_name_ = std::move(code_name); }
  void SetAppHumanName(std::string human_name) { human_name_ = std::move(human_name); }
  void SetBeepOnScan(bool beep) { beep_on_scan_ = beep; }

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
  std::string code_name_;
  std::string human_name_;
  bool beep_on_scan_ = false;
  int user_id_ = -1;
  int user_rights_ = -1;
};

}  // namespace common
