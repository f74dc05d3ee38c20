/*
 * Shows the SMS queue in a grid above a message memo and keeps a running estimate of the messages
 * it would take. The queue changes by two routes: single rows are added and deleted through the
 * auto-committing dataset, while bulk filling and clearing run as direct statements in a
 * transaction of their own, after which the dataset is closed and reopened to see them. Both
 * routes end in UpdateSmsCount, since the estimate depends on the queue as well as on the text.
 * InitChild opens the dataset and attaches the grid's model, so the queue shows only after it has
 * run.
 */
#include "warehouse/clients/mass_sms_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/align_container.h"
#include "warehouse/clients/select_customers_dialog.h"
#include "warehouse/widgets/tool_button.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kMessagePanelHeight = 140;
constexpr int kButtonsHeight = 36;

// One table serves the dataset's labels, the grid's default columns and the stored defaults, which
// keeps the three in step.
constexpr common::TFieldLabel kQueueLabels[] = {
    {"ID", "ІД", false, 50},
    {"CLIENT_ID", "ІД клієнта", false, 70},
    {"NAME", "Прізвище клієнта", true, 280},
    {"PHONE", "Телефон", true, 160},
    {"MEM_DATE", "Пам'ятна дата", true, 120},
};

}  // namespace

TfrmMassSendSms::TfrmMassSendSms(QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmMassSendSms), QStringLiteral("frmMassSendSms"),
                              parent) {
  setWindowTitle(QStringLiteral("СМС розсилка"));
  fds_sms_queue_.SetSelectSql(kSmsQueueSelect);
  // The same columns and join as kSmsQueueSelect, narrowed to one row; a column added to one
  // belongs in the other too.
  fds_sms_queue_.SetRefreshSql(
      "select q.ID, q.CLIENT_ID, c.NAME, c.PHONE, c.MEM_DATE from S_SMSQUEUE q "
      "left join R_CONTRAGENTS c on c.ID = q.CLIENT_ID where q.ID = :ID");
  fds_sms_queue_.SetInsertSql("insert into S_SMSQUEUE (ID, CLIENT_ID) values (:ID, :CLIENT_ID)");
  fds_sms_queue_.SetDeleteSql("delete from S_SMSQUEUE where ID = :ID");
  // The bulk insert of QueueClientsBySelection draws from this generator as well, so rows added by
  // either route get distinct IDs and sort in one sequence.
  fds_sms_queue_.SetGenerator("ID", "GEN_S_SMSQUEUE_ID", data::GeneratorApply::kOnNewRecord);
  fds_sms_queue_.set_auto_commit(true);
  RegisterDataSet(fds_sms_queue_);
  BuildControls();
  FormCreate();
}

// Defined here, not in the header, because the header only declares the grid and model classes,
// and destroying a unique_ptr needs the complete type.
TfrmMassSendSms::~TfrmMassSendSms() = default;

void TfrmMassSendSms::BuildControls() {
  pnl_buttons_ = std::make_unique<QWidget>();
  pnl_buttons_->setObjectName(QStringLiteral("pnlButtons"));
  auto* buttons = new QHBoxLayout(pnl_buttons_.get());
  buttons->setContentsMargins(2, 2, 2, 2);
  struct Entry {
    const char* name;
    const char* icon;
    const char* hint;
    void (TfrmMassSendSms::*click)();
  };
  // A new button needs only a line here; the loop below creates it and connects its handler. The
  // order of the lines is the order on the panel.
  const Entry entries[] = {
      {"btnAddCustomer", "list-add", "Додати клієнта в чергу", &TfrmMassSendSms::btnAddCustomerClick},
      {"btnAddByPurchase", "edit-find", "Додати клієнтів по даті та сумі покупок",
       &TfrmMassSendSms::btnAddByPurchaseClick},
      {"btnDelete", "list-remove", "Видалити", &TfrmMassSendSms::btnDeleteClick},
      {"btnClean", "edit-clear-all", "Очистити чергу", &TfrmMassSendSms::btnCleanClick},
      {"btnDoExport", "mail-send", "Відправити СМС", &TfrmMassSendSms::btnDoExportClick},
  };
  for (const Entry& entry : entries) {
    QToolButton* button = NewButton(entry.name, entry.icon, entry.hint, pnl_buttons_.get());
    // The member pointer is copied into the lambda because `entries` is local and gone by the time
    // a button is clicked.
    connect(button, &QToolButton::clicked, this, [this, click = entry.click] { (this->*click)(); });
    buttons->addWidget(button);
  }
  buttons->addStretch(1);

  pnl_message_ = std::make_unique<QWidget>();
  pnl_message_->setObjectName(QStringLiteral("pnlMessage"));
  auto* message = new QVBoxLayout(pnl_message_.get());
  mem_sms_text_ = new QPlainTextEdit(QStringLiteral("Текст повідомлення"), pnl_message_.get());
  mem_sms_text_->setObjectName(QStringLiteral("memSMSText"));
  lbl_sms_count_ = new QLabel(QStringLiteral("Кількість СМС"), pnl_message_.get());
  lbl_sms_count_->setObjectName(QStringLiteral("lblSMSCount"));
  message->addWidget(mem_sms_text_, 1);
  message->addWidget(lbl_sms_count_);
  // Connected after the memo got its initial text, so the first estimate comes from InitChild
  // instead.
  connect(mem_sms_text_, &QPlainTextEdit::textChanged, this, [this] { UpdateSmsCount(); });

  edb_sms_queue_ = std::make_unique<gui::DataGrid>();
  edb_sms_queue_->setObjectName(QStringLiteral("edbSMSQueue"));
  MainPanel()->AddChild(pnl_buttons_.get(), gui::Align::kTop, kButtonsHeight);
  MainPanel()->AddChild(pnl_message_.get(), gui::Align::kBottom, kMessagePanelHeight);
  MainPanel()->AddChild(edb_sms_queue_.get(), gui::Align::kClient);
  model_ = std::make_unique<gui::DataSetModel>(fds_sms_queue_);
}

void TfrmMassSendSms::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  // This check and the one on the grid's model let InitChild run again without reopening the
  // dataset or attaching the model twice.
  if (!fds_sms_queue_.Active()) {
    fds_sms_queue_.Open();
  }
  common::ApplyFieldLabels(fds_sms_queue_, kQueueLabels);
  if (edb_sms_queue_->source_model() == nullptr) {
    edb_sms_queue_->SetModel(model_.get());
  }
  LoadSettings();
  // Comes after the opening: a closed dataset counts as an empty queue, and the estimate would be
  // 0.
  UpdateSmsCount();
}

void TfrmMassSendSms::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyDefaultColumns(*edb_sms_queue_, kQueueLabels);
}

void TfrmMassSendSms::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "edbSMSQueue", kQueueLabels);
}

// The last line gets a break too, so "abc" counts as 5 characters and an empty memo, which splits
// into one empty line, as 2.
QString TfrmMassSendSms::MessageText() const {
  QString text;
  for (const QString& line : mem_sms_text_->toPlainText().split(QLatin1Char('\n'))) {
    text += line + QStringLiteral("\r\n");
  }
  return text;
}

// With "abc" typed and 4 clients queued, the label shows 5 characters and (5 / 70 + 1) * 4 = 4
// messages. Must be called after every change of the queue, since only changes of the text trigger
// it by signal.
void TfrmMassSendSms::UpdateSmsCount() {
  const int characters = static_cast<int>(MessageText().size());
  const int queued = fds_sms_queue_.Active() ? fds_sms_queue_.RecordCount() : 0;
  lbl_sms_count_->setText(
      QString::fromStdString(SmsCountText(characters, SmsMessageCount(characters, queued))));
}

// The insert stores just ID and CLIENT_ID; name, phone and date come from the join, so the queue
// is read again after the post to show them.
void TfrmMassSendSms::AddCustomer(int client_id) {
  fds_sms_queue_.Append();
  fds_sms_queue_.FieldByName("CLIENT_ID").SetAsInteger(client_id);
  fds_sms_queue_.Post();
  fds_sms_queue_.FullRefresh();
  UpdateSmsCount();
}

void TfrmMassSendSms::btnAddCustomerClick() {
  auto& picker = common::SharedDialog<common::TdlgSelCAgent>(this);
  if (picker.exec() == QDialog::Accepted) {
    AddCustomer(picker.CID());
  }
}

void TfrmMassSendSms::AddBySelection(const TSmsSelection& selection) {
  // The dataset knows nothing of rows inserted past it, hence the reopening once the transaction
  // is done.
  common::InOwnTransaction(Host()->fdbMain(),
                           [&](fb::Transaction& write) { QueueClientsBySelection(write, selection); });
  fds_sms_queue_.Close();
  fds_sms_queue_.Open();
  UpdateSmsCount();
}

void TfrmMassSendSms::btnAddByPurchaseClick() {
  auto& dialog = common::SharedDialog<TdlgSelCustomers>(this);
  // The dialog is shared between calls and would otherwise open with the criteria of the last use.
  dialog.ResetCriteria(QDate::currentDate());
  if (dialog.exec() == QDialog::Accepted) {
    // Selection() throws when the sum is not a number; as it is evaluated first, nothing is queued
    // then.
    AddBySelection(dialog.Selection());
  }
}

void TfrmMassSendSms::btnDeleteClick() {
  if (fds_sms_queue_.Active() && !fds_sms_queue_.IsEmpty()) {
    fds_sms_queue_.Delete();
    UpdateSmsCount();
  }
}

// Empties the whole table in one statement, not just the current row, so the user is asked first.
void TfrmMassSendSms::btnCleanClick() {
  if (!gui::CurrentPrompter().ConfirmYesNo(QStringLiteral("Ви справді хочете очистити чергу СМС?"))) {
    return;
  }
  common::InOwnTransaction(Host()->fdbMain(),
                           [](fb::Transaction& write) { write.ExecuteImmediate("delete from S_SMSQUEUE"); });
  fds_sms_queue_.Close();
  fds_sms_queue_.Open();
  UpdateSmsCount();
}

void TfrmMassSendSms::btnDoExportClick() {
  const QString message = mem_sms_text_->toPlainText();
  if (message.isEmpty()) {
    return;
  }
  const int written = common::InOwnTransaction(
      Host()->fdbMain(), [&](fb::Transaction& write) { return SendSmsQueue(write, message.toStdString()); });
  // Replaces the estimate with the number of rows written, one per number however long the text.
  // It can be lower than the estimate, which counts parts and includes clients without a valid
  // number. The next UpdateSmsCount overwrites it.
  lbl_sms_count_->setText(QString::fromStdString(SmsSentText(written)));
}

}  // namespace warehouse
