/*
 * Edits one guarantee card and stores it in S_GUARANTIES. The card id links the steps:
 * SetGuarantyID, called before the dialog is shown, loads an existing card, FormShow fills in
 * defaults when the id is not positive, and StoreCard uses the id to choose between updating and
 * inserting. Goods come from a chooser function held by the dialog, which PickedGoodsChooser can
 * build around the goods picker.
 */
#include "common/ui/documents/guaranty_dialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "common/core/sql/bound_sql.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"

namespace common {
namespace {

// Limits for the edit boxes, counted in UTF-16 units as QLineEdit does, not in bytes.
constexpr int kSerialLength = 32;
constexpr int kTextLength = 256;
// Both periods count from the day of issue, in days rather than calendar years: a card issued on
// 01.01.2023 runs to 01.01.2024 and its offered extension to 31.12.2024.
constexpr int kGuarantyDays = 365;
constexpr int kExtensionDays = 730;

fb::Value DateValue(const QDate& date) {
  return fb::Date{date.year(), date.month(), date.day()};
}

// Null becomes an invalid QDate, which SetGuarantyID uses to tell a card that was not extended.
QDate QDateOf(const fb::Value& value) {
  if (value.IsNull()) {
    return {};
  }
  const auto& date = value.Get<fb::Date>();
  return {date.year, date.month, date.day};
}

QString TextOf(const fb::Statement& row, std::string_view column) {
  const fb::Value value = row.Get(column);
  return value.IsNull() ? QString() : QString::fromStdString(value.AsString());
}

// Ids of 0 or below mean "none" in the dialog and are stored as null. SetGuarantyID does the
// reverse and reads null as 0.
fb::Value IdOrNull(int id) {
  return id > 0 ? fb::Value(id) : fb::Value();
}

QLineEdit* NewEdit(const char* name, int length, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaxLength(length);
  return edit;
}

QDateEdit* NewDate(const char* name, QWidget* parent) {
  auto* date = new QDateEdit(parent);
  date->setObjectName(QString::fromLatin1(name));
  date->setCalendarPopup(true);
  date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  return date;
}

}  // namespace

TdlgGuaranty::TdlgGuaranty(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgGuaranty), QStringLiteral("dlgGuaranty"), parent) {
  setWindowTitle(QStringLiteral("Гарантійний талон"));
  auto* form = new QFormLayout;
  auto* goods = new QHBoxLayout;
  lbl_tovar_name_ = new QLabel(this);
  lbl_tovar_name_->setObjectName(QStringLiteral("lblTovarName"));
  lbl_tovar_name_->setWordWrap(true);
  btn_sel_tovar_ = new QToolButton(this);
  btn_sel_tovar_->setObjectName(QStringLiteral("btnSelTovar"));
  btn_sel_tovar_->setText(QStringLiteral("..."));
  goods->addWidget(lbl_tovar_name_, 1);
  goods->addWidget(btn_sel_tovar_);
  form->addRow(QStringLiteral("Назва товару"), goods);
  edt_serial_ = NewEdit("edtSerial", kSerialLength, this);
  edt_client_name_ = NewEdit("edtClientName", kTextLength, this);
  edt_client_address_ = NewEdit("edtClientAddress", kTextLength, this);
  edt_add_info_ = NewEdit("edtAddInfo", kTextLength, this);
  form->addRow(QStringLiteral("Заводський номер виробу"), edt_serial_);
  form->addRow(QStringLiteral("Прізвище, ім'я, по-батькові клієнта"), edt_client_name_);
  form->addRow(QStringLiteral("Адреса клієнта"), edt_client_address_);
  form->addRow(QStringLiteral("Додаткова інформація"), edt_add_info_);
  dtp_emited_ = NewDate("dtpEmited", this);
  dtp_before_ = NewDate("dtpBefore", this);
  form->addRow(QStringLiteral("Гарантія видана"), dtp_emited_);
  form->addRow(QStringLiteral("Гарантія дійсна до"), dtp_before_);
  chb_extended_ = new QCheckBox(QStringLiteral("Гарантія продовжена до"), this);
  chb_extended_->setObjectName(QStringLiteral("chbExtended"));
  dtp_extended_ = NewDate("dtpExtended", this);
  form->addRow(chb_extended_, dtp_extended_);
  ContentLayout()->addLayout(form);
  setMinimumWidth(520);

  // These three texts are required, so each change rechecks the OK button. The additional
  // information is optional and not watched.
  for (QLineEdit* required : {edt_serial_, edt_client_name_, edt_client_address_}) {
    connect(required, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
  }
  connect(chb_extended_, &QCheckBox::toggled, dtp_extended_, &QWidget::setEnabled);
  connect(btn_sel_tovar_, &QToolButton::clicked, this, [this] { btnSelTovarClick(); });
  FormCreate();
}

void TdlgGuaranty::SetTovarName(const QString& name) {
  tovar_name_ = name;
  lbl_tovar_name_->setText(name);
}

// Clears the text boxes only; goods, dates and the check box keep their state.
void TdlgGuaranty::ClearFields() {
  for (QLineEdit* edit : {edt_serial_, edt_client_name_, edt_client_address_, edt_add_info_}) {
    edit->clear();
  }
}

// An id of 0 or below only marks the card as new; FormShow then fills in the defaults. For an
// existing card the values read here survive, because FormShow leaves the fields alone when the id
// is positive.
void TdlgGuaranty::SetGuarantyID(int id) {
  guaranty_id_ = id;
  if (id <= 0) {
    return;
  }
  fb::Transaction& read = Host()->ftrRead();
  // The left join still returns a card whose goods are missing; its name is then shown empty.
  fb::Statement card =
      RunBound(read,
               "select g.TOVAR_ID, t.NAME, g.CHECK_ID, g.TOVAR_SERIAL, g.CLIENT_NAME, g.CLIENT_ADDRESS, "
               "g.CLIENT_ADDINFO, g.GUARANTY_EMITED, g.GUARANTY_BEFORE, g.GUARANTY_EXTENDED "
               "from S_GUARANTIES g left join R_TOVAR t on t.ID = g.TOVAR_ID where g.ID = :ID",
               {{"ID", id}});
  // The id is kept although no card was found. FormShow therefore leaves the message in place, and
  // StoreCard finds no such row and inserts a new one.
  if (!card.Fetch()) {
    lbl_tovar_name_->setText(QStringLiteral("Гарантійний талон не задано"));
    ClearFields();
    return;
  }
  tovar_id_ = card.IsNull(0) ? 0 : static_cast<int>(card.Get(0).AsInt64());
  SetTovarName(TextOf(card, "NAME"));
  check_id_ = card.IsNull(2) ? 0 : static_cast<int>(card.Get(2).AsInt64());
  edt_serial_->setText(TextOf(card, "TOVAR_SERIAL"));
  edt_client_name_->setText(TextOf(card, "CLIENT_NAME"));
  edt_client_address_->setText(TextOf(card, "CLIENT_ADDRESS"));
  edt_add_info_->setText(TextOf(card, "CLIENT_ADDINFO"));
  dtp_emited_->setDate(QDateOf(card.Get("GUARANTY_EMITED")));
  dtp_before_->setDate(QDateOf(card.Get("GUARANTY_BEFORE")));
  const QDate extended = QDateOf(card.Get("GUARANTY_EXTENDED"));
  // The date box is enabled explicitly as well, because toggled is not emitted when the check box
  // already has this state.
  chb_extended_->setChecked(extended.isValid());
  dtp_extended_->setEnabled(extended.isValid());
  // Not extended yet: ticking the box offers a year beyond the guarantee.
  dtp_extended_->setDate(extended.isValid() ? extended : dtp_before_->date().addYears(1));
}

void TdlgGuaranty::FormShow() {
  TfrmParentDlg::FormShow();
  // A new card starts with empty texts, today's date and the standard periods. The extension date
  // is prepared but disabled until the box is ticked.
  if (guaranty_id_ <= 0) {
    const QDate today = QDate::currentDate();
    ClearFields();
    dtp_emited_->setDate(today);
    dtp_before_->setDate(today.addDays(kGuarantyDays));
    dtp_extended_->setDate(today.addDays(kExtensionDays));
    chb_extended_->setChecked(false);
    dtp_extended_->setEnabled(false);
  }
  // Run for both cases, so the button fits the texts even if none of them has just changed.
  UpdateOkButton();
}

// Goods are not required here; a card without them is stored with a null TOVAR_ID.
void TdlgGuaranty::UpdateOkButton() {
  btnOK()->setEnabled(!edt_serial_->text().isEmpty() && !edt_client_name_->text().isEmpty() &&
                      !edt_client_address_->text().isEmpty());
}

// Without a chooser the button does nothing, and a cancelled choice keeps the current goods.
void TdlgGuaranty::btnSelTovarClick() {
  if (!choose_goods_) {
    return;
  }
  if (const std::optional<TGoods> goods = choose_goods_()) {
    tovar_id_ = goods->id;
    SetTovarName(goods->name);
  }
}

// Returns the id the card was stored under, which differs from guaranty_id_ when a new row was
// made. A new card is inserted with its id alone, so that one update below writes the fields in
// both cases.
int TdlgGuaranty::StoreCard() {
  return InOwnTransaction(Host()->fdbMain(), [this](fb::Transaction& write) {
    // A card that was not found is saved as a new one: no other card is touched.
    int id = guaranty_id_;
    if (id <= 0 || QueryBound(write, "select ID from S_GUARANTIES where ID = :ID", {{"ID", id}}).IsNull()) {
      // rdb$database has exactly one row, so the generator advances once. Firebird does not roll
      // generators back, so a failed save can leave a gap in the ids.
      id = QueryBoundInt(write, "select gen_id(GEN_S_GUARANTIES_ID, 1) from rdb$database");
      ExecuteBound(write, "insert into S_GUARANTIES (ID) values (:ID)", {{"ID", id}});
    }
    // An unticked box stores null as the extension date, whatever the disabled date box shows; on
    // the next load that null unticks the box again.
    ExecuteBound(
        write,
        "update S_GUARANTIES set TOVAR_ID = :TOVAR_ID, CHECK_ID = :CHECK_ID, TOVAR_SERIAL = :SERIAL, "
        "CLIENT_NAME = :NAME, CLIENT_ADDRESS = :ADDRESS, CLIENT_ADDINFO = :ADDINFO, "
        "GUARANTY_EMITED = :EMITED, GUARANTY_BEFORE = :BEFORE, GUARANTY_EXTENDED = :EXTENDED where ID = :ID",
        {{"TOVAR_ID", IdOrNull(tovar_id_)},
         {"CHECK_ID", IdOrNull(check_id_)},
         {"SERIAL", edt_serial_->text().toStdString()},
         {"NAME", edt_client_name_->text().toStdString()},
         {"ADDRESS", edt_client_address_->text().toStdString()},
         {"ADDINFO", edt_add_info_->text().toStdString()},
         {"EMITED", DateValue(dtp_emited_->date())},
         {"BEFORE", DateValue(dtp_before_->date())},
         {"EXTENDED", chb_extended_->isChecked() ? DateValue(dtp_extended_->date()) : fb::Value()},
         {"ID", id}});
    return id;
  });
}

void TdlgGuaranty::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  StoreCard();
  // The next showing starts a new card unless SetGuarantyID is called first. If StoreCard throws,
  // this line is not reached and the id stays for another attempt.
  guaranty_id_ = -1;
}

// The picker is captured by reference and must outlive the returned chooser, while run_modal is
// moved into it. Goods cannot be edited during this choice. When run_modal returns false the
// result is empty, which btnSelTovarClick takes as no change.
TdlgGuaranty::GoodsChooser PickedGoodsChooser(TdlgSelTovar& picker, std::function<bool(QDialog&)> run_modal) {
  return [&picker, run_modal = std::move(run_modal)]() -> std::optional<TdlgGuaranty::TGoods> {
    picker.SetAllowEdits(false);
    if (!run_modal(picker)) {
      return std::nullopt;
    }
    return TdlgGuaranty::TGoods{picker.TovarID(), picker.TovarName()};
  };
}

}  // namespace common
