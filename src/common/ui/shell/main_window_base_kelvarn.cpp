// The main window's side of the hardware service: settings, the event sockets, the status icon and
// where scanned codes go.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <array>

#include "common/ui/shell/kelvarn_event_sockets.h"
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/window_base.h"
#include "gui/app/mdi_area.h"
#include "gui/app/status_bar.h"
#include "kelvarn/kelvarn_settings.h"
#include "kelvarn/kelvarn_status.h"

namespace common {
namespace {

// The icons of the status, in the order of TKelvarnEventSockets::StatusImage.
QPixmap StatusPixmap(int image) {
  static const std::array<QColor, 4> kColours{QColor(40, 170, 60), QColor(150, 150, 150), QColor(210, 40, 40),
                                              QColor(235, 170, 20)};
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  if (image < 0 || image >= static_cast<int>(kColours.size())) {
    return pixmap;  // an image the list lacks shows empty
  }
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(kColours[static_cast<std::size_t>(image)].darker(140));
  painter.setBrush(kColours[static_cast<std::size_t>(image)]);
  painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  return pixmap;
}

}  // namespace

void TfrmParentMain::ShowKelvarnStatus(int image) {
  status_bar_->SetStatusIcon(StatusPixmap(image));
  status_bar_->status_icon()->setProperty("kelvarnImage", image);
}

void TfrmParentMain::ConnectEventSocket() {
  if (!kelvarn_->Enabled) {
    return;
  }
  if (!kelvarn_events_) {
    TKelvarnEventSockets::Hooks hooks;
    hooks.get_token = [this](const std::string& url) { return GetUserToken(-1, "kelvarn", url); };
    hooks.log = [this](const std::string& text, int level) { WriteToLog(text, level); };
    hooks.deliver_scan = [this](const QString& code) { DeliverScannedCode(code); };
    hooks.show_status = [this](TKelvarnEventSockets::StatusImage image) { ShowKelvarnStatus(image); };
    kelvarn_events_ = std::make_unique<TKelvarnEventSockets>(*kelvarn_status_, std::move(hooks));
    ShowKelvarnStatus(TKelvarnEventSockets::kImageUndefined);
  }
  kelvarn_events_->ConnectEventSocket(*kelvarn_);
}

void TfrmParentMain::SendActivity() {
  if (kelvarn_events_) {
    kelvarn_events_->SendActivity();
  }
}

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
