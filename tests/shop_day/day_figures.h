#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace shop_day {

// The figures of a day, compared in the order the day's checks read them: the first that disagrees
// is the one reported, with both of its values, so a failure says where the day went wrong first and
// not what followed from it.
class TFigures {
 public:
  // `expected` is what the day's own work adds up to, `shown` what a program, a report, the
  // database or the hardware service shows for it.
  void Compare(const std::string& name, const nlohmann::json& expected, const nlohmann::json& shown);
  void Require(const std::string& name, bool holds, const std::string& detail = {});

  bool Agree() const { return !first_disagreement_; }
  const std::string& FirstDisagreement() const { return *first_disagreement_; }
  int Compared() const { return compared_; }

 private:
  std::optional<std::string> first_disagreement_;
  int compared_ = 0;
};

}  // namespace shop_day
