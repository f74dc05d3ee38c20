#pragma once

#include <QString>

#include "common/ui/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/money_grids.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace warehouse {

// The workers who log in to the programs: their data, login, password and access level. Changes go
// through the database's WORKER_SAVE, which checks the logged-in user's rights; the password is
// stored only as its hash and never shown.
class TfrmRWorkers : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 13;

  explicit TfrmRWorkers(QWidget* parent = nullptr);
  ~TfrmRWorkers() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  // Clears the panel for a new worker (access level "Оператор").
  void NewWorker();
  // Checks the panel and stores it; a refusal is shown and keeps what was typed.
  void PostChanges();
  void CancelChanges();
  void ToggleDismissed();

  data::SqlDataSet& fdsWorkers() { return fds_workers_; }
  QLineEdit* edtSurname() const { return edt_surname_; }
  QLineEdit* edtName() const { return edt_name_; }
  QLineEdit* edeLogin() const { return ede_login_; }
  QLineEdit* edePassword() const { return ede_password_; }
  QComboBox* edeAccess() const { return ede_access_; }
  QDateEdit* edtWorkTo() const { return edt_work_to_; }
  bool Editing() const { return editing_; }

 private:
  void BuildPanel(QWidget* panel);
  void ShowWorker();
  void ApplyRightsRules();
  void Reopen(int locate_id);

  data::SqlDataSet fds_workers_{"fdsWorkers"};
  TMoneyGrid workers_{fds_workers_, "egrWorkers"};
  QLineEdit* edt_surname_ = nullptr;
  QLineEdit* edt_name_ = nullptr;
  QLineEdit* edt_parent_ = nullptr;
  QLineEdit* edt_offname_ = nullptr;
  QLineEdit* edt_post_ = nullptr;
  QLineEdit* edt_address_ = nullptr;
  QLineEdit* edt_phone_ = nullptr;
  QDateEdit* edt_birthday_ = nullptr;
  QDateEdit* edt_work_from_ = nullptr;
  QDateEdit* edt_work_to_ = nullptr;
  QComboBox* ede_access_ = nullptr;
  QLineEdit* ede_login_ = nullptr;
  QLineEdit* ede_password_ = nullptr;
  QPushButton* btn_show_del_ = nullptr;
  int listener_ = -1;
  int new_worker_ = false;
  bool editing_ = false;
  bool show_dismissed_ = false;
};

}  // namespace warehouse
