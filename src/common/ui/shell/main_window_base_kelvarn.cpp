// Where the codes the hardware service's scanner reads go.
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/window_base.h"
#include "gui/app/mdi_area.h"

namespace common {

bool TfrmParentMain::IsInternalCode(const std::string& code) const {
  const std::string& prefix = DatabaseUUID8();
  return !prefix.empty() && code.compare(0, prefix.size(), prefix) == 0;
}

void TfrmParentMain::DeliverScannedCode(const QString& code) {
  QWidget* target = TopDialog();
  if (target == nullptr) {
    target = mdi_area_->ActiveForm();
  }
  auto* window = dynamic_cast<TfrmParentBase*>(target);
  if (window == nullptr) {
    return;
  }
  // A staff card is one of this database's own codes, whatever else it carries: none from the
  // service reaches a dialog where a card logs its worker in.
  if (window->LogsInByCard() && IsInternalCode(code.toStdString())) {
    WriteToLog("A code of this database from the hardware service is not taken by " +
                   window->objectName().toStdString() +
                   ": staff cards log in only at the workstation itself.",
               LogLevel::kNormal);
    return;
  }
  window->ScanInput(code);
}

}  // namespace common
