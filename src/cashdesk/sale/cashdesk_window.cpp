/*
 * Joins the check list, the current check's lines, the payment panel and the favourites into one
 * sale window and routes keys, scans, button clicks and database events between them. Work on
 * lines goes to lines_, closing to closing_ and head fields to check_, and these call back through
 * the function tables that LinesSteps and ClosingSteps fill. The row current in fdsHeaders is the
 * shared state: HeadsScrolled brings the panel and the lines grid in step with it. The constructor
 * only wires the parts and lays out the panes; InitChild then opens the day, loads the layout and
 * adds what needs settings or the database, in an order that matters. Before the list is reopened
 * or the current check is left, a pending line edit or the layout is saved first.
 */
#include "cashdesk/sale/cashdesk_window.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>

#include "cashdesk/sale/check/check_bottom_panel.h"
#include "cashdesk/sale/check_styles.h"
#include "cashdesk/sale/lines/favourites_panel.h"
#include "cashdesk/sale/lines/sale_lines_sql.h"
#include "cashdesk/sale/lines/wedge_scanner.h"
#include "cashdesk/windows/window_classes.h"
#include "common/core/shop/field_labels.h"
#include "common/ui/host/main_hardware.h"
#include "common/ui/host/main_host.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/absorbing_splitter.h"
#include "gui/widgets/align_container.h"
#include "kelvarn/kelvarn_settings.h"

namespace cashdesk {
namespace {

// Position of the favourites in spl_horisontal_, after the lines (0) and the bottom panel (1). It
// holds only while BuildControls and BuildFavourites add the widgets in that order.
constexpr int kFavouritesPane = 2;
// The lines' height until the layout stores one (the default configuration's).
constexpr int kDefaultLinesHeight = 400;

// Line kinds offered in the PTYPE column.
const QStringList kLineKindKeys = {"1", "2", "3", "4", "5", "6"};
// Paired with kLineKindKeys by position: key "5" shows the fifth text, "Тара". Both lists must
// grow together and in the same order.
const QStringList kLineKinds = {"Стандартна позиція",
                                "Віртуальна позиція",
                                "Реальна позиція",
                                "Недоотримана позиція",
                                "Тара",
                                "Комплект"};

// Adds the sale window's own rules to the common head setup. A new record starts as open and not
// deleted. The storage and cash desk are stamped on each post, not just the first, so a head
// edited here takes this workstation's values.
void ConfigureSaleHeads(data::SqlDataSet& heads) {
  ConfigureCheckHeads(heads);
  heads.on_new_record = [](data::DataSet& record) {
    record.FieldByName("COMMITED").SetAsInteger(0);
    record.FieldByName("DELETED").SetAsInteger(0);
  };
  heads.before_post = [](data::DataSet& record) {
    common::TMainHost* main = &common::MainHost();
    record.FieldByName("STORAGE").SetAsInteger(main->StorageID());
    record.FieldByName("CACHEDESK").SetAsInteger(main->CachedeskID());
    // An id below 1 means no contractor is set, and the record then keeps the INT_CONTRAGENT it
    // has.
    if (main->ContractorID() >= 1) {
      record.FieldByName("INT_CONTRAGENT").SetAsInteger(main->ContractorID());
    }
  };
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here.
// pnl_bottom_ therefore has to be declared ahead of lines_ and closing_, which dereference it, and
// dialogs_ ahead of both, since the step tables copy from it. The lambdas capture only this and
// read the members when they are called.
TfrmCashdesk::TfrmCashdesk(common::TMainHardware& hardware, TSaleDialogs dialogs, QWidget* parent)
    : common::TfrmHeadLines(QLatin1String(window_class::kTfrmCashdesk), QStringLiteral("frmCashdesk"),
                            parent),
      hardware_(hardware),
      dialogs_(std::move(dialogs)),
      devices_(
          *this, hardware_, [this] { return dialogs_.Login(); }, [this] { return list_.CashPassed(); }),
      wedge_scanner_(std::make_unique<TWedgeScanner>(this, [this](const QString& code) { ScanInput(code); })),
      pnl_bottom_(new TCheckBottomPanel(BottomPanelActions(), this)),
      lines_(*this, *edbContents(), check_, behaviour_, stores_, totals_, *pnl_bottom_, LinesSteps()),
      closing_(check_, lines_, stores_, totals_, *pnl_bottom_, behaviour_, hardware_.Kelvarn(), devices_,
               ClosingSteps()) {
  SetDefaultTitle(QStringLiteral("Чеки"));
  SetFieldLabels(CheckHeadLabels(), CheckLineLabels(), TLabelDefaults::kFromTheGrids);
  ConfigureSaleHeads(fdsHeaders());
  // A head posted here was read back by its post.
  fdsHeaders().after_post = [this](data::DataSet&) { ReadListChanges(CheckID()); };
  UseLines(lines_.DataSet());
  lines_.ConfigureDataset();
  BuildControls();
  FormCreate();
}

// The body runs before the members are destroyed, so the lines' dataset still exists while the
// view lets go of it.
TfrmCashdesk::~TfrmCashdesk() {
  DropLinesView();
}

// Called from the initialiser list, when later members do not exist yet. It may therefore only
// store closures over this and must not read those members itself.
TCheckBottomPanel::TActions TfrmCashdesk::BottomPanelActions() {
  TCheckBottomPanel::TActions actions;
  actions.delete_line = [this] { DeleteLine(); };
  actions.weigh = [this] { WeighLine(); };
  actions.choose_payment = [this] { btnPayWithBonusClick(); };
  actions.print_fiscal_check = [this] { btnPrintFiscalCheckClick(); };
  // Closing the check as that worker is the payment step's work.
  actions.close_check_as = [this](int user_id) { OpenScannedDocument(13, user_id); };
  actions.reduce_by_summ = [this](base::Currency summ) { ReduceBySumm(summ); };
  actions.reduce_by_percent = [this](int percent) { ReduceByPercent(percent); };
  actions.payed_typed = [this](const QString& candidate) { PayedTyped(candidate); };
  return actions;
}

TSaleLines::TWindowSteps TfrmCashdesk::LinesSteps() {
  TSaleLines::TWindowSteps steps;
  steps.new_check = [this] { CreateNewCheck(); };
  steps.read_list_changes = [this](int own) { ReadListChanges(own); };
  steps.save_layout = [this] { SaveSettings(); };
  steps.load_layout = [this] { LoadSettings(); };
  steps.scan = [this](const QString& code) { ScanBarcode(code); };
  steps.read_scales = [this] { return devices_.ReadScales(); };
  // Copied now, unlike the closures above, which look things up at call time. A run_modal put into
  // dialogs_ later would not reach lines_.
  steps.run_modal = dialogs_.run_modal;
  return steps;
}

TCheckClosing::TWindowSteps TfrmCashdesk::ClosingSteps() {
  TCheckClosing::TWindowSteps steps;
  steps.login = [this] { return dialogs_.Login(); };
  steps.run_modal = dialogs_.run_modal;
  steps.new_check = [this] { CreateNewCheck(); };
  // Reuses the scroll handler to refresh the panel. For the check already shown it keeps the typed
  // payment and recomputes the change.
  steps.show_check = [this] { HeadsScrolled(); };
  return steps;
}

void TfrmCashdesk::BuildControls() {
  spl_vertical_ = new QSplitter(Qt::Horizontal);
  spl_vertical_->setObjectName(QStringLiteral("splVertical"));
  edbHeaders()->setMinimumWidth(150);
  edbHeaders()->SetReadOnly(true);
  edbHeaders()->SetCellStyler([this](int row, int) {
    // The grid may ask for a row the dataset no longer has, or does not have yet; such a row gets
    // the plain style instead of a read past the records.
    if (row < 0 || row >= fdsHeaders().RecordCount()) {
      return gui::CellStyle();
    }
    return CheckHeadStyle(behaviour_, [this, row](const char* field) { return HeadValueAt(row, field); });
  });
  spl_vertical_->addWidget(edbHeaders());

  // The lines and the panel below them keep their heights, the favourites take what a window's size
  // adds or takes away: the panel's buttons stay where they were.
  spl_horisontal_ = new gui::AbsorbingSplitter(Qt::Vertical, kFavouritesPane);
  spl_horisontal_->setObjectName(QStringLiteral("splHorisontal"));
  // The row and column are ignored because the style comes from the check's head: all lines of one
  // check look alike.
  edbContents()->SetCellStyler([this](int, int) { return CheckLineStyle(fdsHeaders()); });
  connect(edbContents(), &gui::DataGrid::EllipsisClicked, this, [this](int, int) { lines_.ChooseCode(); });
  spl_horisontal_->addWidget(edbContents());
  spl_horisontal_->addWidget(pnl_bottom_);
  spl_horisontal_->setStretchFactor(0, 3);
  spl_horisontal_->setStretchFactor(1, 2);
  spl_vertical_->addWidget(spl_horisontal_);
  spl_vertical_->setStretchFactor(0, 1);
  spl_vertical_->setStretchFactor(1, 3);
  // Wide enough for the buyer, number, time and sum of each check.
  spl_vertical_->setSizes({430, 1000});
  MainPanel()->AddChild(spl_vertical_, gui::Align::kClient);
}

// Runs from InitChild rather than BuildControls because the favourites need the main database and
// this cash desk's id. Until then pnl_favourites_ is null, which is what the checks in FavRestore,
// FavLogSave and KeepPaneHeights are for.
void TfrmCashdesk::BuildFavourites() {
  common::TMainHost* main = Host();
  TFavouritesPanel::TServices services;
  services.pick_goods = dialogs_.pick_favourite;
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

// --- start -----------------------------------------------------------------------------------

void TfrmCashdesk::InitChild() {
  // Set ahead of the base class's InitChild, so that the type is already in place while that runs.
  DocumentType = kDocumentType;
  TfrmHeadLines::InitChild();
  pnl_bottom_->StartClock();
  IntCAgentDS = &fdsIntCagent();
  SetConvertDocs({2, 19, 16, 9});
  lines_.ShowDeleted(false);
  list_.OpenDay();
  ApplyFieldLabels();
  // Amounts without trailing zeros; money takes its kopecks with the models.
  fdsContents().FieldByName("AMOUNT").set_display_format("0.###");
  fdsHeaders().FieldByName("DOC_TIME").set_display_format(kCheckTimeFormat);
  // The display formats above are set before the models are attached, and the layout is loaded
  // only after that.
  AttachModels();
  LoadSettings();
  FillPickLists();
  AttachCellHandlers();
  // Has to come before the close button and the favourites are built: the test below reads
  // behaviour_, which holds defaults until now.
  ReadBehaviour();
  if (behaviour_.close_button_visible) {
    pnl_bottom_->AddCloseCheckButton(behaviour_.close_button_user);
  }
  BuildFavourites();
  // The call inside LoadSettings above did nothing, as the favourites pane did not exist yet. Now
  // that all three panes are there, the stored height can be applied.
  KeepPaneHeights();
  buyer_.RemindBirthdays();
  devices_.Create();
  ListenToHeads();
  // Called once by hand so that the panel and the lines grid match the check the list opened on,
  // without waiting for the cashier to move.
  HeadsScrolled();
}

void TfrmCashdesk::ReadBehaviour() {
  const common::TAppSettings* settings = Host()->CurrentSettings();
  // Without settings the window runs on the default behaviour instead of failing.
  behaviour_ = settings == nullptr ? TCashdeskBehaviour()
                                   : ReadCashdeskBehaviour(settings->BehaviourNode().Node("cashdesk"));
  const kelvarn::TKelvarnSettings& service = hardware_.Kelvarn();
  // The scales and the fiscal register each need their own flag and the service's as well: with
  // Enabled off both are reported as absent, whatever their flags say.
  pnl_bottom_->ApplyBehaviour(behaviour_, service.Enabled && service.ScalesEnabled,
                              service.Enabled && service.RROEnabled);
}

// Repeated in ReloadForm and SetCashPassed after the list is reopened and the layout loaded.
void TfrmCashdesk::FillPickLists() {
  SetPickList(*edbContents(), "PTYPE", kLineKindKeys, kLineKinds);
  TSaleLookups lookups = Lookups();
  SetPickList(*edbHeaders(), "CURRENCY", lookups.Currencies());
  SetPickList(*edbHeaders(), "PAY_FORM", lookups.PaymentForms());
}

void TfrmCashdesk::AttachCellHandlers() {
  const int code_column = edbContents()->ColumnIndex(QStringLiteral("TOVAR_CODE"));
  // A negative index means the grid has no such column, and the step is skipped.
  if (code_column >= 0) {
    edbContents()->UpdateColumn(code_column, [](gui::GridColumn& c) { c.ellipsis = true; });
  }
  // The keys the window sets itself are not typed.
  for (const char* key : {"ID", "CHECK_ID", "PAPER_POS"}) {
    const int column = edbContents()->ColumnIndex(QString::fromLatin1(key));
    if (column >= 0) {
      edbContents()->UpdateColumn(column, [](gui::GridColumn& c) { c.read_only = true; });
    }
  }
  lines_.AttachFieldRules();
  // A changed note is posted at once, so it needs no separate save. The post also runs
  // before_post, which stamps the head, and after_post, which reads the list's changes.
  fdsHeaders().FieldByName("NOTE").on_change = [this](data::Field&) { fdsHeaders().Post(); };
}

void TfrmCashdesk::LoadSettings() {
  TfrmHeadLines::LoadSettings();
  KeepPaneHeights();
}

// Splits the height between the lines, the panel and the favourites. A stored 320 with current
// panes of 500 and 150 gives 320, 150 and 0. With nothing stored and panes not laid out yet, the
// lines get 400 and the panel its size hint. The 0 asks for no height of its own for the
// favourites, which take up the rest.
void TfrmCashdesk::KeepPaneHeights() {
  if (spl_horisontal_ == nullptr || pnl_favourites_ == nullptr) {
    return;
  }
  // Without a stored height the panes keep what they have, once they have any.
  const QList<int> now = spl_horisontal_->sizes();
  const int stored = FormSettings().GetIntByPath("Aligns.Height", 0);
  const int lines = stored > 0 ? stored : (now[0] > 0 ? now[0] : kDefaultLinesHeight);
  spl_horisontal_->SetPaneSizes({lines, now[1] > 0 ? now[1] : pnl_bottom_->sizeHint().height(), 0});
}

void TfrmCashdesk::SaveSettings() {
  TfrmHeadLines::SaveSettings();
  const common::TSettingsNode form = FormSettings();
  if (!form.IsNil() && spl_horisontal_ != nullptr) {
    // This is the value KeepPaneHeights reads back as Aligns.Height, so the two names must stay
    // the same.
    form.AddOrSetMapping("Aligns").SetValue("Height", edbContents()->height());
  }
}

void TfrmCashdesk::ReloadForm() {
  TfrmHeadLines::ReloadForm();
  // The layout is saved before the list is reread, because LoadSettings below would otherwise
  // bring back an older one.
  SaveSettings();
  // Kept as an id because a row position may point to another check after rereading. Locate
  // returns to it at the end.
  const int current = CheckID();
  list_.Reread();
  LoadSettings();
  FillPickLists();
  fdsHeaders().Locate("ID", current);
}

void TfrmCashdesk::ProcessEvent(const QString& event_name, int event_count) {
  TfrmHeadLines::ProcessEvent(event_name, event_count);
  // While a line is being edited the event is dropped here, after the base class has had it, so
  // rereading does not disturb the typing. CreateNewCheck reads the changes again later.
  if (!fdsHeaders().Active() || !event_name.startsWith(QStringLiteral("out_check_")) || lines_.Editing()) {
    return;
  }
  ReadListChanges();
}

// The argument is the id of a check this window has just posted, as after_post passes it;
// ProcessEvent passes none. Lines are reread only if the current check is reported as changed and
// no line is being edited.
void TfrmCashdesk::ReadListChanges(std::optional<int> own) {
  if (list_.ReadChanges(own).current && lines_.DataSet().Active() && !lines_.Editing()) {
    // Another workstation changed the current check: its lines may have changed too.
    lines_.ReadAll();
  }
}

void TfrmCashdesk::showEvent(QShowEvent* event) {
  TfrmHeadLines::showEvent(event);
  // F9 and a scan belong to the check's lines, whatever control comes first in the chain.
  if (!shown_once_) {
    shown_once_ = true;
    edbContents()->setFocus();
  }
  if (!fdsHeaders().Active()) {
    return;
  }
  // The condition tests whether there is an answer, not its value: nothing means the cash was not
  // handed over today, while false means it was, with later checks still counted for today.
  // CashPassed keeps a second showing from repeating the step.
  if (const std::optional<bool> tomorrow =
          Checks().HandedOverToday(Host()->StorageID(), Host()->CachedeskID());
      tomorrow && !CashPassed()) {
    SetCashPassed(true, *tomorrow);
  }
  RefreshShiftInfo();
}

void TfrmCashdesk::SetCashPassed(bool passed, bool tomorrow) {
  list_.SetCashPassed(passed);
  pnl_bottom_->MarkCashPassed(passed);
  // The checks that follow are written in today's day unless they count for tomorrow (the database
  // dates them so): the list shows the day they are written in.
  if (!passed || !tomorrow) {
    return;
  }
  // Opening another day reopens the list, so the layout is saved before it and restored after it,
  // and the pick lists are filled anew.
  SaveSettings();
  list_.OpenTomorrow();
  LoadSettings();
  FillPickLists();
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
      if (dialogs_.pick_goods) {
        if (const std::optional<QString> code = dialogs_.pick_goods()) {
          // The picked code takes the same way as one read by the wedge scanner. A cancelled
          // picker yields no code and changes nothing.
          ScanInput(*code);
        }
      }
      return;
    case Qt::Key_F3:
    case Qt::Key_F6:
      // F3 writes payment form 1 and F6 form 3. A closed check keeps the form it has.
      if (CheckIsOpen()) {
        check_.Write({{"PAY_FORM", event->key() == Qt::Key_F3 ? 1 : 3}});
      }
      return;
    case Qt::Key_F8:
      pnl_bottom_->edtPayed()->setFocus();
      return;
    case Qt::Key_F9:
      CreateNewCheck();
      return;
    default:
      return;
  }
}

// --- the check list --------------------------------------------------------------------------

void TfrmCashdesk::CreateNewCheck() {
  // Refused before anything of the sale is booked: closed, its cash and stock would count for a check
  // that no fiscal shift can take.
  if (devices_.NoShiftAfterHandover()) {
    Refuse(
        QStringLiteral("Не можна відкривати фіскальну зміну після того як ви здали касу.\r\n"
                       "Продавати на цій касі можна буде наступного дня, коли відкриється нова "
                       "фіскальна зміна."));
  }
  // Stays empty unless strict_new_check asks for a login. A cancelled login leaves before anything
  // is posted or appended, so the current check remains as it was.
  std::optional<TLogin> login;
  if (behaviour_.strict_new_check) {
    login = dialogs_.Login();
    if (!login) {
      return;
    }
    Host()->SetUser(login->user_id, login->rights);
  }
  // Append moves to a new head, so the edited line must be settled while its own check is still
  // the current one.
  lines_.PostOrCancelEdited();
  ReadListChanges();
  fdsHeaders().Append();
  if (login) {
    // Set before the post, so the check is stored with the worker who logged in. Without a strict
    // login the field is not touched here.
    fdsHeaders().FieldByName("OPERATOR").SetAsInteger(login->user_id);
  }
  fdsHeaders().Post();
  pnl_bottom_->ClearFigures();
  edbContents()->setFocus();
}

void TfrmCashdesk::HeadsScrolled() {
  // The same check re-read (our own posts come back as database events) keeps what the cashier
  // typed and its change.
  const bool another_check = CheckID() != shown_check_;
  if (another_check) {
    shown_check_ = CheckID();
    lines_.ForgetSerial();
    pnl_bottom_->ForgetTypedPayed();
    buyer_.CheckShown();
    ShowFiscalWait();
  }
  ShowSummary();
  UpdateFiscalReceiptParams();
  if (another_check) {
    pnl_bottom_->ShowChange(std::nullopt);
  } else {
    closing_.ShowChange();
  }
  // Lines can be edited only in an open check, and this is set again on each pass because a check
  // may be closed while it stays current.
  edbContents()->SetReadOnly(!CheckIsOpen());
}

// --- internal codes --------------------------------------------------------------------------

void TfrmCashdesk::OpenScannedDocument(int doc_type, int doc_id) {
  switch (doc_type) {
    case kDocumentType:
      Host()->ShowDocument(doc_id, kDocumentType, 0, 0, 0);
      return;
    case common::CodeOf(common::DocType::kCounterparty): {
      // The card number is looked up as text without leading zeros: 42 is searched as "42".
      // Printed eight-digit cards go through ScanBarcode instead.
      const std::optional<int> buyer = Lookups().BuyerByCard(std::to_string(doc_id));
      if (!buyer) {
        // Refuse must not return here, since the buyer is dereferenced right after it.
        Refuse(QStringLiteral("Код картки ") + QString::number(doc_id) +
               QStringLiteral(" не зареєстровано у базі даних."));
      }
      SetClientID(*buyer);
      return;
    }
    case common::CodeOf(common::DocType::kWorker):
      CloseCheckAsUser(doc_id);
      return;
    case common::CodeOf(common::DocType::kMarketAgent):
      // An agent scanned while the check is closed is ignored without a message.
      if (CheckIsOpen()) {
        Checks().LinkMarketAgent(doc_id, CheckID());
      }
      return;
    default:
      return;
  }
}

void TfrmCashdesk::ScanBarcode(const QString& code) {
  // A loyalty card carries its client's card code printed in eight digits; goods codes come first.
  if (code.size() == 8) {
    // An eight-character code that matches no client goes on to the lines, like a code of any
    // other length.
    if (const std::optional<int> buyer = Lookups().BuyerByPrintedCard(code.toStdString())) {
      SetClientID(*buyer);
      return;
    }
  }
  lines_.ScanBarcode(code);
}

void TfrmCashdesk::ScanOtherCode(const QString& code) {
  // The base class handles the code first; the lines then take the same code as a serial.
  TfrmParentChild::ScanOtherCode(code);
  lines_.ScanSerial(code);
}

// --- the current check and line --------------------------------------------------------------

void TfrmCashdesk::SetIntCagentOfCheck(int id) {
  // Once a check is closed its buyer stays as recorded, and the call does nothing.
  if (CheckIsOpen()) {
    check_.Write({{"INT_CONTRAGENT", id}});
  }
}

}  // namespace cashdesk
