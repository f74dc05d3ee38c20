// The repair window's information on the current order: its goods, defect, hand-over and cost, how
// the list draws it, and the stock of a part just scanned.
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/numbers/format.h"
#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"
#include "repair/repair_window.h"

namespace repair {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

QColor ColourOf(const TRgb& rgb) {
  return QColor(rgb.r, rgb.g, rgb.b);
}

// A null field counts as false and a non-zero number as true.
bool Flag(const fb::Value& value) {
  return !value.IsNull() && value.AsInt64() != 0;
}

// A null stamp becomes an invalid QDateTime, which callers test with isValid() before they format
// or compare it. Anything finer than a second is dropped.
QDateTime DateTimeOf(const fb::Value& value) {
  if (value.IsNull()) {
    return {};
  }
  const auto& stamp = value.Get<fb::Timestamp>();
  return QDateTime(QDate(stamp.date.year, stamp.date.month, stamp.date.day),
                   QTime(stamp.time.hour, stamp.time.minute, stamp.time.second));
}

std::string Money(base::Currency value) {
  return base::CurrToStrF(value, base::FloatFormat::kFixed, 2, base::UkrainianFormatSettings());
}

}  // namespace

// Sets the three label pointers that ShowRepairInfo writes through, so it has to run first. The
// labels belong to the panel, while the panel itself is returned without a parent and the caller
// has to place it in a window.
QWidget* TfrmRepair::BuildInfoPanel() {
  auto* panel = new QWidget;
  auto* rows = new QVBoxLayout(panel);
  lbl_tovar_name_ = new QLabel(QStringLiteral("Товар"), panel);
  lbl_tovar_name_->setObjectName(QStringLiteral("lblTovarName"));
  QFont big = lbl_tovar_name_->font();
  big.setPixelSize(27);
  lbl_tovar_name_->setFont(big);
  lbl_defect_ = new QLabel(panel);
  lbl_defect_->setObjectName(QStringLiteral("lblDefect"));
  lbl_defect_->setWordWrap(true);
  lbl_add_info_ = new QLabel(panel);
  lbl_add_info_->setObjectName(QStringLiteral("lblAddInfo"));
  lbl_add_info_->setWordWrap(true);
  for (QLabel* label : {lbl_tovar_name_, lbl_defect_, lbl_add_info_}) {
    rows->addWidget(label);
  }
  return panel;
}

// --- information -----------------------------------------------------------------------------

void TfrmRepair::ShowRepairInfo() {
  // An id of 0 means there is no current order: the panel goes back to its opening text before any
  // field is read.
  if (RepairID() == 0) {
    lbl_tovar_name_->setText(QStringLiteral("Товар"));
    lbl_defect_->clear();
    lbl_add_info_->clear();
    return;
  }
  lbl_tovar_name_->setText(Q(Text("TOVAR_NAME")));
  QString defect = QStringLiteral("Заявлений дефект: ") + Q(Text("REPAIR_DEFECT"));
  if (Flag(fdsHeaders().FieldByName("REPEAT").Value())) {
    defect += QStringLiteral(" (повторно)");
  }
  lbl_defect_->setText(defect);
  const QDateTime received = DateTimeOf(fdsHeaders().FieldByName("INC_REPAIR_TIME").Value());
  const std::string received_text = received.isValid()
                                        ? received.toString(QStringLiteral("dd.MM.yyyy hh:mm")).toStdString()
                                        : std::string();
  lbl_add_info_->setText(
      Q("Здав: " + TextOrNotSet(Text("CLIENT_NAME")) + " (" + TextOrNotSet(Text("CLIENT_PHONE")) +
        ")\r\nздано в ремонт: " + TextOrNotSet(received_text) + ", стан виробу: " +
        TextOrNotSet(Text("TOVAR_STATE")) + ", комплектація: " + TextOrNotSet(Text("COMPLECTATION"))));
  // A discount or a refusal leaves less to pay than the lines cost: both are said.
  std::string summ = "Вартість ремонту: " + Money(RepairPrice());
  if (AmountToPay() != RepairPrice()) {
    summ += ". До оплати: " + Money(AmountToPay());
  }
  // The order keeps the reason as a number, and its wording is looked up through the Behaviour
  // settings. Null means there is no refusal to mention.
  const fb::Value& reason = fdsHeaders().FieldByName("CANCEL_REASON").Value();
  if (!reason.IsNull()) {
    summ += ". Причина відмови: " + CancelReasonText(Behaviour(), static_cast<int>(reason.AsInt64()));
  }
  const QDateTime sms = DateTimeOf(fdsHeaders().FieldByName("LASTSMS_TS").Value());
  if (sms.isValid()) {
    summ += ". СМС відправлено о " + sms.toString(QStringLiteral("dd.MM.yyyy hh:mm")).toStdString();
  }
  lbl_check_summ_->setText(Q(summ));
  // Takes the look the list gives the same row, but uses its background as the text colour. The
  // empty style sheet clears a colour left by the order shown before.
  const TRepairLook look = LookAt(fdsHeaders().RecNo());
  lbl_add_info_->setStyleSheet(
      look.background ? QStringLiteral("color: %1").arg(ColourOf(*look.background).name()) : QString());
}

void TfrmRepair::UpdateButtons() {
  if (RepairID() == 0) {
    return;
  }
  // The four buttons follow the order's state together. Button's result is used unchecked, so each
  // name in the list must match the object name of a child.
  const bool open = !Committed();
  for (const char* name : {"btnAdd", "btnDelete", "btnSuccess", "btnNonSuccess"}) {
    Button(QString::fromLatin1(name))->setEnabled(open);
  }
}

QPushButton* TfrmRepair::Button(const QString& name) const {
  return findChild<QPushButton*>(name);
}

// Reads through HeadValueAt, so HeaderStyle can ask about rows other than the current one. At
// 14:00 an order promised for 14:59 or already overdue counts as due; one for 15:00 does not, nor
// does one without a promised time.
TRepairLook TfrmRepair::LookAt(int row) const {
  const auto value = [&](const char* field) { return HeadValueAt(row, field); };
  const QDateTime before = DateTimeOf(value("REPAIR_BEFORE"));
  const fb::Value preorder = value("PREORDER_STATUS");
  // An order due within the hour shows as due.
  return HeadLook({Flag(value("COMMITED")), Flag(value("SUCCESS")), Flag(value("FINISHED")),
                   preorder.IsNull() ? 0 : static_cast<int>(preorder.AsInt64()),
                   before.isValid() && before < QDateTime::currentDateTime().addSecs(3600)});
}

gui::CellStyle TfrmRepair::HeaderStyle(int row) const {
  gui::CellStyle style;
  // A row outside 0 to RecordCount() - 1 has no values to read, so it gets the default style.
  if (row < 0 || row >= fdsHeaders().RecordCount()) {
    return style;
  }
  const TRepairLook look = LookAt(row);
  // Both colours are set together: a row without a background keeps the grid's own text colour
  // too.
  if (look.background) {
    style.background = ColourOf(*look.background);
    style.foreground = look.white_text ? QColor(Qt::white) : QColor(Qt::black);
  }
  return style;
}

// The label changes only for a code that can be read and whose kind is 1; otherwise it keeps what
// it showed before.
void TfrmRepair::DrawRestCode(const std::string& code) {
  TRepairOrders::TCodeRest found;
  try {
    found = orders_->RestOfCode(code);
  } catch (const std::exception&) {
    return;  // unreadable: nothing to show
  }
  // Services and the like have no stock to show.
  if (found.kind != 1) {
    return;
  }
  const double rest = found.rest;
  const double minimum = found.minimum;
  const std::string& name = found.name;
  // Stock equal to the minimum is red already: with a minimum of 5, 5 left is red and 6 is black.
  lbl_rest_code_->setStyleSheet(rest > minimum ? QStringLiteral("color: black")
                                               : QStringLiteral("color: #ff0000"));
  lbl_rest_code_->setText(Q(base::Format("Залишилось %f одиниць товару %s ", rest, name)));
}

}  // namespace repair
