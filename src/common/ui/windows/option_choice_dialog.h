#pragma once

#include <QString>

#include "common/ui/windows/dialog_base.h"

class QButtonGroup;
class QGroupBox;
class QVBoxLayout;

namespace common {

// A choice among a few options given as comma text; the dialog sizes itself to its texts.
class TdlgSelOptions : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgSelOptions(QWidget* parent = nullptr);

  void SetOptionsTitle(const QString& title);
  // Items are separated by commas or by blanks outside double quotes.
  void SetOptionsItems(const QString& comma_text);
  // The index of the chosen option, -1 for none.
  int SelectedOption() const;
  void SetSelectedOption(int index);
  int OptionCount() const;
  QString OptionText(int index) const;

  QGroupBox* rgrOptions() const { return rgr_options_; }

 protected:
  void FormShow() override;

 private:
  void FitToTexts();

  QGroupBox* rgr_options_;
  QVBoxLayout* options_layout_;
  QButtonGroup* buttons_;
};

}  // namespace common
