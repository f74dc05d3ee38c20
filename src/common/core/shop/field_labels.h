#pragma once

#include <span>
#include <string_view>

#include "common/core/settings/settings_node.h"

namespace data {
class DataSet;
}  // namespace data

namespace common {

// The caption of a dataset field and whether it is one of the default columns (tag 1).
struct TFieldLabel {
  const char* name;
  const char* label;
  bool shown;
  int width = 100;
};

// Captions and tags of the fields present; fields the table does not name keep theirs.
void ApplyFieldLabels(data::DataSet& dataset, std::span<const TFieldLabel> labels);

// The default layout of a grid over such fields, for the generated configuration of a window whose
// data is not read yet when the configuration is made.
void AddFieldLabelDefaults(const TSettingsNode& form_node, std::string_view grid_name,
                           std::span<const TFieldLabel> labels);

}  // namespace common
