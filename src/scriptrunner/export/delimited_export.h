#pragma once

#include "scriptrunner/export/export_base.h"

namespace qvs {

// Separated values: a caption line, then one line per row, CR LF after each.
class TVDelimitedExport : public TVExport {
 public:
  char delimiter = ';';
  bool quote_strings = false;  // text values in double quotes, inner quotes doubled
  bool write_bom = false;

  bool Execute() override;
};

}  // namespace qvs
