/*
 * Gives the acceptance form two helper widgets that report the user's choices through signals and
 * leave acting on them to whoever listens. The bookmark strip keeps no list of its own: its child
 * buttons are the state, with the goods id in the "tag" property and the full name in the tooltip.
 * The earlier-orders panel is driven by text typed in an edit: a query is set and bound, then
 * Offer opens it and either hides the panel or places it under that edit.
 */
#include "repair/accept_panels.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSizeGrip>
#include <QVBoxLayout>
#include <algorithm>

#include "common/core/shop/field_labels.h"
#include "common/ui/windows/form_layout.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "repair/accept_rules.h"

namespace repair {
namespace {

constexpr int kBookmarkWidth = 230;
constexpr int kBookmarkHeight = 28;
constexpr int kPanelHeight = 250;
constexpr double kPanelShare = 0.7;

// Names the same fields, in the same order, as the select below, so a column added there needs its
// caption here.
constexpr common::TFieldLabel kPredictionLabels[] = {
    {"ID", "ID", false},
    {"TOVAR_ID", "TOVAR_ID", false},
    {"TOVAR_CODE", "TOVAR_CODE", false},
    {"INC_REPAIR_TIME", "Час прийому", true, 110},
    {"OUT_REPAIR_TIME", "Час видачі", true, 110},
    {"REPAIR_NUMBER", "Документ", true, 70},
    {"REPAIR_DEFECT", "Дефект", true, 150},
    {"REPAIR_NOTE", "Примітка", true, 120},
    {"CLIENT_NAME", "Клієнт", true, 150},
    {"CLIENT_ADDRESS", "Адреса", true, 120},
    {"CLIENT_PHONE", "Телефон", true, 110},
    {"TOVAR_NAME", "Виріб", true, 160},
    {"TOVAR_STATE", "Стан товару", true, 100},
    {"TOVAR_SERIAL", "Серійний номер", true, 130},
    {"SLL_PRICE", "Оплачено", true, 80},
};

// The trailing blank matters: each search appends its "where" directly to this text.
constexpr const char* kPredictionColumns =
    "select ID, TOVAR_ID, TOVAR_CODE, INC_REPAIR_TIME, OUT_REPAIR_TIME, REPAIR_NUMBER, REPAIR_DEFECT, "
    "REPAIR_NOTE, "
    "CLIENT_NAME, CLIENT_ADDRESS, CLIENT_PHONE, TOVAR_NAME, TOVAR_STATE, TOVAR_SERIAL, SLL_PRICE from "
    "vw_int_repair ";

}  // namespace

// --- bookmarks -------------------------------------------------------------------------------

TRepairBookmarks::TRepairBookmarks(QWidget* parent) : QWidget(parent), btn_add_(new QPushButton(this)) {
  setObjectName(QStringLiteral("pnlBookmarks"));
  btn_add_->setObjectName(QStringLiteral("btnAddBookmark"));
  btn_add_->setText(QStringLiteral("Додати закладку"));
  btn_add_->setGeometry(0, 0, kBookmarkWidth, kBookmarkHeight);
  connect(btn_add_, &QPushButton::clicked, this, &TRepairBookmarks::AddAsked);
  setMinimumWidth(kBookmarkWidth);
  setFixedHeight(kBookmarkHeight + 10);
}

// Child buttons are told apart by tag: one whose tag was set to 0 by Remove is waiting for
// deletion and no longer counts. The order is that of the children, not of their places on screen.
std::vector<QPushButton*> TRepairBookmarks::Buttons() const {
  std::vector<QPushButton*> buttons;
  for (QPushButton* button : findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (button != btn_add_ && button->property("tag").toInt() > 0) {
      buttons.push_back(button);
    }
  }
  return buttons;
}

void TRepairBookmarks::Restore(const std::vector<TBookmark>& bookmarks) {
  // Deleted at once, so the first Add below counts no old buttons. For that reason Restore must
  // not run from inside a bookmark button's own event or click.
  for (QPushButton* button : Buttons()) {
    delete button;
  }
  for (const TBookmark& bookmark : bookmarks) {
    Add(bookmark);
  }
}

void TRepairBookmarks::Add(const TBookmark& bookmark) {
  // Counted before the new button exists. With two bookmarks and a 28 pixel button, the third goes
  // to 3 * 29 = 87 and the strip grows to 29 * 4 + 10 = 126.
  const auto count = static_cast<int>(Buttons().size());
  auto* button = new QPushButton(QString::fromStdString(BookmarkCaption(bookmark.name)), this);
  button->setObjectName(QStringLiteral("btnBookmark") + QString::number(bookmark.tovar_id));
  button->setProperty("tag", bookmark.tovar_id);
  button->setToolTip(QString::fromStdString(bookmark.name));
  button->setGeometry(btn_add_->x(), btn_add_->y() + (count + 1) * (btn_add_->height() + 1),
                      btn_add_->width(), btn_add_->height());
  // QPushButton emits clicked for the left button only, so the right click has to be caught in
  // eventFilter.
  button->installEventFilter(this);
  connect(button, &QPushButton::clicked, this, [this, id = bookmark.tovar_id] { Q_EMIT Chosen(id); });
  // A child created after its parent is already on screen stays hidden until shown.
  button->show();
  setFixedHeight((btn_add_->height() + 1) * (count + 2) + 10);
}

void TRepairBookmarks::Remove(int tovar_id) {
  for (QPushButton* button : Buttons()) {
    if (button->property("tag").toInt() == tovar_id) {
      // The right click that asked for it may still be on its way through the button.
      button->setProperty("tag", 0);
      button->hide();
      // The button may still be handling the mouse event, so it is freed only when control returns
      // to the event loop. Its tag is already 0, so the arranging below closes the gap at once.
      button->deleteLater();
    }
  }
  ArrangeBookmarks();
}

// Sorts by the present top edge, so the visible order survives. With buttons at 29, 58 and 87 and
// the middle one removed, the last moves to 58 and the height becomes 29 * 3 + 10 = 97.
void TRepairBookmarks::ArrangeBookmarks() {
  const std::vector<QPushButton*> buttons = Buttons();
  std::vector<QPushButton*> ordered(buttons);
  std::sort(ordered.begin(), ordered.end(), [](QPushButton* a, QPushButton* b) { return a->y() < b->y(); });
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    ordered[i]->move(btn_add_->x(), btn_add_->y() + static_cast<int>(i + 1) * (btn_add_->height() + 1));
  }
  setFixedHeight((btn_add_->height() + 1) * (static_cast<int>(ordered.size()) + 1) + 10);
}

bool TRepairBookmarks::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QPushButton*>(watched);
  if (button != nullptr && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && button->property("tag").toInt() > 0) {
    // Sends the tooltip and not the caption, because a long name is cut in the caption.
    Q_EMIT RemoveAsked(button->property("tag").toInt(), button->toolTip());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// --- earlier orders --------------------------------------------------------------------------

TEarlierOrders::TEarlierOrders(QWidget* parent)
    : QFrame(parent),
      model_(std::make_unique<gui::DataSetModel>(fds_predictions_)),
      egr_predictions_(std::make_unique<gui::DataGrid>()) {
  setObjectName(QStringLiteral("PredictPanel"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  egr_predictions_->setObjectName(QStringLiteral("egrPredictions"));
  egr_predictions_->SetReadOnly(true);
  // A double click takes the order without closing the form.
  egr_predictions_->setProperty("tag", 1);
  // The layout makes the grid a child of this panel while the unique_ptr still owns it. Members
  // are destroyed before the QWidget base, so the grid leaves the child list before the base
  // deletes what remains there.
  rows->addWidget(egr_predictions_.get(), 1);
  rows->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
  connect(egr_predictions_.get(), &gui::DataGrid::DoubleClicked, this, [this](int) { Q_EMIT Taken(); });
  setGeometry(1, 1, 200, 400);
  hide();
}

// Defined here because the header only declares the grid and model classes, and unique_ptr needs
// them complete to delete them.
TEarlierOrders::~TEarlierOrders() = default;

void TEarlierOrders::OfferByName(QLineEdit& caller, const QString& name) {
  fds_predictions_.Close();
  // The typed text is a value of the condition, never its syntax.
  fds_predictions_.SetSelectSql(std::string(kPredictionColumns) +
                                "where deleted = 0 and upper(client_name) starting with upper(:TEXT) "
                                "order by inc_repair_time desc");
  fds_predictions_.SetParam("TEXT", name.toStdString());
  Offer(caller);
}

// Unlike the name search, neither side is upper-cased, so the serial is matched as typed.
void TEarlierOrders::OfferBySerial(QLineEdit& caller, const QString& serial) {
  fds_predictions_.Close();
  fds_predictions_.SetSelectSql(
      std::string(kPredictionColumns) +
      "where deleted = 0 and tovar_serial starting with :TEXT order by inc_repair_time desc");
  fds_predictions_.SetParam("TEXT", serial.toStdString());
  Offer(caller);
}

// Expects the SQL and its parameter to be set already, and the dataset closed before that.
void TEarlierOrders::Offer(QLineEdit& caller) {
  fds_predictions_.Open();
  common::ApplyFieldLabels(fds_predictions_, kPredictionLabels);
  // Done on the first offer only, once the dataset is open; later offers reuse the same model and
  // columns.
  if (egr_predictions_->source_model() == nullptr) {
    egr_predictions_->SetModel(model_.get());
    common::SetDefaultColumns(*egr_predictions_, kPredictionLabels);
  }
  if (fds_predictions_.IsEmpty()) {
    hide();
    return;
  }
  // Set only when there is something to show, so after an empty search it still points to the edit
  // of the last shown offer.
  caller_ = &caller;
  QWidget* form = parentWidget();
  // The panel's right edge lines up with the edit's, unless that would push it past the form's
  // left side. On a form 1000 wide the panel takes 700: an edit ending at 900 puts it at 200, one
  // ending at 600 puts it at 0. Each offer sets the size anew, dropping what the user dragged.
  const int width = qRound(kPanelShare * form->width());
  const QPoint below = caller.mapTo(form, QPoint(caller.width(), caller.height() + 1));
  setGeometry(std::max(0, below.x() - width), below.y(), width, kPanelHeight);
  raise();
  show();
}

}  // namespace repair
