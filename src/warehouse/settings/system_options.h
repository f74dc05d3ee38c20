#pragma once

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"

class QCalendarWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gui {
class NavigatorBar;
}  // namespace gui

namespace warehouse {

// The working period stored in the database, the global settings of the database (edited by the
// developer level only) and, for that level, the tool that writes a credential in the stored form of
// settings.ini and reads it back.
class TfrmOptions : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 57;

  explicit TfrmOptions(QWidget* parent = nullptr);
  ~TfrmOptions() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  // Stores the calendars' period; the result label says whether it was stored.
  void ApplyPeriod();
  // Encodes the plain text when there is one, else decodes the stored form.
  void Crypt();

  data::SqlDataSet& fdsDBSettings() { return fds_settings_; }
  gui::DataGrid* egrDBSettings() const { return settings_.grid.get(); }
  QCalendarWidget* mncStart() const { return mnc_start_; }
  QCalendarWidget* mncStop() const { return mnc_stop_; }
  QLabel* lblResult() const { return lbl_result_; }
  QLineEdit* edtDecrypted() const { return edt_decrypted_; }
  QLineEdit* edtEncrypted() const { return edt_encrypted_; }
  QGroupBox* grpCoding() const { return grp_coding_; }

 private:
  QWidget* BuildPeriodPanel();
  QGroupBox* BuildCodingPanel();

  data::SqlDataSet fds_settings_{"fdsDBSettings"};
  TMoneyGrid settings_{fds_settings_, "egrDBSettings"};
  QCalendarWidget* mnc_start_ = nullptr;
  QCalendarWidget* mnc_stop_ = nullptr;
  QLabel* lbl_result_ = nullptr;
  QGroupBox* grp_coding_ = nullptr;
  QLineEdit* edt_decrypted_ = nullptr;
  QLineEdit* edt_encrypted_ = nullptr;
  gui::NavigatorBar* nav_settings_ = nullptr;
};

}  // namespace warehouse
