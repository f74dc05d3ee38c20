/*
 * Shows the workers in a grid with an edit panel beside it and saves changes through the database
 * procedure worker_save. The panel is not bound to the dataset: ShowWorker copies the current row
 * into the edits, PostChanges sends their contents in a transaction of its own, and Reopen then
 * reads the list again. Two flags steer this: new_worker_ says that the panel describes a worker
 * not yet stored, and editing_ keeps dataset events from overwriting what is being typed.
 * ShowWorker clears both.
 */
#include "warehouse/workers_book.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/core/own_transaction.h"
#include "common/ui/main_window_base.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "gui/align_container.h"
#include "gui/data_grid.h"
#include "gui/prompter.h"

namespace warehouse {
namespace {

constexpr int kPanelWidth = 380;
// Has to equal one of the rights in kAccessLevels: NewWorker looks it up among the combo's items,
// and without a match nothing would be selected and PostChanges would refuse to save.
constexpr int kOperator = 2;

struct TAccessLevel {
  const char* name;
  int rights;
};
// The order here is the order in the drop-down list. The number travels as item data, so rows can
// be moved without changing what is stored.
constexpr TAccessLevel kAccessLevels[] = {{"Продавець", 1},     {"Оператор", 2}, {"Менеджер", 6},
                                          {"Адміністратор", 3}, {"Аналітик", 5}, {"Розробник", 4}};

// PASS is read only to tell whether a worker has a password: the hash itself never leaves the query.
constexpr const char* kWorkerColumns =
    "select id, name, surname, parent, offname, post, birthday, work_from, work_to, address, phone, rights, "
    "login, "
    "iif(coalesce(pass, '') = '', 0, 1) as has_pass, name || ' ' || coalesce(surname, '') as fname from "
    "r_workers";

// The names follow the columns of kWorkerColumns, its aliases HAS_PASS and FNAME included, so a
// column added there needs a row here to get a caption.
constexpr common::TFieldLabel kWorkerLabels[] = {
    {"ID", "ІД", false, 50},
    {"NAME", "Ім'я", true, 120},
    {"SURNAME", "Прізвище", true, 140},
    {"PARENT", "По-батькові", true, 140},
    {"OFFNAME", "Імя на документах", false, 180},
    {"POST", "Посада", false, 140},
    {"BIRTHDAY", "Дата народження", true, 150},
    {"WORK_FROM", "Прийнято на роботу", false, 120},
    {"WORK_TO", "Звільнено з роботи", false, 120},
    {"ADDRESS", "Адреса", false, 200},
    {"PHONE", "Телефон", false, 130},
    {"RIGHTS", "Права доступу", false, 80},
    {"LOGIN", "Логін", false, 100},
    {"HAS_PASS", "Пароль задано", false, 60},
    {"FNAME", "Повне ім'я", false, 200},
};

QString Text(const data::DataSet& dataset, const char* field) {
  const data::Field& f = dataset.FieldByName(field);
  return f.IsNull() ? QString() : QString::fromStdString(f.AsString());
}

// Null, or a value that is not a plain date, gives an invalid QDate, which SetDate turns into an
// empty edit.
QDate DateOf(const data::DataSet& dataset, const char* field) {
  const data::Field& f = dataset.FieldByName(field);
  if (f.IsNull()) {
    return {};
  }
  const fb::Value& value = f.Value();
  if (const auto* date = std::get_if<fb::Date>(&value.storage())) {
    return QDate(date->year, date->month, date->day);
  }
  return {};
}

// An empty date edit stands for no date.
QDateEdit* NewDateEdit(QWidget* parent, const char* name) {
  auto* edit = new QDateEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  // The minimum date doubles as the mark for no date, so 01.01.1900 itself cannot be entered. Qt
  // shows the special text at the minimum; it has to be a space, because an empty string switches
  // that display off.
  edit->setMinimumDate(QDate(1900, 1, 1));
  edit->setSpecialValueText(QStringLiteral(" "));
  edit->setDate(edit->minimumDate());
  return edit;
}

// The reverse of SetDate: 01.01.1900 becomes null, 02.01.1900 is stored as a date.
fb::Value DateValue(const QDateEdit* edit) {
  const QDate date = edit->date();
  return date == edit->minimumDate() ? fb::Value()
                                     : fb::Value(fb::Date{date.year(), date.month(), date.day()});
}

void SetDate(QDateEdit* edit, const QDate& date) {
  // QDateEdit ignores an invalid date, so without the fallback the previous worker's date would
  // stay on show.
  edit->setDate(date.isValid() ? date : edit->minimumDate());
}

// Text made only of spaces becomes null, and " abc " is stored as "abc".
fb::Value TextValue(const QLineEdit* edit) {
  const QString text = edit->text().trimmed();
  return text.isEmpty() ? fb::Value() : fb::Value(text.toStdString());
}

void Refuse(const QString& text) {
  gui::Question refusal;
  refusal.kind = gui::MessageKind::kWarning;
  refusal.text = text;
  gui::CurrentPrompter().Ask(refusal);
}

}  // namespace

TfrmRWorkers::TfrmRWorkers(QWidget* parent)
    : common::TfrmParentChild(QStringLiteral("TfrmRWorkers"), QStringLiteral("frmRWorkers"), parent) {
  setWindowTitle(QStringLiteral("Довідник працівників"));
  // Current workers, or with SHOW_ALL the dismissed ones too.
  fds_workers_.SetSelectSql(
      std::string(kWorkerColumns) +
      " where :SHOW_ALL = 1 or work_to >= current_date or work_to is null order by surname, name");
  // The query needs a value for the parameter before InitChild opens it; 0 leaves the dismissed
  // workers out.
  fds_workers_.SetParam("SHOW_ALL", 0);
  fds_workers_.set_key_fields({"ID"});
  RegisterDataSet(fds_workers_);
  listener_ = fds_workers_.AddListener([this](const data::DataEvent&) {
    if (!editing_) {
      ShowWorker();
    }
  });
  // Greys the rows whose WORK_TO is today or earlier. The value is taken by row number because the
  // grid paints rows other than the current one. A null date does not match fb::Date and keeps the
  // normal colour. A worker whose last day is today is still in the default list, already grey.
  workers_.grid->SetCellStyler([this](int row, int) {
    gui::CellStyle style;
    const data::Field* dismissed = fds_workers_.FindField("WORK_TO");
    if (dismissed != nullptr && row >= 0 && row < fds_workers_.RecordCount()) {
      const fb::Value& value = fds_workers_.ValueAt(row, dismissed->index());
      if (const auto* date = std::get_if<fb::Date>(&value.storage())) {
        if (QDate(date->year, date->month, date->day) <= QDate::currentDate()) {
          style.foreground = QColor(0x80, 0x80, 0x80);
        }
      }
    }
    return style;
  });
  auto* panel = new QGroupBox(QStringLiteral("Інформація про працівника"));
  BuildPanel(panel);
  QWidget* buttons =
      NewButtonRow({{"btnNewWorker", QStringLiteral("Додати працівника"), [this] { NewWorker(); }},
                    {"btnShowDel", QStringLiteral("Показати звільнених"), [this] { ToggleDismissed(); }}});
  // The name has to match the one given in the row above: findChild returns null for an unknown
  // name, and the pointer is used at once.
  btn_show_del_ = buttons->findChild<QPushButton*>(QStringLiteral("btnShowDel"));
  btn_show_del_->setToolTip(QStringLiteral("Показати звільнених працівників"));
  auto* left = new QWidget;
  auto* left_layout = new QVBoxLayout(left);
  left_layout->setContentsMargins(0, 0, 0, 0);
  left_layout->addWidget(buttons);
  left_layout->addWidget(workers_.grid.get(), 1);
  MainPanel()->AddChild(panel, gui::Align::kRight, kPanelWidth);
  MainPanel()->AddSplitter(gui::Align::kRight);
  MainPanel()->AddChild(left, gui::Align::kClient);
  FormCreate();
}

TfrmRWorkers::~TfrmRWorkers() {
  // The callback captures this, so it is removed before the members it uses are destroyed.
  fds_workers_.RemoveListener(listener_);
}

void TfrmRWorkers::BuildPanel(QWidget* panel) {
  const auto line = [panel](const char* name) {
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
  };
  edt_surname_ = line("edtSurname");
  edt_name_ = line("edtName");
  edt_parent_ = line("edtParent");
  for (QLineEdit* capitalised : {edt_surname_, edt_name_, edt_parent_}) {
    CapitalizeKeyPress(capitalised);
  }
  edt_offname_ = line("edtOffname");
  edt_post_ = line("edtPost");
  edt_birthday_ = NewDateEdit(panel, "edtBirthday");
  edt_work_from_ = NewDateEdit(panel, "edtWorkFrom");
  edt_work_to_ = NewDateEdit(panel, "edtWorkTo");
  edt_address_ = line("edtAddress");
  edt_phone_ = line("edtPhone");
  ede_access_ = new QComboBox(panel);
  ede_access_->setObjectName(QStringLiteral("edeAccess"));
  for (const TAccessLevel& level : kAccessLevels) {
    ede_access_->addItem(QString::fromUtf8(level.name), level.rights);
  }
  ede_login_ = line("edeLogin");
  ede_password_ = line("edePassword");
  ede_password_->setEchoMode(QLineEdit::Password);
  ede_password_->setPlaceholderText(QStringLiteral("не змінюється"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Прізвище"), edt_surname_);
  form->addRow(QStringLiteral("Ім'я"), edt_name_);
  form->addRow(QStringLiteral("По батькові"), edt_parent_);
  form->addRow(QStringLiteral("Ім'я на документах"), edt_offname_);
  form->addRow(QStringLiteral("Посада"), edt_post_);
  form->addRow(QStringLiteral("Дата народження"), edt_birthday_);
  form->addRow(QStringLiteral("Початок роботи"), edt_work_from_);
  form->addRow(QStringLiteral("Звільнено"), edt_work_to_);
  form->addRow(QStringLiteral("Адреса"), edt_address_);
  form->addRow(QStringLiteral("Телефон"), edt_phone_);
  form->addRow(QStringLiteral("Права доступу"), ede_access_);
  form->addRow(QStringLiteral("Логін"), ede_login_);
  form->addRow(QStringLiteral("Пароль"), ede_password_);
  auto* column = new QVBoxLayout(panel);
  column->addLayout(form);
  column->addWidget(
      NewButtonRow({{"btnPostChanges", QStringLiteral("Записати зміни"), [this] { PostChanges(); }},
                    {"btnCancelChanges", QStringLiteral("Відхилити зміни"), [this] { CancelChanges(); }}},
                   panel));
  column->addStretch(1);
  // Runs after all the edits exist, since only those found now are connected. The search is
  // recursive and also reaches the line edits inside the date edits. textEdited is raised by
  // typing but not by setText, so ShowWorker does not set the flag by filling the panel.
  for (QLineEdit* edit : panel->findChildren<QLineEdit*>()) {
    connect(edit, &QLineEdit::textEdited, this, [this] { editing_ = true; });
  }
}

void TfrmRWorkers::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  HeaderDS = &fds_workers_;
  fds_workers_.Open();
  // The settings are applied after Open, here as in Reopen, so that the columns are set up on an
  // open dataset.
  LoadSettings();
  ShowWorker();
}

void TfrmRWorkers::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(workers_, fds_workers_, kWorkerLabels, FormSettings());
}

void TfrmRWorkers::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrWorkers", kWorkerLabels);
}

void TfrmRWorkers::ShowWorker() {
  // The listener is registered before BuildPanel creates the edits, so an event in between must
  // find nothing to fill.
  if (edt_surname_ == nullptr) {
    return;
  }
  // Clearing the flags gives up whatever was typed and lets later dataset events refresh the panel
  // again.
  new_worker_ = false;
  editing_ = false;
  const bool any = fds_workers_.Active() && !fds_workers_.IsEmpty();
  edt_surname_->setText(any ? Text(fds_workers_, "SURNAME") : QString());
  edt_name_->setText(any ? Text(fds_workers_, "NAME") : QString());
  edt_parent_->setText(any ? Text(fds_workers_, "PARENT") : QString());
  edt_offname_->setText(any ? Text(fds_workers_, "OFFNAME") : QString());
  edt_post_->setText(any ? Text(fds_workers_, "POST") : QString());
  edt_address_->setText(any ? Text(fds_workers_, "ADDRESS") : QString());
  edt_phone_->setText(any ? Text(fds_workers_, "PHONE") : QString());
  SetDate(edt_birthday_, any ? DateOf(fds_workers_, "BIRTHDAY") : QDate());
  SetDate(edt_work_from_, any ? DateOf(fds_workers_, "WORK_FROM") : QDate());
  SetDate(edt_work_to_, any ? DateOf(fds_workers_, "WORK_TO") : QDate());
  // Rights that are not in kAccessLevels leave the combo without a selection, and PostChanges then
  // asks for a choice.
  ede_access_->setCurrentIndex(
      any ? ede_access_->findData(static_cast<int>(fds_workers_.FieldByName("RIGHTS").AsInteger())) : -1);
  ede_login_->setText(any ? Text(fds_workers_, "LOGIN") : QString());
  // The query gives only HAS_PASS, so there is no password to show; an empty edit means that none
  // was typed.
  ede_password_->clear();
  ApplyRightsRules();
}

// Rights 3 and 4 may change login, password and access level of any worker. Others may change only
// their own login and password: a user with rights 2 gets those two edits on the row with their
// own ID and none of the three elsewhere. Without a main window rights is -1 and all three are
// disabled.
void TfrmRWorkers::ApplyRightsRules() {
  const common::TfrmParentMain* main = MainForm();
  const int rights = main != nullptr ? main->UserRights() : -1;
  const bool manages = rights == 3 || rights == 4;
  // While a new worker is being entered the dataset still stands on the row chosen before, which
  // must not count as the user's own.
  const bool own = !new_worker_ && fds_workers_.Active() && !fds_workers_.IsEmpty() && main != nullptr &&
                   fds_workers_.FieldByName("ID").AsInteger() == main->UserID();
  ede_login_->setEnabled(manages || own);
  ede_password_->setEnabled(manages || own);
  ede_access_->setEnabled(manages);
}

// Only the panel changes here: no row is added to the dataset, and the worker reaches the list
// after PostChanges has saved and reopened it. Setting editing_ keeps a dataset event from filling
// the panel with the current row meanwhile.
void TfrmRWorkers::NewWorker() {
  new_worker_ = true;
  editing_ = true;
  for (QLineEdit* edit : findChildren<QLineEdit*>()) {
    // Only edits placed directly on the panel are cleared. The line edits inside the date edits
    // have the date edit as parent and are left to the SetDate calls below.
    if (edit->parentWidget() == ede_login_->parentWidget()) {
      edit->clear();
    }
  }
  for (QDateEdit* edit : {edt_birthday_, edt_work_from_, edt_work_to_}) {
    SetDate(edit, QDate());
  }
  SetDate(edt_work_from_, QDate::currentDate());
  ede_access_->setCurrentIndex(ede_access_->findData(kOperator));
  // Has to follow new_worker_ being set, because the rules depend on it.
  ApplyRightsRules();
  edt_surname_->setFocus();
}

void TfrmRWorkers::PostChanges() {
  // A new worker needs no current row, so it can be saved even into an empty list.
  if (!new_worker_ && (!fds_workers_.Active() || fds_workers_.IsEmpty())) {
    return;
  }
  if (ede_access_->currentIndex() < 0) {
    Refuse(QStringLiteral("Задайте права доступу для працівника"));
    return;
  }
  if (ede_login_->text().trimmed().isEmpty()) {
    Refuse(QStringLiteral("Вкажіть імя користувача для працівника"));
    return;
  }
  // For a new worker HAS_PASS is not read, as the current row belongs to somebody else. A stored
  // worker may leave the password empty if one is already set.
  const bool has_password = !new_worker_ && fds_workers_.FieldByName("HAS_PASS").AsInteger() == 1;
  if (ede_password_->text().isEmpty() && !has_password) {
    Refuse(QStringLiteral("Вкажіть пароль для працівника"));
    return;
  }
  // -1 stands for a worker without an ID yet and is sent to the procedure as null.
  const int id = new_worker_ ? -1 : static_cast<int>(fds_workers_.FieldByName("ID").AsInteger());
  int stored = id;
  try {
    stored = common::InOwnTransaction(MainForm()->fdbMain(), [&](fb::Transaction& transaction) {
      fb::Statement save(
          transaction,
          "select worker_id from worker_save(:ACTOR, :ID, :NAME, :SURNAME, :PARENT, :OFFNAME, :POST, "
          ":BIRTHDAY, :WORK_FROM, :WORK_TO, :ADDRESS, :PHONE, :RIGHTS, :LOGIN, :PASS)");
      save.SetParam("ACTOR", MainForm()->UserID());
      save.SetParam("ID", id > 0 ? fb::Value(id) : fb::Value());
      // NAME and SURNAME are sent as text even when empty, while the optional fields go through
      // TextValue and become null.
      save.SetParam("NAME", edt_name_->text().trimmed().toStdString());
      save.SetParam("SURNAME", edt_surname_->text().trimmed().toStdString());
      save.SetParam("PARENT", TextValue(edt_parent_));
      save.SetParam("OFFNAME", TextValue(edt_offname_));
      save.SetParam("POST", TextValue(edt_post_));
      save.SetParam("BIRTHDAY", DateValue(edt_birthday_));
      save.SetParam("WORK_FROM", DateValue(edt_work_from_));
      save.SetParam("WORK_TO", DateValue(edt_work_to_));
      save.SetParam("ADDRESS", TextValue(edt_address_));
      save.SetParam("PHONE", TextValue(edt_phone_));
      save.SetParam("RIGHTS", ede_access_->currentData().toInt());
      save.SetParam("LOGIN", ede_login_->text().trimmed().toStdString());
      // The password is not trimmed, unlike the login, so spaces in it count. An empty edit is
      // sent as null, not as an empty string.
      save.SetParam("PASS", ede_password_->text().isEmpty() ? fb::Value()
                                                            : fb::Value(ede_password_->text().toStdString()));
      save.Execute();
      // The procedure returns the worker's ID, which a new worker gets only here. If no row comes
      // back the old id stays, and for a new worker that is -1, so Reopen does not try to locate
      // it.
      return save.Fetch() ? static_cast<int>(save.Get(0).AsInt64()) : id;
    });
  } catch (const fb::Error& refused) {
    // What the database refused is said; the panel keeps what was typed.
    Refuse(QString::fromStdString(refused.what()));
    return;
  }
  // The save went past the dataset, so the list has to be read again to show it.
  Reopen(stored);
}

void TfrmRWorkers::CancelChanges() {
  // The changes live only in the edits until PostChanges, so filling them again from the current
  // row is enough to drop them.
  ShowWorker();
}

void TfrmRWorkers::Reopen(int locate_id) {
  // Saved first, so that LoadSettings below applies the present settings and not older ones.
  SaveSettings();
  fds_workers_.Close();
  fds_workers_.Open();
  if (locate_id > 0) {
    // The result is not checked: a worker just dismissed may be missing while SHOW_ALL is 0, and
    // the panel then shows whatever row is current.
    fds_workers_.Locate("ID", locate_id);
  }
  LoadSettings();
  // After a save editing_ may still be set, and the listener then ignores the events of the
  // reopening, so the panel is filled explicitly.
  ShowWorker();
}

void TfrmRWorkers::ToggleDismissed() {
  show_dismissed_ = !show_dismissed_;
  fds_workers_.SetParam("SHOW_ALL", show_dismissed_ ? 1 : 0);
  btn_show_del_->setToolTip(show_dismissed_ ? QStringLiteral("Не показувати звільнених працівників")
                                            : QStringLiteral("Показати звільнених працівників"));
  // The new parameter value takes effect when Reopen opens the query again. The current ID is read
  // before that closes the dataset, so the cursor can return to the same worker; an empty list
  // passes -1 and skips the search.
  Reopen(fds_workers_.IsEmpty() ? -1 : static_cast<int>(fds_workers_.FieldByName("ID").AsInteger()));
}

}  // namespace warehouse
