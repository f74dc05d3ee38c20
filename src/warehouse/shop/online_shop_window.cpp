/*
 * Shows a queue of goods and sends it to the online shop one product at a time. The queue is a
 * dataset over the database: single rows are changed through the dataset, while bulk changes run
 * in a transaction of their own and the rows are then read again. An export makes sure the
 * parameter for the shop's ids exists, opens a session, then fills the export module from a row,
 * sends it and stores the id that comes back. The dialogs and the export module are plain pointers
 * handed in from outside and may be null, so the button handlers test the ones they use. Writing
 * to the log runs the event loop, which is how a click on the abort button arrives while the
 * export loop is still working.
 */
#include "warehouse/shop/online_shop_window.h"

#include <cxxabi.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <cmath>
#include <typeinfo>

#include "common/core/ecommerce/export_ecommerce.h"
#include "common/core/shop/field_labels.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/goods/goods_card.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/goods/group_list_dialog.h"
#include "common/ui/host/main_host.h"
#include "common/ui/online/magento_options_dialog.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/grid/grid_proxy.h"
#include "gui/grid/grid_view.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/tool_button.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kButtonsHeight = 36;
constexpr int kLogHeight = 180;

// One table serves the field labels, the grid's default columns and the default settings of the
// form, so the three stay in step when a column is added or renamed here.
constexpr common::TFieldLabel kQueueLabels[] = {
    {"TOVAR_ID", "ІД товару", false, 70},    {"TOVAR_CODE", "Код товару", true, 150},
    {"NAME", "Назва товару", true, 300},     {"SEC_NAME", "Другорядна назва", false, 200},
    {"SLL_PRICE", "Ціна товару", true, 110}, {"AMOUNT", "Кількість", true, 90},
    {"PROCESSED", "Опрацьовано", false, 90},
};

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

QString Quoted(const std::string& name) {
  return QLatin1Char('"') + Q(name) + QLatin1Char('"');
}

// The error's own type, readable: what the log names when it is not a fault of the shop.
std::string TypeNameOf(const std::exception& error) {
  int status = 0;
  // The demangler returns a buffer from malloc, so it has to be released with std::free and not
  // with delete.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status), std::free);
  // A failed demangling gives a non-zero status and no buffer; the raw type name is used then. The
  // text is copied into the returned string before the buffer is freed.
  return status == 0 && name ? name.get() : typeid(error).name();
}

}  // namespace

// An older configuration kept the shop's key in the settings, which every workstation reads: it goes
// to the database's tokens, which only the back office gets, and out of the settings.
std::string MoveShopKeyToTokens(common::TMainHost& main, const std::string& url) {
  const common::TAppSettings* settings = main.CurrentSettings();
  // Missing settings count as no key, and an empty key ends the function before anything is
  // written.
  const std::string key =
      settings != nullptr ? settings->BehaviourNode().Node("magento").GetStr("apikey") : "";
  if (key.empty()) {
    return key;
  }
  try {
    // The token is written first and the setting is forgotten after that has succeeded, so a
    // failure in between cannot lose the key.
    common::InOwnTransaction(main.fdbMain(), [&](fb::Transaction& transaction) {
      fb::Statement keep(transaction, "execute procedure shared_token_keep('magento', :URL, :TOKEN)");
      keep.SetParam("URL", url);
      keep.SetParam("TOKEN", key);
      keep.Execute();
    });
  } catch (const std::exception& error) {
    main.WriteToLog(std::string("The online shop's key stays in the settings: ") + error.what(),
                    common::LogLevel::kNormal);
    // The key is returned even though it could not be moved, so the login can go on. The setting
    // is still there, and the next lookup that finds no token tries the move again.
    return key;
  }
  main.ForgetSetting("Behaviour.magento.apikey");
  main.WriteToLog("The online shop's key is kept with the database's tokens now", common::LogLevel::kNormal);
  return key;
}

// The returned lookup holds the main host by reference and must not outlive it. A token stored for
// the address wins; the old setting is looked at when there is none.
common::TShopTokenLookup ShopToken(common::TMainHost& main) {
  return [&main](const std::string& url) {
    const std::string token = main.GetUserToken(-1, "magento", url);
    return token.empty() ? MoveShopKeyToTokens(main, url) : token;
  };
}

TfrmEcommMagento::TfrmEcommMagento(TOnlineShopDialogs dialogs, TModalRunner run_modal, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmEcommMagento),
                              QStringLiteral("frmEcommMagento"), parent),
      dialogs_(dialogs),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Інтернет-магазин"));
  fds_export_tovar_list_.SetSelectSql(kExportQueueSelect);
  fds_export_tovar_list_.SetRefreshSql(kExportQueueRefresh);
  fds_export_tovar_list_.SetInsertSql(kExportQueueInsert);
  fds_export_tovar_list_.SetUpdateSql(kExportQueueUpdate);
  fds_export_tovar_list_.SetDeleteSql(kExportQueueDelete);
  fds_export_tovar_list_.set_key_fields({"TOVAR_ID"});
  // The buttons post and delete rows through the dataset without opening a transaction themselves;
  // they rely on this setting.
  fds_export_tovar_list_.set_auto_commit(true);
  RegisterDataSet(fds_export_tovar_list_);
  PrintingDS = &fds_export_tovar_list_;
  // FormCreate runs last, when the dataset has its SQL and the controls and the model exist.
  BuildControls();
  FormCreate();
}

// Defined here because the header only forward-declares the grid, the model and the log widget,
// and unique_ptr needs the complete types to delete them.
TfrmEcommMagento::~TfrmEcommMagento() = default;

// The members own the button panel, the grid and the log. Members are destroyed before the base
// class, and a Qt widget deleted early takes itself off its parent's list, so being placed in the
// main panel does not lead to a second deletion.
void TfrmEcommMagento::BuildControls() {
  pnl_buttons_ = std::make_unique<QWidget>();
  pnl_buttons_->setObjectName(QStringLiteral("pnlButtons"));
  auto* row = new QHBoxLayout(pnl_buttons_.get());
  row->setContentsMargins(2, 2, 2, 2);
  struct Entry {
    const char* name;
    const char* icon;
    const char* hint;
    void (TfrmEcommMagento::*click)();
  };
  const Entry entries[] = {
      {"btnOptions", "preferences-system", "Параметри зєднання з інтернет-магазином",
       &TfrmEcommMagento::btnOptionsClick},
      {"btnSelTovar", "list-add", "Додати товар", &TfrmEcommMagento::btnSelTovarClick},
      {"btnAddGroup", "folder-new", "Додати групу товарів", &TfrmEcommMagento::btnAddGroupClick},
      {"btnAddCustomer", "x-office-address-book", "Додати товари від постачальника",
       &TfrmEcommMagento::btnAddCustomerClick},
      {"btnDeleteTovar", "list-remove", "Видалити товар", &TfrmEcommMagento::btnDeleteTovarClick},
      {"btnClearList", "edit-clear-all", "Очистити список товару", &TfrmEcommMagento::btnClearListClick},
      {"btnEditTovar", "document-properties", "Редагувати", &TfrmEcommMagento::btnEditTovarClick},
      {"btnDoExport", "network-transmit", "Розпочати експорт", &TfrmEcommMagento::btnDoExportClick},
      {"btnDoAbortExport", "process-stop", "Перервати експорт", &TfrmEcommMagento::btnDoAbortExportClick},
  };
  for (const Entry& entry : entries) {
    QToolButton* button = NewButton(entry.name, entry.icon, entry.hint, pnl_buttons_.get());
    // The member pointer is copied into the lambda, because the table of entries is a local that
    // is gone by the time the button is clicked.
    connect(button, &QToolButton::clicked, this, [this, click = entry.click] { (this->*click)(); });
    row->addWidget(button);
  }
  for (const auto& [name, icon, first] :
       {std::tuple{"btnFirst", "go-first", true}, std::tuple{"btnLast", "go-last", false}}) {
    QToolButton* button =
        NewButton(name, icon, first ? "Перший запис" : "Останній запис", pnl_buttons_.get());
    // The init-capture makes a copy of the structured binding, which C++17 does not let a lambda
    // capture by its plain name.
    connect(button, &QToolButton::clicked, this, [this, first = first] {
      if (fds_export_tovar_list_.Active()) {
        first ? fds_export_tovar_list_.First() : fds_export_tovar_list_.Last();
      }
    });
    row->addWidget(button);
  }
  row->addStretch(1);

  egr_export_tovar_list_ = std::make_unique<gui::DataGrid>();
  egr_export_tovar_list_->setObjectName(QStringLiteral("egrExportTovarList"));
  egr_export_tovar_list_->SetReadOnly(true);
  // Selecting several rows limits an export to them, see btnDoExportClick.
  egr_export_tovar_list_->SetMultiSelect(true);
  mmo_log_holder_ = std::make_unique<QPlainTextEdit>();
  mmo_log_ = mmo_log_holder_.get();
  mmo_log_->setObjectName(QStringLiteral("mmoLog"));
  mmo_log_->setReadOnly(true);
  MainPanel()->AddChild(pnl_buttons_.get(), gui::Align::kTop, kButtonsHeight);
  MainPanel()->AddChild(mmo_log_, gui::Align::kBottom, kLogHeight);
  MainPanel()->AddChild(egr_export_tovar_list_.get(), gui::Align::kClient);
  // The model is made here but given to the grid in LoadSettings, once the queue is open.
  model_ = std::make_unique<gui::DataSetModel>(fds_export_tovar_list_);
}

void TfrmEcommMagento::InitChild() {
  // Set ahead of the base call, so that the base already finds this window's type while it
  // initialises.
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  ReadQueue();
}

// Opens the queue, or closes and opens it again. Settings are saved before an open queue is
// closed, since LoadSettings reads them back afterwards and would otherwise return to an older
// state. The first call finds the dataset closed and has nothing to save.
void TfrmEcommMagento::ReadQueue() {
  if (fds_export_tovar_list_.Active()) {
    SaveSettings();
    fds_export_tovar_list_.Close();
  }
  fds_export_tovar_list_.Open();
  LoadSettings();
}

void TfrmEcommMagento::ReloadForm() {
  ReadQueue();
}

// Runs after each opening of the queue, not once per window, so its steps must bear repetition.
void TfrmEcommMagento::LoadSettings() {
  TfrmParentChild::LoadSettings();
  common::ApplyFieldLabels(fds_export_tovar_list_, kQueueLabels);
  for (const char* money : {"SLL_PRICE", "AMOUNT"}) {
    // The price gets two decimals and grouped thousands; the amount shows up to three decimals and
    // drops trailing zeros.
    if (data::Field* field = fds_export_tovar_list_.FindField(money)) {
      field->set_display_format(std::string_view(money) == "AMOUNT" ? "0.###" : "#,##0.00");
    }
  }
  // The model is attached once, at the first call that finds the queue open. Until then the grid
  // has no source model, which SelectedRecords tests for.
  if (egr_export_tovar_list_->source_model() == nullptr && fds_export_tovar_list_.Active()) {
    egr_export_tovar_list_->SetModel(model_.get());
  }
  ApplyDefaultColumns(*egr_export_tovar_list_, kQueueLabels);
}

void TfrmEcommMagento::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrExportTovarList", kQueueLabels);
}

// Runs a bulk change and then reads the queue again, because the change goes to the database past
// the dataset, which would go on showing the old rows. An exception from the change skips the
// reading and passes to the caller.
template <typename Change>
void TfrmEcommMagento::ChangeQueue(Change change) {
  common::InOwnTransaction(Host()->fdbMain(), change);
  fds_export_tovar_list_.FullRefresh();
}

void TfrmEcommMagento::AddLogLine(const QString& line) {
  mmo_log_->appendPlainText(line);
  // A click waiting in the queue runs its handler inside this call, in the middle of whatever
  // wrote the line. During an export this lets the abort flag be set, and it is also why
  // exporting_ guards against a second start.
  QCoreApplication::processEvents();
}

// The dialog is filled from the settings and tokens at each opening. The group is taken over when
// the dialog is accepted with a positive id, so 0 leaves the earlier choice. Address, user and key
// are not copied here: StartSession reads them from the dialog.
void TfrmEcommMagento::btnOptionsClick() {
  if (dialogs_.options == nullptr) {
    return;
  }
  dialogs_.options->SetConnection(common::ShopConnectionOf(Host()->CurrentSettings(), ShopToken(*Host())));
  if (run_modal_(*dialogs_.options) && dialogs_.options->DefaultGroupID() > 0) {
    default_group_id_ = dialogs_.options->DefaultGroupID();
  }
}

void TfrmEcommMagento::btnSelTovarClick() {
  if (dialogs_.goods_picker != nullptr && run_modal_(*dialogs_.goods_picker)) {
    AddTovar(dialogs_.goods_picker->TovarID(), dialogs_.goods_picker->TovarCode());
  }
}

// Gives the new row just the id and the code; the other columns are filled by reading the queue
// again.
void TfrmEcommMagento::AddTovar(int tovar_id, const QString& code) {
  fds_export_tovar_list_.Append();
  fds_export_tovar_list_.FieldByName("TOVAR_ID").SetAsInteger(tovar_id);
  fds_export_tovar_list_.FieldByName("TOVAR_CODE").SetAsString(code.toStdString());
  fds_export_tovar_list_.Post();
  // A goods item queued before stays one row.
  fds_export_tovar_list_.FullRefresh();
  // The row may stand elsewhere after the reading, so the cursor is put back by key and not by
  // position.
  fds_export_tovar_list_.Locate("TOVAR_ID", fb::Value(tovar_id));
}

void TfrmEcommMagento::btnAddGroupClick() {
  if (dialogs_.group_list != nullptr && run_modal_(*dialogs_.group_list)) {
    AddGroups(dialogs_.group_list->GroupList());
  }
}

void TfrmEcommMagento::AddGroups(const std::vector<int>& groups) {
  // Capturing by reference is fine because ChangeQueue runs the change before it returns.
  ChangeQueue([&](fb::Transaction& write) { QueueShopGroups(write, groups); });
}

void TfrmEcommMagento::btnAddCustomerClick() {
  if (dialogs_.counterparty_picker == nullptr) {
    return;
  }
  dialogs_.counterparty_picker->SetCType(QString());
  if (run_modal_(*dialogs_.counterparty_picker)) {
    AddSupplierGoods(dialogs_.counterparty_picker->CID());
  }
}

void TfrmEcommMagento::AddSupplierGoods(int supplier) {
  ChangeQueue([supplier](fb::Transaction& write) { QueueSupplierGoods(write, supplier); });
}

// Works on the row under the cursor, not on the selected rows.
void TfrmEcommMagento::btnDeleteTovarClick() {
  if (fds_export_tovar_list_.Active() && !fds_export_tovar_list_.IsEmpty()) {
    fds_export_tovar_list_.Delete();
  }
}

void TfrmEcommMagento::btnClearListClick() {
  if (gui::CurrentPrompter().ConfirmYesNo(
          QStringLiteral("Ви справді хочете видалити всі товари з черги експорту?"))) {
    ChangeQueue([](fb::Transaction& write) { ClearShopQueue(write); });
  }
}

void TfrmEcommMagento::btnEditTovarClick() {
  if (dialogs_.goods_card == nullptr || !fds_export_tovar_list_.Active() ||
      fds_export_tovar_list_.IsEmpty()) {
    return;
  }
  dialogs_.goods_card->SetTovarID(
      static_cast<int>(fds_export_tovar_list_.FieldByName("TOVAR_ID").AsInteger()));
  if (run_modal_(*dialogs_.goods_card)) {
    // One goods item was edited, so its row alone is read again and the cursor stays where it is.
    fds_export_tovar_list_.Refresh();
  }
}

// Reads a record by its number without moving the cursor, which keeps the user's selection. The
// number must lie between 0 and RecordCount() - 1. A null text becomes an empty string and a null
// price or amount becomes zero; the id is the key and is read without a null test.
TShopQueueRow TfrmEcommMagento::RowAt(int record) const {
  const auto value = [&](const char* field) {
    return fds_export_tovar_list_.ValueAt(record, fds_export_tovar_list_.FieldByName(field).index());
  };
  const auto text = [&](const char* field) {
    // The value lambda returns a copy, and binding it to a const reference keeps that copy alive
    // to the end of this lambda.
    const fb::Value& v = value(field);
    return v.IsNull() ? std::string() : v.AsString();
  };
  const auto money = [&](const char* field) {
    const fb::Value& v = value(field);
    // Currency takes a whole number of ten-thousandths, so the value is brought to scale -4 first:
    // 12.50 stored as 1250 with scale -2 becomes 125000.
    return v.IsNull() ? base::Currency() : base::Currency::FromRaw(v.AsNumeric().Rescaled(-4).value);
  };
  return {static_cast<int>(value("TOVAR_ID").AsInt64()),
          text("TOVAR_CODE"),
          text("NAME"),
          text("SEC_NAME"),
          money("SLL_PRICE"),
          money("AMOUNT")};
}

const std::string& TfrmEcommMagento::DefaultPicture(const QString& file) {
  // Read once for the window; a changed choice of file is read again.
  if (file != default_img_path_ || default_img_.size() < common::TdtmExportECommerce::kMinPictureLength) {
    default_img_path_ = file;
    // An empty path or a missing file gives an empty picture instead of an error, so goods can
    // still be exported without a default one.
    default_img_ =
        file.isEmpty() || !QFileInfo::exists(file) ? std::string() : PictureFileBase64(file.toStdString());
  }
  return default_img_;
}

// The numbers are records of the dataset, not positions in the sorted view; RowAt and Deselect
// both count on that. A grid without its model yields an empty list.
std::vector<int> TfrmEcommMagento::SelectedRecords() const {
  return egr_export_tovar_list_->source_model() == nullptr ? std::vector<int>()
                                                           : egr_export_tovar_list_->SelectedRows();
}

void TfrmEcommMagento::Deselect(int record) {
  gui::DataGrid& grid = *egr_export_tovar_list_;
  // The view selects in the proxy's rows, so the record is mapped from the source first. One cell
  // is enough, as the Rows flag widens it to the whole row and leaves other rows selected.
  const QModelIndex index = grid.proxy()->mapFromSource(grid.source_model()->index(record, 0));
  grid.view()->selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

// Takes address, user and key from the options dialog, which must be filled by now. An exception
// is logged, shown and turned into false, so the caller has no login error to catch.
bool TfrmEcommMagento::StartSession() {
  common::TdtmExportECommerce& module = *dialogs_.export_module;
  common::TdlgMagentoOptions& options = *dialogs_.options;
  try {
    // The address typed into the options is the one the export speaks to.
    module.SetShopURL(options.SOAPURL().toStdString());
    module.SessionStr =
        module.StartNewSession(options.SOAPUser().toStdString(), options.APIKey().toStdString());
  } catch (const std::exception& error) {
    AddLogLine(QString::fromUtf8(error.what()));
    gui::CurrentPrompter().ShowError(QString::fromUtf8(error.what()));
    return false;
  }
  // The session id is the shop's key to this login: it is not shown.
  AddLogLine(QStringLiteral("Створено сесію"));
  return true;
}

bool TfrmEcommMagento::ExportCurrentItem(const TShopQueueRow& row) {
  common::TMainHost& main = *Host();
  common::TdtmExportECommerce& module = *dialogs_.export_module;
  try {
    AddLogLine(QStringLiteral("Експортується товар ") + Quoted(row.name));
    const TShopExportDefaults defaults{default_group_id_, DefaultPicture(default_img_path_)};
    PrepareItem(main.ftrRead(), row, defaults, module);
    // Looked at before ExportItem, because afterwards a new product has an id too and the log
    // could no longer tell an update from a first export.
    const bool known = module.ItemMagentoID >= 0;
    module.ExportItem();
    // The id is stored straight after each product in its own transaction, so a failure or an
    // abort later in the queue does not lose it and the next export finds the product again.
    common::InOwnTransaction(main.fdbMain(), [&](fb::Transaction& write) {
      StoreMagentoId(write, row.tovar_id, magento_tag_id_, module.ItemMagentoID);
    });
    const QString id = QString::number(module.ItemMagentoID);
    AddLogLine(known ? QStringLiteral("Інформацію про товар ") + Quoted(row.name) +
                           QStringLiteral(" оновлено; зовнішній ІД ") + id
                     : QStringLiteral("Товар ") + Quoted(row.name) +
                           QStringLiteral(" експортований і отримав ІД ") + id);
    QCoreApplication::processEvents();
    // Reached when both the export and the storing of the id went through; the two handlers below
    // log their error and fall to the false at the end.
    return true;
  } catch (const common::soap::TSoapFault& fault) {
    // The arguments go into one arg call, which fills the places in a single pass, so a percent
    // sign with a digit inside the fault's own text is left alone.
    const QString text =
        QStringLiteral("Code = %1, Detail = %2, Actor = %3, Reason = %4, Node = %5, Role = %6")
            .arg(Q(fault.code), Q(fault.detail), Q(fault.actor), Q(fault.reason), Q(fault.node),
                 Q(fault.role));
    AddLogLine(text);
    main.WriteToLog("SOAP error. " + text.toStdString(), common::LogLevel::kNormal);
  } catch (const std::exception& error) {
    const QString text = Q(TypeNameOf(error)) + QStringLiteral(" ### ") + QString::fromUtf8(error.what());
    AddLogLine(text);
    main.WriteToLog("SOAP ERROR. " + text.toStdString(), common::LogLevel::kNormal);
  }
  return false;
}

void TfrmEcommMagento::btnDoExportClick() {
  if (exporting_ || dialogs_.export_module == nullptr || dialogs_.options == nullptr) {
    return;
  }
  // Raised before the first log line, since that line already lets clicks through and a second
  // click on the button must find the flag set.
  exporting_ = true;
  common::TMainHost& main = *Host();
  // Options never shown this run: the export speaks to the configured shop.
  if (dialogs_.options->SOAPURL().isEmpty()) {
    dialogs_.options->SetConnection(common::ShopConnectionOf(main.CurrentSettings(), ShopToken(main)));
  }
  AddLogLine(QStringLiteral("Розпочато експорт даних у інтернет-магазин."));
  main.DrawStatusPercent(0);
  // An abort left over from an earlier run must not stop this one.
  do_abort_export_ = false;
  // Kept in a member because each exported product stores its id under this parameter.
  magento_tag_id_ = common::InOwnTransaction(main.fdbMain(),
                                             [](fb::Transaction& write) { return EnsureMagentoTag(write); });
  if (!StartSession()) {
    exporting_ = false;
    return;
  }
  // The marks of the last run are cleared after the login, so a refused login leaves them as they
  // were.
  common::InOwnTransaction(main.fdbMain(), [](fb::Transaction& write) { ResetProcessed(write); });
  default_img_path_ = dialogs_.options->DefaultImage();
  // Chosen rows are exported without moving the cursor, which would take the choice away.
  const std::vector<int> selected = SelectedRecords();
  bool at_end = true;
  // With no row or one row selected the whole queue goes out, since one selected row may be no
  // more than the cursor's own; with two or more, just those rows go.
  if (selected.size() < 2) {
    fds_export_tovar_list_.First();
    const int count = fds_export_tovar_list_.RecordCount();
    for (int record = 0; record < count; ++record) {
      // Tested before each product, so the one being sent is finished first.
      if (do_abort_export_) {
        at_end = false;
        break;
      }
      fds_export_tovar_list_.SetRecNo(record);
      ExportCurrentItem(RowAt(record));
      // Counts the row just handled, whether it succeeded or not: the second of 3 rows gives
      // 66.67, shown as 67.
      main.DrawStatusPercent(static_cast<int>(std::lround((record + 1) * 100.0 / count)));
    }
  } else {
    int exported = 0;
    for (const int record : selected) {
      if (do_abort_export_) {
        at_end = false;
        break;
      }
      const TShopQueueRow row = RowAt(record);
      ExportCurrentItem(row);
      common::InOwnTransaction(main.fdbMain(),
                               [&](fb::Transaction& write) { MarkProcessed(write, row.tovar_id); });
      // The loop walks its own copy of the selection, so deselecting does not disturb it. After an
      // abort the rows still selected are the ones not reached.
      Deselect(record);
      ++exported;
      main.DrawStatusPercent(
          static_cast<int>(std::lround(exported * 100.0 / static_cast<double>(selected.size()))));
    }
  }
  // An abort pressed during the last product cuts nothing off: at_end is still true and the log
  // says the export was completed.
  AddLogLine(do_abort_export_ && !at_end ? QStringLiteral("Експорт даних перервано.")
                                         : QStringLiteral("Експорт даних завершено."));
  // The rows read again show what was sent, unless some are still chosen for the next run.
  if (SelectedRecords().empty()) {
    const int record = fds_export_tovar_list_.RecNo();
    fds_export_tovar_list_.FullRefresh();
    // The queue may have become shorter in the meantime; a position that no longer exists is not
    // restored.
    if (record >= 0 && record < fds_export_tovar_list_.RecordCount()) {
      fds_export_tovar_list_.SetRecNo(record);
    }
  }
  exporting_ = false;
}

}  // namespace warehouse
