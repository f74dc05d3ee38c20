/*
 * Offers report names with check boxes together with a target folder, and keeps both for the
 * caller to read; nothing is exported here. The list widget is the only store of the names and
 * ticks, so the reading methods walk its items every time. The folder is held apart from the list
 * and survives a refill.
 */
#include "warehouse/reports/export_reports_dialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/app/file_dialog_texts.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {

TdlgExportReports::TdlgExportReports(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgExportReports), QStringLiteral("dlgExportReports"),
                    parent) {
  setWindowTitle(QStringLiteral("Експорт звітів"));
  clbReportList_ = new QListWidget(this);
  clbReportList_->setObjectName(QStringLiteral("clbReportList"));
  btnSelDir_ = new QPushButton(QStringLiteral("..."), this);
  btnSelDir_->setObjectName(QStringLiteral("btnSelDir"));
  btnSelDir_->setToolTip(QStringLiteral("Вибрати каталог"));
  btnSelectAll_ = new QPushButton(QStringLiteral("✓"), this);
  btnSelectAll_->setObjectName(QStringLiteral("btnSelectAll"));
  btnSelectAll_->setToolTip(QStringLiteral("Вибрати всі звіти"));
  auto* tools = new QHBoxLayout;
  tools->addWidget(btnSelDir_);
  tools->addWidget(btnSelectAll_);
  tools->addStretch();
  ContentLayout()->addLayout(tools);
  ContentLayout()->addWidget(clbReportList_);

  connect(btnSelDir_, &QPushButton::clicked, this, &TdlgExportReports::ChooseFolder);
  connect(btnSelectAll_, &QPushButton::clicked, this, &TdlgExportReports::SelectAll);
  FormCreate();
}

// The items are built anew, so ticks from an earlier list are lost even for names that come again.
void TdlgExportReports::SetReportList(const QStringList& names) {
  clbReportList_->clear();
  for (const QString& name : names) {
    auto* item = new QListWidgetItem(name, clbReportList_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

QStringList TdlgExportReports::ReportList() const {
  QStringList names;
  for (int i = 0; i < clbReportList_->count(); ++i) {
    names << clbReportList_->item(i)->text();
  }
  return names;
}

// Gives back the item texts, so a caller has to find its reports by name.
QStringList TdlgExportReports::SelectedRepList() const {
  QStringList names;
  for (int i = 0; i < clbReportList_->count(); ++i) {
    if (clbReportList_->item(i)->checkState() == Qt::Checked) {
      names << clbReportList_->item(i)->text();
    }
  }
  return names;
}

void TdlgExportReports::SetChecked(const QString& name, bool checked) {
  // Every item with exactly this text is changed, so equal names are ticked together; an unknown
  // name changes nothing.
  for (QListWidgetItem* item : clbReportList_->findItems(name, Qt::MatchExactly)) {
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }
}

// Sets the ticks and does not toggle them: a second press leaves everything ticked.
void TdlgExportReports::SelectAll() {
  for (int i = 0; i < clbReportList_->count(); ++i) {
    clbReportList_->item(i)->setCheckState(Qt::Checked);
  }
}

void TdlgExportReports::ChooseFolder() {
  // The folder dialog offers creating a new folder itself.
  QFileDialog dialog(this, windowTitle());
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // Must come before exec, which does not return until the dialog is closed.
  gui::UseProgramLanguage(dialog);
  // Cancelling keeps the folder chosen or set before.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    fExportDir = dialog.selectedFiles().front();
  }
}

}  // namespace warehouse
