/*
 * Edits the working period and the rows of s_settings, and converts credentials to and from their
 * stored form. The period has two ways in: the calendars go through ApplyPeriod and
 * StoreWorkPeriod, while a row typed in the grid goes through the dataset's before_post check.
 * Both compare the two ends before anything is written, and a period stored from the calendars
 * refreshes the grid so that it shows the new rows. The constructor builds the panels; InitChild
 * then decides by the user's rights which of them can be seen or edited.
 */
#include "warehouse/settings/system_options.h"

#include <QCalendarWidget>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "common/core/program/abort.h"
#include "common/core/settings/credential_codec.h"
#include "common/core/settings/setting_types.h"
#include "common/ui/host/main_host.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "gui/widgets/navigator_bar.h"
#include "warehouse/settings/work_period_store.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kPeriodHeight = 260;
// Compared for equality with the user's rights, so a higher number does not count as the developer
// level.
constexpr int kDeveloper = 4;

constexpr common::TFieldLabel kSettingLabels[] = {
    {"ID", "ІД", false, 50},
    {"KEY_NAME", "Параметр", true, 200},
    {"KEY_VALUE", "Значення", true, 220},
    {"KEY_COMMENT", "Примітка", true, 320},
};

fb::Date DateOf(const QDate& date) {
  return fb::Date{date.year(), date.month(), date.day()};
}

QString ShortDate(const QDate& date) {
  return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// A typed end of the working period before its stored start, or a start after its stored end.
std::optional<std::string> PeriodProblemWith(fb::Transaction& read, const std::string& key,
                                             const std::string& value) {
  // The key must come in capitals, since it is compared as it is. Any key but the two period ends
  // has no partner to check against and passes.
  const bool start = key == "STARTWORKDATE";
  if (!start && key != "STOPWORKDATE") {
    return std::nullopt;
  }
  fb::Statement other(read, "select first 1 key_value from s_settings where upper(key_name) = :KEY");
  // The opposite end is looked up: a typed start is held against the stored stop, a typed stop
  // against the stored start.
  other.SetParam("KEY", std::string(start ? "STOPWORKDATE" : "STARTWORKDATE"));
  other.Execute();
  // With no opposite end stored there is no order to break.
  if (!other.Fetch() || other.IsNull(0)) {
    return std::nullopt;
  }
  const std::string stored = other.Get(0).AsString();
  if (common::SettingValueProblem(start ? "STOPWORKDATE" : "STARTWORKDATE", stored)) {
    return std::nullopt;  // the stored one is what needs mending
  }
  // The start goes first in both calls. For a typed STARTWORKDATE of 2024-05-01 and a stored stop
  // of 2024-04-30 the arguments are (2024-05-01, 2024-04-30); for a typed stop the stored value
  // becomes the first one.
  const std::optional<std::string> backwards =
      start ? common::WorkPeriodOrderProblem(value, stored) : common::WorkPeriodOrderProblem(stored, value);
  return backwards ? std::optional<std::string>(*backwards + ": період не змінено.") : std::nullopt;
}

QCalendarWidget* NewCalendar(const char* name, QWidget* parent) {
  auto* calendar = new QCalendarWidget(parent);
  calendar->setObjectName(QString::fromLatin1(name));
  calendar->setFirstDayOfWeek(Qt::Monday);
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar->setGridVisible(true);
  return calendar;
}

}  // namespace

TfrmOptions::TfrmOptions(QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmOptions), QStringLiteral("frmOptions"),
                              parent) {
  setWindowTitle(QStringLiteral("Загальносистемні налаштування"));
  // The row's own id keys updates and deletions: two settings may share a name, a value or a note.
  constexpr const char* kColumns = "select id, key_name, key_value, key_comment from s_settings";
  // Rows without a name or a value are left out of the list, and the id in the sort keeps rows of
  // the same name in a steady order.
  fds_settings_.SetSelectSql(std::string(kColumns) +
                             " where key_name is not null and key_value is not null order by key_name, id");
  // Looks a row up by id alone, without the null filter, so a row whose value has just been
  // emptied can still be read back.
  fds_settings_.SetRefreshSql(std::string(kColumns) + " where id = :ID");
  fds_settings_.SetUpdateTable("S_SETTINGS", {"ID"});
  fds_settings_.SetGenerator("ID", "GEN_S_SETTINGS_ID", data::GeneratorApply::kOnNewRecord);
  fds_settings_.set_auto_commit(true);
  // A value the programs read as a date, a time or a number and cannot read would stop them.
  fds_settings_.before_post = [this](data::DataSet& dataset) {
    const data::Field& key = dataset.FieldByName("KEY_NAME");
    const data::Field& value = dataset.FieldByName("KEY_VALUE");
    // A row with no name or no value has nothing to be checked and is let through.
    if (key.Value().IsNull() || value.Value().IsNull()) {
      return;
    }
    // The value is checked by itself first. Only one that passes goes on to the comparison with
    // the other end of the period, which needs a readable date.
    std::optional<std::string> problem = common::SettingValueProblem(key.AsString(), value.AsString());
    if (!problem) {
      std::string name = key.AsString();
      // PeriodProblemWith compares names in capitals, so "StartWorkDate" must become
      // "STARTWORKDATE" or its order check would be skipped. The unsigned char parameter matters:
      // toupper is undefined for negative char values, which non-ASCII bytes can be.
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
      problem = PeriodProblemWith(Host()->ftrRead(), name, value.AsString());
    }
    if (problem) {
      common::ShowErrorAndAbort(
          [](const std::string& text) { gui::CurrentPrompter().ShowError(QString::fromStdString(text)); },
          *problem);
    }
  };
  RegisterDataSet(fds_settings_);

  nav_settings_ = new gui::NavigatorBar;
  nav_settings_->setObjectName(QStringLiteral("navDBSettings"));
  using Button = gui::NavigatorBar::Button;
  nav_settings_->SetVisibleButtons(
      {Button::kFirst, Button::kLast, Button::kInsert, Button::kDelete, Button::kPost, Button::kCancel});
  auto* settings_panel = new QGroupBox(QStringLiteral("Глобальні налаштування бази даних"));
  auto* settings_layout = new QVBoxLayout(settings_panel);
  settings_layout->addWidget(nav_settings_);
  settings_layout->addWidget(settings_.grid.get(), 1);
  // Built before the panels are placed, because its size hint sets the height of the bottom strip
  // below.
  grp_coding_ = BuildCodingPanel();

  MainPanel()->AddChild(BuildPeriodPanel(), gui::Align::kTop, kPeriodHeight);
  MainPanel()->AddChild(grp_coding_, gui::Align::kBottom, grp_coding_->sizeHint().height());
  MainPanel()->AddChild(settings_panel, gui::Align::kClient);
  FormCreate();
}

TfrmOptions::~TfrmOptions() = default;

// Builds the two calendars side by side, with the button and the result label in a third column.
// The calendars and the label are kept in members, as InitChild and ApplyPeriod read and write
// them later.
QWidget* TfrmOptions::BuildPeriodPanel() {
  auto* panel = new QGroupBox(QStringLiteral("Робочий період"));
  panel->setObjectName(QStringLiteral("pnlPeriod"));
  mnc_start_ = NewCalendar("mncStart", panel);
  mnc_stop_ = NewCalendar("mncStop", panel);
  auto* calendars = new QHBoxLayout;
  for (const auto& [title, calendar] : {std::pair{QStringLiteral("Початок робочого періоду"), mnc_start_},
                                        std::pair{QStringLiteral("Кінець робочого періоду"), mnc_stop_}}) {
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(title, panel));
    column->addWidget(calendar);
    calendars->addLayout(column);
  }
  auto* apply = new QPushButton(QStringLiteral("Застосувати"), panel);
  apply->setObjectName(QStringLiteral("btnPeriodOK"));
  apply->setToolTip(QStringLiteral("Застосувати"));
  connect(apply, &QPushButton::clicked, this, [this] { ApplyPeriod(); });
  lbl_result_ = new QLabel(panel);
  lbl_result_->setObjectName(QStringLiteral("lblResult"));
  // The result text holds two dates or an error message, so it may need more than one line in its
  // column.
  lbl_result_->setWordWrap(true);
  auto* side = new QVBoxLayout;
  side->addStretch(1);
  side->addWidget(apply, 0, Qt::AlignLeft);
  side->addWidget(lbl_result_);
  side->addStretch(1);
  // The stretch gives the spare width to this column and not to the calendars.
  calendars->addLayout(side, 1);
  panel->setLayout(calendars);
  return panel;
}

// Builds the plain and the stored field with one button for both directions; Crypt picks the
// direction from which field is filled.
QGroupBox* TfrmOptions::BuildCodingPanel() {
  auto* panel = new QGroupBox(QStringLiteral("Кодування"));
  panel->setObjectName(QStringLiteral("grpCoding"));
  edt_decrypted_ = new QLineEdit(panel);
  edt_decrypted_->setObjectName(QStringLiteral("edtDecrypted"));
  edt_encrypted_ = new QLineEdit(panel);
  edt_encrypted_->setObjectName(QStringLiteral("edtEncrypted"));
  auto* crypter = new QPushButton(QStringLiteral("Зашифрувати"), panel);
  crypter->setObjectName(QStringLiteral("btnCrypter"));
  crypter->setToolTip(QStringLiteral("Зашифрувати"));
  connect(crypter, &QPushButton::clicked, this, [this] { Crypt(); });
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Текст"), edt_decrypted_);
  form->addRow(QStringLiteral("Для settings.ini"), edt_encrypted_);
  auto* row = new QHBoxLayout(panel);
  row->addLayout(form, 1);
  row->addWidget(crypter);
  return panel;
}

// Applies the user's rights and loads the data. It relies on the widgets made in the constructor,
// and the dataset is opened before the navigator is tied to it.
void TfrmOptions::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  const common::TMainHost* main = Host();
  // Without a host the user is treated as below the developer level, the narrower choice.
  const bool developer = main != nullptr && main->UserRights() == kDeveloper;
  grp_coding_->setVisible(developer);
  // Other users still see the settings, but cannot edit them in the grid and get no navigator.
  settings_.grid->SetReadOnly(!developer);
  nav_settings_->setVisible(developer);
  mnc_start_->setSelectedDate(StartDate());
  mnc_stop_->setSelectedDate(StopDate());
  lbl_result_->setText(WorkPeriodProblem);
  fds_settings_.Open();
  // The navigator's refresh re-runs the whole query, so rows added or removed elsewhere show up
  // too.
  nav_settings_->SetDataSet(&fds_settings_, [this] { fds_settings_.FullRefresh(); });
  nav_settings_->SetGrid(settings_.grid.get());
  PrintingDS = &fds_settings_;
  LoadSettings();
}

void TfrmOptions::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(settings_, fds_settings_, kSettingLabels, FormSettings());
}

void TfrmOptions::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrDBSettings", kSettingLabels);
}

// Checks the order of the dates, stores them, then reports. On a wrong order or a refusal by the
// database it returns early, and the calendars keep the user's choice for another try.
void TfrmOptions::ApplyPeriod() {
  const QDate start = mnc_start_->selectedDate();
  const QDate stop = mnc_stop_->selectedDate();
  // StoreWorkPeriod does not pass through the grid's before_post, so the order has to be checked
  // here. The dates go in as ISO text, such as 2024-02-01.
  if (const std::optional<std::string> backwards = common::WorkPeriodOrderProblem(
          start.toString(Qt::ISODate).toStdString(), stop.toString(Qt::ISODate).toStdString())) {
    gui::CurrentPrompter().ShowError(QString::fromStdString(*backwards + ": період не змінено."));
    return;
  }
  try {
    // Only a database error is turned into a message here; any other exception leaves the method.
    StoreWorkPeriod(Host()->fdbMain(), DateOf(start), DateOf(stop));
  } catch (const fb::Error& refused) {
    lbl_result_->setText(QStringLiteral("Помилка при встановленні робочого періоду."));
    gui::CurrentPrompter().ShowError(QString::fromStdString(refused.what()));
    return;
  }
  // For 1 February to 31 March 2024 the label ends in "з 01.02.2024 по 31.03.2024".
  lbl_result_->setText(QStringLiteral("Робочий період задано з ") + ShortDate(start) +
                       QStringLiteral(" по ") + ShortDate(stop));
  // The two rows were written past this dataset, so the grid would go on showing the old values
  // without a new read.
  if (fds_settings_.Active()) {
    fds_settings_.FullRefresh();
  }
}

// Plain text wins when both fields are filled, so the plain field must be emptied before a stored
// form can be decoded. A decoded text fills that field, and the next press encodes again.
void TfrmOptions::Crypt() {
  if (!edt_decrypted_->text().isEmpty()) {
    edt_encrypted_->setText(
        QString::fromStdString(common::EncodeStoredCredential(edt_decrypted_->text().toStdString())));
    return;
  }
  if (edt_encrypted_->text().isEmpty()) {
    return;
  }
  // The stored form is typed by hand and may not decode; the message is shown and both fields stay
  // as they were.
  try {
    edt_decrypted_->setText(
        QString::fromStdString(common::DecodeStoredCredential(edt_encrypted_->text().toStdString())));
  } catch (const common::CredentialCodecError& error) {
    gui::CurrentPrompter().ShowError(QString::fromStdString(error.what()));
  }
}

}  // namespace warehouse
