/*
 * Shows the stored favourites as a grid of buttons and keeps a copy of them in memory. Adding and
 * replacing write to the database first and then change the copy and the one button, while
 * deleting builds everything again through FavRestore. The lists favourites_ and buttons_ run in
 * parallel and each button's slots remember its index, so an index must mean the same favourite in
 * both. The scan and log services must be set; pick_goods may be left empty.
 */
#include "cashdesk/sale/lines/favourites_panel.h"

#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>

#include "gui/app/prompter.h"

namespace cashdesk {
namespace {

constexpr int kButtonWidth = 170;
constexpr int kButtonHeight = 27;
constexpr int kMargin = 6;

// Joins the goods ids for the log: 12, 7 and 30 give "12,7,30".
std::string GoodsIds(const std::vector<TFavourite>& favourites) {
  std::string ids;
  for (const TFavourite& favourite : favourites) {
    ids += (ids.empty() ? "" : ",") + std::to_string(favourite.tovar_id);
  }
  return ids;
}

}  // namespace

TFavouritesPanel::TFavouritesPanel(TFavourites favourites, TServices services, QWidget* parent)
    : QWidget(parent), store_(std::move(favourites)), services_(std::move(services)) {
  setObjectName(QStringLiteral("pnlFavourites"));
  btn_add_fav_ = new QPushButton(QStringLiteral("Додати закладку"), this);
  btn_add_fav_->setObjectName(QStringLiteral("btnAddFav"));
  btn_add_fav_->setGeometry(kMargin, kMargin, kButtonWidth, kButtonHeight);
  // Otherwise Enter pressed elsewhere in a surrounding dialog could press this button.
  btn_add_fav_->setAutoDefault(false);
  connect(btn_add_fav_, &QPushButton::clicked, this, &TFavouritesPanel::btnAddFavClick);
  setMinimumHeight(kButtonHeight + 2 * kMargin);
}

// A name of 25 characters stays whole; one of 40 becomes its first 23 and three dots.
QString TFavouritesPanel::Caption(const QString& name) {
  return name.size() > 25 ? name.left(23) + QStringLiteral("...") : name;
}

void TFavouritesPanel::FavRestore() {
  // A button's own menu may have asked for this: it goes once its signal has returned.
  for (QPushButton* button : buttons_) {
    // Deletion waits for the event loop, so the old button is hidden now or it would show among
    // the new ones.
    button->hide();
    button->deleteLater();
  }
  buttons_.clear();
  favourites_ = store_.Load();
  for (const TFavourite& favourite : favourites_) {
    AddButton(favourite);
    services_.log("Restored favourites item " + std::to_string(favourite.tovar_id));
  }
  if (!favourites_.empty()) {
    services_.log("Restored favourites list: " + GoodsIds(favourites_));
  }
  LayOut();
}

void TFavouritesPanel::AddButton(const TFavourite& favourite) {
  const QString name = QString::fromStdString(favourite.name);
  auto* button = new QPushButton(Caption(name), this);
  button->setObjectName(QStringLiteral("favourite%1").arg(buttons_.size()));
  button->setToolTip(name);
  button->setAutoDefault(false);
  button->setContextMenuPolicy(Qt::CustomContextMenu);
  // Taken before the button joins the list, so it equals the favourite's place in favourites_,
  // which both callers fill first.
  const int index = static_cast<int>(buttons_.size());
  // The goods id is looked up at the click, not at the connect, so a replaced favourite scans its
  // new goods through the same button.
  connect(button, &QPushButton::clicked, this, [this, index] {
    services_.scan(
        QString::fromStdString(store_.CodeOf(favourites_[static_cast<std::size_t>(index)].tovar_id)));
  });
  connect(button, &QPushButton::customContextMenuRequested, this,
          [this, index, button](const QPoint& at) { ShowMenu(index, button->mapToGlobal(at)); });
  // A child added to a parent that is already visible stays hidden until it is shown.
  button->show();
  buttons_.push_back(button);
}

void TFavouritesPanel::LayOut() {
  // A panel 700 wide gives (700 - 6) / 172 = 4 columns. A very narrow one still gets 1, which also
  // keeps the divisions below from dividing by zero.
  const int columns = std::max(1, (width() - kMargin) / (kButtonWidth + 2));
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const int place = static_cast<int>(i) + 1;  // place 0 is "Додати закладку"
    // With 4 columns the button at index 3 has place 4, so it opens the second row at x = 6, y = 6
    // + 28 = 34.
    buttons_[i]->setGeometry(kMargin + (place % columns) * (kButtonWidth + 2),
                             kMargin + (place / columns) * (kButtonHeight + 1), kButtonWidth, kButtonHeight);
  }
  // Rounds up: 4 favourites and the add button are 5 places, so 4 columns need (4 + 1 + 3) / 4 = 2
  // rows.
  const int rows = (static_cast<int>(buttons_.size()) + 1 + columns - 1) / columns;
  setMinimumHeight(2 * kMargin + rows * (kButtonHeight + 1));
}

void TFavouritesPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void TFavouritesPanel::btnAddFavClick() {
  const std::optional<TPickedGoods> goods = services_.pick_goods ? services_.pick_goods() : std::nullopt;
  if (!goods) {
    return;
  }
  const int id = store_.Add(goods->tovar_id);
  if (id <= 0) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалося додати товар до обраного."));
    return;
  }
  services_.log("Added to favourites list: " + std::to_string(goods->tovar_id));
  favourites_.push_back({id, goods->tovar_id, goods->name.toStdString()});
  // AddButton appends to buttons_ only, so the favourite has to be in favourites_ already for the
  // indexes to agree.
  AddButton(favourites_.back());
  LayOut();
}

void TFavouritesPanel::ReplaceFavourite(int index) {
  TFavourite& favourite = favourites_.at(static_cast<std::size_t>(index));
  if (!gui::CurrentPrompter().ConfirmYesNo(QStringLiteral("Ви дійсно хочете замінити закладку\r\n") +
                                           QString::fromStdString(favourite.name) + QLatin1Char('?'))) {
    return;
  }
  const std::optional<TPickedGoods> goods = services_.pick_goods ? services_.pick_goods() : std::nullopt;
  if (!goods) {
    return;
  }
  store_.Replace(favourite.id, goods->tovar_id);
  // Logged before the copy changes, while favourite.tovar_id still holds the old goods.
  services_.log("Updated favourites list: " + std::to_string(favourite.tovar_id) + " to " +
                std::to_string(goods->tovar_id));
  favourite.tovar_id = goods->tovar_id;
  favourite.name = goods->name.toStdString();
  QPushButton* button = buttons_.at(static_cast<std::size_t>(index));
  button->setText(Caption(goods->name));
  button->setToolTip(goods->name);
}

void TFavouritesPanel::DeleteFavourite(int index) {
  const TFavourite favourite = favourites_.at(static_cast<std::size_t>(index));
  if (!gui::CurrentPrompter().ConfirmYesNo(QStringLiteral("Ви дійсно хочете видалити закладку \r\n") +
                                           QString::fromStdString(favourite.name) + QLatin1Char('?'))) {
    return;
  }
  store_.Remove(favourite.id);
  services_.log("Removed from favourites list: " + std::to_string(favourite.tovar_id));
  // Every favourite behind the removed one moves down by one, so all the buttons are made again
  // with fresh indexes.
  FavRestore();
}

void TFavouritesPanel::ShowMenu(int index, const QPoint& at) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("pppBookMark"));
  QAction* replace = menu.addAction(QStringLiteral("Замінити товар на закладці"));
  QAction* remove = menu.addAction(QStringLiteral("Видалити закладку"));
  // Waits until the menu closes; a menu dismissed without a choice gives null and neither branch
  // runs.
  QAction* chosen = menu.exec(at);
  if (chosen == replace) {
    ReplaceFavourite(index);
  } else if (chosen == remove) {
    DeleteFavourite(index);
  }
}

void TFavouritesPanel::FavLogSave() const {
  if (!favourites_.empty()) {
    services_.log("Saved favourites list: " + GoodsIds(favourites_));
  }
}

}  // namespace cashdesk
