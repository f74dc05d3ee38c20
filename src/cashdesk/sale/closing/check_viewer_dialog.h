#pragma once

#include <QString>

#include "common/ui/windows/dialog_base.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace cashdesk {

// "Перегляд чеку": an existing check with its lines; "Сформувати повернення" closes it with the
// result kReturnResult, asking the sale window for a return check made of it.
class TdlgShowCheck : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  static constexpr int kReturnResult = 12;

  explicit TdlgShowCheck(QWidget* parent = nullptr);

  int CheckID() const { return check_id_; }
  void SetCheckID(int check_id);
  QString HeaderText() const;
  QTableWidget* Lines() const { return lines_; }
  QPushButton* btnReturn() const { return btn_return_; }

 protected:
  void FormShow() override;

 private:
  QLabel* pnl_headerinfo_;
  QTableWidget* lines_;
  QPushButton* btn_return_;
  int check_id_ = 0;
};

// "Нефіскальний чек №12. Клієнт ..." or "Фіскальний чек FN №12. Клієнт ...".
QString CheckHeaderText(const QString& fiscal_number, const QString& number, const QString& client);

}  // namespace cashdesk
