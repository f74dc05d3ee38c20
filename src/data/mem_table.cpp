/*
 * Holds field definitions and queued rows until DoOpen turns them into the live dataset. CopyFrom
 * fills both and then opens; opening empties the queue, so those rows are delivered once.
 */
#include "data/mem_table.h"

namespace data {

void MemTable::AddFieldDef(FieldDef def) {
  defs_.push_back(std::move(def));
}

void MemTable::CopyFrom(const DataSet& source) {
  Close();
  defs_.clear();
  for (int i = 0; i < source.FieldCount(); ++i) {
    const Field& f = source.GetField(i);
    defs_.push_back({f.name(), f.kind(), f.size(), f.scale()});
  }
  pending_rows_.clear();
  for (int row = 0; row < source.RecordCount(); ++row) {
    std::vector<fb::Value> values;
    for (int i = 0; i < source.FieldCount(); ++i) {
      values.push_back(source.ValueAt(row, i));
    }
    pending_rows_.push_back(std::move(values));
  }
  Open();
  // Presentation is copied after Open because DoOpen defines the fields from the definitions,
  // which carry only name, kind, size and scale.
  for (int i = 0; i < source.FieldCount(); ++i) {
    const Field& from = source.GetField(i);
    Field& to = GetField(i);
    to.set_display_label(from.display_label());
    to.set_visible(from.visible());
    to.set_tag(from.tag());
    to.set_read_only(from.read_only());
    to.set_required(from.required());
    to.set_display_format(from.display_format());
    to.set_edit_format(from.edit_format());
  }
}

// The last open drained the queue, so reopening defines the fields again and adds no rows. A
// closed table keeps its queued rows.
void MemTable::EmptyTable() {
  if (!Active()) {
    return;
  }
  Close();
  Open();
}

void MemTable::DoOpen() {
  BeginFields();
  for (const FieldDef& def : defs_) {
    DefineField(def.name, def.kind, def.size, def.scale);
  }
  EndFields();
  for (auto& row : pending_rows_) {
    AddRow(std::move(row));
  }
  pending_rows_.clear();
}

}  // namespace data
