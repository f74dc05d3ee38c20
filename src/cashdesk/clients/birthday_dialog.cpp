/*
 * Lists the clients whose memorable date is tomorrow, lets the cashier tick some of them, and puts
 * one greeting per client into the SMS queue. LoadClients fills clients_ and the grid in the same
 * order, and sending relies on that by using a grid row as an index into clients_. Edits to the
 * text, the ticks and the "send to all" box lead to UpdateSMSInfo, which rewrites the info label
 * from the current widgets, total_customers_ and budget_. FormShow has to run first, because it
 * reads the clients and the budget.
 */
#include "cashdesk/clients/birthday_dialog.h"

#include <QCheckBox>
#include <QDate>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashdesk/windows/window_classes.h"
#include "common/ui/host/main_host.h"

namespace cashdesk {
namespace {

// Shared by the itemChanged handler, LoadClients and the tick helpers, so the check box column is
// fixed in one place.
constexpr int kTickColumn = 0;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TdlgBirthdays::TdlgBirthdays(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgBirthdays), QStringLiteral("dlgBirthdays"), parent) {
  setWindowTitle(QStringLiteral("Завтрашні іменинники"));
  grid_ = new QTableWidget(this);
  grid_->setObjectName(QStringLiteral("edbBirthday"));
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setColumnCount(8);
  grid_->setHorizontalHeaderLabels({QStringLiteral("Вибрати"), QStringLiteral("Офіційна назва"),
                                    QStringLiteral("Назва клієнта"), QStringLiteral("Адреса"),
                                    QStringLiteral("Телефон"), QStringLiteral("Памятна дата"),
                                    QStringLiteral("Код карточки"), QStringLiteral("ID")});
  // The client id stays in the grid as a hidden last column; sending takes its data from clients_
  // instead.
  grid_->setColumnHidden(7, true);
  grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  ContentLayout()->addWidget(grid_, 1);
  ContentLayout()->addWidget(
      new QLabel(QStringLiteral("Введіть текст СМС. Довжина 1 повідомлення - 70 символів"), this));
  mem_sms_text_ = new QPlainTextEdit(this);
  mem_sms_text_->setObjectName(QStringLiteral("memSMSText"));
  mem_sms_text_->setPlaceholderText(QStringLiteral("Тут буде текст вітального СМС"));
  mem_sms_text_->setMaximumHeight(120);
  ContentLayout()->addWidget(mem_sms_text_);
  chb_send_all_ = new QCheckBox(QStringLiteral("Відправити повідомлення всім зареєстрованим клієнтам"), this);
  chb_send_all_->setObjectName(QStringLiteral("chbSendAll"));
  ContentLayout()->addWidget(chb_send_all_);
  btn_send_sms_ = new QPushButton(QStringLiteral("Відправити СМС"), this);
  btn_send_sms_->setObjectName(QStringLiteral("btnSendSMS"));
  // Push buttons in a QDialog are auto-default, so without this Enter could press the button and
  // queue messages.
  btn_send_sms_->setAutoDefault(false);
  ContentLayout()->addWidget(btn_send_sms_, 0, Qt::AlignLeft);
  lbl_info_ = new QLabel(this);
  lbl_info_->setObjectName(QStringLiteral("lblInfo"));
  lbl_info_->setWordWrap(true);
  ContentLayout()->addWidget(lbl_info_);
  connect(btn_send_sms_, &QPushButton::clicked, this, &TdlgBirthdays::btnSendSMSClick);
  connect(mem_sms_text_, &QPlainTextEdit::textChanged, this, &TdlgBirthdays::UpdateSMSInfo);
  // Only the tick column changes the number of messages; changes to the text cells are ignored
  // here.
  connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == kTickColumn) {
      UpdateSMSInfo();
    }
  });
  // The phones are counted only when the box is switched on, so typing does not query the database
  // at each keystroke. GreetingPhone may still refuse some of the counted phones, so the number
  // sent can be lower.
  connect(chb_send_all_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) {
      total_customers_ = static_cast<int>(ReachableClientPhones(common::MainHost().fdbMain()).size());
    }
    UpdateSMSInfo();
  });
  // Comes after the connects and after every widget exists, because setting the text can fire
  // textChanged, and UpdateSMSInfo then reads the grid, the check box and the label. budget_ still
  // holds zeros at that point; FormShow writes the label again with the real figures.
  if (const common::TAppSettings* settings = common::MainHost().CurrentSettings()) {
    mem_sms_text_->setPlainText(Q(settings->BehaviourNode().GetStrByPath("birthday.greeting")));
  }
}

// Each showing reloads the clients, which drops earlier ticks, and reads the budget afresh.
void TdlgBirthdays::FormShow() {
  TfrmParentDlg::FormShow();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    resize(screen->availableSize() * 0.8);
  }
  LoadClients();
  lbl_info_->clear();
  budget_ = SmsBudget(common::MainHost().fdbMain());
  btn_send_sms_->setEnabled(budget_.available > 0);
  lbl_info_->setText(
      budget_.available > 0
          ? QStringLiteral("Вам доступно %1 повідомлень.").arg(budget_.available - budget_.sent)
          : QStringLiteral("Ви не можете відправляти вітальні СМС."));
}

// Only month and day go to the query, so the year of the stored date does not matter. On 31
// December the search is for month 1, day 1.
void TdlgBirthdays::LoadClients() {
  const QDate tomorrow = QDate::currentDate().addDays(1);
  clients_ = ClientsWithMemorableDate(common::MainHost().fdbMain(), tomorrow.month(), tomorrow.day());
  // setItem emits itemChanged, so without the blocker the label would be recomputed for each row
  // while the grid is only partly filled.
  const QSignalBlocker quiet(grid_);
  grid_->setRowCount(0);
  // Row i must stay clients_[i]. Sorting the grid or inserting rows elsewhere would send greetings
  // to the wrong phones.
  for (const TBirthdayClient& client : clients_) {
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    auto* tick = new QTableWidgetItem();
    // The check box can be clicked although the grid has no edit triggers, and the cell cannot be
    // selected or typed into.
    tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    tick->setCheckState(Qt::Unchecked);
    grid_->setItem(row, kTickColumn, tick);
    const std::string cells[] = {client.name,     client.alias, client.address,           client.phone,
                                 client.mem_date, client.card,  std::to_string(client.id)};
    // Column 0 is the tick, so the text for a column is one place earlier in cells: column 4, the
    // phone, is cells[3].
    for (int column = 1; column < 8; ++column) {
      grid_->setItem(row, column, new QTableWidgetItem(Q(cells[column - 1])));
    }
  }
}

// The row must exist, since item() returns null for others. The change emits itemChanged, so the
// info label is refreshed as well.
void TdlgBirthdays::SetTicked(int row, bool ticked) {
  grid_->item(row, kTickColumn)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

int TdlgBirthdays::SelectedCount() const {
  int count = 0;
  for (int row = 0; row < grid_->rowCount(); ++row) {
    count += grid_->item(row, kTickColumn)->checkState() == Qt::Checked;
  }
  return count;
}

// Splitting an empty text yields one empty line, which GreetingText would turn into a bare CR LF.
// The separate check for empty text keeps the result empty, and btnSendSMSClick depends on that to
// stop.
std::string TdlgBirthdays::Greeting() const {
  const QStringList lines = mem_sms_text_->toPlainText().split(QLatin1Char('\n'));
  std::vector<std::string> texts;
  for (const QString& line : lines) {
    texts.push_back(line.toStdString());
  }
  // An empty text box holds no line at all.
  return mem_sms_text_->toPlainText().isEmpty() ? std::string() : GreetingText(texts);
}

void TdlgBirthdays::UpdateSMSInfo() {
  // Converting back to QString counts UTF-16 units, not UTF-8 bytes, so a Cyrillic letter counts
  // as one. The CR LF after each line is included: a single line of 68 letters has length 70 and
  // takes two messages.
  const int length = static_cast<int>(QString::fromStdString(Greeting()).size());
  const int clients = chb_send_all_->isChecked() ? total_customers_ : SelectedCount();
  lbl_info_->setText(
      QStringLiteral("У вашому повідомленні %1 символів. Ви збираєтесь відправити %2 повідомлень. "
                     "Вам доступно %3 повідомлень.")
          .arg(length)
          .arg(GreetingMessages(length) * clients)
          .arg(budget_.available - budget_.sent));
}

void TdlgBirthdays::btnSendSMSClick() {
  const std::string greeting = Greeting();
  if (greeting.empty()) {
    return;
  }
  fb::Attachment& db = common::MainHost().fdbMain();
  int sent = 0;
  if (chb_send_all_->isChecked()) {
    // Takes the phones straight from the database and leaves the ticks in the grid alone.
    for (const std::string& phone : ReachableClientPhones(db)) {
      if (const std::optional<std::string> number = GreetingPhone(phone)) {
        QueueGreeting(db, greeting, *number);
        ++sent;
      }
    }
  } else {
    for (int row = 0; row < grid_->rowCount(); ++row) {
      const std::string& phone = clients_[static_cast<std::size_t>(row)].phone;
      // Nine characters hold at most nine digits, which GreetingPhone could not complete to
      // twelve.
      if (grid_->item(row, kTickColumn)->checkState() != Qt::Checked || phone.size() <= 9) {
        continue;
      }
      if (const std::optional<std::string> number = GreetingPhone(phone)) {
        QueueGreeting(db, greeting, *number);
        // Unticked once queued, so a second click does not greet the same client again; a row
        // whose phone is refused keeps its tick.
        SetTicked(row, false);
        ++sent;
      }
    }
  }
  // Must follow the loop, because each SetTicked call lets UpdateSMSInfo overwrite the label.
  lbl_info_->setText(QStringLiteral("Відправлено ") + QString::number(sent) +
                     QStringLiteral(" повідомлень."));
}

}  // namespace cashdesk
