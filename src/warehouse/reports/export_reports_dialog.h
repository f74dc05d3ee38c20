#pragma once

#include <QString>
#include <QStringList>

#include "common/ui/windows/dialog_base.h"

class QListWidget;
class QPushButton;

namespace warehouse {

// The choice of report templates to export and of the folder they go to.
class TdlgExportReports : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgExportReports(QWidget* parent = nullptr);

  // Replaces the list by these names, none ticked.
  void SetReportList(const QStringList& names);
  QStringList ReportList() const;
  // The ticked names in list order.
  QStringList SelectedRepList() const;
  void SetChecked(const QString& name, bool checked);
  void SelectAll();

  const QString& ExportDir() const { return fExportDir; }
  void SetExportDir(const QString& folder) { fExportDir = folder; }

 private:
  void ChooseFolder();

  QListWidget* clbReportList_;
  QPushButton* btnSelDir_;
  QPushButton* btnSelectAll_;
  QString fExportDir;
};

}  // namespace warehouse
