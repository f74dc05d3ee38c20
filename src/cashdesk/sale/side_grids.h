#pragma once

#include <memory>
#include <span>

#include "common/core/shop/field_labels.h"
#include "common/core/settings/settings_node.h"

namespace data {
class DataSet;
}  // namespace data

namespace gui {
class DataGrid;
}  // namespace gui

namespace cashdesk {

// A grid of its own, named as the layout settings know it.
std::unique_ptr<gui::DataGrid> NamedGrid(const char* name);

// The captions of the fields and, for a grid the stored layout does not know, its default columns.
void ApplyGridLabels(gui::DataGrid& grid, data::DataSet& dataset, std::span<const common::TFieldLabel> labels,
                     const common::TSettingsNode& form_settings);

}  // namespace cashdesk
