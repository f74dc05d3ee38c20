#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "common/ui/windows/dialog_base.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace bar {

class TdlgCalc;

// The dish picker of the touch screen: the day's menu as pages of dish buttons, one page per menu
// group, and the count of the dish tapped last. The dishes tapped, with their counts, are the order.
class TdlgSelTovarTouch : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  TdlgSelTovarTouch(TdlgCalc* calculator, int storage_id, QWidget* parent = nullptr);

  // Reads the menu groups and today's menu again.
  void BuildMenu();
  // The dishes chosen: goods id and count, in the order first tapped.
  const std::vector<std::pair<int, double>>& TovarList() const { return tovar_list_; }
  void ClearTovarList();

  void GroupButtonClick(int group_id);
  void TovarButtonClick(int tovar_id);
  void btnIncrClick();
  void btnDecrClick();
  void btnMoreClick();
  void btnLessClick();
  void edtCountClick();

  // The dish button of a goods id, the page of a group; null when the menu has none.
  QPushButton* DishButton(int tovar_id) const;
  QWidget* GroupPage(int group_id) const;
  QStackedWidget* pgcMenu() const { return pgc_menu_; }
  QLabel* lblOrderInfo() const { return lbl_order_info_; }
  QLineEdit* edtCount() const { return edt_count_; }
  double Count() const { return count_; }

 protected:
  void FormShow() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowCount(double count);
  void CountChanged();
  void ShowOrderInfo();

  TdlgCalc* calculator_;
  int storage_id_;
  QWidget* pnl_main_;
  QStackedWidget* pgc_menu_;
  QLabel* lbl_order_info_;
  QLineEdit* edt_count_;
  std::vector<std::pair<int, double>> tovar_list_;
  double count_ = 1;
  // The dish the count belongs to; 0 for none.
  int count_tag_ = 0;
};

// The font size of a dish button's caption: larger for shorter names.
int DishCaptionFontSize(int caption_length, int default_size);
// A dish's caption: its name with the first "-" followed by a line break.
QString DishCaption(const QString& name);

}  // namespace bar
