/*
 * Gives every window built on this class its shared behaviour: data binding, stored layouts, quick
 * filter, column chooser, hot keys and the routing of scanned codes. A descendant registers its
 * datasets and procedures and builds its controls, then FormCreate binds them to the main window's
 * transactions. LoadSettings later opens the grids' datasets and applies the stored layout, and
 * SaveSettings writes it back. Host() may be null, so each path that needs the main window tests
 * it first. All grids of a window share one filter_, which the installed record handlers read
 * while they filter.
 */
#include "common/ui/windows/window_base.h"

#include <QApplication>
#include <QLineEdit>
#include <QSplitter>
#include <algorithm>
#include <optional>
#include <stdexcept>

#include "common/core/shop/scan_route.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/form_layout.h"
#include "common/ui/windows/mng_columns_dialog.h"
#include "data/sql_dataset.h"
#include "data/stored_proc.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_menu.h"
#include "gui/grid/grid_view.h"
#include "gui/keys/edit_keys.h"
#include "gui/keys/hot_keys.h"
#include "gui/widgets/align_container.h"

namespace common {
namespace {

std::string S(const QString& text) {
  return text.toStdString();
}

// Starts with the widget itself and climbs its parents, so an editor nested at any depth in a grid
// is found; null gives false.
bool InsideGrid(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (qobject_cast<const gui::DataGrid*>(w) != nullptr) {
      return true;
    }
  }
  return false;
}

}  // namespace

TfrmParentBase::TfrmParentBase(QString class_name, const QString& form_name, QWidget* parent)
    : QDialog(parent), class_name_(std::move(class_name)), hot_keys_(new gui::HotKeys(this)) {
  setObjectName(form_name);
  // The lambdas bound here run only on a key press, after construction, so their virtual calls
  // (ShowHelp, ReloadForm, ScanInput) reach a descendant's overrides.
  BindHotKeys();
}

TfrmParentBase::~TfrmParentBase() = default;

void TfrmParentBase::WriteToLog(const std::string& text, int level) const {
  if (TMainHost* main = Host()) {
    main->WriteToLog(text, level);
  }
}

void TfrmParentBase::keyPressEvent(QKeyEvent* event) {
  // QDialog's handler would turn Esc into reject() and Enter into a click on the default button.
  QWidget::keyPressEvent(event);  // NOLINT(bugprone-parent-virtual-call): skips the dialog's keys
}

void TfrmParentBase::RegisterDataSet(data::SqlDataSet& dataset) {
  // Only the address is kept, so the dataset must outlive its use through this list. Register
  // before FormCreate: that is where the list is bound.
  datasets_.push_back(&dataset);
}

void TfrmParentBase::ReplaceDataSet(data::SqlDataSet& registered, data::SqlDataSet& dataset) {
  // The pointer is swapped in place and nothing is bound here; a dataset that was never registered
  // leaves the list unchanged.
  std::replace(datasets_.begin(), datasets_.end(), &registered, &dataset);
}

void TfrmParentBase::RegisterStoredProc(data::StoredProc& proc) {
  procs_.push_back(&proc);
}

// --- creation ---------------------------------------------------------------------------------

void TfrmParentBase::FormCreate() {
  filter_.groups.clear();
  // Logs which component failed and rethrows, so the error still reaches whoever creates the
  // window and the remaining steps of FormCreate do not run.
  const auto guarded = [this](const std::string& component, const auto& action) {
    try {
      action();
    } catch (...) {
      WriteToLog("Exception during creation " + S(objectName()) + " on a component " + component,
                 LogLevel::kNormal);
      throw;
    }
  };
  for (data::SqlDataSet* dataset : datasets_) {
    guarded(dataset->name(), [&] {
      // A dataset with a nonzero tag is left out: it gets neither the shared transactions nor the
      // amount format here.
      if (dataset->tag() == 0) {
        BindDataSet(*dataset);
      }
    });
  }
  for (data::StoredProc* proc : procs_) {
    guarded(proc->name(), [&] {
      if (TMainHost* main = Host()) {
        proc->set_transaction(&main->ftrRead());
      }
    });
  }
  // The search is recursive but sees only children that exist now; a grid or edit box created
  // later gets no menu or edit keys from this loop.
  for (QObject* child : findChildren<QObject*>()) {
    guarded(S(child->objectName()), [&] { SetupComponent(*child); });
  }
  // Registration comes after all the wiring, so a window whose setup threw is not registered here.
  if (TMainHost* main = Host()) {
    main->RegisterForm(this);
  }
  WriteToLog("Created " + S(objectName()), LogLevel::kDebug);
}

void TfrmParentBase::BindDataSet(data::SqlDataSet& dataset) const {
  if (TMainHost* main = Host()) {
    dataset.set_transaction(&main->ftrRead());
    dataset.set_update_transaction(&main->ftrWrite());
  }
  ApplyAmountFormat(dataset);
}

void TfrmParentBase::ApplyAmountFormat(data::SqlDataSet& dataset) const {
  const TMainHost* main = Host();
  const TAppSettings* settings = main != nullptr ? main->CurrentSettings() : nullptr;
  // The formats are set on the fields of an open dataset. One that is still closed in FormCreate
  // gets them from LoadGrid, right after it is opened.
  if (settings == nullptr || settings->RootCount() == 0 || !dataset.Active()) {
    return;
  }
  const std::string format = settings->BehaviourNode().GetStrByPath("screen.amountformat", "");
  if (format.empty()) {
    return;
  }
  for (int i = 0; i < dataset.FieldCount(); ++i) {
    data::Field& field = dataset.GetField(i);
    // Both conditions must hold: a BCD field DOC_AMOUNT is formatted, while an integer DOC_AMOUNT
    // or a BCD field named Amount is not, as the name search is case-sensitive.
    if (field.kind() == data::FieldKind::kBcd && field.name().find("AMOUNT") != std::string::npos) {
      field.set_display_format(format);
      field.set_edit_format(format);
    }
  }
}

void TfrmParentBase::SetupComponent(QObject& component) {
  if (auto* grid = qobject_cast<gui::DataGrid*>(&component)) {
    // The menu is tied to this very grid, whereas Ctrl+D picks the grid by focus.
    gui::SetupGridMenu(*grid, [this, grid] { ShowColumnChooser(*grid); });
  } else if (auto* edit = qobject_cast<QLineEdit*>(&component)) {
    // The grid's own editors (filter row, search panel) keep their plain keys.
    if (!InsideGrid(edit)) {
      gui::EditKeys::Install(edit);
    }
  }
}

void TfrmParentBase::CapitalizeKeyPress(QLineEdit* edit) {
  gui::CapitalizeKeys::Install(edit);
}

// --- layout -----------------------------------------------------------------------------------

void TfrmParentBase::ApplyDefaultColumns(gui::DataGrid& grid, std::span<const TFieldLabel> labels) const {
  // Any stored node for this grid wins over the defaults as a whole; the two are not merged column
  // by column.
  if (grid.source_model() == nullptr || !FormSettings().Node(grid.objectName().toStdString()).IsNil()) {
    return;
  }
  SetDefaultColumns(grid, labels);
}

TSettingsNode TfrmParentBase::FormSettings() const {
  const TMainHost* main = Host();
  const TAppSettings* settings = main != nullptr ? main->CurrentSettings() : nullptr;
  // A non-null settings pointer implies a non-null main, so main may be used at the end of this
  // condition. While the default configuration is generated the stored layout is ignored.
  if (settings == nullptr || settings->Root().IsNil() || main->GenDefaultConfig()) {
    return {};
  }
  return settings->FormNode(S(class_name_));
}

void TfrmParentBase::LoadSettings() {
  const TMainHost* main = Host();
  const TAppSettings* settings = main != nullptr ? main->CurrentSettings() : nullptr;
  if (settings == nullptr || settings->Root().IsNil() || main->GenDefaultConfig()) {
    return;
  }
  WriteToLog("Self loading started for " + S(class_name_), LogLevel::kNormal);
  const TSettingsNode form_settings = FormSettings();
  // A window the configuration does not describe yet (child windows are not open when it is
  // generated) keeps its own caption rather than showing a blank title and window-bar button.
  const std::string title = form_settings.GetStr("Title", "");
  if (!title.empty()) {
    setWindowTitle(QString::fromStdString(title));
  }
  const int font_size = main->FontSize();
  // Without a title size of their own, the titles take the general font size.
  const int title_font_size = settings->BehaviourNode().GetIntByPath("screen.titlefontsize", font_size);
  for (gui::DataGrid* grid : findChildren<gui::DataGrid*>()) {
    grid->SetFontSize(font_size);
    grid->SetTitleFontSize(title_font_size);
    // A grid with a nonzero tag still gets the fonts, but its dataset is not opened here and no
    // stored layout is applied; SaveSettings skips it by the same test.
    if (ComponentTag(*grid) == 0) {
      LoadGrid(*grid, form_settings);
    }
  }
  if (auto* panel = findChild<gui::AlignContainer*>(QStringLiteral("pnlMain"))) {
    LoadAligns(form_settings, *panel);
  }
  WriteToLog("Self loading finished for " + S(class_name_), LogLevel::kNormal);
}

void TfrmParentBase::LoadGrid(gui::DataGrid& grid, const TSettingsNode& form_settings) {
  data::SqlDataSet* dataset = GridDataSet(grid);
  // A grid without an SQL dataset, or whose query is empty or only whitespace, has nothing to open
  // and is left as built.
  if (dataset == nullptr || QString::fromStdString(dataset->select_sql()).trimmed().isEmpty()) {
    return;
  }
  if (!dataset->Active()) {
    dataset->Open();
    ApplyAmountFormat(*dataset);
  }
  // If the dataset is still closed after Open, neither the filter nor the layout is applied.
  if (!dataset->Active()) {
    return;
  }
  // This sets only the handler; SetQuickFilter is what switches filtering on.
  InstallRecordFilter(*dataset);
  LoadGridLayout(form_settings, grid);
}

void TfrmParentBase::SaveSettings() {
  const TSettingsNode form_settings = FormSettings();
  // A nil node covers a missing main window, missing settings and the generation of defaults; in
  // each case there is nowhere to save to.
  if (form_settings.IsNil() || form_settings.GetBool("Readonly", false)) {
    return;
  }
  for (const gui::DataGrid* grid : findChildren<gui::DataGrid*>()) {
    const data::SqlDataSet* dataset = GridDataSet(*grid);
    // Only grids over an open dataset are saved, so the stored layout of a grid that was never
    // opened is not overwritten from here.
    if (dataset != nullptr && dataset->Active() && ComponentTag(*grid) == 0) {
      SaveGridLayout(form_settings, *grid,
                     [this](const std::string& text, int level) { WriteToLog(text, level); });
    }
  }
  const auto* panel = findChild<gui::AlignContainer*>(QStringLiteral("pnlMain"));
  if (panel != nullptr) {
    SaveAligns(form_settings, *panel);
  }
  const TSettingsNode options = form_settings.Node("OptionsPanel");
  const auto* options_panel = findChild<QWidget*>(QStringLiteral("pnlOptions"));
  if (options_panel != nullptr && !options.IsNil()) {
    // The docked size is preferred when it is positive; with a docked size of 0 and a widget width
    // of 240, 240 is stored. The OptionsPanel node is not created here, only updated when it
    // exists.
    options.SetValue("Width", panel != nullptr && panel->DockedSize(options_panel) > 0
                                  ? panel->DockedSize(options_panel)
                                  : options_panel->width());
  }
}

void TfrmParentBase::AddOwnDefaults(const TSettingsNode&) const {}

// --- scanned codes ----------------------------------------------------------------------------

void TfrmParentBase::ScanInput(const QString& scanned_code, TCodeSource source) {
  TMainHost* main = Host();
  if (main != nullptr) {
    if (main->BeepOnScan()) {
      QApplication::beep();
    }
    main->DrawStatusScaner(scanned_code);
  }
  const std::string code = S(scanned_code);
  // Without a main window the code is still routed, with an empty database id, but there is no
  // beep and no status text.
  const TScanRoute route = RouteScannedCode(code, main != nullptr ? main->DatabaseUUID8() : std::string());
  switch (route.kind) {
    case TScanRoute::Kind::kDocument:
      // A staff card has the form of a document code but must pass the database check before
      // OpenScannedDocument sees it; other document types open at once.
      if (route.doc_type == kStaffCardType) {
        TakeScannedStaffCard(route, source);
      } else {
        OpenScannedDocument(route.doc_type, route.doc_id);
      }
      break;
    case TScanRoute::Kind::kBarcode:
      ScanBarcode(scanned_code);
      break;
    case TScanRoute::Kind::kOther:
      ScanOtherCode(scanned_code);
      break;
  }
  WriteToLog("Barcode processed", LogLevel::kNormal);
}

void TfrmParentBase::TakeScannedStaffCard(const TScanRoute& route, TCodeSource source) {
  TMainHost* main = Host();
  if (main == nullptr || !main->DatabaseOpen()) {
    return;
  }
  // A card's code read off the card is no proof of holding the card.
  if (source == TCodeSource::kTyped) {
    // Refused before the database is asked, so a typed code gets the same answer whether or not
    // such a card exists.
    WriteToLog("A staff card typed by hand is not taken", LogLevel::kNormal);
    main->DrawStatusMessage(QStringLiteral("Картку працівника треба сканувати, а не вводити вручну."));
    return;
  }
  const std::optional<TStaffCard> card = CheckStaffCard(main->fdbMain(), route.doc_id, route.card_secret);
  if (!card) {
    // Only the card's id is logged; its secret stays out of the log.
    WriteToLog("Staff card " + std::to_string(route.doc_id) + " refused", LogLevel::kNormal);
    main->DrawStatusMessage(QStringLiteral("Картку працівника не прийнято."));
    return;
  }
  PresentStaffCard(*card);
}

void TfrmParentBase::PresentStaffCard(const TStaffCard& card) {
  // The destructor clears staff_card_ when PresentStaffCard ends, by return or by exception, so
  // StaffCard() holds a value only while OpenScannedDocument runs.
  struct Forget {
    std::optional<TStaffCard>& card;
    ~Forget() { card.reset(); }
  } forget{staff_card_};
  staff_card_ = card;
  // The id passed for this type is the worker's, not a document's.
  OpenScannedDocument(kStaffCardType, card.worker_id);
}

void TfrmParentBase::OpenScannedDocument(int doc_type, int doc_id) {
  if (TMainHost* main = Host()) {
    // ShowDocument takes the id before the type, the reverse of this method's own order.
    main->ShowDocument(doc_id, doc_type, 0, 0, 0);
  }
}

// These empty bodies are defaults: F1, F5 and scanned goods codes have no effect of their own
// until a descendant overrides the matching method.
void TfrmParentBase::ScanBarcode(const QString&) {}
void TfrmParentBase::ScanOtherCode(const QString&) {}
void TfrmParentBase::ShowHelp() {}
void TfrmParentBase::ReloadForm() {}
void TfrmParentBase::ProcessEvent(const QString&, int) {}

// --- hot keys, quick filter, column chooser ------------------------------------------------------

void TfrmParentBase::BindHotKeys() {
  // Wraps a grid action so that the focused grid is looked up at each key press; with no grid in
  // focus the key does nothing.
  const auto on_grid = [this](void (TfrmParentBase::*action)(gui::DataGrid&)) {
    return [this, action] {
      if (gui::DataGrid* grid = FocusedGrid()) {
        (this->*action)(*grid);
      }
    };
  };
  hot_keys_->Bind(Qt::CTRL | Qt::Key_B, [this] { AskCode(); });
  hot_keys_->Bind(Qt::CTRL | Qt::Key_D, on_grid(&TfrmParentBase::ShowColumnChooser));
  hot_keys_->Bind(Qt::CTRL | Qt::Key_P, [] {
    // Type 0: the document type of the active window.
    if (TMainHost* main = Host()) {
      main->PrintDocument(0);
    }
  });
  hot_keys_->Bind(Qt::CTRL | Qt::Key_R, on_grid(&TfrmParentBase::ResetQuickFilter));
  hot_keys_->Bind(Qt::CTRL | Qt::Key_T, on_grid(&TfrmParentBase::SetQuickFilter));
  hot_keys_->Bind(QKeyCombination(Qt::Key_F1), [this] { ShowHelp(); });
  hot_keys_->Bind(Qt::CTRL | Qt::Key_F2, [this] { AskMakeDefaultConfig(); });
  hot_keys_->Bind(QKeyCombination(Qt::Key_F5), [this] { ReloadForm(); });
  hot_keys_->Bind(Qt::ALT | Qt::Key_F12, [this] {
    // Says nothing until SetFullyLoaded(true) has been called.
    if (fully_loaded_) {
      gui::CurrentPrompter().Inform(QStringLiteral("Form loaded successfuly"));
    }
  });
}

void TfrmParentBase::AskCode() {
  const std::optional<QString> code = gui::CurrentPrompter().Input(
      QStringLiteral("Ручний ввід"), QStringLiteral("Введіть код для обробки"), QString());
  // No value means the prompt was cancelled; an empty answer is treated the same. The kTyped mark
  // is what makes a staff card entered here be refused.
  if (code && !code->isEmpty()) {
    ScanInput(*code, TCodeSource::kTyped);
  }
}

void TfrmParentBase::AskMakeDefaultConfig() {
  TMainHost* main = Host();
  if (main == nullptr) {
    return;
  }
  if (gui::CurrentPrompter().ConfirmYesNo(
          QStringLiteral("Ви справді хочете запустити формування конфігурації для програми ") +
          QString::fromStdString(main->AppHumanName()) + QLatin1Char('?'))) {
    main->MakeDefaultConfig();
  }
}

gui::DataGrid* TfrmParentBase::FocusedGrid() const {
  // Climbs from the focused widget, so focus in a cell editor or filter row finds its grid. The
  // first grid met decides, and one in another window gives null because isAncestorOf does not
  // cross windows.
  for (QWidget* w = QApplication::focusWidget(); w != nullptr && w != this; w = w->parentWidget()) {
    if (auto* grid = qobject_cast<gui::DataGrid*>(w)) {
      return isAncestorOf(grid) ? grid : nullptr;
    }
  }
  return nullptr;
}

void TfrmParentBase::InstallRecordFilter(data::SqlDataSet& dataset) {
  // The handler captures this window, so the dataset must not filter through it once the window is
  // gone. It reads filter_ for each record, so a new filter text needs a refilter, not a new
  // handler.
  dataset.SetFilterHandler([this](data::DataSet& record) {
    // A record without GROUP_PATH passes no value, which Accepts can tell apart from an empty
    // path.
    std::optional<std::string> group_path;
    if (const data::Field* field = record.FindField("GROUP_PATH")) {
      group_path = field->AsString();
    }
    // With no filter field chosen, or one the record lacks, the text compared is empty.
    const data::Field* field = filter_.field.empty() ? nullptr : record.FindField(filter_.field);
    return filter_.Accepts(group_path, field != nullptr ? field->AsString() : std::string());
  });
}

void TfrmParentBase::SetQuickFilter(gui::DataGrid& grid) {
  data::SqlDataSet* dataset = GridDataSet(grid);
  if (dataset == nullptr || !dataset->Active()) {
    return;
  }
  const std::optional<QString> text = gui::CurrentPrompter().Input(
      QStringLiteral("Фільтр"), QStringLiteral("Вкажіть значення фільтру"), QString());
  if (!text || text->isEmpty()) {
    return;
  }
  // A view without a current cell reports column -1, which becomes column 0.
  const int column = std::max(0, grid.view()->currentIndex().column());
  filter_.text = S(*text);
  filter_.field = column < grid.ColumnCount() ? S(grid.Column(column).field_name) : std::string();
  filter_.reverse = false;
  for (int i = 0; i < grid.ColumnCount(); ++i) {
    // Titles of the other columns lose their colour, so a mark left by an earlier filter on this
    // grid disappears.
    grid.SetColumnTitleColour(i, i == column ? std::optional<QColor>(Qt::red) : std::nullopt);
  }
  InstallRecordFilter(*dataset);
  // When filtering is already on, the records were chosen by the old text and must be tested
  // again.
  if (dataset->Filtered()) {
    dataset->Refilter();
  } else {
    dataset->SetFiltered(true);
  }
}

void TfrmParentBase::ResetQuickFilter(gui::DataGrid& grid) {
  data::SqlDataSet* dataset = GridDataSet(grid);
  if (dataset == nullptr || !dataset->Active()) {
    return;
  }
  // Filtering is switched off before the handler is removed, so the dataset is never left
  // filtering with an empty handler.
  dataset->SetFiltered(false);
  dataset->SetFilterHandler({});
  for (int i = 0; i < grid.ColumnCount(); ++i) {
    grid.SetColumnTitleColour(i, std::nullopt);
  }
  filter_.text.clear();
  filter_.field.clear();
}

TdlgMngColumns& TfrmParentBase::ColumnChooser() {
  if (TMainHost* main = Host()) {
    // The program's chooser is found by its type among the registered windows. Failing that, one
    // is created on first use and kept; as a child of this window it is deleted with it.
    for (QWidget* form : main->RegisteredForms()) {
      if (auto* chooser = qobject_cast<TdlgMngColumns*>(form)) {
        return *chooser;
      }
    }
  }
  if (own_chooser_ == nullptr) {
    own_chooser_ = new TdlgMngColumns(this);
  }
  return *own_chooser_;
}

void TfrmParentBase::ShowColumnChooser(gui::DataGrid& grid) {
  if (FormSettings().GetBool("Readonly", false)) {
    return;
  }
  const data::SqlDataSet* dataset = GridDataSet(grid);
  TdlgMngColumns& chooser = ColumnChooser();
  // The chooser is reused between calls and may be shared by windows, so its lists still hold the
  // columns of the last grid.
  chooser.VisibleColumns().clear();
  chooser.UnvisibleColumns().clear();
  chooser.DefaultColumns().clear();
  std::vector<int> columns;
  for (int column = 0; column < grid.ColumnCount(); ++column) {
    const data::Field* field =
        dataset != nullptr ? dataset->FindField(S(grid.Column(column).field_name)) : nullptr;
    // A grid without an SQL dataset offers all its columns; otherwise a column needs a field that
    // is marked visible.
    if (dataset != nullptr && (field == nullptr || !field->visible())) {
      continue;  // not a column the user can show
    }
    columns.push_back(column);
    (grid.ColumnVisible(column) ? chooser.VisibleColumns() : chooser.UnvisibleColumns())
        .emplace_back(grid.ColumnTitle(column), column);
    // Tag 1 marks a column shown by default, the same test the generated configuration uses for
    // "Visible".
    if (field != nullptr && field->tag() == 1) {
      chooser.DefaultColumns().emplace_back(QString::fromStdString(field->display_label()), column);
    }
  }
  if (chooser.exec() != QDialog::Accepted) {
    return;
  }
  // Hides every offered column, then shows the chosen ones. If 0, 1 and 3 were offered and 0 and 3
  // chosen, 1 ends hidden, while column 2, never offered, keeps its state.
  for (const int column : columns) {
    grid.SetColumnVisible(column, false);
  }
  for (const auto& [caption, column] : chooser.VisibleColumns()) {
    grid.SetColumnVisible(column, true);
  }
}

}  // namespace common
