#include "repair/accept_dialog.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace repair {
namespace {

std::string Text(const QLineEdit* edit) {
  return edit->text().trimmed().toStdString();
}

}  // namespace

TdlgIncRepair::TdlgIncRepair(GoodsLookup lookup, GoodsPicker picker, QWidget* parent)
    : QDialog(parent), lookup_(std::move(lookup)), picker_(std::move(picker)) {
  setObjectName(QStringLiteral("dlgIncRepair"));
  setWindowTitle(QStringLiteral("Прийом нового виробу на ремонт"));
  auto* form = new QFormLayout(this);
  QLineEdit* code = AddField("edtTovarCode", "Код виробу", 13);
  auto* pick = new QPushButton(QStringLiteral("…"), this);
  pick->setFixedWidth(32);
  auto* code_row = new QHBoxLayout;
  code_row->addWidget(code, 1);
  code_row->addWidget(pick);
  form->addRow(QStringLiteral("Код виробу"), code_row);
  connect(pick, &QPushButton::clicked, this, [this, code] {
    if (picker_) {
      if (const std::optional<QString> chosen = picker_()) {
        code->setText(*chosen);
      }
    }
  });
  connect(code, &QLineEdit::textChanged, this, &TdlgIncRepair::UpdateOk);
  const struct {
    const char* name;
    const char* label;
    int length;
  } fields[] = {
      {"edtSerial", "Серійний номер", 32},
      {"edtState", "Стан виробу", 32},
      {"edtDefect", "Заявлений дефект", 256},
      {"edtComplect", "Комплектація", 256},
      {"edtClientName", "Клієнт", 256},
      {"edtClientPhone", "Номер телефону", 32},
      {"edtClientAddress", "Координати клієнта", 256},
      {"edtPassword", "Пароль доступу", 256},
      {"edtCloud", "iCloud/Google/etc", 256},
      {"edtNote", "Примітка", 256},
  };
  for (const auto& field : fields) {
    form->addRow(QString::fromUtf8(field.label), AddField(field.name, field.label, field.length));
  }
  // The client's device password is typed, not shown to the queue behind the desk.
  Field(QStringLiteral("edtPassword"))->setEchoMode(QLineEdit::PasswordEchoOnEdit);
  edt_before_ = new QDateTimeEdit(this);
  edt_before_->setCalendarPopup(true);
  edt_before_->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm"));
  form->addRow(QStringLiteral("Зробити до"), edt_before_);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons_->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Скасувати"));
  form->addRow(buttons_);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  UpdateOk();
}

QLineEdit* TdlgIncRepair::AddField(const char* name, const char*, int max_length) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaxLength(max_length);
  return edit;
}

QLineEdit* TdlgIncRepair::Field(const QString& name) const {
  return findChild<QLineEdit*>(name);
}

void TdlgIncRepair::UpdateOk() {
  goods_id_ = lookup_ ? lookup_(Field(QStringLiteral("edtTovarCode"))->text().trimmed()) : std::nullopt;
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(goods_id_.has_value());
}

void TdlgIncRepair::SetItem(const TRepairItem& item, const QString& goods_code) {
  const auto set = [this](const char* name, const std::string& text) {
    Field(QString::fromLatin1(name))->setText(QString::fromStdString(text));
  };
  Field(QStringLiteral("edtTovarCode"))->setText(goods_code);
  set("edtSerial", item.tovar_serial);
  set("edtState", item.tovar_state);
  set("edtDefect", item.defect);
  set("edtComplect", item.complectation);
  set("edtClientName", item.client_name);
  set("edtClientPhone", item.client_phone);
  set("edtClientAddress", item.client_address);
  set("edtPassword", item.client_password);
  set("edtCloud", item.client_cloud_id);
  set("edtNote", item.note);
  if (item.repair_before) {
    const fb::Timestamp& due = *item.repair_before;
    edt_before_->setDateTime(
        QDateTime(QDate(due.date.year, due.date.month, due.date.day), QTime(due.time.hour, due.time.minute)));
  } else {
    edt_before_->setDateTime(QDateTime::currentDateTime().addDays(1));
  }
  UpdateOk();
}

TRepairItem TdlgIncRepair::Item(TRepairItem item) const {
  item.tovar_id = goods_id_.value_or(0);
  item.tovar_serial = Text(Field(QStringLiteral("edtSerial")));
  item.tovar_state = Text(Field(QStringLiteral("edtState")));
  item.defect = Text(Field(QStringLiteral("edtDefect")));
  item.complectation = Text(Field(QStringLiteral("edtComplect")));
  item.client_name = Text(Field(QStringLiteral("edtClientName")));
  item.client_phone = Text(Field(QStringLiteral("edtClientPhone")));
  item.client_address = Text(Field(QStringLiteral("edtClientAddress")));
  item.client_password = Text(Field(QStringLiteral("edtPassword")));
  item.client_cloud_id = Text(Field(QStringLiteral("edtCloud")));
  item.note = Text(Field(QStringLiteral("edtNote")));
  const QDateTime due = edt_before_->dateTime();
  item.repair_before = fb::Timestamp{{due.date().year(), due.date().month(), due.date().day()},
                                     {due.time().hour(), due.time().minute(), 0, 0}};
  return item;
}

}  // namespace repair
