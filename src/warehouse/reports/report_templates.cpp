/*
 * Moves report templates between the S_REPORTS table and files on disk. Export finds a body by
 * name and writes its bytes unchanged. Import reads and parses the file first, asks the caller
 * about databases with connections of their own, then updates the row of that name or inserts one
 * and commits. File and parse errors leave as exceptions, a declined question as false.
 */
#include "warehouse/reports/report_templates.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fb/statement.h"
#include "report/template_xml.h"

namespace warehouse {
namespace {

constexpr const char* kSelectTemplates =
    "SELECT ID, REPORT_NAME, REPORT_DOC FROM S_REPORTS WHERE DELETED = 0 ORDER BY REPORT_DOC, REPORT_NAME";

std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + file.string());
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here lets a failed write still be thrown; the stream's destructor would drop the
  // error.
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

// No value means that no undeleted row has the name, an empty string that the row's body is null.
// ExportReportTemplates skips the first and writes an empty file for the second.
std::optional<std::string> TemplateBody(fb::Transaction& read, const std::string& name) {
  fb::Statement select(read,
                       "SELECT FIRST 1 REPORT_BODY FROM S_REPORTS WHERE DELETED = 0 AND REPORT_NAME = :NAME "
                       "ORDER BY REPORT_DOC, ID");
  select.SetParam("NAME", name);
  select.Execute();
  if (!select.Fetch()) {
    return std::nullopt;
  }
  return select.IsNull(0) ? std::string() : select.OpenBlob(0).ReadAll();
}

}  // namespace

std::string TemplateFileName(std::string_view report_name) {
  std::string name;
  for (const char c : report_name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) {
      continue;
    }
    name += c;
  }
  // Runs after the separators are gone, since dropping them can bring two dots together: "./."
  // becomes "..", then nothing, and comes back as "_". A name "a...b" ends as "a.b".
  for (std::size_t dots = name.find(".."); dots != std::string::npos; dots = name.find("..")) {
    name.erase(dots, 2);
  }
  return name.empty() ? "_" : name;
}

std::vector<TReportTemplate> ReadReportTemplates(fb::Transaction& read) {
  std::vector<TReportTemplate> templates;
  fb::Statement select(read, kSelectTemplates);
  select.Execute();
  while (select.Fetch()) {
    templates.push_back({static_cast<int>(select.Get(0).AsInt64()), select.Get(1).AsString(),
                         select.IsNull(2) ? 0 : static_cast<int>(select.Get(2).AsInt64())});
  }
  return templates;
}

std::vector<std::filesystem::path> ExportReportTemplates(fb::Transaction& read,
                                                         const std::vector<std::string>& names,
                                                         const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> written;
  for (const std::string& name : names) {
    const std::optional<std::string> body = TemplateBody(read, name);
    if (!body) {
      continue;
    }
    const std::filesystem::path file = folder / (TemplateFileName(name) + kTemplateExtension);
    WriteFileBytes(file, *body);
    written.push_back(file);
  }
  return written;
}

bool ImportReportTemplate(fb::Transaction& write, const std::filesystem::path& file,
                          std::optional<int> doc_type, const KeepOwnConnections& keep) {
  const std::string body = ReadFileBytes(file);
  std::vector<report::OwnConnectionAttribute> own;
  // The parsed tree serves this check alone; the row gets the bytes as read. The new exception
  // puts the file name before the parser's message.
  try {
    own = report::OwnConnectionAttributes(report::LoadTemplate(body));
  } catch (const std::exception& error) {
    throw std::runtime_error(file.filename().string() + ": not a report template: " + error.what());
  }
  // An empty `keep` counts as a refusal.
  if (!own.empty() && !(keep && keep(own))) {
    return false;
  }
  const std::string name = file.stem().string();
  write.EnsureStarted();
  fb::Statement find(
      write, "SELECT FIRST 1 ID, REPORT_DOC FROM S_REPORTS WHERE DELETED = 0 AND REPORT_NAME = :NAME");
  find.SetParam("NAME", name);
  find.Execute();
  if (find.Fetch()) {
    const auto id = find.Get(0).AsInt64();
    // The id is copied out before the cursor on this row is closed and the row updated.
    find.Close();
    // Rows keep their document type; only one without a type takes the active window's.
    fb::Statement update(
        write,
        "UPDATE S_REPORTS SET REPORT_BODY = :BODY, REPORT_DOC = "
        "IIF(COALESCE(REPORT_DOC, 0) = 0, COALESCE(:DOC, REPORT_DOC), REPORT_DOC) WHERE ID = :ID");
    update.SetParam("BODY", body);
    // A null DOC leaves the stored type alone. With 49 given, a row of type 0 or null becomes 49,
    // while one of type 12 stays 12.
    update.SetParam("DOC", doc_type ? fb::Value(*doc_type) : fb::Value());
    update.SetParam("ID", id);
    update.Execute();
  } else {
    find.Close();
    fb::Statement insert(
        write, "INSERT INTO S_REPORTS (REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (:NAME, :DOC, :BODY)");
    insert.SetParam("NAME", name);
    insert.SetParam("DOC", doc_type.value_or(0));
    insert.SetParam("BODY", body);
    insert.Execute();
  }
  write.Commit();
  return true;
}

}  // namespace warehouse
