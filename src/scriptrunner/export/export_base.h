#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/numbers/format_settings.h"
#include "base/text/string_list.h"

namespace data {
class DataSet;
class Field;
}  // namespace data

namespace qvs {

// Number and date patterns a writer uses where no user format applies; empty: the general form.
struct TVFormats {
  std::string integer_format;
  std::string float_format;
  std::string currency_format;
  std::string date_format;
  std::string time_format;
  std::string date_time_format;
};

// What every dataset writer shares: target, source, captions and the common start of an export.
class TVExport {
 public:
  virtual ~TVExport() = default;

  std::string file_name;
  data::DataSet* dataset = nullptr;  // not owned
  std::string title;
  base::StringList header;  // lines before the data
  base::StringList footer;  // lines after the data
  bool omit_captions = false;
  bool export_text_blobs = false;
  bool convert_to_utf8 = false;
  TVFormats formats;
  base::StringList captions;      // "display name=caption" overrides, applied in order
  base::StringList user_formats;  // "field=pattern" lines

  // Before the first row; after each row written (numbered from 1); at the end of a complete
  // export; when a stop was honoured.
  std::function<void(TVExport&)> on_begin_export;
  std::function<void(TVExport&, int rec_no)> on_record_exported;
  std::function<void(TVExport&)> on_end_export;
  std::function<void(TVExport&)> on_stop_export;
  // Set (for example from on_record_exported) to end the export after the current row.
  bool stop_requested = false;

  // Checks the target and the source, lists the exported columns with their captions and moves
  // to the first row. Writers call it first and then write their form.
  virtual bool Execute();

  const std::vector<data::Field*>& ExportedFields() const { return exported_fields_; }
  const std::vector<std::string>& ExportedCaptions() const { return exported_captions_; }
  // After each row: on_record_exported, then true when a stop was requested (the request is
  // cleared and on_stop_export fired; the writer closes its document and ends).
  bool RowDone(int rec_no);
  // Fire on_begin_export and on_end_export when they are set.
  void BeginExport() {
    if (on_begin_export) {
      on_begin_export(*this);
    }
  }
  void EndExport() {
    if (on_end_export) {
      on_end_export(*this);
    }
  }
  // Binary blobs never; text blobs only when asked.
  bool IsFieldExported(const data::Field& field) const;
  // The dataset's own settings: its decimal separator and date forms are the export's.
  const base::FormatSettings& Settings() const;
  // The pattern of the first user format line whose key equals `key` (any case); false when none.
  bool FindUserFormat(const std::string& key, std::string& pattern) const;

 private:
  std::vector<data::Field*> exported_fields_;
  std::vector<std::string> exported_captions_;
};

}  // namespace qvs
