// The classic order window's devices: the serial scale for weighed goods and the printers of the
// kitchen's and the bar's tickets.

#include <QPushButton>

#include "bar/bar_window.h"
#include "bar/order_tickets.h"
#include "bar/scale_poller.h"
#include "bar/serial_scale.h"
#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"
#include "common/ui/shell/main_window_base.h"
#include "gui/app/prompter.h"

namespace bar {
namespace {

// Compared with what MeasureOf returns for a line's goods; a match makes WeighNewLine ask the
// scale.
constexpr int kWeighed = 2;

}  // namespace

// Leaves scale_ null and the weight button hidden when no port is set or the port fails to open.
// The other scale methods test that null, so the window works without a scale.
void TfrmBar::OpenScale() {
  const common::TAppSettings* settings = MainForm()->CurrentSettings();
  const TBarRules rules =
      ReadBarRules(settings != nullptr ? settings->BehaviourNode() : common::TSettingsNode());
  if (rules.scale_port.empty()) {
    btn_refresh_weight_->hide();
    return;
  }
  try {
    scale_ = std::make_unique<TScalePoller>(rules.scale_port);
  } catch (const std::exception& error) {
    WriteToLog(std::string("The scale cannot be opened: ") + error.what(), common::LogLevel::kError);
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалось ініціалізувати вагу"));
    btn_refresh_weight_->hide();
    return;
  }
  // The answer arrives as a signal, some time after Request. It carries text and no line id, so
  // ApplyWeight takes the line that is current at that moment.
  connect(scale_.get(), &TScalePoller::Weighed, this, [this](const QString& text) {
    LogUserAction("Отримано значення ваги " + text.toStdString());
    ApplyWeight(text);
  });
  btn_refresh_weight_->show();
}

// The goods are read from the current row of the lines, not looked up by line_id, so the new line
// must already be current when this is called.
void TfrmBar::WeighNewLine(int line_id) {
  if (!scale_ || line_id == 0) {
    return;
  }
  const fb::Value goods = fdsContents().FieldByName("TOVAR_ID").Value();
  if (goods.IsNull() || orders_->MeasureOf(goods) != kWeighed) {
    return;
  }
  LogUserAction("Обробка вагового товару");
  scale_->Request();
}

void TfrmBar::RefreshWeight() {
  if (!scale_ || LineID() == 0) {
    return;
  }
  LogUserAction("Опитування ваги");
  scale_->Request();
}

void TfrmBar::ApplyWeight(const QString& text) {
  LogUserAction("Обробка значення ваги " + text.toStdString());
  const int line = LineID();
  if (line == 0) {
    return;
  }
  // Text that holds no number is logged and leaves the amount as it was.
  const std::optional<double> weight = WeightOf(text.toStdString());
  if (!weight) {
    WriteToLog("The scale answered no number: " + text.toStdString(), common::LogLevel::kNormal);
    return;
  }
  // Set as a typed amount would be, which asks the scale nothing more.
  if (*weight > 0) {
    // A leading "-" would mean a subtraction to ChangeAmount, so a weight of zero or below never
    // gets this far.
    ChangeAmount(QString::fromStdString(base::FloatToStr(*weight, base::UkrainianFormatSettings())));
  }
}

void TfrmBar::PrintKitchenTickets() {
  const int order = OrderID();
  if (order == 0 || (rules_.kitchen_printer.empty() && rules_.bar_printer.empty())) {
    return;
  }
  const TOrderTickets::TOutcome outcome =
      TOrderTickets(MainForm()->fdbMain(), print_client_).SendToKitchen(order, rules_);
  // One failed ticket does not hide the others: each error is logged, while the message below
  // shows just the first.
  for (const std::string& error : outcome.errors) {
    WriteToLog("A ticket did not print: " + error, common::LogLevel::kError);
  }
  if (outcome.sent > 0) {
    LogUserAction("Замовлення ІД=" + std::to_string(order) + " відправлено на кухню");
  }
  // Runs after failures too, as some lines may have been sent, and before the message, so the
  // window is up to date behind it.
  Reread();
  if (!outcome.errors.empty()) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалось надрукувати замовлення: ") +
                                     QString::fromStdString(outcome.errors.front()));
  }
}

}  // namespace bar
