#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "common/ui/windows/dialog_base.h"
#include "common/ui/reports/report_printing.h"
#include "data/sql_dataset.h"

class QPushButton;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace common {

// Picks a report template of a document type; creates the name of a new one, renames and deletes.
class TdlgSelReport : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgSelReport(QWidget* parent = nullptr);
  ~TdlgSelReport() override;

  int ReportType() const { return report_type_; }
  // Shows the templates of the document type.
  void SetReportType(int type);
  // The current template; -1 while the list is closed.
  int ReportID() const;
  // The name given to a new template, else that of the current one.
  QString ReportName() const;
  // A new template was asked for: the caller creates it under ReportName.
  bool IsNew() const { return is_new_; }

  // The proposal for a new template: the type's name and the count of its templates (deleted ones
  // too) plus one.
  QString NewReportProposal() const;
  void NewReport();
  // Deleting needs a login with rights above 2.
  void DeleteReport();
  void RenameReport();
  void AddOwnDefaults(const TSettingsNode& form_node) const override;

  data::SqlDataSet& fdsReportList() { return fds_report_list_; }

 protected:
  void FormShow() override;

 private:
  void Reload();

  data::SqlDataSet fds_report_list_{"fdsReportList"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> grid_;
  int report_type_ = 0;
  QString report_name_;
  bool is_new_ = false;
};

// The program's template choice through this dialog, shown by run_modal.
TReportPrinting::ReportChooser ReportChooserOf(TdlgSelReport& choice,
                                               std::function<bool(QDialog&)> run_modal);

}  // namespace common
