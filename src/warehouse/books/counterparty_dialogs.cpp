/*
 * Provides two dialogs about a counterparty. The bonus dialog holds a sum and a reason for the
 * caller to read and stores nothing itself. The history dialog lists the rows of h_contragents for
 * one id in a read-only grid: SetContragentID runs the query and fills the grid, and hiding the
 * dialog saves the settings and closes the query again. Both constructors build and name their
 * widgets first and call FormCreate last.
 */
#include "warehouse/books/counterparty_dialogs.h"

#include <QFormLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>

#include "base/numbers/format_float.h"
#include "common/core/shop/field_labels.h"
#include "common/ui/shell/main_window_base.h"
#include "gui/app/screens.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kScreenPercent = 80;

// The field names follow the select list in the TdlgCagentHistory constructor, including its
// OPERATOR alias. One table serves both the live dataset and the settings defaults, so a column
// renamed in the query has to be renamed here too.
constexpr common::TFieldLabel kHistoryLabels[] = {
    {"ID", "ІД контрагента", false, 60},
    {"NAME", "Назва контрагента", true, 240},
    {"ALIAS", "Скорочено", true, 160},
    {"ADRESS", "Адреса", true, 220},
    {"PHONE", "Телефон", true, 130},
    {"PHAX", "Факс", false, 120},
    {"EMAIL", "Ел.пошта", false, 160},
    {"IPN", "ІПН", false, 120},
    {"EDRPOU", "ЄДРПОУ", false, 100},
    {"STATEREG", "№ держреєстрації", false, 140},
    {"STATEREG_PASSED", "Ким і коли зареєстровано", false, 200},
    {"CERTIFICATE", "№ свідоцтва", false, 120},
    {"CERTIF_PASSED", "Ким і коли видано", false, 200},
    {"LICENSE", "№ ліцензії", false, 120},
    {"LICENSE_PASSED", "Ким і коли видано", false, 200},
    {"CTYPE", "Тип", false, 50},
    {"MEM_DATE", "Пам'ятна дата", false, 100},
    {"CODE_EAN8", "Код", true, 130},
    {"DELETED", "Видалено", false, 60},
    {"DOC_PREFIX", "Префікс документів", false, 80},
    {"DOC_SUFFIX", "Суфікс документів", false, 80},
    {"READONLY", "Лише читання", false, 60},
    {"ACTION_CHANGE", "Момент зміни", true, 150},
    {"OPERATOR_ID", "ІД оператора", false, 60},
    {"OPERATOR", "Оператор", true, 200},
};

}  // namespace

TdlgAddBonus::TdlgAddBonus(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgAddBonus), QStringLiteral("dlgAddBonus"),
                            parent),
      lbl_cagent_(new QLabel(this)),
      edt_summ_(new QLineEdit(this)),
      edt_reason_(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Додати бонус"));
  lbl_cagent_->setObjectName(QStringLiteral("lblCagent"));
  edt_summ_->setObjectName(QStringLiteral("edtSumm"));
  edt_reason_->setObjectName(QStringLiteral("edtReason"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Контрагент"), lbl_cagent_);
  form->addRow(QStringLiteral("Сума"), edt_summ_);
  form->addRow(QStringLiteral("Причина/примітка"), edt_reason_);
  ContentLayout()->addLayout(form);
  FormCreate();
}

void TdlgAddBonus::SetCagentAlias(const QString& alias) {
  lbl_cagent_->setText(alias);
}

base::Currency TdlgAddBonus::BonusSumm() const {
  // Blank or unreadable text gives a zero sum, the same as a typed 0, so a caller can't tell the
  // two apart by the result.
  return base::TryStrToCurr(edt_summ_->text().trimmed().toStdString()).value_or(base::Currency());
}

void TdlgAddBonus::SetBonusSumm(base::Currency summ) {
  edt_summ_->setText(QString::fromStdString(base::CurrToStr(summ)));
}

QString TdlgAddBonus::BonusReason() const {
  return edt_reason_->text();
}

TdlgCagentHistory::TdlgCagentHistory(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgCagentHistory),
                            QStringLiteral("dlgCagentHistory"), parent),
      model_(std::make_unique<gui::DataSetModel>(fds_history_)),
      egr_history_(std::make_unique<gui::DataGrid>(this)),
      lbl_cagent_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Історія змін інформації про контрагента"));
  lbl_cagent_->setObjectName(QStringLiteral("lblCagent"));
  egr_history_->setObjectName(QStringLiteral("egrCagentHistory"));
  egr_history_->SetReadOnly(true);
  ContentLayout()->addWidget(lbl_cagent_);
  ContentLayout()->addWidget(egr_history_.get(), 1);
  // The left join keeps changes whose operator has no row in r_workers. In SQL a null operand
  // makes the whole || null, hence the coalesce calls: name 'Ivan' with a null surname gives 'Ivan
  // ', and trim cuts it to 'Ivan'. history_id settles the order of changes with the same moment.
  fds_history_.SetSelectSql(
      "select h.id, h.name, h.alias, h.adress, h.phone, h.phax, h.email, h.ipn, h.edrpou, h.statereg, "
      "h.statereg_passed, h.certificate, h.certif_passed, h.license, h.license_passed, h.ctype, h.mem_date, "
      "h.code_ean8, h.deleted, h.doc_prefix, h.doc_suffix, h.readonly, h.action_change, h.operator_id, "
      "cast(trim(coalesce(w.name, '') || ' ' || coalesce(w.surname, '')) as varchar(513)) as operator "
      "from h_contragents h left join r_workers w on w.id = h.operator_id where h.id = :ID "
      "order by h.action_change, h.history_id");
  fds_history_.SetParam("ID", -1);
  RegisterDataSet(fds_history_);
  FormCreate();
}

// Defined here because the header just forward-declares DataGrid and DataSetModel, and unique_ptr
// needs the full types to delete them. Members go in reverse order of declaration: grid, then
// model, then the dataset the model was built on.
TdlgCagentHistory::~TdlgCagentHistory() = default;

void TdlgCagentHistory::SetContragentID(int id) {
  // A second call without a hide in between switches counterparties: the settings are saved while
  // the old query is still open, then it is closed so that the new id takes effect.
  if (fds_history_.Active()) {
    SaveSettings();
    fds_history_.Close();
  }
  fds_history_.SetParam("ID", id);
  fds_history_.Open();
  common::ApplyFieldLabels(fds_history_, kHistoryLabels);
  if (data::Field* date = fds_history_.FindField("MEM_DATE")) {
    date->set_display_format("dd.mm.yyyy");
  }
  // The model is attached on the first call, once the dataset has been opened; later calls keep
  // it.
  if (egr_history_->source_model() == nullptr) {
    egr_history_->SetModel(model_.get());
  }
  // With no history the label is cleared, so the name of the counterparty shown before doesn't
  // stay.
  lbl_cagent_->setText(fds_history_.IsEmpty()
                           ? QString()
                           : QString::fromStdString(fds_history_.FieldByName("NAME").AsString()));
  LoadSettings();
}

void TdlgCagentHistory::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentDlg::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrCagentHistory", kHistoryLabels);
}

void TdlgCagentHistory::FormShow() {
  TfrmParentDlg::FormShow();
  if (const common::TfrmParentMain* main = MainForm()) {
    gui::SizeToScreen(this, main->MonitorNumber(), kScreenPercent);
  }
}

void TdlgCagentHistory::hideEvent(QHideEvent* event) {
  TfrmParentDlg::hideEvent(event);
  // After one hide the dataset is closed, so a repeated hide does nothing here and SetContragentID
  // has to run again before the next showing.
  if (fds_history_.Active()) {
    SaveSettings();
    fds_history_.Close();
  }
}

}  // namespace warehouse
