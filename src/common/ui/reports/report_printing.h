#pragma once

#include <QDate>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "report/function_registry.h"
#include "report/prepared.h"
#include "report/ui/print_report.h"

namespace fb {
class Transaction;
}  // namespace fb

namespace kelvarn {
struct TFiscalReceiptParams;
}  // namespace kelvarn

namespace report {
class PreviewWindow;
class ReportEngine;
}  // namespace report

namespace common {

class TMainHost;
class TfrmParentChild;
class TdlgSendMail;
class TSettingsNode;

// A row of S_REPORTS: a report template and the document type it prints.
struct TReportTemplateRow {
  int id = -1;
  std::string name;
  std::string body;
  int doc_type = 0;
};

std::optional<TReportTemplateRow> LoadReportTemplateRow(fb::Transaction& read, int report_id);
// Writes the template: a new row (its id from the generator) when `row.id` is -1, else its body. Commits.
int StoreReportTemplateRow(fb::Transaction& write, const TReportTemplateRow& row);

// Where a print job goes by the `Behaviour`/`printer` node: "~12~" in `ForcePDF` (or "~all~") sends
// template 12 through a PDF file and the system's print command; the same in `ForceBMP` writes a
// bitmap and prints nothing; otherwise the printer.
enum class TPrintRoute { kPrinter, kPdf, kBitmap };
TPrintRoute PrintRouteFor(const TSettingsNode& printer_node, int report_id);

// Preview, print, design, export and mail of the active MDI child window's documents through the
// templates of S_REPORTS, and the functions the templates call.
class TReportPrinting {
 public:
  explicit TReportPrinting(TMainHost& main);
  ~TReportPrinting();

  // The functions offered to templates; the common ones are registered at construction, programs add
  // their own (the fiscal ones).
  report::FunctionRegistry& Functions() { return functions_; }

  void PreviewDocument(int doc_type, int report_id);
  void PreviewDocument(int doc_type);
  void PrintDocument(int doc_type, int report_id);
  // True when the prepared report printed rows or has no data bands; otherwise says so and gives false.
  bool WarnIfNoRows(const report::PreparedReport& prepared, const std::string& name);
  void PrintDocument(int doc_type);
  void DesignDocument(int doc_type, int report_id, const std::string& report_name);
  void DesignDocument(int doc_type);
  void ExportDocument(int doc_type, int report_id, int export_type, bool show_options);
  void ExportDocument(int doc_type, int export_type, bool show_options);
  void MailDocument(int doc_type, int report_id);
  void MailDocument(int doc_type);

  // The reports of several windows in one preview. Each entry's window is opened by `open` (null:
  // the entry is skipped), given the period, printed with the entry's template and closed again.
  struct TCompositeEntry {
    int doc_type = 0;
    int report_id = -1;
  };
  using WindowOpener = std::function<TfrmParentChild*(int doc_type)>;
  void PreviewComposite(const std::vector<TCompositeEntry>& entries, const QDate& start, const QDate& stop,
                        const WindowOpener& open);

  // The mail dialog of the program (created once at start-up); one of its own when none is set.
  void SetMailDialog(TdlgSendMail* dialog) { shared_mail_dialog_ = dialog; }
  TdlgSendMail& MailDialog();

  // The template choice for a document type: the id, or nothing when cancelled. A chosen new
  // template comes back as -1 with its name.
  struct TChoice {
    int report_id = -1;
    std::string new_name;
  };
  using ReportChooser = std::function<std::optional<TChoice>(int doc_type)>;
  void SetReportChooser(ReportChooser chooser) { choose_report_ = std::move(chooser); }
  void SetPrinterChooser(report::PrinterChooser chooser) { choose_printer_ = std::move(chooser); }
  // The print dialog for what a window draws itself.
  bool ChoosePrinter(QPrinter& printer, QWidget* parent) const { return choose_printer_(printer, parent); }
  // Hands a finished PDF to the system's print command.
  using FilePrinter = std::function<bool(const QString& file)>;
  void SetFilePrinter(FilePrinter printer) { print_file_ = std::move(printer); }
  // Shows the modal windows; tests look at them instead.
  void SetPreviewShower(std::function<void(report::PreviewWindow&)> shower) {
    show_preview_ = std::move(shower);
  }
  // Edits a template's XML; false when the designer was closed without saving.
  using TemplateDesigner = std::function<bool(std::string& xml, const QString& name)>;
  void SetTemplateDesigner(TemplateDesigner designer) { design_ = std::move(designer); }
  void SetMailDialogShower(std::function<bool(TdlgSendMail&)> shower) {
    show_mail_dialog_ = std::move(shower);
  }

  // The fiscal receipt the templates' fiscal functions read, asked at each call with the window printed:
  // that of the check the program shows (the cash desk's current check, the warehouse's sales check
  // window); a blank one without a source or a check.
  using FiscalReceiptSource =
      std::function<const kelvarn::TFiscalReceiptParams*(const TfrmParentChild* printed)>;
  void SetFiscalReceiptSource(FiscalReceiptSource source) { receipt_source_ = std::move(source); }

  // Where per-job files go (tmpprint.pdf, exports): the program's writable data folder.
  std::filesystem::path WorkFolder() const;

 private:
  class Job;
  enum class TMissingTemplate { kWarn, kSilent };
  // The job over the active child window and the template; none when there is no child window or,
  // after a warning where asked, no such template.
  std::unique_ptr<Job> StartJob(int report_id, bool keep_positions, TMissingTemplate missing);
  void InitializeValueGetters();
  const kelvarn::TFiscalReceiptParams& Receipt() const;
  TfrmParentChild* ActiveChild() const;
  std::optional<TChoice> Choose(int doc_type) const;
  // The print dialog, then the printer.
  void PrintOnPrinter(const report::PreparedReport& prepared, const QString& doc_name);
  // The save dialog of an export; the file named with its format's extension, nothing when cancelled.
  std::optional<std::filesystem::path> AskExportFile(const std::string& report_name) const;
  void WriteExport(const report::PreparedReport& prepared, const std::filesystem::path& file,
                   const std::string& title);
  void StoreReceiver(int counterparty, const std::string& stored_receiver, const std::string& stored_body);

  TMainHost& main_;
  report::FunctionRegistry functions_;
  ReportChooser choose_report_;
  report::PrinterChooser choose_printer_;
  FilePrinter print_file_;
  FiscalReceiptSource receipt_source_;
  std::function<void(report::PreviewWindow&)> show_preview_;
  TemplateDesigner design_;
  std::function<bool(TdlgSendMail&)> show_mail_dialog_;
  std::unique_ptr<TdlgSendMail> mail_dialog_;
  TdlgSendMail* shared_mail_dialog_ = nullptr;
};

}  // namespace common
