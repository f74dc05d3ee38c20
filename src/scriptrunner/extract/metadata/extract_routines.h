#pragma once

#include <map>
#include <memory>
#include <string>

#include "scriptrunner/extract/metadata/extract_options.h"
#include "scriptrunner/extract/metadata/object_source.h"

namespace dbc {
class Row;
class TPrcData;
class TPkgData;
}  // namespace dbc

namespace qvs {

class TpFIBExtract;

// Stored procedures, functions and packages of an extraction. Their headers and bodies are written
// in separate passes, so what the first pass reads is kept for the later ones.
class RoutineExtraction {
 public:
  explicit RoutineExtraction(TpFIBExtract& extractor) : extractor_(extractor) {}

  void ExtractRoutineHeaders(TExtractObject kind);
  void ExtractRoutineBodies(TExtractObject kind);
  void ExtractPackageHeaders();
  void ExtractPackageHeadersAgain();
  void ExtractPackageBodies();

 private:
  std::string RoutineQuery(TExtractObject kind, const std::string& package) const;
  void ReadRoutines(TExtractObject kind, const std::string& package,
                    std::map<std::string, TObjectSource>& sources);
  std::unique_ptr<dbc::TPrcData> NewRoutine(const dbc::Row& row, bool function) const;
  void AddParameter(const dbc::Row& row, dbc::TPrcData& routine) const;
  bool RoutineSetTerm(TExtractObject kind) const;
  std::unique_ptr<dbc::TPkgData> PackageModel(const std::string& name, int sql_security) const;

  TpFIBExtract& extractor_;
  std::map<std::string, TObjectSource> procedure_sources_;
  std::map<std::string, TObjectSource> function_sources_;
  std::map<std::string, TObjectSource> package_sources_;
};

}  // namespace qvs
