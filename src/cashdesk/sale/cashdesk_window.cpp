#include "cashdesk/sale/cashdesk_window.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

#include "base/format_float.h"
#include "cashdesk/sale/service_call.h"
#include "cashdesk/sale/wedge_scanner.h"
#include "common/core/shop/field_labels.h"
#include "fb/statement.h"
#include "gui/widgets/align_container.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/app/icons.h"
#include "gui/app/prompter.h"
#include "kelvarn/kelvarn_settings.h"

namespace cashdesk {
namespace {

// Line kinds offered in the PTYPE column.
const QStringList kLineKindKeys = {"1", "2", "3", "4", "5", "6"};
const QStringList kLineKinds = {"Стандартна позиція",
                                "Віртуальна позиція",
                                "Реальна позиція",
                                "Недоотримана позиція",
                                "Тара",
                                "Комплект"};

// Kyiv time, like the shift line and the fiscal documents.
QString ClockText() {
  const auto now = std::chrono::system_clock::now();
  const fb::Timestamp kyiv = KyivTime(now);
  return QString::asprintf("%02d.%02d.%04d %02d:%02d", kyiv.date.day, kyiv.date.month, kyiv.date.year,
                           kyiv.time.hour, kyiv.time.minute) +
         QString::fromStdString(KyivZoneNote(now));
}

}  // namespace

TfrmCashdesk::TfrmCashdesk(TCashdeskServices services, QWidget* parent)
    : common::TfrmHeadLines(QStringLiteral("TfrmCashdesk"), QStringLiteral("frmCashdesk"), parent),
      services_(std::move(services)),
      service_calls_(std::make_unique<TServiceCalls>(this)),
      wedge_scanner_(
          std::make_unique<TWedgeScanner>(this, [this](const QString& code) { ScanInput(code); })) {
  SetDefaultTitle(QStringLiteral("Чеки"));
  SetFieldLabels(CheckHeadLabels(), CheckLineLabels(), TLabelDefaults::kFromTheGrids);
  ConfigureHeaders();
  ConfigureContents();
  BuildControls();
  tmr_cashdesk_clock_.setInterval(10000);
  connect(&tmr_cashdesk_clock_, &QTimer::timeout, this, &TfrmCashdesk::ShowClock);
  FormCreate();
}

TfrmCashdesk::~TfrmCashdesk() = default;

void TfrmCashdesk::ConfigureHeaders() {
  ConfigureCheckHeads(fdsHeaders());
  fdsHeaders().on_new_record = [this](data::DataSet& heads) {
    heads.FieldByName("COMMITED").SetAsInteger(0);
    heads.FieldByName("DELETED").SetAsInteger(0);
  };
  fdsHeaders().before_post = [](data::DataSet& heads) {
    common::TfrmParentMain* main = common::ParentMainForm();
    heads.FieldByName("STORAGE").SetAsInteger(main->StorageID());
    heads.FieldByName("CACHEDESK").SetAsInteger(main->CachedeskID());
    if (main->ContractorID() >= 1) {
      heads.FieldByName("INT_CONTRAGENT").SetAsInteger(main->ContractorID());
    }
  };
}

void TfrmCashdesk::ConfigureContents() {
  ConfigureCheckLines(fdsContents());
  fdsContents().on_new_record = [](data::DataSet& lines) { lines.FieldByName("DELETED").SetAsInteger(0); };
  fdsContents().before_post = [this](data::DataSet&) { BeforeLinePost(); };
  fdsContents().after_post = [this](data::DataSet&) { AfterLinePost(); };
  fdsContents().after_scroll = [this](data::DataSet& lines) {
    if (lines.IsEmpty() || lines.FieldByName("ID").Value() != prev_serial_line_) {
      prev_serial_.clear();
    }
  };
}

void TfrmCashdesk::BuildControls() {
  spl_vertical_ = new QSplitter(Qt::Horizontal);
  spl_vertical_->setObjectName(QStringLiteral("splVertical"));
  edbHeaders()->setMinimumWidth(150);
  edbHeaders()->SetReadOnly(true);
  edbHeaders()->SetCellStyler([this](int row, int) { return HeaderStyle(row); });
  spl_vertical_->addWidget(edbHeaders());

  spl_horisontal_ = new QSplitter(Qt::Vertical);
  spl_horisontal_->setObjectName(QStringLiteral("splHorisontal"));
  edbContents()->SetCellStyler([this](int, int) { return LineStyle(); });
  connect(edbContents(), &gui::DataGrid::EllipsisClicked, this, [this](int, int) { ChooseLineCode(); });
  spl_horisontal_->addWidget(edbContents());
  spl_horisontal_->addWidget(BuildBottomPanel());
  spl_horisontal_->setStretchFactor(0, 3);
  spl_horisontal_->setStretchFactor(1, 2);
  spl_vertical_->addWidget(spl_horisontal_);
  spl_vertical_->setStretchFactor(0, 1);
  spl_vertical_->setStretchFactor(1, 3);
  // Wide enough for the number, time, sum and payment form of each check.
  spl_vertical_->setSizes({380, 1000});
  MainPanel()->AddChild(spl_vertical_, gui::Align::kClient);
}

void TfrmCashdesk::BuildFavourites() {
  common::TfrmParentMain* main = MainForm();
  TFavouritesPanel::TServices services;
  services.pick_goods = services_.pick_favourite;
  services.scan = [this](const QString& code) { ScanBarcode(code); };
  services.log = [main](const std::string& text) { main->WriteToLog(text, common::LogLevel::kDetail); };
  pnl_favourites_ = new TFavouritesPanel(
      TFavourites(main->fdbMain(), main->CachedeskID(), main->ClientIPAddress()), std::move(services));
  spl_horisontal_->addWidget(pnl_favourites_);
  spl_horisontal_->setStretchFactor(2, 0);
  connect(spl_horisontal_, &QSplitter::splitterMoved, this, [this] { FavRestore(); });
}

void TfrmCashdesk::FavRestore() {
  if (pnl_favourites_ != nullptr) {
    pnl_favourites_->FavRestore();
  }
}

void TfrmCashdesk::FavLogSave() const {
  if (pnl_favourites_ != nullptr) {
    pnl_favourites_->FavLogSave();
  }
}

QWidget* TfrmCashdesk::BuildBottomPanel() {
  pnl_bottom_ = new QWidget;
  pnl_bottom_->setObjectName(QStringLiteral("pnlBottom"));
  auto* rows = new QVBoxLayout(pnl_bottom_);
  auto* buttons = new QHBoxLayout;
  const auto add_button = [&](QPushButton*& button, const char* name, const QString& hint,
                              const QString& text) {
    button = new QPushButton(text, pnl_bottom_);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setMinimumSize(32, 32);
    buttons->addWidget(button);
  };
  add_button(btn_del_pos_, "btnDelPos", QStringLiteral("Видалити позицію з чека"), QStringLiteral("✕"));
  add_button(btn_refresh_weight_, "btnRefreshWeight", QStringLiteral("Отримати дані з ваги"),
             QStringLiteral("⚖"));
  add_button(btn_pay_with_bonus_, "btnPayWithBonus", QStringLiteral("Вказати спосіб оплати"),
             QStringLiteral("₴"));
  add_button(btn_print_fiscal_check_, "btnPrintFiscalCheck",
             QStringLiteral("Роздрукувати чек на фіскальному реєстраторі"), QString());
  // The printer glyph is missing from the usual fonts; the theme's icon is always there.
  btn_print_fiscal_check_->setIcon(gui::ThemeIcon("document-print"));
  connect(btn_del_pos_, &QPushButton::clicked, this, &TfrmCashdesk::DeleteLine);
  connect(btn_refresh_weight_, &QPushButton::clicked, this, &TfrmCashdesk::WeighLine);
  connect(btn_pay_with_bonus_, &QPushButton::clicked, this, [this] { btnPayWithBonusClick(); });
  connect(btn_print_fiscal_check_, &QPushButton::clicked, this, &TfrmCashdesk::btnPrintFiscalCheckClick);
  lbl_rest_now_ = new QLabel(QStringLiteral("Залишок"), pnl_bottom_);
  lbl_rest_now_->setObjectName(QStringLiteral("lblRestNow"));
  buttons->addSpacing(8);
  buttons->addWidget(lbl_rest_now_, 1);
  rows->addLayout(buttons);

  auto* reductions = new QHBoxLayout;
  auto* lbl_reduce = new QLabel(QStringLiteral("Знижка, грн"), pnl_bottom_);
  lbl_reduce->setObjectName(QStringLiteral("lblReduce"));
  edt_reduce_ = new QLineEdit(QStringLiteral("0,00"), pnl_bottom_);
  edt_reduce_->setObjectName(QStringLiteral("edtReduce"));
  auto* lbl_perc_reduce = new QLabel(QStringLiteral("Знижка, %"), pnl_bottom_);
  lbl_perc_reduce->setObjectName(QStringLiteral("lblPercReduce"));
  ede_perc_reduce_ = new QSpinBox(pnl_bottom_);
  ede_perc_reduce_->setObjectName(QStringLiteral("edePercReduce"));
  ede_perc_reduce_->setRange(0, 100);
  auto* lbl_payed = new QLabel(QStringLiteral("Оплачено:"), pnl_bottom_);
  lbl_payed->setObjectName(QStringLiteral("lblPayed"));
  edt_payed_ = new QLineEdit(QStringLiteral("0,00"), pnl_bottom_);
  edt_payed_->setObjectName(QStringLiteral("edtPayed"));
  // Digits and one decimal separator; a typed "." becomes ",".
  edt_payed_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[,.]?[0-9]*")), edt_payed_));
  connect(edt_payed_, &QLineEdit::textEdited, this, [this](QString text) {
    if (text.contains(QLatin1Char('.'))) {
      const int cursor = edt_payed_->cursorPosition();
      text.replace(QLatin1Char('.'), QLatin1Char(','));
      edt_payed_->setText(text);
      edt_payed_->setCursorPosition(cursor);
    }
    PayedTyped(text);
  });
  for (QWidget* widget : std::initializer_list<QWidget*>{lbl_reduce, edt_reduce_, lbl_perc_reduce,
                                                         ede_perc_reduce_, lbl_payed, edt_payed_}) {
    reductions->addWidget(widget);
  }
  reductions->addStretch(1);
  rows->addLayout(reductions);
  connect(edt_reduce_, &QLineEdit::editingFinished, this, [this] {
    if (showing_summary_) {
      return;
    }
    const std::optional<base::Currency> summ = base::TryStrToCurr(edt_reduce_->text().toStdString());
    if (summ) {
      ReduceBySumm(summ);
    }
  });
  connect(ede_perc_reduce_, &QSpinBox::valueChanged, this, [this](int percent) {
    if (!showing_summary_) {
      ReduceByPercent(percent);
    }
  });

  auto* totals = new QHBoxLayout;
  lbl_check_summ_ = new QLabel(QStringLiteral("Сума по чеку:"), pnl_bottom_);
  lbl_check_summ_->setObjectName(QStringLiteral("lblCheckSumm"));
  QFont big = lbl_check_summ_->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  lbl_check_summ_->setFont(big);
  lbl_rest_ = new QLabel(QStringLiteral("Решта:"), pnl_bottom_);
  lbl_rest_->setObjectName(QStringLiteral("lblRest"));
  lbl_rest_->setFont(big);
  totals->addWidget(lbl_check_summ_, 2);
  totals->addWidget(lbl_rest_, 1);
  rows->addLayout(totals);

  auto* status = new QHBoxLayout;
  lbl_shift_info_ = new QLabel(pnl_bottom_);
  lbl_shift_info_->setObjectName(QStringLiteral("lblShiftInfo"));
  txt_clock_ = new QLabel(pnl_bottom_);
  txt_clock_->setObjectName(QStringLiteral("txtClock"));
  status->addWidget(lbl_shift_info_, 1);
  status->addWidget(txt_clock_);
  rows->addLayout(status);
  rows->addStretch(1);
  return pnl_bottom_;
}

// --- start -----------------------------------------------------------------------------------

void TfrmCashdesk::InitChild() {
  DocumentType = kDocumentType;
  TfrmHeadLines::InitChild();
  ShowClock();
  IntCAgentDS = &fdsIntCagent();
  SetConvertDocs({2, 19, 16, 9});
  fdsContents().SetParam("SHOWDEL", 0);
  OpenDayHeaders();
  ApplyFieldLabels();
  AttachModels();
  LoadSettings();
  FillPickLists();
  AttachCellHandlers();
  ReadBehaviour();
  AddCloseCheckButton();
  BuildFavourites();
  BirthdayReminder();
  CreateFiscal();
  ListenToHeads();
  HeadsScrolled();
  tmr_cashdesk_clock_.start();
}

void TfrmCashdesk::ReadBehaviour() {
  const common::TAppSettings* settings = MainForm()->CurrentSettings();
  behaviour_ = settings == nullptr ? TCashdeskBehaviour()
                                   : ReadCashdeskBehaviour(settings->BehaviourNode().Node("cashdesk"));
  ApplyBehaviour();
}

void TfrmCashdesk::ApplyBehaviour() {
  edt_reduce_->setReadOnly(behaviour_.readonly_reduce);
  ede_perc_reduce_->setReadOnly(behaviour_.readonly_reduce);
  edt_reduce_->setVisible(behaviour_.visible_summ_reduce);
  ede_perc_reduce_->setVisible(behaviour_.visible_percent_reduce);
  lbl_rest_now_->setVisible(behaviour_.visible_rests);
  btn_pay_with_bonus_->setVisible(behaviour_.visible_bonus_button);
  const kelvarn::TKelvarnSettings& service = MainForm()->Kelvarn();
  btn_refresh_weight_->setVisible(service.Enabled && service.ScalesEnabled);
  btn_print_fiscal_check_->setVisible(service.Enabled && service.RROEnabled);
}

void TfrmCashdesk::AddCloseCheckButton() {
  if (!behaviour_.close_button_visible || btn_close_check_ != nullptr) {
    return;
  }
  btn_close_check_ = new QPushButton(QStringLiteral("Закрити чек"), pnl_bottom_);
  btn_close_check_->setObjectName(QStringLiteral("btnCloseCheck"));
  btn_close_check_->setFixedSize(200, 80);
  QFont font = lbl_check_summ_->font();
  font.setPointSize(20);
  btn_close_check_->setFont(font);
  btn_close_check_->setProperty("tag", behaviour_.close_button_user);
  if (auto* rows = qobject_cast<QVBoxLayout*>(pnl_bottom_->layout())) {
    rows->insertWidget(rows->count() - 1, btn_close_check_);
  }
  // Closing the check as that worker is the payment step's work.
  connect(btn_close_check_, &QPushButton::clicked, this,
          [this] { OpenScannedDocument(13, btn_close_check_->property("tag").toInt()); });
}

void TfrmCashdesk::OpenDayHeaders() {
  const QTime shift_time = [this] {
    const std::optional<fb::Time> time = Checks().CashShiftTime();
    return time ? QTime(time->hour, time->minute, time->second) : QTime();
  }();
  const QDate today = QDate::currentDate();
  if (shift_time.isValid() && QTime::currentTime() < shift_time) {
    OpenHeaders(today.addDays(-1), today);
  } else {
    OpenHeaders(today, today.addDays(1));
  }
}

void TfrmCashdesk::OpenHeaders(const QDate& start, const QDate& stop) {
  const auto date = [](const QDate& day) { return fb::Value(fb::Date{day.year(), day.month(), day.day()}); };
  fdsHeaders().Close();
  fdsHeaders().SetParam("START_DATE", date(start));
  fdsHeaders().SetParam("STOP_DATE", date(stop));
  fdsHeaders().SetParam("STORAGE", MainForm()->StorageID());
  fdsHeaders().SetParam("CACHEDESK", MainForm()->CachedeskID());
  fdsHeaders().SetParam("SHOWDEL", 0);
  fdsHeaders().Open();
  fdsHeaders().Last();
}

void TfrmCashdesk::FillPickLists() {
  SetPickList(*edbContents(), "PTYPE", kLineKindKeys, kLineKinds);
  TSaleLookups lookups = Lookups();
  SetPickList(*edbHeaders(), "CURRENCY", lookups.Currencies());
  SetPickList(*edbHeaders(), "PAY_FORM", lookups.PaymentForms());
}

void TfrmCashdesk::AttachCellHandlers() {
  const int code_column = edbContents()->ColumnIndex(QStringLiteral("TOVAR_CODE"));
  if (code_column >= 0) {
    edbContents()->UpdateColumn(code_column, [](gui::GridColumn& c) { c.ellipsis = true; });
  }
  // What the database fills in, and the keys the window sets itself, are not typed.
  for (const char* filled : {"TOVAR_NAME", "TOVAR_SECNAME", "INC_SUMM", "OUT_SUMM", "SLL_SUMM", "PDV_SUMM",
                             "RDC_SUMM", "OUT_PRICE", "INC_PRICE"}) {
    fdsContents().FieldByName(filled).set_read_only(true);
  }
  for (const char* key : {"ID", "CHECK_ID", "PAPER_POS"}) {
    const int column = edbContents()->ColumnIndex(QString::fromLatin1(key));
    if (column >= 0) {
      edbContents()->UpdateColumn(column, [](gui::GridColumn& c) { c.read_only = true; });
    }
  }
  data::Field& amount = fdsContents().FieldByName("AMOUNT");
  amount.set_valid_chars("0123456789+-*/Ee" + amount.format_settings().decimal_separator);
  amount.on_set_text = [this](data::Field& field, const std::string& text) { CellExpression(field, text); };
  amount.on_change = [this](data::Field&) { AmountChanged(); };
  data::Field& price = fdsContents().FieldByName("SLL_PRICE");
  price.on_set_text = [this](data::Field& field, const std::string& text) { CellExpression(field, text); };
  price.on_change = [this](data::Field&) {
    if (behaviour_.readonly_price) {
      fdsContents().Cancel();
    } else {
      fdsContents().Post();
    }
  };
  fdsContents().FieldByName("PERCREDUCE").on_change = [this](data::Field&) { fdsContents().Post(); };
  fdsContents().FieldByName("TOVAR_CODE").on_set_text = [this](data::Field&, const std::string& text) {
    TypedCode(text);
  };
  fdsContents().FieldByName("TOVAR_ID").on_set_text = [this](data::Field&, const std::string& text) {
    TypedTovarID(text);
  };
  fdsHeaders().FieldByName("NOTE").on_change = [this](data::Field&) { fdsHeaders().Post(); };
}

void TfrmCashdesk::LoadSettings() {
  TfrmHeadLines::LoadSettings();
  const int height = FormSettings().GetIntByPath("Aligns.Height", 0);
  if (height > 0 && spl_horisontal_ != nullptr) {
    spl_horisontal_->setSizes({height, std::max(spl_horisontal_->height() - height, 120)});
  }
}

void TfrmCashdesk::SaveSettings() {
  TfrmHeadLines::SaveSettings();
  const common::TSettingsNode form = FormSettings();
  if (!form.IsNil() && spl_horisontal_ != nullptr) {
    form.AddOrSetMapping("Aligns").SetValue("Height", edbContents()->height());
  }
}

void TfrmCashdesk::ReloadForm() {
  TfrmHeadLines::ReloadForm();
  SaveSettings();
  const int current = CheckID();
  fdsHeaders().Close();
  fdsHeaders().Open();
  LoadSettings();
  FillPickLists();
  fdsHeaders().Locate("ID", current);
}

void TfrmCashdesk::ProcessEvent(const QString& event_name, int event_count) {
  TfrmHeadLines::ProcessEvent(event_name, event_count);
  if (!fdsHeaders().Active() || !event_name.startsWith(QStringLiteral("out_check_")) ||
      Editing(fdsContents())) {
    return;
  }
  const int line = LineID();
  fdsHeaders().FullRefresh();
  if (fdsContents().Active()) {
    fdsContents().Locate("ID", line);
  }
}

void TfrmCashdesk::showEvent(QShowEvent* event) {
  TfrmHeadLines::showEvent(event);
  if (!fdsHeaders().Active()) {
    return;
  }
  if (Checks().CashPassedToday(MainForm()->StorageID(), MainForm()->CachedeskID()) && !cash_passed_) {
    SetCashPassed(true);
  }
  RefreshShiftInfo();
}

void TfrmCashdesk::SetCashPassed(bool passed) {
  cash_passed_ = passed;
  QPalette palette = txt_clock_->palette();
  palette.setColor(QPalette::WindowText, passed ? QColor(Qt::blue) : palette.color(QPalette::ButtonText));
  txt_clock_->setPalette(palette);
  if (!passed) {
    return;
  }
  SaveSettings();
  const QDate tomorrow = QDate::currentDate().addDays(1);
  OpenHeaders(tomorrow, tomorrow);
  LoadSettings();
  FillPickLists();
}

void TfrmCashdesk::ShowClock() {
  txt_clock_->setText(ClockText());
}

void TfrmCashdesk::keyReleaseEvent(QKeyEvent* event) {
  TfrmHeadLines::keyReleaseEvent(event);
  const bool ctrl_or_alt = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
  switch (event->key()) {
    case Qt::Key_I:
      if (!ctrl_or_alt) {
        return;
      }
      [[fallthrough]];
    case Qt::Key_F7:
      if (services_.pick_goods) {
        if (const std::optional<QString> code = services_.pick_goods()) {
          ScanInput(*code);
        }
      }
      return;
    case Qt::Key_F3:
    case Qt::Key_F6:
      if (CheckIsOpen()) {
        EditHead();
        fdsHeaders().FieldByName("PAY_FORM").SetAsInteger(event->key() == Qt::Key_F3 ? 1 : 3);
        fdsHeaders().Post();
      }
      return;
    case Qt::Key_F8:
      edt_payed_->setFocus();
      return;
    case Qt::Key_F9:
      CreateNewCheck();
      return;
    default:
      return;
  }
}

// --- helpers ---------------------------------------------------------------------------------

TCheckStore TfrmCashdesk::Checks() const {
  return TCheckStore(MainForm()->fdbMain(), MainForm()->ftrWrite());
}

TSaleLookups TfrmCashdesk::Lookups() const {
  return TSaleLookups(MainForm()->fdbMain(), MainForm()->ftrRead(), MainForm()->ftrWrite());
}

bool TfrmCashdesk::Editing(const data::SqlDataSet& dataset) const {
  return dataset.Active() && dataset.IsEditing();
}

bool TfrmCashdesk::CheckIsOpen() const {
  // No head, or one without the committed flag, is no open check.
  return IntField(fdsHeaders(), "COMMITED", -1) == 0 && IntField(fdsHeaders(), "DELETED") == 0 &&
         CheckID() > 0;
}

int TfrmCashdesk::ClientID() const {
  return IntField(fdsHeaders(), "EXT_CONTRAGENT");
}

int TfrmCashdesk::IntCagentOfCheck() const {
  return IntField(fdsHeaders(), "INT_CONTRAGENT");
}

int TfrmCashdesk::TovarID() const {
  return IntField(fdsContents(), "TOVAR_ID");
}

QString TfrmCashdesk::TovarName() const {
  return fdsContents().Active() && !fdsContents().IsEmpty()
             ? QString::fromStdString(fdsContents().FieldByName("TOVAR_NAME").AsString())
             : QString();
}

QString TfrmCashdesk::TovarSerial() const {
  return fdsContents().Active() && !fdsContents().IsEmpty()
             ? QString::fromStdString(fdsContents().FieldByName("SER_NUMB").AsString())
             : QString();
}

void TfrmCashdesk::EditHead() {
  if (!fdsHeaders().IsEditing()) {
    fdsHeaders().Edit();
  }
}

void TfrmCashdesk::RefreshHead() {
  if (fdsHeaders().Active() && !fdsHeaders().IsEmpty() && !fdsHeaders().IsEditing()) {
    fdsHeaders().Refresh();
  }
}

void TfrmCashdesk::HeadsScrolled() {
  if (CheckID() != shown_check_) {
    shown_check_ = CheckID();
    prev_serial_.clear();
  }
  ShowSummary();
  UpdateFiscalReceiptParams();
  lbl_rest_->clear();
  const bool open = CheckIsOpen();
  edbContents()->SetReadOnly(!open);
}

}  // namespace cashdesk
