#pragma once

#include <string>

namespace qvs {

class TpFIBExtract;

// The GRANT statements of an extraction.
class PrivilegeExtraction {
 public:
  explicit PrivilegeExtraction(TpFIBExtract& extractor) : extractor_(extractor) {}

  void ExtractPrivileges();
  void ExtractDDLPrivileges();

 private:
  // A file of its own for a section in per-object mode; a failure goes to OnError when set.
  void OpenSectionFile(const std::string& name);
  bool PrivilegeRowUsed(const std::string& grantee, int grantee_type, const std::string& object,
                        int object_type, const std::string& privilege) const;

  TpFIBExtract& extractor_;
};

}  // namespace qvs
