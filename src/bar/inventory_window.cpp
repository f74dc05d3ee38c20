/*
 * Runs the day's stock count as a grid over one dataset, filled by hand, from the goods picker or
 * by the scale. The constructor sets up the SQL and the widgets, and InitChild then gets the
 * count's id and opens the dataset with it. A weight travels in two steps: btnRefreshClick asks
 * the poller, and the answer comes later through the Weighed signal to ApplyWeight. Lines are
 * posted one by one as they change, while btnOKClick posts the count as a whole.
 */
#include "bar/inventory_window.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "bar/bar_rules.h"
#include "bar/scale_poller.h"
#include "bar/serial_scale.h"
#include "bar/stock_count.h"
#include "bar/window_classes.h"
#include "common/core/shop/field_labels.h"
#include "common/ui/host/main_host.h"
#include "gui/app/icons.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/align_container.h"

namespace bar {
namespace {

// The r_tovar.measure_id for which btnRefreshClick asks the scale; goods with another measure are
// counted by hand.
constexpr int kWeighed = 2;

// One table feeds the dataset's labels, the grid's default columns and the defaults written to the
// settings, so a caption or width changed here changes in all three. The names are the fields
// selected by kLineColumns.
constexpr common::TFieldLabel kLineLabels[] = {
    {"ID", "ІД", false},
    {"REVISION_ID", "ІД інвентаризації", false},
    {"REVISION_PART", "Частина", false},
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_NAME", "Назва товару", true, 280},
    {"TOVAR_CODE", "Код товару", true, 120},
    {"GROUP_ID", "ІД групи", false},
    {"AMOUNT", "Кількість", true, 90},
    {"PRICE", "Ціна", true, 80},
    {"INC_PRICE", "Прихідна ціна", false},
    {"SERIAL", "Серійний номер", false},
    {"NOTE", "Примітка", true, 160},
    {"OFFSET_AMOUNT", "Розходження", true, 90},
};

// Shared by the full select and the one-line refresh, so that both return the same fields. The
// where clause is glued on directly, hence the space at the end. Reading goes through the view,
// writing to the table int_revisionbody.
constexpr const char* kLineColumns =
    "select ID, REVISION_ID, REVISION_PART, TOVAR_ID, TOVAR_NAME, TOVAR_CODE, GROUP_ID, AMOUNT, PRICE, "
    "INC_PRICE, "
    "SERIAL, NOTE, OFFSET_AMOUNT from vw_int_revisionbody ";

}  // namespace

// The model is built on fds_inventory_, which works because the header declares the dataset before
// it; keep that member order.
TfrmInventory::TfrmInventory(GoodsPicker pick_goods, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmInventory), QStringLiteral("frmInventory"),
                              parent),
      pick_goods_(std::move(pick_goods)),
      model_(std::make_unique<gui::DataSetModel>(fds_inventory_)),
      egr_inventory_(std::make_unique<gui::DataGrid>()) {
  setWindowTitle(QStringLiteral("Інвентаризація"));
  fds_inventory_.SetSelectSql(std::string(kLineColumns) +
                              "where revision_id = :INV_ID and deleted = 0 order by tovar_name, id");
  fds_inventory_.SetRefreshSql(std::string(kLineColumns) + "where id = :ID");
  fds_inventory_.SetInsertSql(
      "insert into int_revisionbody (id, revision_id, tovar_id, tovar_code, tovar_name, amount, note) "
      "values (:ID, :REVISION_ID, :TOVAR_ID, :TOVAR_CODE, :TOVAR_NAME, cast(:AMOUNT as numeric(18, 3)), "
      ":NOTE)");
  // Only the amount and the note of an existing line are written back; a change to another field
  // would not reach the table.
  fds_inventory_.SetUpdateSql(
      "update int_revisionbody set amount = cast(:AMOUNT as numeric(18, 3)), note = :NOTE where id = "
      ":OLD_ID");
  // Deleting only marks the row. It leaves the grid because the select above asks for deleted = 0.
  fds_inventory_.SetDeleteSql("update int_revisionbody set deleted = 1 where id = :OLD_ID");
  // btnAddClick sets no ID on a new line; it comes from this generator.
  fds_inventory_.SetGenerator("ID", "GEN_INT_REVISIONBODY_ID", data::GeneratorApply::kOnPost);
  fds_inventory_.set_auto_commit(true);
  RegisterDataSet(fds_inventory_);

  auto* panel = new QWidget;
  auto* rows = new QVBoxLayout(panel);
  auto* bar = new QHBoxLayout;
  // Buttons appear in the order of the calls, and the stretch before btnOK pushes that one to the
  // far end. The captions are Cyrillic and need fromUtf8, while the object names are plain Latin.
  const auto button = [&](const char* name, const char* text, const char* icon,
                          void (TfrmInventory::*run)()) {
    auto* b = new QPushButton(gui::ThemeIcon(icon), QString::fromUtf8(text), panel);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(40);
    connect(b, &QPushButton::clicked, this, run);
    bar->addWidget(b);
  };
  button("btnRefresh", "Отримати значення ваги", "view-refresh", &TfrmInventory::btnRefreshClick);
  button("btnAdd", "Додати новий товар", "list-add", &TfrmInventory::btnAddClick);
  button("btnDel", "Видалити товар", "list-remove", &TfrmInventory::btnDelClick);
  bar->addStretch(1);
  button("btnOK", "Закрити", "emblem-default", &TfrmInventory::btnOKClick);
  egr_inventory_->setObjectName(QStringLiteral("egrInventory"));
  // Short of the book stock red, over it blue.
  egr_inventory_->SetCellStyler([this](int row, int column) {
    gui::CellStyle style;
    const data::Field* offset = fds_inventory_.FindField("OFFSET_AMOUNT");
    // Cells of other columns, and rows outside the dataset's current range, keep the default
    // style.
    if (offset == nullptr || row < 0 || row >= fds_inventory_.RecordCount() ||
        egr_inventory_->Column(column).field_name != QStringLiteral("OFFSET_AMOUNT")) {
      return style;
    }
    const fb::Value& value = fds_inventory_.ValueAt(row, offset->index());
    // A line without a computed difference counts as 0 and is drawn black; -2 would be red and 0.5
    // blue.
    const double difference = value.IsNull() ? 0.0 : value.AsDouble();
    style.foreground = difference < 0   ? QColor(Qt::red)
                       : difference > 0 ? QColor(Qt::blue)
                                        : QColor(Qt::black);
    return style;
  });
  rows->addLayout(bar);
  // The layout gives the grid a Qt parent although egr_inventory_ owns it. The member is destroyed
  // before the QWidget base deletes its children, and a dying widget leaves its parent, so it is
  // deleted once.
  rows->addWidget(egr_inventory_.get(), 1);
  MainPanel()->AddChild(panel, gui::Align::kClient);
  FormCreate();
}

// Defined here because the header only forward-declares the model, the grid and the poller, and
// unique_ptr needs the full types to delete them.
TfrmInventory::~TfrmInventory() = default;

void TfrmInventory::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  common::TMainHost* main = Host();
  // When default settings are being generated, no count is opened and inv_id_ stays 0.
  if (main->GenDefaultConfig()) {
    return;
  }
  // The id must be known before Open, since the select is limited to this count by INV_ID.
  inv_id_ = TStockCount(main->fdbMain(), main->StorageID()).OpenToday(main->UserID());
  fds_inventory_.SetParam("INV_ID", inv_id_);
  fds_inventory_.Open();
  common::ApplyFieldLabels(fds_inventory_, kLineLabels);
  if (data::Field* amount = fds_inventory_.FindField("AMOUNT")) {
    // A changed amount posts its line at once. Code that sets AMOUNT therefore sets it last and
    // checks IsEditing before its own Post, as this handler may have posted already.
    amount->on_change = [this](data::Field&) {
      if (fds_inventory_.IsEditing()) {
        fds_inventory_.Post();
      }
    };
  }
  egr_inventory_->SetModel(model_.get());
  LoadSettings();
}

void TfrmInventory::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyDefaultColumns(*egr_inventory_, kLineLabels);
}

void TfrmInventory::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  // The grid's object name from the constructor; the two strings belong together.
  common::AddFieldLabelDefaults(form_node, "egrInventory", kLineLabels);
}

void TfrmInventory::showEvent(QShowEvent* event) {
  TfrmParentChild::showEvent(event);
  // A window can be shown many times, but the scale is opened on the first only. The flag is set
  // beforehand, so a failed attempt is not repeated at the next show.
  if (!scale_opened_) {
    scale_opened_ = true;
    OpenScale();
  }
}

void TfrmInventory::OpenScale() {
  const common::TAppSettings* settings = Host()->CurrentSettings();
  const TBarRules rules =
      ReadBarRules(settings != nullptr ? settings->BehaviourNode() : common::TSettingsNode());
  // No port means no scale: scale_ stays null, which btnRefreshClick reports in the status line.
  if (rules.scale_port.empty()) {
    return;
  }
  // If the constructor throws, scale_ is still null, so the window goes on as if no scale were set
  // up and the count can be done by hand.
  try {
    scale_ = std::make_unique<TScalePoller>(rules.scale_port);
    connect(scale_.get(), &TScalePoller::Weighed, this, &TfrmInventory::ApplyWeight);
  } catch (const std::exception& error) {
    WriteToLog(std::string("The scale cannot be opened: ") + error.what(), common::LogLevel::kNormal);
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалось ініціалізувати вагу"));
  }
}

void TfrmInventory::btnRefreshClick() {
  const data::Field* goods =
      fds_inventory_.Active() && !fds_inventory_.IsEmpty() ? fds_inventory_.FindField("TOVAR_ID") : nullptr;
  if (goods == nullptr || goods->IsNull()) {
    return;
  }
  if (!scale_) {
    // Counted by hand: there is no scale to ask.
    Host()->DrawStatusMessage(QStringLiteral("Вагу не підключено"));
    return;
  }
  // The dataset's lines carry no measure, so it is looked up by the goods id. Goods not found or
  // with a null measure are not weighed.
  fb::Statement measure(Host()->ftrRead(), "select measure_id from r_tovar where id = :p");
  measure.SetParam("p", goods->Value());
  measure.Execute();
  if (measure.Fetch() && !measure.IsNull(0) && measure.Get(0).AsInt64() == kWeighed) {
    scale_->Stop();
    QCoreApplication::processEvents();
    scale_->Request();
  }
}

void TfrmInventory::ApplyWeight(const QString& text) {
  const std::optional<double> weight = WeightOf(text.toStdString());
  if (!weight) {
    WriteToLog("The scale answered no number: " + text.toStdString(), common::LogLevel::kNormal);
    return;
  }
  if (*weight == 0 || !fds_inventory_.Active() || fds_inventory_.IsEmpty()) {
    return;
  }
  if (scale_) {
    scale_->Stop();
  }
  QCoreApplication::processEvents();
  // An edit already under way, such as a half-typed note, is kept and posted together with the
  // weight.
  if (!fds_inventory_.IsEditing()) {
    fds_inventory_.Edit();
  }
  fds_inventory_.FieldByName("AMOUNT").SetAsFloat(*weight);
  if (fds_inventory_.IsEditing()) {
    fds_inventory_.Post();
  }
}

void TfrmInventory::btnAddClick() {
  // A missing picker is treated like one closed without a choice: nothing is added.
  const std::optional<TCountGoods> goods = pick_goods_ ? pick_goods_() : std::nullopt;
  if (!goods || !fds_inventory_.Active()) {
    return;
  }
  fds_inventory_.CheckBrowseMode();
  fds_inventory_.Append();
  // Without the count's id the new line would not match the select's where clause at the next
  // opening.
  fds_inventory_.FieldByName("REVISION_ID").SetAsInteger(inv_id_);
  fds_inventory_.FieldByName("TOVAR_CODE").SetAsString(goods->code.toStdString());
  fds_inventory_.FieldByName("TOVAR_ID").SetAsInteger(goods->id);
  fds_inventory_.FieldByName("TOVAR_NAME").SetAsString(goods->name.toStdString());
  // Set last: the change handler may post the line right here, and fields filled in afterwards
  // would miss that post.
  fds_inventory_.FieldByName("AMOUNT").SetAsFloat(0);
  if (fds_inventory_.IsEditing()) {
    fds_inventory_.Post();
  }
}

void TfrmInventory::btnDelClick() {
  if (!fds_inventory_.Active() || fds_inventory_.IsEmpty()) {
    return;
  }
  gui::Question question;
  question.kind = gui::MessageKind::kConfirmation;
  question.buttons = gui::Buttons::kYesNo;
  question.text = QStringLiteral("Ви справді хочете видалити позицію?");
  if (gui::CurrentPrompter().Ask(question) == gui::Answer::kYes) {
    fds_inventory_.Delete();
  }
}

void TfrmInventory::btnOKClick() {
  // A line still being edited is stored first, so that the count is posted with it.
  if (fds_inventory_.IsEditing()) {
    fds_inventory_.Post();
  }
  // Released before the question, because a modal dialog keeps handling events and a late weight
  // could still change a line.
  scale_.reset();
  // Answering no also closes the window; the lines stay stored and only the posting of the count
  // is left out.
  if (gui::CurrentPrompter().ConfirmYesNo(QStringLiteral("Ви закінчили проведення інвентаризації?"))) {
    TStockCount(Host()->fdbMain(), Host()->StorageID()).Post(inv_id_);
  }
  close();
}

}  // namespace bar
