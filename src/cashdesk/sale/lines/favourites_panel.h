#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "cashdesk/sale/lines/favourites.h"

class QMenu;
class QPushButton;

namespace cashdesk {

// A goods picked for a favourite button.
struct TPickedGoods {
  int tovar_id = 0;
  QString name;
};

// "Додати закладку" and one button per favourite goods of the cash desk, laid out in rows as wide
// as the panel; a click scans the goods, a button's menu replaces or deletes it.
class TFavouritesPanel : public QWidget {
  Q_OBJECT
 public:
  struct TServices {
    std::function<std::optional<TPickedGoods>()> pick_goods;
    std::function<void(const QString& code)> scan;
    std::function<void(const std::string& text)> log;
  };

  TFavouritesPanel(TFavourites favourites, TServices services, QWidget* parent = nullptr);

  // Builds the buttons again from the database.
  void FavRestore();
  void btnAddFavClick();
  void ReplaceFavourite(int index);
  void DeleteFavourite(int index);
  // Logs the goods of the buttons, as the program does when it ends.
  void FavLogSave() const;

  QPushButton* btnAddFav() const { return btn_add_fav_; }
  const std::vector<QPushButton*>& Buttons() const { return buttons_; }
  const std::vector<TFavourite>& Favourites() const { return favourites_; }

  // A goods name on a button: names longer than 25 characters are cut to 23 and "...".
  static QString Caption(const QString& name);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void AddButton(const TFavourite& favourite);
  void LayOut();
  void ShowMenu(int index, const QPoint& at);

  TFavourites store_;
  TServices services_;
  QPushButton* btn_add_fav_;
  std::vector<TFavourite> favourites_;
  std::vector<QPushButton*> buttons_;
};

}  // namespace cashdesk
