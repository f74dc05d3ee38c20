#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dbc {
class TCtrData;
}

namespace qvs {

class TpFIBExtract;

// The view recreation script: what depends on the selected views is taken away, the views are
// dropped and created anew, and what was taken away is restored.
class ViewRecreation {
 public:
  explicit ViewRecreation(TpFIBExtract& extractor) : extractor_(extractor) {}

  // Adds the views that read the selected ones to the selection.
  void AddDependentViews();
  void ExtractViewRecreateScript();

 private:
  const dbc::TCtrData* FindCheck(const std::string& name) const;
  // ALTER TABLE ... ALTER column TYPE ... COMPUTED BY its source, or by NULL while views are away.
  std::string ComputedColumnStatement(const std::string& table, const std::string& column,
                                      bool neutral) const;

  TpFIBExtract& extractor_;
  // The computed columns that read the views.
  std::vector<std::pair<std::string, std::string>> recreated_columns_;
};

}  // namespace qvs
