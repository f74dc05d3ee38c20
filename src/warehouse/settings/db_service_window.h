#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"

class QLabel;
class QPlainTextEdit;

namespace gui {
class CodeEditor;
}  // namespace gui

namespace warehouse {

// The maintenance commands stored in the database: each a named, described SQL block the user reads,
// adjusts and runs, or a task of the service manager whose progress the window shows.
class TfrmService : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 64;

  explicit TfrmService(QWidget* parent = nullptr);
  ~TfrmService() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  // Runs the current command: the editor's text as one statement committed on its own, or the
  // service task. A failure rolls back and is passed on.
  void ExecuteCommand();

  data::SqlDataSet& fdsCommands() { return fds_commands_; }
  gui::CodeEditor* edtSqlBlock() const { return edt_block_; }
  QPlainTextEdit* mmoDescription() const { return mmo_description_; }
  QPlainTextEdit* mmoProgress() const { return mmo_progress_; }
  // The parameter labels shown, left to right.
  const std::vector<QLabel*>& ParamLabels() const { return param_labels_; }

 private:
  void ShowCommand();
  void RebuildParamLabels();
  void RunSqlBlock();
  void RunTask();

  data::SqlDataSet fds_commands_{"fdsCommands"};
  TMoneyGrid commands_{fds_commands_, "egrCommands"};
  QPlainTextEdit* mmo_description_ = nullptr;
  gui::CodeEditor* edt_block_ = nullptr;
  QWidget* pnl_params_ = nullptr;
  QPlainTextEdit* mmo_progress_ = nullptr;
  std::vector<QLabel*> param_labels_;
  int listener_ = -1;
  int shown_id_ = -1;
};

}  // namespace warehouse
