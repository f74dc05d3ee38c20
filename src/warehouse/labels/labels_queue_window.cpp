/*
 * Shows the print queue in a grid and lets the user fill, convert, save and restore it. The
 * editable list is one dataset; two more hold the label rows and the price-tag rows for the
 * templates, and must be reopened after the queue changes. Single lines are posted through the
 * list, whose after_post calls RefreshData. Mass changes go through ChangeQueue, which runs them
 * in a transaction and rereads everything, except that clearing reloads the whole form. InitChild
 * fills the window in a fixed order and runs again on each reload.
 */
#include "warehouse/labels/labels_queue_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/core/shop/ean_codes.h"
#include "common/core/shop/field_labels.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/goods/group_list_dialog.h"
#include "common/ui/host/main_host.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/grid/grid_view.h"
#include "gui/keys/hot_keys.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/tool_button.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kTopPanelHeight = 74;

// Serves the field captions, the default grid columns and the defaults written to the settings, so
// a column changed here changes in all three.
constexpr common::TFieldLabel kLineLabels[] = {
    {"TOVAR_ID", "ІД товару", true, 90},
    {"TOVAR_CODE", "Код товару", true, 150},
    {"NAME", "Назва товару", true, 260},
    {"SEC_NAME", "Додаткова назва товару", true, 210},
    {"AMOUNT", "Кількість", true, 80},
    {"SELL_PRICE", "Ціна", true, 80},
    {"ALIAS", "Постачальник", true, 160},
    {"PRINT_ID", "Тип друку", true, 100},
    {"ID", "ІД", false, 50},
    {"PRINT_ORDER", "Порядок друку", false, 90},
    {"GROUP_NAME", "Батьківська група", false, 160},
    {"PARENT_NAME", "Основна група", false, 160},
};

// The order matters: index 0 is the label and index 1 the price tag, both for the print type box
// and for the pick list of the PRINT_ID column.
constexpr const char* kPrintTypeNames[] = {"Штрих-код", "Цінник"};

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TfrmBarcodes::TfrmBarcodes(TLabelsQueueDialogs dialogs, TModalRunner run_modal, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmBarcodes), QStringLiteral("frmBarcodes"),
                              parent),
      dialogs_(dialogs),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Штрих-коди"));
  fds_print_list_.SetSelectSql(kPrintListSelect);
  fds_print_list_.SetRefreshSql(kPrintListRefresh);
  fds_print_list_.SetInsertSql(kPrintLineInsert);
  fds_print_list_.SetUpdateSql(kPrintLineUpdate);
  fds_print_list_.SetDeleteSql(kPrintLineDelete);
  // A new record gets its ID when it is begun, so the insert statement has a value for its :ID.
  fds_print_list_.SetGenerator("ID", "GEN_S_PRINTING_ID", data::GeneratorApply::kOnNewRecord);
  fds_print_list_.set_auto_commit(true);
  // Covers edits and new lines. Deleting is not a post, so the delete button refreshes by itself.
  fds_print_list_.after_post = [this](data::DataSet&) { RefreshData(); };
  fds_labels_.SetSelectSql(kPrintLabelsSelect);
  fds_price_tags_.SetSelectSql(kPrintTagsSelect);
  PrintingDS = &fds_labels_;
  FilteredDS = &fds_price_tags_;
  RegisterDataSet(fds_print_list_);
  RegisterDataSet(fds_labels_);
  RegisterDataSet(fds_price_tags_);
  // InitChild works on these controls, so they have to exist before FormCreate.
  BuildControls();
  HotKeys().Bind(Qt::CTRL | Qt::Key_I, [this] { btnAddTovarClick(); });
  FormCreate();
}

// Defined here, where the types held by the std::unique_ptr members are complete and can be
// destroyed.
TfrmBarcodes::~TfrmBarcodes() = default;

// Needs pnl_top_ to exist, as the bar is created as its child. It also creates the box of saved
// queues.
QWidget* TfrmBarcodes::BuildToolbar() {
  auto* bar = new QWidget(pnl_top_.get());
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  struct Entry {
    const char* name;
    const char* icon;
    const char* hint;
    void (TfrmBarcodes::*click)();
  };
  const Entry entries[] = {
      {"btnAddTovar", "list-add", "Додати товар", &TfrmBarcodes::btnAddTovarClick},
      {"btnAddGroup", "folder-new", "Додати групу товару", &TfrmBarcodes::btnAddGroupClick},
      {"btnClear", "edit-clear-all", "Очистити список етикеток", &TfrmBarcodes::btnClearClick},
      {"btnHistory", "document-open-recent", "Історія документів", &TfrmBarcodes::btnHistoryClick},
  };
  for (const Entry& entry : entries) {
    QToolButton* button = NewButton(entry.name, entry.icon, entry.hint, bar);
    // The member pointer is copied into the lambda because the `entries` array is gone by the time
    // a button is clicked.
    connect(button, &QToolButton::clicked, this, [this, click = entry.click] { (this->*click)(); });
    row->addWidget(button);
  }
  // The navigator of the queue.
  const auto navigate = [this, bar, row](const char* name, const char* icon, const char* hint, auto action) {
    QToolButton* button = NewButton(name, icon, hint, bar);
    connect(button, &QToolButton::clicked, this, [this, action] {
      // A click while the list is closed does nothing, so the actions below can count on an open
      // dataset.
      if (fds_print_list_.Active()) {
        action(fds_print_list_);
      }
    });
    row->addWidget(button);
  };
  navigate("btnFirst", "go-first", "Перший запис", [](data::DataSet& d) { d.First(); });
  navigate("btnLast", "go-last", "Останній запис", [](data::DataSet& d) { d.Last(); });
  navigate("btnDelete", "list-remove", "Видалити запис", [this](data::DataSet& d) {
    if (!d.IsEmpty()) {
      d.Delete();
      // after_post does not run for a deletion, so the print rows and totals are brought up to
      // date here.
      RefreshData();
    }
  });
  navigate("btnPost", "document-save", "Зберегти зміни", [](data::DataSet& d) {
    // Posting makes sense for a line in edit or insert state; otherwise the click is ignored.
    if (d.IsEditing()) {
      d.Post();
    }
  });
  row->addSpacing(12);
  row->addWidget(new QLabel(QStringLiteral("Черга друку"), bar));
  cmb_saved_queues_ = new QComboBox(bar);
  cmb_saved_queues_->setObjectName(QStringLiteral("cmbSavedQueues"));
  cmb_saved_queues_->setMinimumWidth(180);
  row->addWidget(cmb_saved_queues_);
  const Entry queues[] = {
      {"btnSaveQueue", "document-save-as", "Зберегти поточну чергу друку", &TfrmBarcodes::btnSaveQueueClick},
      {"btnLoadQueue", "document-open", "Завантажити чергу друку", &TfrmBarcodes::btnLoadQueueClick},
      {"btnAddQueue", "list-add", "Додати чергу до поточної", &TfrmBarcodes::btnAddQueueClick},
  };
  for (const Entry& entry : queues) {
    QToolButton* button = NewButton(entry.name, entry.icon, entry.hint, bar);
    connect(button, &QToolButton::clicked, this, [this, click = entry.click] { (this->*click)(); });
    row->addWidget(button);
  }
  row->addStretch(1);
  return bar;
}

void TfrmBarcodes::BuildControls() {
  pnl_top_ = std::make_unique<QWidget>();
  pnl_top_->setObjectName(QStringLiteral("pnlTop"));
  auto* column = new QVBoxLayout(pnl_top_.get());
  column->setContentsMargins(4, 2, 4, 2);
  column->addWidget(BuildToolbar());

  auto* options = new QHBoxLayout;
  options->addWidget(new QLabel(QStringLiteral("Тип друку"), pnl_top_.get()));
  cmb_print_type_ = new QComboBox(pnl_top_.get());
  cmb_print_type_->setObjectName(QStringLiteral("cmbPrintType"));
  options->addWidget(cmb_print_type_);
  options->addWidget(new QLabel(QStringLiteral("Розмір етикетки"), pnl_top_.get()));
  cmb_label_size_ = new QComboBox(pnl_top_.get());
  cmb_label_size_->setObjectName(QStringLiteral("cmbLabelSize"));
  options->addWidget(cmb_label_size_);
  options->addWidget(new QLabel(QStringLiteral("Пропустити спочатку"), pnl_top_.get()));
  edt_skip_labels_ = new QSpinBox(pnl_top_.get());
  edt_skip_labels_->setObjectName(QStringLiteral("edtSkipLabels"));
  edt_skip_labels_->setRange(0, 999);
  options->addWidget(edt_skip_labels_);
  options->addWidget(new QLabel(QStringLiteral("етикеток"), pnl_top_.get()));
  chb_skip_holes_ = new QCheckBox(QStringLiteral("Дозволяти прогалини між етикетками"), pnl_top_.get());
  chb_skip_holes_->setObjectName(QStringLiteral("chbSkipHoles"));
  options->addWidget(chb_skip_holes_);
  options->addStretch(1);
  column->addLayout(options);

  lbl_total_ = new QLabel(pnl_top_.get());
  lbl_total_->setObjectName(QStringLiteral("lblTotal"));
  column->addWidget(lbl_total_);

  edb_print_list_ = std::make_unique<gui::DataGrid>();
  edb_print_list_->setObjectName(QStringLiteral("edbPrintList"));
  edb_print_list_->SetMultiSelect(true);
  MainPanel()->AddChild(pnl_top_.get(), gui::Align::kTop, kTopPanelHeight + 24);
  MainPanel()->AddChild(edb_print_list_.get(), gui::Align::kClient);
  model_ = std::make_unique<gui::DataSetModel>(fds_print_list_);

  // `activated` and `clicked` report user actions alone, so setting these boxes from code does not
  // come back here. `valueChanged` of the spin box fires for both, and SetSkipLabels relies on
  // that.
  connect(cmb_print_type_, &QComboBox::activated, this,
          [this](int index) { ChoosePrintType(index == 1 ? TPrintType::kPriceTag : TPrintType::kLabel); });
  connect(cmb_label_size_, &QComboBox::activated, this, [this] { RefreshData(); });
  connect(edt_skip_labels_, &QSpinBox::valueChanged, this, [this](int value) { SetSkipLabels(value); });
  connect(chb_skip_holes_, &QCheckBox::clicked, this, [this](bool on) { SetSkipHoles(on); });
}

// The order matters: the queue is opened before LoadSettings applies columns to its grid, and the
// label formats are filled before RefreshData, which needs the labels per sheet for the total.
void TfrmBarcodes::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  OpenQueue();
  // ReloadForm runs this method again, and the names must not be added twice.
  if (cmb_print_type_->count() == 0) {
    for (const char* name : kPrintTypeNames) {
      cmb_print_type_->addItem(QString::fromUtf8(name));
    }
  }
  cmb_print_type_->setCurrentIndex(0);
  // RefreshData at the end returns early when there are no settings, so the print rows are opened
  // here in any case.
  ReopenPrintData();
  LoadSettings();
  FillLabelFormats();
  FillSavedQueues();
  RefreshData();
}

// Safe to repeat: an open list stays open, and the captions and handlers are simply set again,
// which a reload needs after it has closed the dataset.
void TfrmBarcodes::OpenQueue() {
  if (!fds_print_list_.Active()) {
    fds_print_list_.Open();
  }
  common::ApplyFieldLabels(fds_print_list_, kLineLabels);
  // The names, supplier and groups come from SELECT_PRINTLIST and the update statement does not
  // write them; ID is the key by which that statement finds the line.
  for (const char* read_only : {"NAME", "SEC_NAME", "ALIAS", "GROUP_NAME", "PARENT_NAME", "ID"}) {
    fds_print_list_.FieldByName(read_only).set_read_only(true);
  }
  fds_print_list_.FieldByName("SELL_PRICE").set_display_format("#,##0.00");
  // Setting the amount stores the line at once.
  fds_print_list_.FieldByName("AMOUNT").on_change = [this](data::Field&) {
    // Outside an edit there is nothing to post. Because this posts, code that fills a line must
    // set the amount last.
    if (fds_print_list_.IsEditing()) {
      fds_print_list_.Post();
    }
  };
  // A code typed into the line goes the scanner's way; the line itself stays as it was.
  fds_print_list_.FieldByName("TOVAR_CODE").on_set_text = [this](data::Field&, const std::string& text) {
    fds_print_list_.Cancel();
    // A text of 13 characters is taken as a full code; any other length is padded as an internal
    // code.
    const QString code = QString::fromStdString(text.size() == 13 ? text : common::PadInternalCode(text));
    // Queued, so the scan runs after this handler has returned. Handled directly, it could move or
    // append records while the field is still being set.
    QMetaObject::invokeMethod(
        this, [this, code] { ScanInput(code, common::TCodeSource::kTyped); }, Qt::QueuedConnection);
  };
  fds_print_list_.FieldByName("TOVAR_ID").on_set_text = [this](data::Field&, const std::string& text) {
    TypedTovarId(QString::fromStdString(text));
  };
  // The grid keeps its model across reloads, so it is attached once.
  if (edb_print_list_->source_model() == nullptr) {
    edb_print_list_->SetModel(model_.get());
  }
  const int column = edb_print_list_->ColumnIndex(QStringLiteral("PRINT_ID"));
  if (column >= 0) {
    // The cells store "1" or "2", the numbers of TPrintType, and the grid offers the matching
    // names.
    edb_print_list_->UpdateColumn(column, [](gui::GridColumn& c) {
      c.pick_keys = {"1", "2"};
      c.pick_items = {QString::fromUtf8(kPrintTypeNames[0]), QString::fromUtf8(kPrintTypeNames[1])};
    });
  }
}

void TfrmBarcodes::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyDefaultColumns(*edb_print_list_, kLineLabels);
}

void TfrmBarcodes::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "edbPrintList", kLineLabels);
}

// The settings are saved first because InitChild loads them again. The datasets are closed because
// OpenQueue leaves an active list alone and would not reread it.
void TfrmBarcodes::ReloadForm() {
  SaveSettings();
  fds_print_list_.Close();
  fds_labels_.Close();
  fds_price_tags_.Close();
  InitChild();
}

void TfrmBarcodes::FillLabelFormats() {
  const common::TAppSettings* settings = Host()->CurrentSettings();
  if (settings == nullptr) {
    return;
  }
  const TLabelFormats formats = ReadLabelFormats(settings->BehaviourNode().Node("printer"));
  cmb_label_size_->clear();
  for (const TLabelFormat& format : formats.formats) {
    // Each item carries its labels per sheet as data, which is what LabelsPerSheet reads back.
    cmb_label_size_->addItem(Q(format.description), format.size);
    // The chosen format is found by size. When none matches, the combo box stays on its first
    // item, and when two share the size the later one is chosen.
    if (format.size == formats.selected) {
      cmb_label_size_->setCurrentIndex(cmb_label_size_->count() - 1);
    }
  }
}

void TfrmBarcodes::FillSavedQueues() {
  // Refilling loses the earlier choice, which is why saving a queue selects its name again
  // afterwards.
  cmb_saved_queues_->clear();
  for (const TSavedQueue& queue : SavedQueues(Host()->ftrRead())) {
    cmb_saved_queues_->addItem(Q(queue.name), queue.id);
  }
}

// Gives 0 when no format is chosen; LabelsTotalText then counts one label a sheet.
int TfrmBarcodes::LabelsPerSheet() const {
  return cmb_label_size_->currentIndex() < 0 ? 0 : cmb_label_size_->currentData().toInt();
}

// Label templates read the queue's barcode rows and price-tag templates its price-tag rows: a template
// of the other kind gets nothing.
QString TfrmBarcodes::NoPrintDataReason() const {
  // Tested first, so in each later test an empty dataset means that the other kind does have rows.
  // An empty result says that both kinds are present.
  if (fds_labels_.IsEmpty() && fds_price_tags_.IsEmpty()) {
    return QStringLiteral("Черга друку порожня.");
  }
  if (fds_price_tags_.IsEmpty()) {
    return QStringLiteral(
        "У черзі лише рядки типу «Штрих-код»: цінники друкуються з рядків типу «Цінник». "
        "Перетворіть чергу на цінники або виберіть шаблон етикеток.");
  }
  if (fds_labels_.IsEmpty()) {
    return QStringLiteral(
        "У черзі лише рядки типу «Цінник»: етикетки друкуються з рядків типу «Штрих-код». "
        "Перетворіть чергу на етикетки або виберіть шаблон цінників.");
  }
  return {};
}

TPrintType TfrmBarcodes::PrintType() const {
  return cmb_print_type_->currentIndex() == 1 ? TPrintType::kPriceTag : TPrintType::kLabel;
}

// Parameters take effect on opening, hence the close first. Both go as null until the user sets a
// skip count or the gaps box. The price tags take no parameters but are reopened to reread the
// queue.
void TfrmBarcodes::ReopenPrintData() {
  fds_labels_.Close();
  fds_labels_.SetParam("EMPTYCNT", empty_count_ ? fb::Value(*empty_count_) : fb::Value());
  fds_labels_.SetParam("SKIPHOLES", skip_holes_ ? fb::Value(*skip_holes_) : fb::Value());
  fds_labels_.Open();
  fds_price_tags_.Close();
  fds_price_tags_.Open();
}

void TfrmBarcodes::RefreshData() {
  if (Host()->CurrentSettings() == nullptr) {
    return;
  }
  ReopenPrintData();
  const TQueuedCopies copies = QueuedCopies(Host()->ftrRead());
  lbl_total_->setText(Q(LabelsTotalText(copies.labels, LabelsPerSheet(), copies.price_tags)));
}

// For changes made by SQL straight on the table, which the list dataset does not notice: it is
// reread in full, then the totals. If the change throws, neither refresh runs and the exception
// reaches the caller.
template <typename Change>
void TfrmBarcodes::ChangeQueue(Change change) {
  common::InOwnTransaction(Host()->fdbMain(), change);
  fds_print_list_.FullRefresh();
  RefreshData();
}

// The new type applies to lines added from now on, whatever the answer to the question. The
// question comes up when some queued line has the other type.
void TfrmBarcodes::ChoosePrintType(TPrintType type) {
  cmb_print_type_->setCurrentIndex(type == TPrintType::kPriceTag ? 1 : 0);
  if (!fds_print_list_.Active() || fds_print_list_.IsEmpty() ||
      !AnyLineOfOtherType(Host()->ftrRead(), type)) {
    return;
  }
  const QString question =
      type == TPrintType::kLabel
          ? QStringLiteral("Ви хочете також перетворити всі цінники на штрих-коди в черзі друку?")
          : QStringLiteral("Ви хочете також перетворити всі штрих-коди на цінники в черзі друку?");
  if (gui::CurrentPrompter().ConfirmYesNo(question)) {
    ChangeQueue([type](fb::Transaction& write) { ConvertQueue(write, type); });
  }
}

// With the box at 0, a call with 5 sets the box, whose signal calls this again with 5; the values
// now agree and the count is stored. The box's range cuts 1500 to 999 on the way. The total text
// counts queued copies alone, so it needs no refresh.
void TfrmBarcodes::SetSkipLabels(int count) {
  if (edt_skip_labels_->value() != count) {
    edt_skip_labels_->setValue(count);  // comes back here through the signal
    return;
  }
  empty_count_ = count;
  ReopenPrintData();
}

// setChecked does not emit `clicked`, so this is not called a second time.
void TfrmBarcodes::SetSkipHoles(bool on) {
  chb_skip_holes_->setChecked(on);
  skip_holes_ = on;
  ReopenPrintData();
}

// A `tovar_id` of 0 means that the caller knows the code alone, and a missing price leaves the
// field unset.
void TfrmBarcodes::AppendLine(int tovar_id, const std::string& code, std::optional<double> price) {
  fds_print_list_.Append();
  if (tovar_id > 0) {
    fds_print_list_.FieldByName("TOVAR_ID").SetAsInteger(tovar_id);
  }
  fds_print_list_.FieldByName("TOVAR_CODE").SetAsString(code);
  fds_print_list_.FieldByName("PRINT_ID").SetAsInteger(static_cast<int>(PrintType()));
  if (price) {
    fds_print_list_.FieldByName("SELL_PRICE").SetAsFloat(*price);
  }
  // Set last, because the change handler of AMOUNT posts the line and the other fields must be in
  // by then.
  fds_print_list_.FieldByName("AMOUNT").SetAsInteger(1);
  FocusAmount();
}

void TfrmBarcodes::FocusAmount() {
  const int column = edb_print_list_->ColumnIndex(QStringLiteral("AMOUNT"));
  const int row = edb_print_list_->CurrentShownRow();
  // Without an amount column or a current row there is no cell to go to, and the focus stays where
  // it is.
  if (column < 0 || row < 0) {
    return;
  }
  edb_print_list_->view()->setCurrentIndex(edb_print_list_->view()->model()->index(row, column));
  edb_print_list_->setFocus();
}

// A code already queued moves the cursor to its line and shows its stock, leaving the amount
// alone; a new code gets a line of its own. While a line is being edited the search is skipped, so
// the scan goes on to a new line.
void TfrmBarcodes::ScanBarcode(const QString& scanned) {
  TfrmParentChild::ScanBarcode(scanned);
  const std::string code = scanned.toStdString();
  const bool editing = fds_print_list_.IsEditing();
  if (!editing && fds_print_list_.Locate("TOVAR_CODE", fb::Value(code))) {
    Host()->DrawStatusRest(code, fds_print_list_.FieldByName("NAME").AsString());
    return;
  }
  const std::optional<TCodeInfo> goods = GoodsOfCode(Host()->ftrRead(), code);
  if (!goods) {
    // A label of a code no goods has would print neither a name nor a price.
    gui::CurrentPrompter().ShowError(QStringLiteral("Товар з кодом %1 не знайдено.").arg(scanned));
    return;
  }
  // The edited line is stored after the code has proved to be known, so an unknown one leaves the
  // edit open.
  if (editing) {
    fds_print_list_.Post();
  }
  AppendLine(goods->tovar_id, code, goods->sell_price);
  if (!editing) {
    Host()->DrawStatusRest(code, goods->name);
  }
}

// Takes a positive whole number, with spaces around it allowed: " 42 " gives 42, while "12a", "0"
// and an empty text leave the line as it was.
void TfrmBarcodes::TypedTovarId(const QString& text) {
  bool ok = false;
  const int id = text.trimmed().toInt(&ok);
  if (!ok || id <= 0) {
    return;
  }
  if (!fds_print_list_.IsEditing()) {
    fds_print_list_.Edit();
  }
  fds_print_list_.FieldByName("TOVAR_ID").SetAsInteger(id);
  // The code follows the goods: the database gives the goods' code to the line.
  fds_print_list_.FieldByName("TOVAR_CODE").Clear();
  fds_print_list_.FieldByName("PRINT_ID").SetAsInteger(static_cast<int>(PrintType()));
  // Comes last for the same reason as in AppendLine: setting the amount posts the line.
  fds_print_list_.FieldByName("AMOUNT").SetAsInteger(1);
}

void TfrmBarcodes::btnAddTovarClick() {
  if (dialogs_.goods_picker == nullptr) {
    return;
  }
  common::TdlgSelTovar& picker = *dialogs_.goods_picker;
  picker.SetAllowEdits(true);
  if (run_modal_(picker)) {
    AddTovar(picker.TovarCode(), picker.TovarPrice());
  }
}

// The picker gives a code and a price but no goods id, so AppendLine gets 0.
void TfrmBarcodes::AddTovar(const QString& code, double price) {
  AppendLine(0, code.toStdString(), price);
  // Read back from the line, since the arguments carry no name.
  const std::string line_code = fds_print_list_.FieldByName("TOVAR_CODE").AsString();
  const std::string line_name = fds_print_list_.FieldByName("NAME").AsString();
  // The line has been added by now; a failed stock lookup just puts its error in the status bar
  // instead of the stock.
  try {
    Host()->DrawStatusMessage(Q(StockLineText(Host()->ftrRead(), line_code, line_name)));
  } catch (const std::exception& error) {
    Host()->DrawStatusMessage(QString::fromUtf8(error.what()));
  }
}

void TfrmBarcodes::btnAddGroupClick() {
  if (dialogs_.group_list != nullptr && run_modal_(*dialogs_.group_list)) {
    AddGroups(dialogs_.group_list->GroupList());
  }
}

// All the groups are queued in one transaction with the type chosen at the moment.
void TfrmBarcodes::AddGroups(const std::vector<int>& groups) {
  const TPrintType type = PrintType();
  ChangeQueue([&](fb::Transaction& write) { QueueGroups(write, groups, type); });
}

void TfrmBarcodes::btnClearClick() {
  if (!gui::CurrentPrompter().ConfirmYesNo(
          QStringLiteral("Ви справді хочете видалити ВСІ етикетки з черги?"))) {
    return;
  }
  common::InOwnTransaction(Host()->fdbMain(), [](fb::Transaction& write) { ClearQueue(write); });
  // A full reload instead of ChangeQueue: it also puts the print type back to labels and refills
  // the formats and saved queues.
  ReloadForm();
}

void TfrmBarcodes::btnSaveQueueClick() {
  const std::optional<QString> name = gui::CurrentPrompter().Input(
      QStringLiteral("Зберігання"), QStringLiteral("Введіть назву черги друку"), {});
  // A cancelled prompt and a name of spaces alone both end the saving without a message.
  if (!name || name->trimmed().isEmpty()) {
    return;
  }
  common::TMainHost& main = *Host();
  try {
    common::InOwnTransaction(main.fdbMain(), [&](fb::Transaction& write) {
      return SaveCurrentQueue(write, name->trimmed().toStdString(), main.UserID(), main.StorageID(),
                              main.CachedeskID());
    });
  } catch (const std::exception& error) {
    // The log gets the cause and the user a plain message. The box of saved queues keeps its
    // content, as the return skips the refill.
    main.WriteToLog(std::string("Saving the print queue failed: ") + error.what(), common::LogLevel::kNormal);
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдається зберегти чергу друку"));
    return;
  }
  FillSavedQueues();
  // Searches for the trimmed name because that is the form it was saved in; if it is not found, no
  // item is selected.
  cmb_saved_queues_->setCurrentIndex(cmb_saved_queues_->findText(name->trimmed()));
}

std::optional<int> TfrmBarcodes::ChosenSavedQueue() const {
  if (cmb_saved_queues_->currentIndex() < 0) {
    return std::nullopt;
  }
  return cmb_saved_queues_->currentData().toInt();
}

void TfrmBarcodes::btnLoadQueueClick() {
  const std::optional<int> queue = ChosenSavedQueue();
  if (!queue) {
    return;
  }
  // An empty queue has nothing to lose, so the question is skipped.
  if (fds_print_list_.Active() && !fds_print_list_.IsEmpty() &&
      !gui::CurrentPrompter().ConfirmYesNo(
          QStringLiteral("Ви справді хочете очистити поточну чергу друку і завантажити нову?"))) {
    return;
  }
  // The clearing and the loading are one change: a failed load leaves the queue as it was.
  ChangeQueue([&](fb::Transaction& write) {
    ClearQueue(write);
    LoadSavedQueue(write, *queue);
  });
}

void TfrmBarcodes::btnAddQueueClick() {
  // No question is asked, since the current lines stay and the saved ones are added with their
  // saved prices.
  if (const std::optional<int> queue = ChosenSavedQueue()) {
    ChangeQueue([&](fb::Transaction& write) { AppendSavedQueue(write, *queue); });
  }
}

void TfrmBarcodes::btnHistoryClick() {
  if (!fds_print_list_.Active() || fds_print_list_.IsEmpty() || dialogs_.goods_history == nullptr) {
    return;
  }
  // Looks up the goods by the code of the current line. A code that leads to no goods ends here
  // without a message.
  const std::optional<int> goods =
      HistoryGoodsOfCode(Host()->ftrRead(), fds_print_list_.FieldByName("TOVAR_CODE").AsString());
  if (!goods) {
    return;
  }
  // The goods must be set before the dialog runs, as run_modal_ hands control to it.
  dialogs_.goods_history->SetTovarID(*goods);
  run_modal_(*dialogs_.goods_history);
}

}  // namespace warehouse
