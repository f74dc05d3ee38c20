#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"
#include "repair/repair_orders.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace repair {

class TRepairBookmarks;
class TEarlierOrders;

// How the acceptance form is filled: for a new item, for an item brought again (from an earlier
// order), or with the order being edited.
enum class TAcceptMode { kNew, kClone, kEdit };

// What the acceptance form asks of the program; each gives nothing when cancelled.
struct TAcceptServices {
  // The goods card for a new goods item (0) or for one to edit, in a group, with a proposed name:
  // the goods id after OK.
  std::function<std::optional<int>(int tovar_id, int group_id, const QString& name)> goods_card;
  // The repair groups ticked in the group list.
  std::function<std::optional<std::vector<int>>(const std::vector<int>& ticked)> choose_groups;
  // The rights of a fresh login, for showing the device's password.
  std::function<std::optional<int>()> login_rights;
};

// "Прийом нового виробу на ремонт": the goods the item is (from the desk's repair goods or its
// bookmarks), its state, serial, defect and completeness, the due time, priority and part pre-order,
// and the client's name, phone, address, the device's password and cloud account. While typing a
// client's name or a serial it offers their earlier orders. The form writes nothing of the order.
class TdlgIncRepair : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  TdlgIncRepair(TAcceptServices services, QWidget* parent = nullptr);
  ~TdlgIncRepair() override;

  // Fills the form for the mode: a new item clears it (the priority stays), an item brought again
  // takes the earlier order's goods and client, an edit shows the order whole.
  void Prepare(TAcceptMode mode, const TRepairItem& item);
  // The item as the form holds it.
  TRepairItem Item() const;
  // Builds the bookmark buttons of the cash desk (once, at start-up).
  void BookmarksRestore();

  int TovarID() const;
  void SetTovarID(int tovar_id);
  QString TovarCode() const;
  void SetTovarCode(const QString& code);
  QString TovarOwnerPhone() const;
  void SetTovarOwnerPhone(const QString& phone);
  QString Complect() const;
  void SetComplect(const QString& value);
  QDateTime RepairBefore() const;
  void SetRepairBefore(const QDateTime& due);
  int Priority() const;
  void SetPriority(int priority);
  bool TovarRepeat() const;
  void SetTovarRepeat(bool repeat);

  void btnOKClick() override;
  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override;
  // Releasing a key in the client's name or the serial offers the earlier orders.
  void EditKeyUp(QLineEdit& edit);
  // The earlier order taken from the offer.
  void TakeEarlierOrder();
  void SelectGroups();
  void AddTovar();
  void EditTovar();
  void DeleteTovar();
  void AddBookmark();
  // The device's password shown, after a login with the right to see it.
  void ShowPassword();

  QLineEdit* Edit(const QString& name) const;
  QCheckBox* chbRepeat() const { return chb_repeat_; }
  QGroupBox* grpComplect() const { return grp_complect_; }
  QComboBox* cmbPriority() const { return cmb_priority_; }
  QComboBox* cmbPreorder() const { return cmb_preorder_; }
  QLabel* lblTovarName() const { return lbl_tovar_name_; }
  data::SqlDataSet& fdsTovarList() { return fds_tovar_list_; }
  TRepairBookmarks& Bookmarks() const { return *bookmarks_; }
  TEarlierOrders& EarlierOrders() const { return *earlier_; }

 protected:
  void FormShow() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildGoodsPanel();
  QWidget* BuildItemPanel();
  void LoadComplectBoxes();
  void RepeatClicked();
  void SerialChanged();
  void ReadGoods(int select_tovar);
  void ShowTovarName();

  TAcceptServices services_;
  data::SqlDataSet fds_tovar_list_{"fdsTovarList"};
  std::unique_ptr<gui::DataSetModel> tovar_model_;
  std::unique_ptr<gui::DataGrid> edb_tovar_list_;
  std::unique_ptr<TRepairBookmarks> bookmarks_;
  std::unique_ptr<TEarlierOrders> earlier_;
  QLabel* lbl_tovar_name_ = nullptr;
  QCheckBox* chb_repeat_ = nullptr;
  QGroupBox* grp_complect_ = nullptr;
  std::vector<QCheckBox*> complect_boxes_;
  QDateEdit* dtp_date_ = nullptr;
  QTimeEdit* dtp_time_ = nullptr;
  QComboBox* cmb_priority_ = nullptr;
  QComboBox* cmb_preorder_ = nullptr;
  QPushButton* btn_show_password_ = nullptr;
};

}  // namespace repair
