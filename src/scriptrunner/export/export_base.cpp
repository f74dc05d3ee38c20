/*
 * Holds the steps dataset writers share: Execute checks the file name and the dataset, rebuilds
 * the column and caption lists and moves to the first row. The two lists are parallel, so entry i
 * of one belongs to entry i of the other. A writer then walks the rows itself and calls RowDone
 * after each one to learn whether to go on.
 */
#include "scriptrunner/export/export_base.h"

#include <stdexcept>

#include "base/text/ascii_case.h"
#include "data/dataset.h"
#include "data/field.h"

namespace qvs {

bool TVExport::IsFieldExported(const data::Field& field) const {
  switch (field.kind()) {
    case data::FieldKind::kBlob:
    case data::FieldKind::kGraphic:
      return false;
    case data::FieldKind::kMemo:
      return export_text_blobs;
    default:
      return true;
  }
}

const base::FormatSettings& TVExport::Settings() const {
  return dataset != nullptr ? dataset->format_settings() : base::DefaultFormatSettings();
}

// Splits at the first equals sign, so a pattern may contain more of them: "Amount = 0.00" gives
// the key "Amount" and the pattern "0.00". Lines without one are skipped.
bool TVExport::FindUserFormat(const std::string& key, std::string& pattern) const {
  for (int line = 0; line < user_formats.Count(); ++line) {
    const std::string& text = user_formats.Strings(line);
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos && base::AsciiSameText(base::Trim(text.substr(0, equals)), key)) {
      pattern = base::Trim(text.substr(equals + 1));
      return true;
    }
  }
  return false;
}

// The handler runs before the flag is read, so a stop it asks for takes effect on the same row.
bool TVExport::RowDone(int rec_no) {
  if (on_record_exported) {
    on_record_exported(*this, rec_no);
  }
  if (!stop_requested) {
    return false;
  }
  // Cleared here, or the next run of the same writer would end after its first row.
  stop_requested = false;
  if (on_stop_export) {
    on_stop_export(*this);
  }
  return true;
}

bool TVExport::Execute() {
  if (file_name.empty()) {
    throw std::runtime_error("Invalid file name!");
  }
  if (dataset == nullptr) {
    throw std::runtime_error("Dataset not assigned!");
  }
  if (!dataset->Active()) {
    throw std::runtime_error("Dataset not active!");
  }
  exported_fields_.clear();
  exported_captions_.clear();
  for (int i = 0; i < dataset->FieldCount(); ++i) {
    data::Field& field = dataset->GetField(i);
    if (!field.visible() || !IsFieldExported(field)) {
      continue;
    }
    // With the lines "A=B" and "B=C", a column labelled A ends up with the caption C.
    std::string caption = field.display_label();
    // A later line may rename what an earlier one produced.
    for (int line = 0; line < captions.Count(); ++line) {
      const std::string& text = captions.Strings(line);
      const std::size_t equals = text.find('=');
      if (equals != std::string::npos && base::AsciiSameText(base::Trim(text.substr(0, equals)), caption)) {
        caption = base::Trim(text.substr(equals + 1));
      }
    }
    exported_fields_.push_back(&field);
    exported_captions_.push_back(std::move(caption));
  }
  dataset->First();
  return true;
}

}  // namespace qvs
