// Where the codes the hardware service's scanner reads go.
#include "common/core/shop/scan_route.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/window_base.h"
#include "gui/app/mdi_area.h"

namespace common {

bool TfrmParentMain::IsStaffCard(const std::string& code) const {
  try {
    const TScanRoute route = RouteScannedCode(code, DatabaseUUID8());
    return route.kind == TScanRoute::Kind::kDocument && route.doc_type == CodeOf(DocType::kWorker);
  } catch (const std::exception&) {
    // This database's prefix without a document after it: nothing a login dialog should see either.
    return true;
  }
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
  if (window->LogsInByCard() && IsStaffCard(code.toStdString())) {
    WriteToLog("A staff card from the hardware service is not taken by " +
                   window->objectName().toStdString() + ": cards log in only at the workstation itself.",
               LogLevel::kNormal);
    return;
  }
  window->ScanInput(code);
}

}  // namespace common
