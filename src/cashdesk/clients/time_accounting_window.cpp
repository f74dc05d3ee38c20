/*
 * Shows the running time sessions in an editable grid, with the current client's photo and tariff
 * facts beside it. The sessions dataset drives the rest: when its current row changes, a listener
 * reloads the photo and the detail dataset follows with a delay. Two small models turn raw seconds
 * and database numbers into display text and leave the stored values alone. Scanning a card
 * appends a session row, billing hands the current session to TimeToCheck, and the bonus button
 * runs a shared dialog. The grids get their models in LoadSettings, which does that only once the
 * sessions dataset is open.
 */
#include "cashdesk/clients/time_accounting_window.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "base/numbers/format_float.h"
#include "cashdesk/clients/time_accounting.h"
#include "cashdesk/clients/time_bonus_dialog.h"
#include "cashdesk/sale/side_grids.h"
#include "cashdesk/windows/window_classes.h"
#include "common/core/shop/field_labels.h"
#include "common/core/shop/money_fields.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/host/main_host.h"
#include "gui/app/icons.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/grid/grid_column.h"
#include "gui/grid/grid_view.h"
#include "gui/widgets/align_container.h"

namespace cashdesk {
namespace {

const QString kTitle = QStringLiteral("Облік часу");
// The photo is scaled to this width less 10, so 303 pixels, by a fixed sum and not by the label's
// real size. Change the panel's layout and this number together.
constexpr int kRightPanelWidth = 313;
constexpr int kPhotoHeight = 300;

// Read both by LoadSettings, which applies the labels to the live grid, and by AddOwnDefaults,
// which writes them as the form's defaults. A field added here reaches both.
constexpr common::TFieldLabel kSessionLabels[] = {
    {"ID", "ІД", false, 50},
    {"CLIENT_ID", "ІД клієнта", false, 60},
    {"CLIENT_ALIAS", "Клієнт", true, 200},
    {"CLIENT_CODE", "Код клієнта", true, 130},
    {"TIME_START", "Початок", true, 80},
    {"TIME_SPENT", "Пройшло секунд", false, 80},
    {"PRICE_ID", "ІД тарифу", false, 60},
    {"PRICE_NAME", "Тариф", true, 160},
    {"STATUS", "Статус", false, 50},
    {"NOTE", "Примітка", true, 160},
    {"SHIFT_DATE", "Дата", false, 90},
    {"TOTAL_TIME_REST", "Всього залишилось часу", false, 90},
    {"TOTAL_HOURS_REST", "Всього залишилось годин", true, 190},
    {"TIME_CALC", "Пройшло часу", true, 120},
    {"CHECK_ID", "ІД чека", false, 60},
};

constexpr common::TFieldLabel kInfoLabels[] = {
    {"OUT_DESC", "Параметр", true, 140},
    {"OUT_VALUE", "Значення", true, 140},
};

// The sessions as the grid shows them: the seconds of the rest and of the time used as hours and
// minutes.
class TSessionsModel : public gui::DataSetModel {
 public:
  using gui::DataSetModel::DataSetModel;

  // Only the display text changes. Editing and other roles still get the base model's value, so
  // nothing formatted here can be written back to the dataset.
  QVariant data(const QModelIndex& index, int role) const override {
    const QVariant value = gui::DataSetModel::data(index, role);
    // Null and empty values leave early because toInt would turn them into 0 and the grid would
    // show a time of zero where there is none.
    if (role != Qt::DisplayRole || !index.isValid() || value.isNull() || value.toString().isEmpty()) {
      return value;
    }
    const std::string& field = dataset()->GetField(index.column()).name();
    const int seconds = value.toString().toInt();
    if (field == "TOTAL_TIME_REST" || field == "TIME_CALC") {
      return QString::fromStdString(ClockTime(seconds));
    }
    // A card can hold more than a day, so this field must not wrap: 93600 seconds show as "26:00"
    // here, while ClockTime would give "02:00".
    if (field == "TOTAL_HOURS_REST") {
      return QString::fromStdString(HoursAndMinutes(seconds));
    }
    return value;
  }
};

// The client's information: the procedure writes its prices as text in the database's "60.00";
// they are shown in the desk's number format like every other amount.
class TInfoModel : public gui::DataSetModel {
 public:
  using gui::DataSetModel::DataSetModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const QVariant value = gui::DataSetModel::data(index, role);
    if (role != Qt::DisplayRole || !index.isValid() || value.isNull()) {
      return value;
    }
    const data::Field& field = dataset()->GetField(index.column());
    // Digits are needed on both sides of one single dot, so "60.00" and "-5.5" are reformatted,
    // while "60", "1:30" and "01.02.2000" stay as the procedure wrote them. The expression is
    // static, so it is built once and not for each cell painted.
    static const QRegularExpression kDatabaseNumber(QStringLiteral("^-?\\d+\\.\\d+$"));
    if (field.name() != "OUT_VALUE" || !kDatabaseNumber.match(value.toString()).hasMatch()) {
      return value;
    }
    return QString::fromStdString(
        base::FormatFloat(common::kMoneyDisplayFormat, value.toString().toDouble(), field.format_settings()));
  }
};

// The picture of a failed photo: what went wrong, and what to do.
QPixmap PhotoError(const QString& reason, const QSize& size) {
  QPixmap picture(size);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.drawText(20, 20, QStringLiteral("Помилка при завантаженні картинки: "));
  painter.drawText(20, 35, QStringLiteral("Невідомий формат зображення"));
  painter.drawText(20, 50, reason);
  painter.drawText(20, 65, QStringLiteral("Спробуйте задати картинку повторно."));
  return picture;
}

}  // namespace

// The models hold on to the datasets and the grids show the models, so the declaration order in
// the class matters: members are destroyed in reverse, grids first, then models, then datasets.
// The grids also get a Qt parent later, but they are gone before the QWidget base would delete its
// children.
TfrmTimeAcc::TfrmTimeAcc(TServices services, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmTimeAcc), QStringLiteral("frmTimeAcc"),
                              parent),
      services_(std::move(services)),
      active_clients_model_(std::make_unique<TSessionsModel>(fds_active_clients_)),
      add_info_model_(std::make_unique<TInfoModel>(fds_add_info_)),
      egr_active_clients_(NamedGrid("egrActiveClients")),
      egr_add_info_(NamedGrid("egrAddInfo")) {
  setWindowTitle(kTitle);
  ConfigureActiveSessions(fds_active_clients_);
  ConfigureTimeInfo(fds_add_info_);
  // The tariff facts wait until scrolling through the sessions ends, so holding an arrow key down
  // does not run the information query for every row passed. The scheduler that times the delay
  // has to outlive the dataset.
  data::MasterOptions wait;
  wait.wait_end_of_scroll = true;
  fds_add_info_.SetMaster(&fds_active_clients_, wait, &scheduler_);
  RegisterDataSet(fds_active_clients_);
  RegisterDataSet(fds_add_info_);
  // The photo has no dataset of its own, so it follows the current row through this listener. The
  // id is kept because the destructor needs it to unsubscribe.
  listener_ = fds_active_clients_.AddListener([this](const data::DataEvent& event) {
    if (event.kind == data::DataEvent::Kind::kCurrentChanged) {
      ShowPhoto();
    }
  });
  BuildControls();
  FormCreate();
}

TfrmTimeAcc::~TfrmTimeAcc() {
  // The callback captures this window and touches the photo label, so it must be gone before the
  // members start to be destroyed.
  fds_active_clients_.RemoveListener(listener_);
}

void TfrmTimeAcc::BuildControls() {
  pnl_right_ = new QWidget;
  pnl_right_->setObjectName(QStringLiteral("pnlRight"));
  auto* right = new QVBoxLayout(pnl_right_);
  right->setContentsMargins(2, 2, 2, 2);
  img_cagent_ = new QLabel(pnl_right_);
  img_cagent_->setObjectName(QStringLiteral("imgCagent"));
  img_cagent_->setAlignment(Qt::AlignCenter);
  img_cagent_->setFixedHeight(kPhotoHeight);
  img_cagent_->setToolTip(QStringLiteral("Двічі клацніть, щоб задати фото клієнта"));
  // QLabel has no double-click signal, so the window watches the label's events in eventFilter
  // instead.
  img_cagent_->installEventFilter(this);
  right->addWidget(img_cagent_);
  egr_add_info_->SetReadOnly(true);
  right->addWidget(egr_add_info_.get(), 1);

  pnl_bottom_ = new QWidget;
  pnl_bottom_->setObjectName(QStringLiteral("pnlBottom"));
  auto* buttons = new QHBoxLayout(pnl_bottom_);
  buttons->setContentsMargins(2, 2, 5, 2);
  // The hint serves as both caption and tooltip. The window is the context object of the
  // connection, so the action cannot run after the window is destroyed.
  const auto add = [&](const char* name, const QString& hint, const char* icon, auto action) {
    auto* button = new QPushButton(gui::ThemeIcon(icon), hint, pnl_bottom_);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    connect(button, &QPushButton::clicked, this, action);
    buttons->addWidget(button);
    return button;
  };
  add("btnMakeCheck", QStringLiteral("Розрахувати клієнта"), "emblem-default",
      [this] { btnMakeCheckClick(); });
  add("btnAddBonus", QStringLiteral("Нарахувати бонуси"), "list-add", [this] { btnAddBonusClick(); });
  buttons->addStretch(1);
  QPushButton* ok = add("btnOK", QStringLiteral("Закрити вікно і перейти до чеків"), "go-previous",
                        [this] { CloseWindow(); });
  ok->setDefault(true);

  MainPanel()->AddChild(pnl_bottom_, gui::Align::kBottom, 40);
  MainPanel()->AddChild(pnl_right_, gui::Align::kRight, kRightPanelWidth);
  MainPanel()->AddSplitter(gui::Align::kRight);
  MainPanel()->AddChild(egr_active_clients_.get(), gui::Align::kClient);
}

// The dataset is opened before LoadSettings, which otherwise returns before it attaches models and
// labels columns. The photo is asked for last; if the listener has already drawn it during the
// opening, ShowPhoto sees the same client and does nothing.
void TfrmTimeAcc::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  PrintingDS = &fds_active_clients_;
  fds_active_clients_.Open();
  LoadSettings();
  ShowPhoto();
}

void TfrmTimeAcc::LoadSettings() {
  TfrmParentChild::LoadSettings();
  // A stored layout without a title keeps the window's own.
  if (windowTitle().isEmpty()) {
    setWindowTitle(kTitle);
  }
  if (!fds_active_clients_.Active()) {
    return;
  }
  // Settings can be loaded more than once. The models are attached the first time only, while
  // labels, widths and read-only flags below are applied again on every load.
  if (egr_active_clients_->source_model() == nullptr) {
    egr_active_clients_->SetModel(active_clients_model_.get());
    egr_add_info_->SetModel(add_info_model_.get());
  }
  ApplyGridLabels(*egr_active_clients_, fds_active_clients_, kSessionLabels, FormSettings());
  ApplyGridLabels(*egr_add_info_, fds_add_info_, kInfoLabels, FormSettings());
  // The information's few names fit their column, whatever width the layout stored.
  if (const int names = egr_add_info_->ColumnIndex(QStringLiteral("OUT_DESC")); names >= 0) {
    egr_add_info_->SetDefaultColumnWidth(names, egr_add_info_->ColumnWidth(names));
  }
  // The values take what the names leave of the panel's fixed width.
  if (const int values = egr_add_info_->ColumnIndex(QStringLiteral("OUT_VALUE")); values >= 0) {
    egr_add_info_->view()->horizontalHeader()->setSectionResizeMode(values, QHeaderView::Stretch);
  }
  fds_active_clients_.FieldByName("TIME_START").set_display_format("hh:nn:ss");
  // What the database works out is not typed; a new row names its client by the card code.
  for (int i = 0; i < fds_active_clients_.FieldCount(); ++i) {
    // Only CLIENT_CODE and NOTE stay editable. A field without a column in the grid gives a
    // negative index and is skipped.
    const std::string& name = fds_active_clients_.GetField(i).name();
    const int column = egr_active_clients_->ColumnIndex(QString::fromStdString(name));
    if (column >= 0) {
      egr_active_clients_->UpdateColumn(
          column, [&](gui::GridColumn& c) { c.read_only = name != "CLIENT_CODE" && name != "NOTE"; });
    }
  }
}

// The grid names must equal those given to NamedGrid in the constructor, or the defaults would be
// stored under a name that no grid of this window has.
void TfrmTimeAcc::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrActiveClients", kSessionLabels);
  common::AddFieldLabelDefaults(form_node, "egrAddInfo", kInfoLabels);
}

void TfrmTimeAcc::showEvent(QShowEvent* event) {
  TfrmParentChild::showEvent(event);
  // Setting a fixed width pins both the minimum and the maximum, which holds the panel at the
  // width the photo is scaled for, whatever width it had before the window was shown.
  pnl_right_->setFixedWidth(kRightPanelWidth);
}

void TfrmTimeAcc::ReloadForm() {
  TfrmParentChild::ReloadForm();
  fds_active_clients_.FullRefresh();
}

// Returns 0 for a closed or empty dataset and for a row whose client is still null, such as a new
// row before its card code is posted. Callers treat 0 as nothing to show or change.
int TfrmTimeAcc::ClientID() const {
  if (!fds_active_clients_.Active() || fds_active_clients_.IsEmpty()) {
    return 0;
  }
  const data::Field& client = fds_active_clients_.FieldByName("CLIENT_ID");
  return client.IsNull() ? 0 : static_cast<int>(client.AsInteger());
}

// A row being edited is given up first, so an unsaved note is lost in favour of the scan. The new
// row carries the card code alone; the view finds the client from it.
void TfrmTimeAcc::ScanBarcode(const QString& code) {
  if (fds_active_clients_.IsEditing()) {
    fds_active_clients_.Cancel();
  }
  fds_active_clients_.Append();
  fds_active_clients_.FieldByName("CLIENT_CODE").SetAsString(code.toStdString());
  try {
    fds_active_clients_.Post();
  } catch (...) {
    // A refused card must not leave the half-made row in the grid, still in edit mode. The error
    // goes on to the caller, which is where it can be reported.
    fds_active_clients_.Cancel();
    throw;
  }
}

void TfrmTimeAcc::btnMakeCheckClick() {
  // A row in edit mode may be a new one that has no session in the database yet, so billing waits
  // until it is posted or cancelled.
  if (!fds_active_clients_.Active() || fds_active_clients_.IsEmpty() || fds_active_clients_.IsEditing()) {
    return;
  }
  common::TMainHost* main = Host();
  const int session = static_cast<int>(fds_active_clients_.FieldByName("ID").AsInteger());
  const int check = TimeToCheck(main->fdbMain(), session, TimeCheckUser(main->UserID()), main->StorageID(),
                                main->CachedeskID());
  main->WriteToLog("Session " + std::to_string(session) + " billed into check " + std::to_string(check),
                   common::LogLevel::kDetail);
  // The check is already committed by TimeToCheck at this point. If showing it fails, the window
  // stays open, and billing the same session again leads to the same check and not to a second
  // one.
  main->ShowDocument(check, kDocumentType, 0, 0, -1);
  CloseWindow();
}

void TfrmTimeAcc::btnAddBonusClick() {
  TdlgAddTimeBonus* dialog = services_.bonus_dialog;
  if (dialog == nullptr) {
    return;
  }
  // The dialog is shared and not owned here, so it still holds the last client, hours and password
  // until it is reset.
  dialog->Reset();
  // The supplied run_modal replaces exec when it is set, and its result must mean the same: true
  // for accepted. The sessions are read again only then, because the hours left on a card may have
  // changed.
  if (services_.run_modal ? services_.run_modal(*dialog) : dialog->exec() == QDialog::Accepted) {
    fds_active_clients_.FullRefresh();
  }
}

void TfrmTimeAcc::ShowPhoto() {
  const int client = ClientID();
  // Two sessions of one client, or a refresh that lands on the same client, do not read the photo
  // again. The field starts at -1, which ClientID does not give for an empty window, so the first
  // call gets through.
  if (client == photo_client_) {
    return;
  }
  photo_client_ = client;
  img_cagent_->clear();
  if (client <= 0) {
    return;
  }
  const std::string bytes = ClientPhoto(Host()->fdbMain(), client);
  // Content of zero or one byte counts as no photo and shows the hint; anything longer is handed
  // to the image decoder.
  if (bytes.size() < 2) {
    img_cagent_->setText(QStringLiteral("Фото немає.\nДвічі клацніть, щоб задати фото клієнта."));
    return;
  }
  QPixmap picture;
  if (!picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()))) {
    img_cagent_->setPixmap(PhotoError(QStringLiteral("Фото клієнта не вдалося прочитати."),
                                      QSize(kRightPanelWidth - 10, kPhotoHeight)));
    return;
  }
  // The picture is fitted into 303 by 300 without distortion: one of 1200 by 900 becomes 303 by
  // 227, one of 900 by 1200 becomes 225 by 300.
  img_cagent_->setPixmap(picture.scaled(QSize(kRightPanelWidth - 10, kPhotoHeight), Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation));
}

void TfrmTimeAcc::imgCagentDblClick() {
  const int client = ClientID();
  if (client <= 0) {
    return;
  }
  gui::FileQuestion question;
  question.caption = QStringLiteral("Фото клієнта");
  question.filter = QStringLiteral("Зображення (*.jpg *.jpeg *.png *.bmp)|*.jpg;*.jpeg;*.png;*.bmp");
  const std::optional<QString> file = gui::CurrentPrompter().OpenFile(question);
  if (!file) {
    return;
  }
  QFile photo(*file);
  if (!photo.open(QIODevice::ReadOnly)) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалося прочитати файл ") + *file);
    return;
  }
  const QByteArray bytes = photo.readAll();
  // The file's bytes are stored unchanged, in their original format and size. Decoding and scaling
  // happen only when the photo is shown.
  StoreClientPhoto(Host()->fdbMain(), client, bytes.toStdString());
  // The client is still the same, so without this reset ShowPhoto would return early and keep the
  // old picture on screen.
  photo_client_ = -1;
  ShowPhoto();
}

bool TfrmTimeAcc::eventFilter(QObject* watched, QEvent* event) {
  if (watched == img_cagent_ && event->type() == QEvent::MouseButtonDblClick) {
    imgCagentDblClick();
    // True ends the handling of the double click here. Other events of the label go on to the base
    // class.
    return true;
  }
  return TfrmParentChild::eventFilter(watched, event);
}

}  // namespace cashdesk
