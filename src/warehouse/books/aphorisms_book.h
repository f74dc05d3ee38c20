#pragma once

#include <QString>

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"

class QLabel;

namespace gui {
class NavigatorBar;
}  // namespace gui

namespace warehouse {

// The aphorisms kept in the database, loaded line by line from text files.
class TfrmExtWisdoms : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 72;

  explicit TfrmExtWisdoms(QWidget* parent = nullptr);
  ~TfrmExtWisdoms() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  // Asks for a text file and loads it.
  void LoadFromFile();
  // Adds the aphorisms of the file; what was inserted before a failure stays, and the failure is shown.
  void LoadFile(const QString& path);

  data::SqlDataSet& fdsWisdoms() { return fds_wisdoms_; }
  QLabel* lblCount() const { return lbl_count_; }

 private:
  void ShowCount();

  data::SqlDataSet fds_wisdoms_{"fdsWisdoms"};
  TMoneyGrid wisdoms_{fds_wisdoms_, "egrWisdoms"};
  QLabel* lbl_count_ = nullptr;
  gui::NavigatorBar* nav_wisdoms_ = nullptr;
};

}  // namespace warehouse
