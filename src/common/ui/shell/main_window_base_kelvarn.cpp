// Where the codes the hardware service's scanner reads go.
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/window_base.h"
#include "gui/app/mdi_area.h"

namespace common {

void TfrmParentMain::DeliverScannedCode(const QString& code) {
  QWidget* target = TopDialog();
  if (target == nullptr) {
    target = mdi_area_->ActiveForm();
  }
  if (auto* window = dynamic_cast<TfrmParentBase*>(target)) {
    window->ScanInput(code);
  }
}

}  // namespace common
