/*
 * Two dialogs that only collect input for the discount window; neither writes to the database. The
 * first offers counterparty types by their fixed order, so a row number doubles as the type id,
 * and when groups are asked for it rereads the group list each time the type changes. The second
 * takes a purchase sum as text and a percent from a spin box, and the sum is parsed anew at every
 * read.
 */
#include "warehouse/clients/discount_dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

#include "base/numbers/currency.h"
#include "base/numbers/format_float.h"
#include "common/ui/windows/input_error.h"
#include "warehouse/clients/discount_system.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kListWidth = 200;

}  // namespace

TdlgSelCAgentType::TdlgSelCAgentType(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgSelCAgentType),
                            QStringLiteral("dlgSelCAgentType"), parent) {
  setWindowTitle(QStringLiteral("Виберіть тип"));
  fds_subtypes_.SetSelectSql(
      "select id, name from r_contragents_subtypes where parent = :PARENT order by name");
  RegisterDataSet(fds_subtypes_);
  auto* lists = new QHBoxLayout;
  lbx_types_ = new QListWidget(this);
  lbx_types_->setObjectName(QStringLiteral("lbxTypes"));
  lbx_subtypes_ = new QListWidget(this);
  lbx_subtypes_->setObjectName(QStringLiteral("lbxSubtypes"));
  for (QListWidget* list : {lbx_types_, lbx_subtypes_}) {
    list->setFixedWidth(kListWidth);
    lists->addWidget(list);
  }
  ContentLayout()->addLayout(lists, 1);
  for (const char* type : DiscountCagentTypes()) {
    lbx_types_->addItem(QString::fromUtf8(type));
  }
  lbx_types_->setCurrentRow(0);
  // Connected after the first row is chosen, so the constructor fills the groups once, through
  // SetUseSubtype, and not twice.
  connect(lbx_types_, &QListWidget::currentRowChanged, this, [this] { FillSubtypes(); });
  SetUseSubtype(false);
  FormCreate();
}

// The flag is set first because FillSubtypes and FitWidth both read it. Turning groups on
// therefore loads those of the current type at once.
void TdlgSelCAgentType::SetUseSubtype(bool use) {
  use_subtype_ = use;
  lbx_subtypes_->setVisible(use);
  FillSubtypes();
  FitWidth();
}

void TdlgSelCAgentType::FitWidth() {
  const QMargins margins = ContentLayout()->contentsMargins();
  // With both lists the width is 2 * 200 + 8 = 408, with one it is 205, and the layout's side
  // margins are added to either.
  const int lists = use_subtype_ ? 2 * kListWidth + 8 : kListWidth + 5;
  setFixedWidth(lists + margins.left() + margins.right());
}

// The groups are found by the type's row number, which has to equal the parent stored in the
// table. Each item carries its database id in the user role, since names are sorted and rows say
// nothing about ids. A type without groups leaves the list empty.
void TdlgSelCAgentType::FillSubtypes() {
  lbx_subtypes_->clear();
  if (!use_subtype_ || CTypeID() < 0) {
    return;
  }
  // The query is closed before its parameter changes and opened again, so the rows belong to the
  // type just chosen.
  fds_subtypes_.Close();
  fds_subtypes_.SetParam("PARENT", CTypeID());
  fds_subtypes_.Open();
  const int id = fds_subtypes_.FieldByName("ID").index();
  const int name = fds_subtypes_.FieldByName("NAME").index();
  for (int row = 0; row < fds_subtypes_.RecordCount(); ++row) {
    auto* item = new QListWidgetItem(QString::fromStdString(fds_subtypes_.ValueAt(row, name).AsString()));
    item->setData(Qt::UserRole, static_cast<int>(fds_subtypes_.ValueAt(row, id).AsInt64()));
    lbx_subtypes_->addItem(item);
  }
  lbx_subtypes_->setCurrentRow(0);
}

int TdlgSelCAgentType::CTypeID() const {
  return lbx_types_->currentRow();
}

void TdlgSelCAgentType::SetCTypeID(int type_id) {
  lbx_types_->setCurrentRow(type_id);
}

QString TdlgSelCAgentType::CTypeName() const {
  const QListWidgetItem* item = lbx_types_->currentItem();
  return item == nullptr ? QString() : item->text();
}

// A name that is not in the list leaves the current choice as it was.
void TdlgSelCAgentType::SetCTypeName(const QString& name) {
  const QList<QListWidgetItem*> found = lbx_types_->findItems(name, Qt::MatchExactly);
  if (!found.isEmpty()) {
    lbx_types_->setCurrentItem(found.front());
  }
}

int TdlgSelCAgentType::SubTypeID() const {
  const QListWidgetItem* item = use_subtype_ ? lbx_subtypes_->currentItem() : nullptr;
  return item == nullptr ? -1 : item->data(Qt::UserRole).toInt();
}

QString TdlgSelCAgentType::SubTypeName() const {
  const QListWidgetItem* item = use_subtype_ ? lbx_subtypes_->currentItem() : nullptr;
  return item == nullptr ? QString() : item->text();
}

TdlgNewDiscount::TdlgNewDiscount(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgNewDiscount), QStringLiteral("dlgNewDiscount"),
                            parent) {
  setWindowTitle(QStringLiteral("Додати знижку"));
  auto* form = new QFormLayout;
  edt_summ_ = new QLineEdit(this);
  edt_summ_->setObjectName(QStringLiteral("edtSumm"));
  edt_percent_ = new QSpinBox(this);
  edt_percent_->setObjectName(QStringLiteral("edtPercent"));
  edt_percent_->setRange(0, kMaxDiscountPercent);
  form->addRow(QStringLiteral("Сума покупок"), edt_summ_);
  form->addRow(QStringLiteral("Відсоток знижки"), edt_percent_);
  ContentLayout()->addLayout(form);
  SetDiscountSumm(base::Currency());
  FormCreate();
}

// Zero is accepted, while a negative sum is refused just like text that is no number. Halves round
// away from zero: 99.995 becomes 100.00.
base::Currency TdlgNewDiscount::DiscountSumm() const {
  const std::optional<base::Currency> summ = base::TryStrToCurr(edt_summ_->text().trimmed().toStdString());
  if (!summ || *summ < base::Currency()) {
    throw common::TInputError(edt_summ_, QStringLiteral("Сума покупок має бути невід'ємним числом"));
  }
  return summ->Round(2, base::RoundingMode::kHalfAwayFromZero);
}

void TdlgNewDiscount::SetDiscountSumm(base::Currency summ) {
  edt_summ_->setText(QString::fromStdString(base::FormatCurr("0.00", summ)));
}

int TdlgNewDiscount::DiscountPercent() const {
  return edt_percent_->value();
}

// The spin box clamps to its range, so 150 is kept as 100.
void TdlgNewDiscount::SetDiscountPercent(int percent) {
  edt_percent_->setValue(percent);
}

void TdlgNewDiscount::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  DiscountSumm();
}

}  // namespace warehouse
