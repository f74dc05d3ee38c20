#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fb/transaction.h"
#include "report/database_component.h"

namespace warehouse {

// A report template of S_REPORTS (rows not marked deleted).
struct TReportTemplate {
  int id = 0;
  std::string name;
  int doc_type = 0;
};

// The file extension of exported templates.
inline constexpr const char* kTemplateExtension = ".fr3";

// A template name made safe as one file name in the export folder: path separators, control
// characters and ".." are removed; an empty result becomes "_".
std::string TemplateFileName(std::string_view report_name);

// The templates ordered by document type and name.
std::vector<TReportTemplate> ReadReportTemplates(fb::Transaction& read);

// Writes the body of each named template (the first of that name) as <folder>/<clean name>.fr3,
// byte for byte; names without a template are skipped. Returns the files written.
std::vector<std::filesystem::path> ExportReportTemplates(fb::Transaction& read,
                                                         const std::vector<std::string>& names,
                                                         const std::filesystem::path& folder);

// Whether a template whose databases set a connection of their own is stored all the same: printed
// from the database, it is then refused until they are taken out.
using KeepOwnConnections = std::function<bool(const std::vector<report::OwnConnectionAttribute>&)>;

// Stores the template of `file` under its file name without folder and extension: the row of that
// name gets the new body (and `doc_type` when it has no type yet), else a row is inserted with
// `doc_type` (0 without one). A file that is not a readable template is refused before anything is
// written; one with connections of its own is stored only when `keep` says so. Commits on `write`;
// false when nothing was stored.
bool ImportReportTemplate(fb::Transaction& write, const std::filesystem::path& file,
                          std::optional<int> doc_type, const KeepOwnConnections& keep);

}  // namespace warehouse
