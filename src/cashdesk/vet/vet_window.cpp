/*
 * Keeps three datasets in step: the day's checks, the current client's earlier checks and the
 * check lines, whose master switches between the two lists. The constructor sets up datasets and
 * controls; InitChild then opens them and hooks up grids, pick lists and buttons. A move in the
 * day's list arrives at HeadsScrolled, which finds the check's client and passes it to
 * SetClientID, and that in turn opens the history. A scanned code goes through ScanBarcode, which
 * creates a check when none is open and adds a line, until WorkerButtonClick closes the check. The
 * methods share client_id_, shown_check_ and scrolling_; the last blocks HeadsScrolled while code
 * here moves the list itself.
 */
#include "cashdesk/vet/vet_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <span>
#include <vector>

#include "base/numbers/format_float.h"
#include "cashdesk/sale/check/sale_lookups.h"
#include "cashdesk/sale/lines/sale_codes.h"
#include "cashdesk/sale/lines/sale_lines_sql.h"
#include "cashdesk/sale/side_grids.h"
#include "cashdesk/vet/vet_client_panel.h"
#include "cashdesk/windows/window_classes.h"
#include "common/core/shop/money_fields.h"
#include "common/ui/host/main_host.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/grid/grid_column.h"
#include "gui/grid/grid_view.h"
#include "gui/widgets/align_container.h"

namespace cashdesk {
namespace {

constexpr const char* kUnavailable = "Ця дія в програмі недоступна";
// Deleted checks: red FF, green 70, blue 70.
const QColor kDeletedBackground(0xFF, 0x70, 0x70);
constexpr int kLinesOfKind6 = 6;

// The checks' captions and default columns, with the kind of visit.
std::span<const common::TFieldLabel> VetHeadLabels() {
  // Built on the first call and kept for the rest of the program, so the returned span stays valid
  // for its users.
  static const std::vector<common::TFieldLabel> labels = [] {
    std::vector<common::TFieldLabel> all(CheckHeadLabels().begin(), CheckHeadLabels().end());
    all.push_back({"CHECK_TYPE", "Тип чеку", true, 120});
    return all;
  }();
  return labels;
}

// An earlier check of the client is known by its day.
std::span<const common::TFieldLabel> HistoryLabels() {
  static const std::vector<common::TFieldLabel> labels = [] {
    std::vector<common::TFieldLabel> all(CheckHeadLabels().begin(), CheckHeadLabels().end());
    for (common::TFieldLabel& label : all) {
      const std::string_view name = label.name;
      // The shown flag is set anew for each label, whatever the shared list said, so columns not
      // named here keep their captions but start hidden. Widths stay as the shared list has them,
      // except for the two columns below.
      label.shown = name == "DOC_DATE" || name == "NUMBER" || name == "SLL_SUMM" || name == "PAY_FORM" ||
                    name == "OPERATOR_NAME";
      if (name == "DOC_DATE" || name == "OPERATOR_NAME") {
        label.width = 110;
      }
    }
    return all;
  }();
  return labels;
}

// Reads a given row without moving the dataset's current record, which painting a grid needs. A
// missing field, a row out of range and a null all come back as 0.
int IntAt(const data::DataSet& dataset, int row, const char* field) {
  const data::Field* found = dataset.FindField(field);
  if (found == nullptr || row < 0 || row >= dataset.RecordCount()) {
    return 0;
  }
  const fb::Value& value = dataset.ValueAt(row, found->index());
  return value.IsNull() ? 0 : static_cast<int>(value.AsInt64());
}

fb::Value DateValue(const QDate& day) {
  return fb::Value(fb::Date{day.year(), day.month(), day.day()});
}

}  // namespace

// The members' order in the class matters: the history dataset is declared before its model and
// the model before the grid, so on destruction the grid goes first and nothing is left pointing at
// a dead dataset.
TfrmVetService::TfrmVetService(TServices services, QWidget* parent)
    : common::TfrmHeadLines(QLatin1String(window_class::kTfrmVetService), QStringLiteral("frmVetService"),
                            parent),
      services_(std::move(services)),
      history_model_(std::make_unique<gui::DataSetModel>(fds_history_)),
      egr_history_(NamedGrid("egrHistory")) {
  SetDefaultTitle(QStringLiteral("Ветслужба"));
  SetFieldLabels(VetHeadLabels(), CheckLineLabels(), TLabelDefaults::kFromTheGrids);
  ConfigureDatasets();
  BuildControls();
  FormCreate();
}

TfrmVetService::~TfrmVetService() {
  // The history grid goes with the members, while this window's filter would still see the
  // views' events.
  egr_history_->view()->removeEventFilter(this);
  edbHeaders()->view()->removeEventFilter(this);
  edbContents()->view()->removeEventFilter(this);
}

// Built anew for each call, so it takes the host's database and write transaction as they are at
// that moment.
TVetDesk TfrmVetService::Desk() const {
  return TVetDesk(Host()->fdbMain(), Host()->ftrWrite());
}

TCheckStore TfrmVetService::Checks() const {
  return TCheckStore(Host()->fdbMain(), Host()->ftrWrite());
}

void TfrmVetService::ConfigureDatasets() {
  ConfigureVetHeads(fdsHeaders());
  // No client is chosen yet, so the history starts without one; OpenHistory configures it again
  // for a real client.
  ConfigureVetHistory(fds_history_, std::nullopt);
  RegisterDataSet(fds_history_);
  ConfigureCheckLines(fdsContents());
  for (data::SqlDataSet* checks : {&fdsHeaders(), &fds_history_}) {
    checks->on_new_record = [](data::DataSet& heads) {
      heads.FieldByName("COMMITED").SetAsInteger(0);
      heads.FieldByName("DELETED").SetAsInteger(0);
    };
    // The hook doesn't ask whether the check is new, so an edited check is stamped with this
    // desk's STORAGE and CACHEDESK as well.
    checks->before_post = [](data::DataSet& heads) {
      common::TMainHost* main = &common::MainHost();
      heads.FieldByName("STORAGE").SetAsInteger(main->StorageID());
      heads.FieldByName("CACHEDESK").SetAsInteger(main->CachedeskID());
    };
  }
  fdsContents().on_new_record = [](data::DataSet& lines) { lines.FieldByName("DELETED").SetAsInteger(0); };
}

void TfrmVetService::BuildControls() {
  client_panel_ =
      new TVetClientPanel(*this, [this] { return Desk(); },
                          {[this](int id) { SetClientID(id); },
                           [this](int id) {
                             // The number is kept in both branches. If the current check is closed
                             // or already has a named client, the check keeps its owner and just
                             // the history changes.
                             client_id_ = id;
                             // The anonymous buyer's open check becomes the new client's.
                             if (CheckIsOpen() && !IsVetClient(IntField(fdsHeaders(), "EXT_CONTRAGENT"))) {
                               SetClientID(id);
                             } else {
                               OpenHistory(id);
                             }
                           }});
  edbHeaders()->SetCellStyler([this](int row, int) { return CheckStyle(fdsHeaders(), row); });
  egr_history_->SetReadOnly(true);
  egr_history_->SetCellStyler([this](int row, int) { return CheckStyle(fds_history_, row); });
  spl_checks_ = new QSplitter(Qt::Vertical);
  spl_checks_->setObjectName(QStringLiteral("splChecks"));
  spl_checks_->addWidget(edbHeaders());
  // The splitter becomes the grid's Qt parent although egr_history_ owns it. This doesn't free it
  // twice: the member is destroyed before the base class deletes child widgets, and a deleted
  // child leaves its parent's list.
  spl_checks_->addWidget(egr_history_.get());
  egr_history_->hide();
  // Focus lands on the view inside the grid rather than on the grid itself, so the filter goes on
  // the views. The destructor must remove each filter installed here and in BuildLinesPanel.
  edbHeaders()->view()->installEventFilter(this);
  egr_history_->view()->installEventFilter(this);

  auto* middle = new QSplitter(Qt::Horizontal);
  middle->addWidget(spl_checks_);
  middle->addWidget(BuildLinesPanel());
  middle->setStretchFactor(0, 2);
  middle->setStretchFactor(1, 3);
  MainPanel()->AddChild(client_panel_, gui::Align::kTop, 150);
  MainPanel()->AddChild(middle, gui::Align::kClient);
}

QWidget* TfrmVetService::BuildLinesPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnlContents"));
  auto* rows = new QVBoxLayout(panel);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->addWidget(edbContents(), 1);
  lbl_check_summ_ = new QLabel(QStringLiteral("Всього по чеку: "), panel);
  lbl_check_summ_->setObjectName(QStringLiteral("lblCheckSumm"));
  QFont big = lbl_check_summ_->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  lbl_check_summ_->setFont(big);
  rows->addWidget(lbl_check_summ_);
  // Stays empty until InitChild calls AddWorkerButtons.
  worker_row_ = new QHBoxLayout;
  rows->addLayout(worker_row_);

  auto* bottom = new QHBoxLayout;
  // The picture strip of the clinic's photos; its arrows do nothing yet.
  auto* pictures = new QWidget(panel);
  pictures->setObjectName(QStringLiteral("pnlMiddleRight"));
  auto* arrows = new QHBoxLayout(pictures);
  arrows->setContentsMargins(0, 0, 0, 0);
  for (const char* text : {"<-", "->"}) {
    auto* arrow = new QPushButton(QString::fromLatin1(text), pictures);
    arrow->setEnabled(false);
    arrow->setToolTip(QString::fromUtf8(kUnavailable));
    arrows->addWidget(arrow);
  }
  bottom->addWidget(pictures);
  bottom->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("До чеків"), panel);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setToolTip(QStringLiteral("Закрити вікно і перейти до чеків"));
  connect(ok, &QPushButton::clicked, this, [this] { CloseWindow(); });
  bottom->addWidget(ok);
  rows->addLayout(bottom);
  edbContents()->view()->installEventFilter(this);
  connect(edbContents()->view(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    // The clicked column is looked up as a dataset field by position, so the model's columns must
    // follow the order of the fields. The bound is tested before GetField is called.
    if (index.isValid() && fdsContents().Active() && index.column() < fdsContents().FieldCount() &&
        fdsContents().GetField(index.column()).name() == "NOTE") {
      EditLineNote();
    }
  });
  return panel;
}

// --- set-up ----------------------------------------------------------------------------------

void TfrmVetService::InitChild() {
  DocumentType = kDocumentType;
  TfrmHeadLines::InitChild();
  IntCAgentDS = &fdsIntCagent();
  SetConvertDocs({2, 19, 9});
  // The parameters must be in place before Open runs the query. addDays carries over month and
  // year ends: on 31 December the stop date is 1 January of the next year.
  const QDate today = QDate::currentDate();
  fdsHeaders().SetParam("START_DATE", DateValue(today));
  fdsHeaders().SetParam("STOP_DATE", DateValue(today.addDays(1)));
  fdsHeaders().SetParam("STORAGE", Host()->StorageID());
  fdsHeaders().SetParam("CACHEDESK", Host()->CachedeskID());
  fdsHeaders().SetParam("SHOWDEL", 0);
  fdsHeaders().Open();
  fdsHeaders().Last();
  fds_history_.Open();
  ApplyFieldLabels();
  AttachModels();
  // The earlier checks read as the day's do: money with its kopecks, times in hours and minutes.
  common::ShowMoneyWithKopecks(fds_history_);
  for (data::SqlDataSet* checks : {&fdsHeaders(), &fds_history_}) {
    checks->FieldByName("DOC_TIME").set_display_format(kCheckTimeFormat);
  }
  egr_history_->SetModel(history_model_.get());
  LoadSettings();
  FillPickLists();
  AddWorkerButtons();
  client_panel_->LoadCategories();
  SetClientID(-1);
  ListenToHeads();
  // Called by hand once, so that the client card, the history and the total match the check on
  // which Last left the list.
  HeadsScrolled();
  client_panel_->edtSearch()->setFocus();
}

void TfrmVetService::LoadSettings() {
  // Runs again whenever OpenHistory or LinesFollow reopens a dataset, so what follows is assigned
  // afresh each time and must bear repeating. With the day's list still closed, just the base part
  // is done.
  TfrmHeadLines::LoadSettings();
  if (!fdsHeaders().Active()) {
    return;
  }
  ApplyGridLabels(*egr_history_, fds_history_, HistoryLabels(), FormSettings());
  // The kind of visit and the payment form are chosen in the list; the rest is the database's.
  for (int i = 0; i < fdsHeaders().FieldCount(); ++i) {
    const std::string& name = fdsHeaders().GetField(i).name();
    const int column = edbHeaders()->ColumnIndex(QString::fromStdString(name));
    if (column >= 0) {
      edbHeaders()->UpdateColumn(
          column, [&](gui::GridColumn& c) { c.read_only = name != "CHECK_TYPE" && name != "PAY_FORM"; });
    }
  }
  fdsHeaders().FieldByName("CHECK_TYPE").on_change = [this](data::Field&) { CheckTypeChanged(); };
  fdsHeaders().FieldByName("PAY_FORM").on_change = [this](data::Field&) {
    // The edit is cancelled before the refusal, so the row of a closed check goes back to its
    // stored payment form.
    if (IntField(fdsHeaders(), "COMMITED") != 0) {
      fdsHeaders().Cancel();
      Refuse(QStringLiteral("Чек уже закрито: його не можна змінити."));
    }
    fdsHeaders().Post();
  };
  for (int i = 0; i < fdsContents().FieldCount(); ++i) {
    const std::string& name = fdsContents().GetField(i).name();
    const int column = edbContents()->ColumnIndex(QString::fromStdString(name));
    if (column >= 0) {
      edbContents()->UpdateColumn(column, [&](gui::GridColumn& c) { c.read_only = name != "AMOUNT"; });
    }
  }
  // A changed amount is posted at once. Code that fills a line must therefore set AMOUNT after the
  // other fields, as ScanBarcode does.
  fdsContents().FieldByName("AMOUNT").on_change = [this](data::Field&) { fdsContents().Post(); };
}

void TfrmVetService::FillPickLists() {
  // Pick lists are keyed by text, so numeric ids are written out in decimal: 3 becomes "3".
  const auto pick = [](const TIdNames& rows) {
    std::vector<std::pair<std::string, std::string>> keys;
    for (const auto& [id, name] : rows) {
      keys.emplace_back(std::to_string(id), name);
    }
    return keys;
  };
  TVetDesk desk = Desk();
  SetPickList(*edbHeaders(), "CHECK_TYPE", pick(desk.CheckTypes()));
  TSaleLookups lookups(Host()->fdbMain(), Host()->ftrRead(), Host()->ftrWrite());
  for (gui::DataGrid* grid : {edbHeaders(), egr_history_.get()}) {
    SetPickList(*grid, "CURRENCY", lookups.Currencies());
    SetPickList(*grid, "PAY_FORM", lookups.PaymentForms());
  }
}

void TfrmVetService::AddWorkerButtons() {
  // Deleting a button also takes it out of the row's layout and ends its click connection, so just
  // the stored pointers remain to be cleared.
  for (QPushButton* button : worker_buttons_) {
    delete button;
  }
  worker_buttons_.clear();
  for (const auto& [id, name] : Desk().ClosingWorkers()) {
    auto* button = new QPushButton(QString::fromStdString(name));
    button->setObjectName(QStringLiteral("btnWorker%1").arg(id));
    button->setToolTip(QStringLiteral("Закрити чек: обслуговував(ла) %1").arg(QString::fromStdString(name)));
    // The lambda takes its own copy of the id, because the click comes long after the loop's
    // element is gone.
    connect(button, &QPushButton::clicked, this, [this, worker = id] { WorkerButtonClick(worker); });
    worker_row_->addWidget(button);
    worker_buttons_.push_back(button);
  }
  worker_row_->addStretch(1);
}

void TfrmVetService::ReloadForm() {
  TfrmHeadLines::ReloadForm();
  RereadHeadsAndLines();
  if (fds_history_.Active()) {
    fds_history_.FullRefresh();
  }
}

// --- the client ------------------------------------------------------------------------------

void TfrmVetService::SetClientID(int client_id) {
  // The card follows the given client even if the check does not. An open check with no client
  // takes this one; one that belongs to another client moves after a yes; one already his is left
  // unposted. With owner 12 and client 15 the question is asked, and after a no the card and
  // history show 15 while the check stays with 12. An id that is no client, such as -1, changes
  // neither check nor history.
  client_id_ = client_id;
  client_panel_->ShowClient(client_id);
  const int owner = IntField(fdsHeaders(), "EXT_CONTRAGENT");
  if (IsVetClient(client_id) && CheckIsOpen() && owner != client_id &&
      (!IsVetClient(owner) || ConfirmCheckMove(owner, client_id))) {
    EditHead();
    fdsHeaders().FieldByName("EXT_CONTRAGENT").SetAsInteger(client_id);
    fdsHeaders().Post();
  }
  if (IsVetClient(client_id)) {
    OpenHistory(client_id);
  }
}

bool TfrmVetService::ConfirmCheckMove(int owner, int client_id) {
  TSaleLookups lookups(Host()->fdbMain(), Host()->ftrRead(), Host()->ftrWrite());
  return gui::CurrentPrompter().ConfirmYesNo(
      QStringLiteral("Відкритий чек належить клієнту ") + QString::fromStdString(lookups.NameOf(owner)) +
          QStringLiteral(". Перенести його на клієнта ") + QString::fromStdString(lookups.NameOf(client_id)) +
          QStringLiteral("?"),
      true);
}

void TfrmVetService::OpenHistory(std::optional<int> client_id) {
  // The history is about to be configured again and reopened, so lines that hang on it are first
  // handed back to the day's list.
  const bool lines_followed = fdsContents().master() == &fds_history_;
  if (lines_followed) {
    LinesFollow(fdsHeaders());
  }
  // Saved before the dataset is set up anew, because LoadSettings below applies the stored layout
  // again and would otherwise undo the user's latest column changes.
  SaveSettings();
  ConfigureVetHistory(fds_history_, client_id);
  fds_history_.Open();
  LoadSettings();
  if (client_id) {
    egr_history_->show();
    // Equal sizes give equal halves, since QSplitter shares out its real height in proportion. The
    // floor of 100 matters when the splitter is low or not laid out yet: a height of 150 gives 75,
    // so both get 100.
    const int half = spl_checks_->height() / 2;
    spl_checks_->setSizes({std::max(half, 100), std::max(half, 100)});
  } else {
    egr_history_->hide();
  }
}

void TfrmVetService::HeadsScrolled() {
  // SetClientID and OpenHistory post and reopen datasets, which can lead back here; CreateNewCheck
  // sets the flag too and calls this method itself once the new check is posted.
  if (scrolling_) {
    return;
  }
  // Reading the list again, or a list without checks, keeps the client chosen.
  if (CheckID() == shown_check_ || CheckID() <= 0) {
    edbContents()->SetReadOnly(!CheckIsOpen());
    DrawCheckSumm();
    return;
  }
  // Noted before the client is handled, so later calls for the same check take the short way above
  // and leave a client chosen by hand alone.
  shown_check_ = CheckID();
  scrolling_ = true;
  const int client = IntField(fdsHeaders(), "EXT_CONTRAGENT");
  if (!IsVetClient(client)) {
    OpenHistory(std::nullopt);
    client_id_ = -1;
    client_panel_->ShowClient(-1);
  } else {
    // The id is the check's own owner, so SetClientID neither asks nor posts here: it shows the
    // card and opens the history.
    SetClientID(client);
  }
  scrolling_ = false;
  edbContents()->SetReadOnly(!CheckIsOpen());
  DrawCheckSumm();
}

void TfrmVetService::DrawCheckSumm() {
  // The total is the stored SLL_SUMM of the list the lines follow, not a sum over the lines, so a
  // caller that changed lines must refresh the head first. An empty list or a null sum shows 0.00.
  const data::SqlDataSet& checks = fdsContents().master() == &fds_history_
                                       ? fds_history_
                                       : static_cast<const data::SqlDataSet&>(fdsHeaders());
  const data::Field* summ = checks.Active() && !checks.IsEmpty() ? checks.FindField("SLL_SUMM") : nullptr;
  const base::Currency value = summ == nullptr || summ->IsNull() ? base::Currency() : summ->AsCurrency();
  lbl_check_summ_->setText(QStringLiteral("Всього по чеку: ") +
                           QString::fromStdString(base::FormatCurr("0.00", value)) + QStringLiteral(" ₴"));
}

void TfrmVetService::LinesFollow(data::SqlDataSet& list) {
  if (fdsContents().master() == &list) {
    return;
  }
  // The order counts: the layout is saved while the old lines are open, the lines are closed
  // before their master changes, and the settings are loaded once the new ones are there.
  SaveSettings();
  fdsContents().Close();
  fdsContents().SetMaster(&list);
  if (list.Active()) {
    fdsContents().Open();
  }
  LoadSettings();
  // Lines of an earlier check can't be edited, and those of a check of the day just while it is
  // open.
  edbContents()->SetReadOnly(&list != &fdsHeaders() || !CheckIsOpen());
  DrawCheckSumm();
}

bool TfrmVetService::eventFilter(QObject* watched, QEvent* event) {
  // Focus on the lines grid itself changes nothing, so the user can go from either list to its
  // lines. The event still goes on to the base class.
  if (event->type() == QEvent::FocusIn) {
    if (watched == egr_history_->view()) {
      LinesFollow(fds_history_);
    } else if (watched == edbHeaders()->view()) {
      LinesFollow(fdsHeaders());
    }
  }
  return TfrmHeadLines::eventFilter(watched, event);
}

// --- checks ----------------------------------------------------------------------------------

bool TfrmVetService::CheckIsOpen() const {
  // The -1 given for COMMITED differs from 0, so where it is returned the check does not count as
  // open. With no current check the answer is false as well.
  return CheckID() > 0 && IntField(fdsHeaders(), "COMMITED", -1) == 0 &&
         IntField(fdsHeaders(), "DELETED") == 0;
}

void TfrmVetService::EditHead() {
  if (!fdsHeaders().IsEditing()) {
    fdsHeaders().Edit();
  }
}

void TfrmVetService::PostOrCancelEditedLine() {
  // Settles a line left in editing before a caller touches the checks. A line with both amount and
  // code is posted; a half-entered one is dropped.
  if (!fdsContents().Active() || !fdsContents().IsEditing()) {
    return;
  }
  const data::Field& amount = fdsContents().FieldByName("AMOUNT");
  const data::Field& code = fdsContents().FieldByName("TOVAR_CODE");
  if (!amount.IsNull() && !code.IsNull() && !code.AsString().empty()) {
    fdsContents().Post();
  } else {
    fdsContents().Cancel();
  }
}

void TfrmVetService::CreateNewCheck() {
  LinesFollow(fdsHeaders());
  PostOrCancelEditedLine();
  // Copied before Append, since moving to the new row may change client_id_.
  const int client = client_id_;
  // The new head is the client's: the move to it must not forget the client first.
  scrolling_ = true;
  try {
    fdsHeaders().Append();
    if (IsVetClient(client)) {
      fdsHeaders().FieldByName("EXT_CONTRAGENT").SetAsInteger(client);
    }
    if (Host()->ContractorID() > 0) {
      fdsHeaders().FieldByName("INT_CONTRAGENT").SetAsInteger(Host()->ContractorID());
    }
    fdsHeaders().Post();
  } catch (...) {
    // The flag is cleared before Cancel, so the move back to an existing check is followed as
    // usual. The error then goes on to the caller.
    scrolling_ = false;
    fdsHeaders().Cancel();
    throw;
  }
  scrolling_ = false;
  HeadsScrolled();
}

void TfrmVetService::ScanBarcode(const QString& scanned) {
  const std::string code = scanned.toStdString();
  // A client's card chooses the client and adds no line.
  if (const std::optional<int> client = VetCardClient(code)) {
    SetClientID(*client);
    return;
  }
  LinesFollow(fdsHeaders());
  fdsContents().SetFiltered(false);
  PostOrCancelEditedLine();
  // The list is read again before CheckIsOpen is asked, so the answer rests on what the database
  // holds now rather than on an old row.
  fdsHeaders().FullRefresh();
  if (!CheckIsOpen()) {
    CreateNewCheck();
  }
  // Asked again because the creation may not have left an open check to put the line in.
  if (!CheckIsOpen()) {
    return;
  }
  fdsContents().Append();
  fdsContents().FieldByName("CHECK_ID").SetAsInteger(CheckID());
  // A weight code carries both the goods and the amount. Any other code is stored as it is with an
  // amount of 1, and its TOVAR_ID is left to be filled by the post.
  if (const std::optional<TWeightCode> weight = ParseWeightCode(code)) {
    fdsContents().FieldByName("TOVAR_ID").SetAsInteger(weight->tovar_id);
    fdsContents().FieldByName("AMOUNT").SetAsCurrency(weight->amount);
  } else {
    fdsContents().FieldByName("TOVAR_CODE").SetAsString(code);
    fdsContents().FieldByName("AMOUNT").SetAsInteger(1);
  }
  // Setting AMOUNT may already have posted the line through its on_change, hence the test.
  if (fdsContents().IsEditing()) {
    fdsContents().Post();
  }
  // Still null after the post means that no goods answered to the code. The line is removed and
  // the head read again, so that the total does not count it.
  if (fdsContents().FieldByName("TOVAR_ID").IsNull()) {
    fdsContents().Delete();
    fdsHeaders().Refresh();
    Refuse(QStringLiteral("Код ") + scanned + QStringLiteral(" в базі даних не зареєстрований."));
  }
  if (IntField(fdsContents(), "PTYPE") == kLinesOfKind6) {
    fdsContents().FullRefresh();
  }
  // DrawCheckSumm reads the head's stored sum, so the head is refreshed first. The cursor then
  // goes to the new line's amount, ready to be corrected.
  fdsHeaders().Refresh();
  DrawCheckSumm();
  const int amount = edbContents()->ColumnIndex(QStringLiteral("AMOUNT"));
  edbContents()->setFocus();
  if (amount >= 0) {
    edbContents()->view()->setCurrentIndex(
        edbContents()->view()->model()->index(edbContents()->CurrentShownRow(), amount));
  }
}

void TfrmVetService::OpenScannedDocument(int doc_type, int doc_id) {
  if (doc_type == common::CodeOf(common::DocType::kWorker)) {
    WorkerButtonClick(doc_id);
    return;
  }
  TfrmHeadLines::OpenScannedDocument(doc_type, doc_id);
}

void TfrmVetService::WorkerButtonClick(int worker_id) {
  // Comes before the test, so the card's pending changes are stored even when there is no open
  // check to close.
  client_panel_->StorePending();
  if (!CheckIsOpen()) {
    return;
  }
  PostOrCancelEditedLine();
  EditHead();
  fdsHeaders().FieldByName("OPERATOR").SetAsInteger(worker_id);
  fdsHeaders().FieldByName("COMMITED").SetAsInteger(1);
  fdsHeaders().Post();
  // The desk is freed for the next client. HeadsScrolled then finds the same check number, so it
  // keeps the client cleared and just locks the lines and redraws the total.
  SetClientID(-1);
  HeadsScrolled();
}

void TfrmVetService::DeleteCheck() {
  const int check = CheckID();
  if (check <= 0) {
    return;
  }
  // A missing login function counts as a failed login, and so do rights of 0 or less: nothing is
  // changed.
  const std::optional<TLogin> login = services_.login ? services_.login() : std::nullopt;
  if (!login || login->rights <= 0) {
    return;
  }
  Host()->SetUser(login->user_id, login->rights);
  if (const std::optional<std::string> refusal = Checks().ChangeRefusal(check)) {
    Refuse(QString::fromStdString(*refusal));
  }
  PostOrCancelEditedLine();
  // One step is undone per call, COMMITED first. A check with COMMITED 1 and DELETED 1 is reopened
  // by the first call and stays deleted; the second call restores it.
  if (IntField(fdsHeaders(), "COMMITED") == 1) {
    EditHead();
    fdsHeaders().FieldByName("COMMITED").SetAsInteger(0);
    fdsHeaders().Post();
  } else if (IntField(fdsHeaders(), "DELETED") == 1) {
    EditHead();
    fdsHeaders().FieldByName("DELETED").SetAsInteger(0);
    fdsHeaders().Post();
  } else {
    fdsHeaders().Delete();
  }
  HeadsScrolled();
}

void TfrmVetService::CheckTypeChanged() {
  const data::Field& field = fdsHeaders().FieldByName("CHECK_TYPE");
  // An emptied cell is passed on as no type, which is not the same as type 0.
  const std::optional<int> type =
      field.IsNull() ? std::nullopt : std::optional<int>(static_cast<int>(field.AsInteger()));
  // Stored before the post reads the head again.
  Desk().SetCheckType(CheckID(), type);
  fdsHeaders().Post();
}

void TfrmVetService::EditLineNote() {
  if (!fdsContents().Active() || fdsContents().IsEmpty()) {
    return;
  }
  const QString note = QString::fromStdString(fdsContents().FieldByName("NOTE").AsString());
  const std::optional<QString> typed = gui::CurrentPrompter().Input(
      QStringLiteral("Торнель: ветслужба"), QStringLiteral("Редагування примітки"), note);
  // A cancelled, empty or unchanged input leaves the line alone, so a note can be replaced here
  // but not emptied.
  if (!typed || typed->isEmpty() || *typed == note) {
    return;
  }
  fdsContents().Edit();
  fdsContents().FieldByName("NOTE").SetAsString(typed->toStdString());
  fdsContents().Post();
}

void TfrmVetService::keyReleaseEvent(QKeyEvent* event) {
  TfrmHeadLines::keyReleaseEvent(event);
  if (event->key() == Qt::Key_I && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
      services_.pick_goods) {
    if (const std::optional<QString> code = services_.pick_goods()) {
      ScanInput(*code);
    }
  }
}

gui::CellStyle TfrmVetService::CheckStyle(const data::DataSet& checks, int row) const {
  gui::CellStyle style;
  if (row < 0 || row >= checks.RecordCount()) {
    return style;
  }
  // The two marks are independent: a check that is both open and deleted shows red text on the
  // deleted background.
  if (IntAt(checks, row, "COMMITED") == 0) {
    style.foreground = QColor(Qt::red);
  }
  if (IntAt(checks, row, "DELETED") != 0) {
    style.background = kDeletedBackground;
  }
  return style;
}

}  // namespace cashdesk
