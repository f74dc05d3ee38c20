#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "common/ui/windows/dialog_base.h"

namespace gui {
class SortedCheckList;
}

namespace common {

// Captions with their column indexes.
using TColumnList = std::vector<std::pair<QString, int>>;

// The column chooser of the data grids: the caller fills the three lists before each showing and,
// after OK, shows the columns left in VisibleColumns.
class TdlgMngColumns : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgMngColumns(QWidget* parent = nullptr);

  TColumnList& VisibleColumns() { return visible_; }
  TColumnList& UnvisibleColumns() { return unvisible_; }
  TColumnList& DefaultColumns() { return defaults_; }
  gui::SortedCheckList* clbColumns() const { return columns_; }

  void btnOKClick() override;
  void btnSelAllClick();
  void btnUncheckAllClick();
  // Unchecks the identifiers (captions with "ІД" in any case) and checks every other column.
  void btnUncheckIDClick();
  void btnSelDefaultsClick();

 protected:
  void FormShow() override;

 private:
  TColumnList visible_;
  TColumnList unvisible_;
  TColumnList defaults_;
  gui::SortedCheckList* columns_;
};

}  // namespace common
