#pragma once

#include <QString>

#include "common/ui/windows/dialog_base.h"

class QLineEdit;

namespace warehouse {

// Asks for the text to find in goods names and the text to put in its place.
class TdlgFindReplace : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgFindReplace(QWidget* parent = nullptr);

  QString TextFind() const;
  void SetTextFind(const QString& text);
  QString TextReplace() const;
  void SetTextReplace(const QString& text);

 private:
  QLineEdit* edt_find_;
  QLineEdit* edt_replace_with_;
};

}  // namespace warehouse
