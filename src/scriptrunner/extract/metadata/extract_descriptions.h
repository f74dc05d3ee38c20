#pragma once

#include <string>
#include <vector>

#include "dbcomparer/options/option_types.h"
#include "scriptrunner/extract/metadata/extract_options.h"

namespace qvs {

class TpFIBExtract;

// The descriptions of objects, columns and parameters of an extraction.
class DescriptionExtraction {
 public:
  // The system table, column and statement words of one kind's descriptions.
  struct ObjectTable;

  explicit DescriptionExtraction(TpFIBExtract& extractor) : extractor_(extractor) {}

  void ExtractAllDescriptions();
  void ExtractDescriptions(TExtractObject kind);
  // How many descriptions were written since the count was last reset.
  int Written() const { return written_; }
  void ResetWritten() { written_ = 0; }

 private:
  bool DescriptionsAsUpdate() const;
  dbc::TUpdateDescriptionType DescriptionMode() const;
  void WriteDescription(const std::string& text, const std::string& object_file, const std::string& ext,
                        const std::string& prefix);
  void ObjectDescriptions(const ObjectTable& object, const std::vector<std::string>& list);
  void ColumnDescriptions(bool views);
  void ParameterDescriptions(bool functions);
  void PackageRoutineDescriptions();

  TpFIBExtract& extractor_;
  int written_ = 0;
};

}  // namespace qvs
