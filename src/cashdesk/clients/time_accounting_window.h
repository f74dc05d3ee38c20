#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "gui/app/timer_scheduler.h"

class QLabel;
class QDialog;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace cashdesk {

class TdlgAddTimeBonus;

// "Облік часу": the clients in the place now with the time they have used and what is left on their
// cards, each client's photo and the facts of the tariff; "Розрахувати клієнта" turns a session into a
// check, "Нарахувати бонуси" puts hours on a card. A scanned client card, or a card code typed into a
// new row, starts a session.
class TfrmTimeAcc : public common::TfrmParentChild {
  Q_OBJECT
 public:
  // Checks, which this window makes, are what its preview and print buttons print.
  static constexpr int kDocumentType = 3;

  struct TServices {
    std::function<bool(QDialog&)> run_modal;
    TdlgAddTimeBonus* bonus_dialog = nullptr;
  };

  explicit TfrmTimeAcc(TServices services, QWidget* parent = nullptr);
  ~TfrmTimeAcc() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;
  void ReloadForm() override;
  void ScanBarcode(const QString& code) override;

  // The client of the current session; 0 without one.
  int ClientID() const;
  // "Розрахувати клієнта": the session's check, shown in the check viewer; the window then closes.
  void btnMakeCheckClick();
  void btnAddBonusClick();
  // A picture file becomes the client's photo.
  void imgCagentDblClick();

  data::SqlDataSet& fdsActiveClients() { return fds_active_clients_; }
  data::SqlDataSet& fdsAddInfo() { return fds_add_info_; }
  gui::DataGrid* egrActiveClients() const { return egr_active_clients_.get(); }
  QLabel* imgCagent() const { return img_cagent_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void ShowPhoto();

  TServices services_;
  // Before the datasets: the info's delayed reopen is cancelled when its dataset goes.
  gui::TimerScheduler scheduler_;
  data::SqlDataSet fds_active_clients_{"fdsActiveClients"};
  data::SqlDataSet fds_add_info_{"fdsAddInfo"};
  std::unique_ptr<gui::DataSetModel> active_clients_model_;
  std::unique_ptr<gui::DataSetModel> add_info_model_;
  std::unique_ptr<gui::DataGrid> egr_active_clients_;
  std::unique_ptr<gui::DataGrid> egr_add_info_;
  QWidget* pnl_right_ = nullptr;
  QWidget* pnl_bottom_ = nullptr;
  QLabel* img_cagent_ = nullptr;
  int photo_client_ = -1;
  int listener_ = 0;
};

}  // namespace cashdesk
