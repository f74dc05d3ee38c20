/*
 * Applies one table of field captions in two ways: to the fields of an open dataset, or as default
 * grid settings when there is no dataset yet.
 */
#include "common/core/shop/field_labels.h"

#include "data/dataset.h"

namespace common {

void ApplyFieldLabels(data::DataSet& dataset, std::span<const TFieldLabel> labels) {
  for (const TFieldLabel& label : labels) {
    // A label whose field the dataset lacks is skipped, so one table can serve several queries.
    if (data::Field* field = dataset.FindField(label.name)) {
      field->set_display_label(label.label);
      field->set_tag(label.shown ? 1 : 0);
    }
  }
}

void AddFieldLabelDefaults(const TSettingsNode& form_node, std::string_view grid_name,
                           std::span<const TFieldLabel> labels) {
  const TSettingsNode grid_node = form_node.AddOrSetMapping(grid_name);
  grid_node.SetValue("VisibleFilter", false);
  grid_node.SetValue("VisibleSearch", false);
  // Columns take their order from the table, hidden ones included, so rearranging its entries
  // changes the default layout.
  int order = 0;
  for (const TFieldLabel& label : labels) {
    const TSettingsNode node = grid_node.AddOrSetMapping(label.name);
    node.SetValue("Title", label.label);
    node.SetValue("Width", label.width);
    node.SetValue("Order", order++);
    node.SetValue("Visible", label.shown);
  }
}

}  // namespace common
