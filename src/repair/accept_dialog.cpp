/*
 * Runs the dialog that takes an item in for repair: the goods list with its bookmarks on one side,
 * the edits for the item and its owner on the other. The constructor builds both panels and then
 * opens the goods list, whose current row is the chosen goods. Prepare fills the edits from a
 * TRepairItem, Item reads them back, and btnOKClick checks what Item returns and throws while
 * something is missing. Key releases pass through eventFilter to EditKeyUp, which offers earlier
 * orders; TakeEarlierOrder copies the one taken into the edits. Database work goes through a
 * TAcceptStore made afresh for each use.
 */
#include "repair/accept_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/input_error.h"
#include "gui/app/icons.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "repair/accept_panels.h"
#include "repair/accept_rules.h"
#include "repair/accept_store.h"
#include "repair/window_classes.h"

namespace repair {
namespace {

// Days from now to the due date that Prepare proposes for a new or cloned order.
constexpr int kDueDays = 14;
// Earlier orders are offered for text longer than this, so from the sixth character on.
constexpr int kOfferAfter = 5;
// The lowest rights with which ShowPassword unmasks the password: 3 is enough, 2 is not.
constexpr int kPasswordRights = 3;
constexpr double kScreenShare = 0.8;
const QColor kWrongLength(255, 0, 0);

// The names match the columns selected in the constructor; the same table serves the data set's
// labels and the grid's default columns.
constexpr common::TFieldLabel kTovarLabels[] = {
    {"TOVAR_ID", "ІД товару", false},          {"TOVAR_NAME", "Назва товару", true, 260},
    {"TOVAR_CODE", "Код товару", false},       {"INC_PRICE", "Прихідна ціна", false},
    {"OUT_PRICE", "Відпускна ціна", true, 90},
};

// The edits of the item: name, label, length.
struct TEditField {
  // Becomes the object name of the edit, by which Edit() finds it again.
  const char* name;
  const char* label;
  int length;
};
// The order counts: BuildItemPanel gives the first entry its own row with the repeat box, and puts
// the completeness, due date and order choices before the entry with index 3, edtNote.
constexpr TEditField kItemEdits[] = {
    {"edtSerial", "Серійний номер", 32},     {"edtState", "Стан виробу", 32},
    {"edtDefect", "Заявлений дефект:", 256}, {"edtNote", "Примітка", 256},
    {"edtNoteNote", "Нотатка", 256},
};
// BuildItemPanel treats mdtPhone and edtPassword specially by name. The phone's 19 is the length
// of its mask, "+38 (000) 000-00-00".
constexpr TEditField kClientEdits[] = {
    {"edtOwner", "Власник", 256},
    {"mdtPhone", "Телефон", 19},
    {"edtAddress", "Адреса", 256},
    {"edtPassword", "Пароль доступу", 256},
    {"edtCloudID", "Обліковий запис (iCloud, Google тощо)", 256},
};

std::string Trimmed(const QLineEdit* edit) {
  return edit->text().trimmed().toStdString();
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TdlgIncRepair::TdlgIncRepair(TAcceptServices services, QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgIncRepair), QStringLiteral("dlgIncRepair"),
                            parent),
      services_(std::move(services)),
      tovar_model_(std::make_unique<gui::DataSetModel>(fds_tovar_list_)),
      edb_tovar_list_(std::make_unique<gui::DataGrid>()) {
  setWindowTitle(QStringLiteral("Прийом нового виробу на ремонт"));
  fds_tovar_list_.SetSelectSql(
      "select distinct TOVAR_ID, TOVAR_NAME, TOVAR_CODE, INC_PRICE, OUT_PRICE from generate_repairtovar "
      "order by TOVAR_NAME");
  RegisterDataSet(fds_tovar_list_);
  auto* columns = new QHBoxLayout;
  // The stretch factors 2 and 3 give the goods two fifths of the width and the item three fifths.
  columns->addWidget(BuildGoodsPanel(), 2);
  columns->addWidget(BuildItemPanel(), 3);
  ContentLayout()->addLayout(columns, 1);
  earlier_ = std::make_unique<TEarlierOrders>(this);
  RegisterDataSet(earlier_->fdsPredictions());
  connect(earlier_.get(), &TEarlierOrders::Taken, this, &TdlgIncRepair::TakeEarlierOrder);
  FormCreate();
  fds_tovar_list_.Open();
  common::ApplyFieldLabels(fds_tovar_list_, kTovarLabels);
  edb_tovar_list_->SetModel(tovar_model_.get());
  ApplyDefaultColumns(*edb_tovar_list_, kTovarLabels);
  // The listener is added after Open, so it does not see the first row arrive; the ShowTovarName
  // call at the end of the constructor shows that one.
  fds_tovar_list_.AddListener([this](const data::DataEvent& event) {
    if (event.kind == data::DataEvent::Kind::kCurrentChanged || event.kind == data::DataEvent::Kind::kReset) {
      ShowTovarName();
    }
  });
  // Needs grp_complect_, which BuildItemPanel has made by now.
  LoadComplectBoxes();
  // Without a Behaviour the Cancel button shows; with one, as `increpair.showcancel` says.
  if (const common::TAppSettings* settings = Host()->CurrentSettings();
      settings != nullptr && !settings->BehaviourNode().IsNil() && settings->BehaviourNode().Count() > 0) {
    btnCancel()->setVisible(settings->BehaviourNode().GetBoolByPath("increpair.showcancel", true));
  }
  ShowTovarName();
}

// The grid, the bookmarks and the earlier orders have both a smart pointer and a Qt parent.
// Members are destroyed before the base class deletes its remaining children, and a destroyed
// QObject leaves its parent, so each is deleted once.
TdlgIncRepair::~TdlgIncRepair() = default;

// Stacks the prompt, the tool buttons, the name of the current goods, the list and the bookmarks.
// Needs edb_tovar_list_, which the constructor's initializer list has already made.
QWidget* TdlgIncRepair::BuildGoodsPanel() {
  auto* panel = new QWidget(this);
  auto* rows = new QVBoxLayout(panel);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->addWidget(new QLabel(QStringLiteral("Вкажіть виріб, що здається в ремонт"), panel));
  auto* bar = new QHBoxLayout;
  // Adds one button to the bar and ties its click to a method of the dialog. The captures by
  // reference hold because the lambda is used only inside this method; the connection keeps its
  // own copy of the method pointer.
  const auto tool = [&](const char* name, const char* icon, const char* hint, void (TdlgIncRepair::*run)()) {
    auto* button = new QToolButton(panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(gui::ThemeIcon(icon));
    button->setToolTip(QString::fromUtf8(hint));
    connect(button, &QToolButton::clicked, this, run);
    bar->addWidget(button);
  };
  tool("btnSelGroups", "folder-open", "Вибрати групи товарів, що приймаються в ремонт",
       &TdlgIncRepair::SelectGroups);
  tool("btnAddTovar", "list-add", "Додати новий виріб", &TdlgIncRepair::AddTovar);
  tool("btnEditTovar", "document-properties", "Редагувати виріб", &TdlgIncRepair::EditTovar);
  tool("btnDelete", "list-remove", "Видалити позицію", &TdlgIncRepair::DeleteTovar);
  bar->addStretch(1);
  rows->addLayout(bar);
  lbl_tovar_name_ = new QLabel(QStringLiteral("Новий виріб"), panel);
  lbl_tovar_name_->setObjectName(QStringLiteral("lblTovarName"));
  QFont big = lbl_tovar_name_->font();
  big.setPointSize(big.pointSize() + 3);
  big.setBold(true);
  lbl_tovar_name_->setFont(big);
  // A long goods name goes onto further lines instead of forcing the panel wider.
  lbl_tovar_name_->setWordWrap(true);
  rows->addWidget(lbl_tovar_name_);
  edb_tovar_list_->setObjectName(QStringLiteral("edbTovarList"));
  edb_tovar_list_->SetReadOnly(true);
  // Choosing the goods is no OK of the form.
  edb_tovar_list_->setProperty("tag", 1);
  rows->addWidget(edb_tovar_list_.get(), 1);
  bookmarks_ = std::make_unique<TRepairBookmarks>();
  connect(bookmarks_.get(), &TRepairBookmarks::AddAsked, this, &TdlgIncRepair::AddBookmark);
  // Choosing a bookmark just moves the list to its goods; the label follows through the data set's
  // listener.
  connect(bookmarks_.get(), &TRepairBookmarks::Chosen, this, &TdlgIncRepair::SetTovarID);
  connect(bookmarks_.get(), &TRepairBookmarks::RemoveAsked, this, [this](int tovar_id, const QString& name) {
    // The conditions run in order: without a yes the store is not touched, and unless the store
    // reports success the bookmark stays in the panel.
    if (gui::CurrentPrompter().ConfirmYesNo(QStringLiteral("Ви дійсно хочете видалити закладку\r\n") + name +
                                            QLatin1Char('?')) &&
        TAcceptStore(Host()->fdbMain(), Host()->CachedeskID()).RemoveBookmark(tovar_id)) {
      QCoreApplication::processEvents();
      bookmarks_->Remove(tovar_id);
    }
  });
  rows->addWidget(bookmarks_.get());
  return panel;
}

// Builds the form row by row from the two tables. The edits get no members of their own; later
// code reaches them by object name.
QWidget* TdlgIncRepair::BuildItemPanel() {
  auto* panel = new QWidget(this);
  auto* form = new QFormLayout(panel);
  const auto add = [&](const TEditField& field) {
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(QString::fromLatin1(field.name));
    edit->setMaxLength(field.length);
    // The dialog watches each edit itself: eventFilter needs this for the phone's cursor and for
    // the offers of earlier orders.
    edit->installEventFilter(this);
    return edit;
  };
  QLineEdit* serial = add(kItemEdits[0]);
  chb_repeat_ = new QCheckBox(QStringLiteral("Здається повторно"), panel);
  chb_repeat_->setObjectName(QStringLiteral("chbRepeat"));
  // Qt sends clicked when the user acts and not on setChecked, so code can tick the box without
  // setting off RepeatClicked.
  connect(chb_repeat_, &QCheckBox::clicked, this, [this] { RepeatClicked(); });
  auto* serial_row = new QHBoxLayout;
  serial_row->addWidget(serial, 1);
  serial_row->addWidget(chb_repeat_);
  form->addRow(QString::fromUtf8(kItemEdits[0].label), serial_row);
  // textChanged also comes from setText, so a scanned or filled-in serial number is coloured like
  // a typed one.
  connect(serial, &QLineEdit::textChanged, this, [this] { SerialChanged(); });
  for (std::size_t i = 1; i < std::size(kItemEdits); ++i) {
    if (i == 3) {
      grp_complect_ = new QGroupBox(QStringLiteral("Комплектація"), panel);
      grp_complect_->setObjectName(QStringLiteral("grpComplect"));
      form->addRow(grp_complect_);
      auto* due = new QHBoxLayout;
      dtp_date_ = new QDateEdit(panel);
      dtp_date_->setObjectName(QStringLiteral("dtpDate"));
      dtp_date_->setCalendarPopup(true);
      dtp_date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
      dtp_time_ = new QTimeEdit(panel);
      dtp_time_->setObjectName(QStringLiteral("dtpTime"));
      dtp_time_->setDisplayFormat(QStringLiteral("hh:mm"));
      due->addWidget(dtp_date_);
      due->addWidget(dtp_time_);
      form->addRow(QStringLiteral("Зробити до"), due);
      cmb_priority_ = new QComboBox(panel);
      cmb_priority_->setObjectName(QStringLiteral("cmbPriority"));
      // The index is the priority: entry 0 is just the caption, and entries 1 to 3 stand at their
      // own numbers.
      cmb_priority_->addItems(
          {QStringLiteral("Пріоритет"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
      cmb_preorder_ = new QComboBox(panel);
      cmb_preorder_->setObjectName(QStringLiteral("cmbPreorder"));
      // The index is kept as preorder_status, 0 to 3, so the order of these entries must not
      // change.
      cmb_preorder_->addItems({QStringLiteral("Замовляти деталь не потрібно"),
                               QStringLiteral("Потрібно замовити деталь"), QStringLiteral("Деталь замовлено"),
                               QStringLiteral("Деталь отримано")});
      form->addRow(QStringLiteral("Пріоритет"), cmb_priority_);
      form->addRow(QStringLiteral("Замовити деталі"), cmb_preorder_);
    }
    form->addRow(QString::fromUtf8(kItemEdits[i].label), add(kItemEdits[i]));
  }
  for (const TEditField& field : kClientEdits) {
    QLineEdit* edit = add(field);
    // The string_view makes this a comparison of text; two const char pointers would be compared
    // by address.
    if (std::string_view(field.name) == "mdtPhone") {
      // The part after the semicolon makes "_" the sign for a digit not typed; eventFilter looks
      // for that same character.
      edit->setInputMask(QStringLiteral("+38 (000) 000-00-00;_"));
    }
    if (std::string_view(field.name) == "edtPassword") {
      // The client's device password is for the master: masked, shown on demand to who may see it.
      edit->setEchoMode(QLineEdit::Password);
      btn_show_password_ = new QPushButton(QStringLiteral("Показати"), panel);
      btn_show_password_->setObjectName(QStringLiteral("btnShowPassword"));
      connect(btn_show_password_, &QPushButton::clicked, this, &TdlgIncRepair::ShowPassword);
      auto* row = new QHBoxLayout;
      row->addWidget(edit, 1);
      row->addWidget(btn_show_password_);
      form->addRow(QString::fromUtf8(field.label), row);
      // The password already has its row together with the button, so the common addRow below must
      // not add it again.
      continue;
    }
    form->addRow(QString::fromUtf8(field.label), edit);
  }
  // The client's name is written with capitals.
  CapitalizeKeyPress(Edit(QStringLiteral("edtOwner")));
  return panel;
}

// Callers use the result at once, so a name passed here must be one from kItemEdits or
// kClientEdits. Renaming an entry there means changing its callers too.
QLineEdit* TdlgIncRepair::Edit(const QString& name) const {
  return findChild<QLineEdit*>(name);
}

void TdlgIncRepair::FormShow() {
  TfrmParentDlg::FormShow();
  // Without a screen the pointer is null and the dialog keeps its size. With 1920 by 1040
  // available it becomes 1536 by 832.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize size = screen->availableSize();
    resize(qRound(size.width() * kScreenShare), qRound(size.height() * kScreenShare));
  }
  // Masks the password at each showing, so what ShowPassword revealed does not carry over to the
  // next one.
  Edit(QStringLiteral("edtPassword"))->setEchoMode(QLineEdit::Password);
  earlier_->hide();
}

// --- completeness ----------------------------------------------------------------------------

void TdlgIncRepair::LoadComplectBoxes() {
  // One box for each item in the store, placed by hand, as the group has no layout. The box's text
  // is what Complect stores; the code serves for the object name and the hint.
  const std::vector<TComplectItem> items =
      TAcceptStore(Host()->fdbMain(), Host()->CachedeskID()).ComplectItems();
  int n = 0;
  int bottom = 0;
  for (const TComplectItem& item : items) {
    // Counted before use, so ComplectBoxPlace gets 1 for the first box.
    ++n;
    auto* box = new QCheckBox(Q(item.caption), grp_complect_);
    box->setObjectName(QStringLiteral("chbComplect") + Q(item.code));
    box->setToolTip(Q(item.code));
    const TBoxPlace place = ComplectBoxPlace(n, box->sizeHint().height());
    // The 16 pixels keep the boxes below the title of the group; the same shift goes into the
    // height below.
    box->move(place.left, place.top + 16);
    box->show();
    bottom = std::max(bottom, place.top + 16 + box->sizeHint().height());
    complect_boxes_.push_back(box);
  }
  // No layout reports the boxes' size to the form, so the group is told its height. If the lowest
  // box has top 40 and height 20, bottom is 76 and the minimum 84; with no items it is 8.
  grp_complect_->setMinimumHeight(bottom + 8);
}

// Joins the captions of the ticked boxes in the order they were loaded.
QString TdlgIncRepair::Complect() const {
  std::vector<std::string> ticked;
  for (const QCheckBox* box : complect_boxes_) {
    if (box->isChecked()) {
      ticked.push_back(box->text().toStdString());
    }
  }
  return Q(JoinComplect(ticked));
}

// Sets each box either way, so a box the value does not name is unticked. The whole caption must
// match; a piece without a box of that caption ticks nothing.
void TdlgIncRepair::SetComplect(const QString& value) {
  const std::vector<std::string> pieces = SplitComplect(value.toStdString());
  for (QCheckBox* box : complect_boxes_) {
    box->setChecked(std::find(pieces.begin(), pieces.end(), box->text().toStdString()) != pieces.end());
  }
}

// --- goods -----------------------------------------------------------------------------------

int TdlgIncRepair::TovarID() const {
  // A closed or empty list and a null ID all give 0, which the callers take as no goods chosen.
  const data::Field* id = fds_tovar_list_.Active() && !fds_tovar_list_.IsEmpty()
                              ? fds_tovar_list_.FindField("TOVAR_ID")
                              : nullptr;
  return id == nullptr || id->IsNull() ? 0 : static_cast<int>(id->AsInteger());
}

// Moves the list's current row, which is what TovarID reads; with the list closed nothing happens.
void TdlgIncRepair::SetTovarID(int tovar_id) {
  if (fds_tovar_list_.Active()) {
    fds_tovar_list_.Locate("TOVAR_ID", tovar_id);
  }
}

QString TdlgIncRepair::TovarCode() const {
  const data::Field* code = fds_tovar_list_.Active() && !fds_tovar_list_.IsEmpty()
                                ? fds_tovar_list_.FindField("TOVAR_CODE")
                                : nullptr;
  return code == nullptr || code->IsNull() ? QString() : Q(code->AsString());
}

// Looks for the code as a whole number, so "000123" finds the goods with code 123. Empty text, or
// text that is not a number, leaves the current row alone.
void TdlgIncRepair::SetTovarCode(const QString& code) {
  if (!code.isEmpty() && fds_tovar_list_.Active()) {
    bool number = false;
    const qlonglong value = code.toLongLong(&number);
    if (number) {
      fds_tovar_list_.Locate("TOVAR_CODE", fb::Value(fb::Numeric{value, 0}));
    }
  }
}

// The label is more than display: AddTovar, EditTovar and AddBookmark take the goods' name from
// it, though only when TovarID is above 0, so the placeholder is not passed on as a name.
void TdlgIncRepair::ShowTovarName() {
  const data::Field* name = fds_tovar_list_.Active() && !fds_tovar_list_.IsEmpty()
                                ? fds_tovar_list_.FindField("TOVAR_NAME")
                                : nullptr;
  lbl_tovar_name_->setText(name == nullptr || name->IsNull() ? QStringLiteral("Новий виріб")
                                                             : Q(name->AsString()));
}

// Rereads the goods from the database. The settings are saved before the refresh and loaded after
// it, and the row is chosen last, so that neither step can move the list off it. 0 asks for no
// particular row.
void TdlgIncRepair::ReadGoods(int select_tovar) {
  SaveSettings();
  fds_tovar_list_.FullRefresh();
  LoadSettings();
  if (select_tovar > 0) {
    SetTovarID(select_tovar);
  }
  edb_tovar_list_->setFocus();
}

void TdlgIncRepair::SelectGroups() {
  TAcceptStore store(Host()->fdbMain(), Host()->CachedeskID());
  // Nothing comes back when there is no chooser or when it returns no choice, and then all stays
  // as it was. An empty list of groups is still a choice and is stored.
  const std::optional<std::vector<int>> groups =
      services_.choose_groups ? services_.choose_groups(store.RepairGroups()) : std::nullopt;
  if (!groups) {
    return;
  }
  try {
    store.SetRepairGroups(*groups);
  } catch (const std::exception& error) {
    // A failed store is only logged; the list is reread all the same.
    WriteToLog(std::string("The repair groups were not stored: ") + error.what(), common::LogLevel::kNormal);
  }
  // TovarID is read before the refresh starts, so the goods chosen until now are looked up again
  // in the new list.
  ReadGoods(TovarID());
}

// Opens the goods card with ID 0 for new goods, handing it the group and name of the current goods
// as a start; with no current goods these are 0 and an empty name. The ID that comes back is
// selected in the reread list.
void TdlgIncRepair::AddTovar() {
  const int current = TovarID();
  const int group =
      current > 0 ? TAcceptStore(Host()->fdbMain(), Host()->CachedeskID()).FirstGroup(current) : 0;
  const std::optional<int> goods =
      services_.goods_card ? services_.goods_card(0, group, current > 0 ? lbl_tovar_name_->text() : QString())
                           : std::nullopt;
  if (goods) {
    ReadGoods(*goods);
  }
}

void TdlgIncRepair::EditTovar() {
  const int current = TovarID();
  if (current <= 0 || !services_.goods_card) {
    return;
  }
  const int group = TAcceptStore(Host()->fdbMain(), Host()->CachedeskID()).FirstGroup(current);
  // Tests whether the card returned a value, not what the value is; the same goods are selected
  // again afterwards.
  if (services_.goods_card(current, group, lbl_tovar_name_->text())) {
    ReadGoods(current);
  }
}

void TdlgIncRepair::DeleteTovar() {
  const int current = TovarID();
  if (current > 0) {
    TAcceptStore(Host()->fdbMain(), Host()->CachedeskID()).ArchiveGoods(current);
    // 0, because the goods just archived are not to be looked for again.
    ReadGoods(0);
  }
}

// --- bookmarks -------------------------------------------------------------------------------

void TdlgIncRepair::BookmarksRestore() {
  bookmarks_->Restore(TAcceptStore(Host()->fdbMain(), Host()->CachedeskID()).Bookmarks());
}

void TdlgIncRepair::AddBookmark() {
  const int current = TovarID();
  if (current <= 0) {
    return;
  }
  const QString name = lbl_tovar_name_->text();
  if (!gui::CurrentPrompter().ConfirmYesNo(QStringLiteral("Ви справді хочете додати в закладки товар '") +
                                           name + QStringLiteral("'?"))) {
    return;
  }
  // The store comes first: the panel shows the new bookmark only once the store has reported
  // success.
  if (TAcceptStore(Host()->fdbMain(), Host()->CachedeskID()).AddBookmark(current)) {
    bookmarks_->Add({current, name.toStdString()});
  }
}

// --- the item --------------------------------------------------------------------------------

QString TdlgIncRepair::TovarOwnerPhone() const {
  // Shown with its blanks: a digit not typed stays visible to the check of the number.
  return Q(PhoneOfMask(Edit(QStringLiteral("mdtPhone"))->displayText().toStdString()));
}

// MaskedPhone puts the stored number into the form of the edit's mask; TovarOwnerPhone goes the
// other way with PhoneOfMask.
void TdlgIncRepair::SetTovarOwnerPhone(const QString& phone) {
  Edit(QStringLiteral("mdtPhone"))->setText(Q(MaskedPhone(phone.toStdString())));
}

QDateTime TdlgIncRepair::RepairBefore() const {
  return QDateTime(dtp_date_->date(), dtp_time_->time());
}

void TdlgIncRepair::SetRepairBefore(const QDateTime& due) {
  dtp_date_->setDate(due.date());
  dtp_time_->setTime(due.time());
}

int TdlgIncRepair::Priority() const {
  // "Пріоритет" itself is no choice: it reads as 1.
  return std::max(1, cmb_priority_->currentIndex());
}

void TdlgIncRepair::SetPriority(int priority) {
  // Values outside the list go to its nearest end: 7 becomes 3 and -1 becomes 0. A 0 shows the
  // caption, which Priority reads back as 1.
  cmb_priority_->setCurrentIndex(std::clamp(priority, 0, 3));
}

bool TdlgIncRepair::TovarRepeat() const {
  return chb_repeat_->isChecked();
}

// setChecked sends no clicked signal, so RepeatClicked is called by hand. It may take the tick
// away again if there is no serial number.
void TdlgIncRepair::SetTovarRepeat(bool repeat) {
  chb_repeat_->setChecked(repeat);
  RepeatClicked();
}

// Fills the form from the latest order with the same serial number. Removing the tick changes no
// other field.
void TdlgIncRepair::RepeatClicked() {
  if (!chb_repeat_->isChecked()) {
    return;
  }
  QLineEdit* serial = Edit(QStringLiteral("edtSerial"));
  if (serial->text().isEmpty()) {
    gui::CurrentPrompter().Inform(QStringLiteral("Потрібно задати серійний номер виробу"));
    // The tick is taken back, since without a serial number there is nothing to search by;
    // setChecked does not lead back into this method.
    chb_repeat_->setChecked(false);
    return;
  }
  // Cleared before the search, so for a serial number without earlier orders these fields stay
  // empty and hold nothing of another client.
  for (const char* name : {"edtDefect", "edtOwner", "edtAddress"}) {
    Edit(QString::fromLatin1(name))->clear();
  }
  const std::optional<TSerialHistory> latest =
      TAcceptStore(Host()->fdbMain(), Host()->CachedeskID()).LatestOfSerial(serial->text().toStdString());
  if (!latest) {
    return;
  }
  SetTovarCode(Q(latest->tovar_code));
  Edit(QStringLiteral("edtDefect"))->setText(Q(latest->defect));
  Edit(QStringLiteral("edtOwner"))->setText(Q(latest->client_name));
  Edit(QStringLiteral("edtAddress"))->setText(Q(latest->client_address));
}

// Colours the serial number by its length, which must match exactly: with 10 wanted, 9 and 11
// characters both show red. The colour is a hint and blocks nothing here.
void TdlgIncRepair::SerialChanged() {
  QLineEdit* serial = Edit(QStringLiteral("edtSerial"));
  const common::TAppSettings* settings = Host()->CurrentSettings();
  const int wanted =
      settings != nullptr ? settings->BehaviourNode().GetIntByPath("increpair.lengthserial", 0) : 0;
  QPalette palette = serial->palette();
  palette.setColor(QPalette::Text, serial->text().size() == wanted ? QColor(Qt::black) : kWrongLength);
  serial->setPalette(palette);
}

// Fills the form in one of three ways: empty for a new order, partly from the item for a clone,
// and from the whole item otherwise. The first two return early, each with a fresh due date and no
// completeness ticked.
void TdlgIncRepair::Prepare(TAcceptMode mode, const TRepairItem& item) {
  const auto set = [this](const char* name, const std::string& text) {
    Edit(QString::fromLatin1(name))->setText(Q(text));
  };
  earlier_->hide();
  if (mode == TAcceptMode::kNew) {
    for (const char* name : {"edtSerial", "edtState", "edtDefect", "edtNote", "edtNoteNote", "edtOwner",
                             "edtAddress", "edtPassword", "edtCloudID", "mdtPhone"}) {
      Edit(QString::fromLatin1(name))->clear();
    }
    chb_repeat_->setChecked(false);
    SetComplect(QString());
    // Keeps the time of day: opened on 1 March at 10:30, the form proposes 15 March at 10:30.
    SetRepairBefore(QDateTime::currentDateTime().addDays(kDueDays));
    cmb_preorder_->setCurrentIndex(0);
    return;
  }
  if (mode == TAcceptMode::kClone) {
    // A clone without goods leaves the list on its current row.
    if (item.tovar_id > 0) {
      SetTovarID(item.tovar_id);
    }
    set("edtSerial", item.tovar_serial);
    set("edtState", item.tovar_state);
    set("edtDefect", item.defect);
    set("edtNote", item.note);
    set("edtNoteNote", item.note2);
    set("edtOwner", item.client_name);
    SetTovarOwnerPhone(Q(item.client_phone));
    // Ticked directly and not through SetTovarRepeat, whose RepeatClicked would clear the defect
    // and owner just copied from the item.
    chb_repeat_->setChecked(true);
    SetComplect(QString());
    SetRepairBefore(QDateTime::currentDateTime().addDays(kDueDays));
    return;
  }
  SetTovarID(item.tovar_id);
  set("edtSerial", item.tovar_serial);
  chb_repeat_->setChecked(false);
  set("edtState", item.tovar_state);
  set("edtDefect", item.defect);
  set("edtNote", item.note);
  set("edtNoteNote", item.note2);
  set("edtOwner", item.client_name);
  SetTovarOwnerPhone(Q(item.client_phone));
  set("edtAddress", item.client_address);
  set("edtPassword", item.client_password);
  set("edtCloudID", item.client_cloud_id);
  SetComplect(Q(item.complectation));
  // An item without a due date leaves the date and time edits as they are. Otherwise hours and
  // minutes are taken over, seconds are not.
  if (item.repair_before) {
    const fb::Timestamp& due = *item.repair_before;
    SetRepairBefore(
        QDateTime(QDate(due.date.year, due.date.month, due.date.day), QTime(due.time.hour, due.time.minute)));
  }
  SetPriority(item.priority);
  // The list has four entries, so the status is held within 0 to 3.
  cmb_preorder_->setCurrentIndex(std::clamp(item.preorder_status, 0, 3));
}

// Collects the form into a TRepairItem, the counterpart of Prepare; it checks nothing itself,
// which is left to btnOKClick.
TRepairItem TdlgIncRepair::Item() const {
  TRepairItem item;
  item.tovar_id = TovarID();
  item.tovar_serial = Trimmed(Edit(QStringLiteral("edtSerial")));
  item.tovar_state = Trimmed(Edit(QStringLiteral("edtState")));
  item.defect = Trimmed(Edit(QStringLiteral("edtDefect")));
  item.note = Trimmed(Edit(QStringLiteral("edtNote")));
  item.note2 = Trimmed(Edit(QStringLiteral("edtNoteNote")));
  item.client_name = Trimmed(Edit(QStringLiteral("edtOwner")));
  // Comes with the blanks of digits not typed, so that CheckRepairItem can tell an unfinished
  // number.
  item.client_phone = TovarOwnerPhone().toStdString();
  item.client_address = Trimmed(Edit(QStringLiteral("edtAddress")));
  // Not trimmed, unlike the other texts: blanks at either end may belong to the password.
  item.client_password = Edit(QStringLiteral("edtPassword"))->text().toStdString();
  item.client_cloud_id = Trimmed(Edit(QStringLiteral("edtCloudID")));
  item.complectation = Complect().toStdString();
  const QDateTime due = RepairBefore();
  // The due time goes to the minute, as the edit shows it; what follows the minutes is zero.
  item.repair_before = fb::Timestamp{{due.date().year(), due.date().month(), due.date().day()},
                                     {due.time().hour(), due.time().minute(), 0, 0}};
  item.priority = Priority();
  item.preorder_status = cmb_preorder_->currentIndex();
  item.repeat = chb_repeat_->isChecked();
  return item;
}

void TdlgIncRepair::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  // The form stays open on the field the order cannot go without.
  if (const std::optional<TItemProblem> problem = CheckRepairItem(Item())) {
    // Starts as the goods list, so the goods case needs no assignment; the other cases replace it
    // with the edit concerned.
    QWidget* field = edb_tovar_list_.get();
    switch (problem->field) {
      case TItemField::kGoods:
        break;
      case TItemField::kClient:
        field = Edit(QStringLiteral("edtOwner"));
        break;
      case TItemField::kDefect:
        field = Edit(QStringLiteral("edtDefect"));
        break;
      case TItemField::kPhone:
        field = Edit(QStringLiteral("mdtPhone"));
        break;
    }
    // The error carries both the widget and the message, so whoever catches it can lead the user
    // to the place.
    throw common::TInputError(field, Q(problem->message));
  }
}

void TdlgIncRepair::ShowPassword() {
  // Without a login service, or when it returns no rights, the password stays masked.
  const std::optional<int> rights = services_.login_rights ? services_.login_rights() : std::nullopt;
  if (rights && *rights >= kPasswordRights) {
    Edit(QStringLiteral("edtPassword"))->setEchoMode(QLineEdit::Normal);
  }
}

// --- scans and the earlier orders ------------------------------------------------------------

void TdlgIncRepair::ScanBarcode(const QString& code) {
  TfrmParentDlg::ScanBarcode(code);
  SetTovarCode(code);
}

void TdlgIncRepair::ScanOtherCode(const QString& code) {
  TfrmParentDlg::ScanOtherCode(code);
  // Other codes are taken as the item's serial number. Setting the text runs SerialChanged, but
  // brings no offer of earlier orders, which comes from key releases in the edit.
  Edit(QStringLiteral("edtSerial"))->setText(code);
}

// Watches the edits without taking events from them: each event still goes on to the base class,
// whose answer is returned.
bool TdlgIncRepair::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    // A click past the phone's blanks would leave the cursor where no digit goes.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // A selection made with the mouse is left alone, as moving the cursor would drop it.
    if (edit != nullptr && !edit->inputMask().isEmpty() && !edit->hasSelectedText()) {
      // With "+38 (067) 12_-__-__" the first blank is at 12, so a click at 16 brings the cursor
      // back to 12. A complete number has no blank, gives -1 and leaves the cursor where it is.
      const int blank = static_cast<int>(edit->displayText().indexOf(QLatin1Char('_')));
      if (blank >= 0 && edit->cursorPosition() > blank) {
        edit->setCursorPosition(blank);
      }
    }
  }
  if (event->type() == QEvent::KeyRelease) {
    // The offer follows the typing: any key hides it first.
    earlier_->hide();
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
      EditKeyUp(*edit);
    }
  }
  return TfrmParentDlg::eventFilter(watched, event);
}

// Only the owner and the serial number bring an offer. Each looks at its own text, and at five
// characters or fewer the offer is hidden.
void TdlgIncRepair::EditKeyUp(QLineEdit& edit) {
  QLineEdit* owner = Edit(QStringLiteral("edtOwner"));
  QLineEdit* serial = Edit(QStringLiteral("edtSerial"));
  if (&edit != owner && &edit != serial) {
    return;
  }
  const QString name = owner->text();
  const QString typed_serial = serial->text();
  if (&edit == serial && typed_serial.size() > kOfferAfter) {
    earlier_->OfferBySerial(edit, typed_serial);
  } else if (&edit == owner && name.size() > kOfferAfter) {
    earlier_->OfferByName(edit, name);
  } else {
    earlier_->hide();
  }
}

// Copies the order chosen in the offer into the form. What is copied depends on the edit the offer
// was made for: the owner's data always, the serial number and goods only when it came from the
// serial number.
void TdlgIncRepair::TakeEarlierOrder() {
  data::SqlDataSet& orders = earlier_->fdsPredictions();
  if (!orders.Active() || orders.IsEmpty()) {
    return;
  }
  const auto text = [&orders](const char* field) {
    const data::Field& f = orders.FieldByName(field);
    // A null column becomes empty text, so the edit is cleared and keeps no older value.
    return f.IsNull() ? QString() : Q(f.AsString());
  };
  if (earlier_->Caller() == Edit(QStringLiteral("edtSerial"))) {
    // Has to come first: RepeatClicked, called from there, clears the owner and address and may
    // fill them from the latest order, and the chosen order's values must be written after that.
    SetTovarRepeat(true);
    Edit(QStringLiteral("edtSerial"))->setText(text("TOVAR_SERIAL"));
    // An order without goods leaves the list on the current row.
    if (!orders.FieldByName("TOVAR_ID").IsNull()) {
      SetTovarID(static_cast<int>(orders.FieldByName("TOVAR_ID").AsInteger()));
    }
  }
  Edit(QStringLiteral("edtOwner"))->setText(text("CLIENT_NAME"));
  Edit(QStringLiteral("edtAddress"))->setText(text("CLIENT_ADDRESS"));
  SetTovarOwnerPhone(text("CLIENT_PHONE"));
  earlier_->hide();
  // The cursor goes to the first of these still empty, in this order, so the user can type on;
  // with all three filled it goes to the note.
  for (const char* name : {"edtState", "edtSerial", "edtDefect"}) {
    if (Edit(QString::fromLatin1(name))->text().isEmpty()) {
      Edit(QString::fromLatin1(name))->setFocus();
      return;
    }
  }
  Edit(QStringLiteral("edtNote"))->setFocus();
}

}  // namespace repair
