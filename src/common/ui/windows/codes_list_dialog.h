#pragma once

#include <QStringList>

#include "common/ui/windows/dialog_base.h"

class QListWidget;
class QPushButton;

namespace common {

// The scanned codes no goods carries; besides OK and Cancel the user may ask to clear the list.
class TdlgCodesList : public TfrmParentDlg {
  Q_OBJECT

 public:
  // The dialog's result when the user asked to clear the list.
  static constexpr int kClearList = 2;

  explicit TdlgCodesList(QWidget* parent = nullptr);

  void SetCodesList(const QStringList& codes);

  QListWidget* lstCodes() const { return lst_codes_; }
  QPushButton* btnClear() const { return btn_clear_; }

 private:
  QListWidget* lst_codes_;
  QPushButton* btn_clear_;
};

}  // namespace common
