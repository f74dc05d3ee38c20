/*
 * Implements two warehouse windows: the guarantee cards given out in a period, and a report on
 * regular clients. The card list adds and edits through a shared modal dialog and rereads what
 * changed once the dialog is accepted. The report is a chain of three datasets, where the current
 * client selects the documents and the current document selects the goods lines. Scrolling moves
 * down the chain through short one-shot timers, while a full read walks it at once, so that all
 * three datasets are open before labels, models and columns are applied.
 */
#include "warehouse/clients/clients_reports.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "common/core/shop/field_labels.h"
#include "common/ui/documents/guaranty_dialog.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/tool_button.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kTopPanelHeight = 34;
constexpr int kClientsHeight = 260;
constexpr int kLinesHeight = 220;

// ID must stay in the select although it is not for display: btnEditClick reads it to open the
// card, and the refresh query finds the row by it.
constexpr common::TFieldLabel kGuarantyLabels[] = {
    {"ID", "ІД", false, 50},
    {"DOC_DATE", "Дата", true, 100},
    {"TOVAR_NAME", "Назва товару", true, 240},
    {"TOVAR_SERIAL", "Серійний номер", true, 140},
    {"CLIENT_NAME", "Покупець", true, 220},
    {"CLIENT_ADDRESS", "Адреса", true, 220},
    {"CLIENT_ADDINFO", "Додаткова інформація", true, 200},
    {"GUARANTY_BEFORE", "Гарантія до", true, 100},
    {"GUARANTY_EXTENDED", "Гарантія продовжена до", false, 100},
    {"TOVAR_ID", "ІД товару", false, 70},
    {"CHECK_ID", "ІД чеку", false, 70},
};

// CLIENT_ID is not for display, but FollowClient takes the documents' parameter from it.
constexpr common::TFieldLabel kClientLabels[] = {
    {"CLIENT_ID", "ІД клієнта", false, 70},
    {"CLIENT_NAME", "Назва клієнта", true, 240},
    {"CLIENT_CACHE", "Готівка", true, 110},
    {"CLIENT_CACHE_INC", "Націнка на готівці", true, 165},
    {"CLIENT_PERER", "Перерахунок", true, 120},
    {"CLIENT_PERER_INC", "Націнка на перерахунку", true, 200},
    {"CLIENT_CREDYT", "Товарний кредит", true, 145},
    {"CLIENT_REDUCE", "Знижка", true, 100},
    {"CLIENT_INC", "Націнка", true, 100},
};

// A union takes its column names from its first select, so these labels cover the goods credit
// rows as well. FollowDocument needs DOC_TYPE and DOC_ID, though neither is for display.
constexpr common::TFieldLabel kDocumentLabels[] = {
    {"DOC_ID", "ІД документу", false, 70},
    {"DOC_TYPE", "ІД типу документу", false, 70},
    {"DOC_TYPE_NAME", "Тип документу", true, 180},
    {"DOC_DATE", "Дата", true, 100},
    {"DOC_NUMBER", "Номер", true, 110},
    {"DOC_INCPRICE", "Собівартість", true, 110},
    {"DOC_OUTPRICE", "Ціна", true, 110},
    {"DOC_SLLPRICE", "Оплачено", true, 110},
};

constexpr common::TFieldLabel kLineLabels[] = {
    {"TOVAR_ID", "ІД товару", false, 70},     {"TOVAR_CODE", "Код товару", true, 130},
    {"NAME", "Назва товару", true, 260},      {"AMOUNT", "Кількість", true, 90},
    {"INC_PRICE", "Ціна закупки", true, 120}, {"OUT_PRICE", "Ціна", true, 100},
    {"SLL_PRICE", "Ціна продажу", true, 125},
};

// Ends before any where clause, with a trailing space, so that either the period or a single ID
// can be appended. The inner join drops a card whose check is missing; the left join keeps one
// whose goods item is missing, with an empty name.
constexpr const char* kGuarantiesSelect =
    "select g.ID, k.DOC_DATE, t.NAME as TOVAR_NAME, g.TOVAR_SERIAL, g.CLIENT_NAME, g.CLIENT_ADDRESS, "
    "g.CLIENT_ADDINFO, g.GUARANTY_BEFORE, g.GUARANTY_EXTENDED, g.TOVAR_ID, g.CHECK_ID from S_GUARANTIES g "
    "join OUT_CHECK k on k.ID = g.CHECK_ID left join R_TOVAR t on t.ID = g.TOVAR_ID ";
// The period is matched against the date of the check, not of the card, and both end dates are
// included. The ID settles the order of cards from the same day.
constexpr const char* kGuarantiesInPeriod =
    "where k.DOC_DATE between :START_DATE and :STOP_DATE order by k.DOC_DATE, g.ID";

constexpr const char* kClientsSelect =
    "select CLIENT_ID, CLIENT_NAME, CLIENT_CACHE, CLIENT_CACHE_INC, CLIENT_PERER, CLIENT_PERER_INC, "
    "CLIENT_CREDYT, "
    "CLIENT_REDUCE, CLIENT_INC from GETINFO_BY_CLIENTS(:START_DATE, :STOP_DATE, :STORAGE_ID)";

// The goods credit is the client's whatever its date.
constexpr const char* kDocumentsSelect =
    "select d.DOC_ID, d.DOC_TYPE, t.NAME as DOC_TYPE_NAME, d.DOC_DATE, d.DOC_NUMBER, d.DOC_INCPRICE, "
    "d.DOC_OUTPRICE, d.DOC_SLLPRICE from M_DOCUM d left join R_DOCTYPES t on t.ID = d.DOC_TYPE "
    "where d.EXT_CONTRAGENT = :CLIENT_ID and d.DOC_DATE between :START_DATE and :STOP_DATE "
    "union all "
    "select c.ID, 19, 'Товарний кредит', cast(c.TOVAR_DATE as date), 'Без номера', "
    "round(c.TOVAR_AMOUNT * c.TOVAR_INC, 2), round(c.TOVAR_AMOUNT * c.TOVAR_OUT, 2), "
    "round(c.TOVAR_AMOUNT * c.TOVAR_SLL, 2) from S_TOVARCREDYT c where c.CAGENT_ID = :CLIENT_ID "
    "order by 4, 1";

// Lines are found by document type and id together, so both parameters must come from the same
// document row.
constexpr const char* kLinesSelect =
    "select m.TOVAR_ID, m.TOVAR_CODE, t.NAME, m.AMOUNT, m.INC_PRICE, m.OUT_PRICE, m.SLL_PRICE from M_TOVAR m "
    "left join R_TOVAR t on t.ID = m.TOVAR_ID where m.DOC_TYPE = :DOC_TYPE and m.DOC_ID = :DOC_ID order by "
    "m.ID";

fb::Date DateOf(const QDate& date) {
  return {date.year(), date.month(), date.day()};
}

// The object name must be the one AddOwnDefaults uses for the same grid, since the column defaults
// are filed under it.
std::unique_ptr<gui::DataGrid> NewGrid(const char* name) {
  auto grid = std::make_unique<gui::DataGrid>();
  grid->setObjectName(QString::fromLatin1(name));
  grid->SetReadOnly(true);
  return grid;
}

// Gives decimal fields a format with grouped thousands and two decimals, so 1234.5 shows its cents
// as 50. A format already set is left alone, which makes repeated calls harmless. AMOUNT is
// skipped because a quantity such as 0.125 would lose its third decimal.
void MoneyColumns(data::SqlDataSet& dataset) {
  for (int i = 0; i < dataset.FieldCount(); ++i) {
    data::Field& field = dataset.GetField(i);
    if (field.kind() == data::FieldKind::kBcd && field.display_format().empty() && field.name() != "AMOUNT") {
      field.set_display_format("#,##0.00");
    }
  }
}

}  // namespace

// --- guarantee cards -------------------------------------------------------------------------------

TfrmGivenGuaranties::TfrmGivenGuaranties(common::TdlgGuaranty* card, TModalRunner run_modal, QWidget* parent)
    : TfrmPeriodList(QLatin1String(window_class::kTfrmGivenGuaranties), QStringLiteral("frmGivenGuaranties"),
                     {kDocumentType, "fdsGuaranties", "edbGuaranties",
                      std::string(kGuarantiesSelect) + kGuarantiesInPeriod, kGuarantyLabels},
                     parent),
      dlg_guaranty_(card),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Видані гарантійні талони"));
  // The same columns as the list, narrowed to one card, so an edited row can be read again without
  // running the period query.
  List().SetRefreshSql(std::string(kGuarantiesSelect) + "where g.ID = :ID");
  List().set_key_fields({"ID"});
  PrintingDS = &List();

  pnl_top_ = std::make_unique<QWidget>();
  pnl_top_->setObjectName(QStringLiteral("pnlTop"));
  auto* row = new QHBoxLayout(pnl_top_.get());
  row->setContentsMargins(2, 2, 2, 2);
  QToolButton* add = NewButton("btnNew", "document-new", "Новий гарантійний талон", pnl_top_.get());
  QToolButton* edit =
      NewButton("btnEdit", "document-properties", "Редагувати гарантійний талон", pnl_top_.get());
  row->addWidget(add);
  row->addWidget(edit);
  row->addStretch(1);
  connect(add, &QToolButton::clicked, this, [this] { btnNewClick(); });
  connect(edit, &QToolButton::clicked, this, [this] { btnEditClick(); });

  // Same path as the edit button; on an empty list btnEditClick returns without opening the
  // dialog.
  connect(&ListGrid(), &gui::DataGrid::DoubleClicked, this, [this] { btnEditClick(); });
  PlaceList(pnl_top_.get(), kTopPanelHeight);
  FormCreate();
}

TfrmGivenGuaranties::~TfrmGivenGuaranties() = default;

// Id 0 opens the dialog for a new card. Once accepted, the whole list is read again, because the
// date of the card's check decides whether it belongs to the period and where it stands. Without a
// dialog the button does nothing.
void TfrmGivenGuaranties::btnNewClick() {
  if (dlg_guaranty_ == nullptr) {
    return;
  }
  dlg_guaranty_->SetGuarantyID(0);
  if (run_modal_(*dlg_guaranty_)) {
    ReadList();
  }
}

// The checks run before FieldByName, so the ID is read only from an open list that has a row.
// After an accepted edit just Refresh is called, not ReadList, so the period query is not run
// again.
void TfrmGivenGuaranties::btnEditClick() {
  data::SqlDataSet& guaranties = List();
  if (dlg_guaranty_ == nullptr || !guaranties.Active() || guaranties.IsEmpty()) {
    return;
  }
  dlg_guaranty_->SetGuarantyID(static_cast<int>(guaranties.FieldByName("ID").AsInteger()));
  if (run_modal_(*dlg_guaranty_)) {
    guaranties.Refresh();
  }
}

// --- regular clients report ------------------------------------------------------------------------

TfrmRpClients::TfrmRpClients(QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmRpClients), QStringLiteral("frmRpClients"),
                              parent) {
  setWindowTitle(QStringLiteral("Звіт по постійних клієнтах"));
  fds_clients_.SetSelectSql(kClientsSelect);
  fds_documents_.SetSelectSql(kDocumentsSelect);
  fds_lines_.SetSelectSql(kLinesSelect);
  for (data::SqlDataSet* dataset : {&fds_clients_, &fds_documents_, &fds_lines_}) {
    RegisterDataSet(*dataset);
  }
  PrintingDS = &fds_clients_;

  egr_clients_ = NewGrid("egrClients");
  egr_documents_ = NewGrid("egrDocuments");
  egr_lines_ = NewGrid("egrLines");
  MainPanel()->AddChild(egr_clients_.get(), gui::Align::kTop, kClientsHeight);
  MainPanel()->AddChild(egr_lines_.get(), gui::Align::kBottom, kLinesHeight);
  MainPanel()->AddChild(egr_documents_.get(), gui::Align::kClient);
  clients_model_ = std::make_unique<gui::DataSetModel>(fds_clients_);
  documents_model_ = std::make_unique<gui::DataSetModel>(fds_documents_);
  lines_model_ = std::make_unique<gui::DataSetModel>(fds_lines_);

  // Starting a running timer restarts it, so moving quickly through several rows leads to one
  // query, kFollowDelayMs after the last move, instead of one per row.
  for (QTimer* timer : {&follow_client_, &follow_document_}) {
    timer->setSingleShot(true);
    timer->setInterval(kFollowDelayMs);
  }
  connect(&follow_client_, &QTimer::timeout, this, [this] { FollowClient(); });
  connect(&follow_document_, &QTimer::timeout, this, [this] { FollowDocument(); });
  // The handlers only start the timers; the queries run later, from the event loop, and not inside
  // the scroll itself.
  fds_clients_.after_scroll = [this](data::DataSet&) { follow_client_.start(); };
  fds_documents_.after_scroll = [this](data::DataSet&) { follow_document_.start(); };
  FormCreate();
}

TfrmRpClients::~TfrmRpClients() = default;

// The type is set before the base's InitChild so that the base already works with this report's
// own value.
void TfrmRpClients::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  ReadClients();
}

// Reads the whole chain anew for the current period. FollowClient is called directly, not left to
// its timer, because LoadSettings needs the documents and lines open: ShowGrid attaches a model
// only to an active dataset. Settings are saved first if the report was already open, as
// LoadSettings reads them back at the end.
void TfrmRpClients::ReadClients() {
  if (fds_clients_.Active()) {
    SaveSettings();
    fds_clients_.Close();
  }
  fds_clients_.SetParam("START_DATE", DateOf(StartDate()));
  fds_clients_.SetParam("STOP_DATE", DateOf(StopDate()));
  // A default Value is null, so the procedure is given no particular storage.
  fds_clients_.SetParam("STORAGE_ID", fb::Value());
  fds_clients_.Open();
  FollowClient();
  LoadSettings();
}

// Reopens the documents for the current client, then goes straight on to the lines. Stopping the
// timer first drops a pending run, so a direct call from ReadClients is not followed by a second,
// identical read. With no client the id is -1, so the query still runs and the previous client's
// documents do not stay on screen.
void TfrmRpClients::FollowClient() {
  follow_client_.stop();
  fds_documents_.Close();
  fds_documents_.SetParam("CLIENT_ID", fds_clients_.Active() && !fds_clients_.IsEmpty()
                                           ? fds_clients_.FieldByName("CLIENT_ID").Value()
                                           : fb::Value(-1));
  fds_documents_.SetParam("START_DATE", DateOf(StartDate()));
  fds_documents_.SetParam("STOP_DATE", DateOf(StopDate()));
  fds_documents_.Open();
  FollowDocument();
}

// Last step of the chain. It also stops its own timer, which opening the documents may just have
// started. With no current document both parameters are -1, and the lines are still reopened so
// that those of the earlier document go away.
void TfrmRpClients::FollowDocument() {
  follow_document_.stop();
  const bool any = fds_documents_.Active() && !fds_documents_.IsEmpty();
  fds_lines_.Close();
  fds_lines_.SetParam("DOC_TYPE", any ? fds_documents_.FieldByName("DOC_TYPE").Value() : fb::Value(-1));
  fds_lines_.SetParam("DOC_ID", any ? fds_documents_.FieldByName("DOC_ID").Value() : fb::Value(-1));
  fds_lines_.Open();
}

// Before the first read there is nothing to refresh, so a change of period only reaches the base;
// ReadClients will pick up the dates when it runs.
void TfrmRpClients::PeriodChanged() {
  TfrmParentChild::PeriodChanged();
  if (fds_clients_.Active()) {
    ReadClients();
  }
}

// Unlike PeriodChanged, this has no check for an open dataset, so it also opens a report that is
// still closed.
void TfrmRpClients::ReloadForm() {
  ReadClients();
}

// The model is attached once, and only when the dataset is open; a call made earlier leaves the
// grid without one, and a later call attaches it. Formats are set beforehand, so the grid's first
// display already has them.
void TfrmRpClients::ShowGrid(gui::DataGrid& grid, gui::DataSetModel& model, data::SqlDataSet& dataset) {
  MoneyColumns(dataset);
  if (grid.source_model() == nullptr && dataset.Active()) {
    grid.SetModel(&model);
  }
}

// Order matters: labels and formats go onto the fields first, then the grids get their models, and
// the default columns come last, when there are columns to work on.
void TfrmRpClients::LoadSettings() {
  TfrmParentChild::LoadSettings();
  common::ApplyFieldLabels(fds_clients_, kClientLabels);
  common::ApplyFieldLabels(fds_documents_, kDocumentLabels);
  common::ApplyFieldLabels(fds_lines_, kLineLabels);
  ShowGrid(*egr_clients_, *clients_model_, fds_clients_);
  ShowGrid(*egr_documents_, *documents_model_, fds_documents_);
  ShowGrid(*egr_lines_, *lines_model_, fds_lines_);
  ApplyDefaultColumns(*egr_clients_, kClientLabels);
  ApplyDefaultColumns(*egr_documents_, kDocumentLabels);
  ApplyDefaultColumns(*egr_lines_, kLineLabels);
}

// Uses the same label tables as LoadSettings, so the stored defaults and the columns on screen
// agree. A grid added to the report needs an entry in both methods.
void TfrmRpClients::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrClients", kClientLabels);
  common::AddFieldLabelDefaults(form_node, "egrDocuments", kDocumentLabels);
  common::AddFieldLabelDefaults(form_node, "egrLines", kLineLabels);
}

}  // namespace warehouse
