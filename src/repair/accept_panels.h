#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "data/sql_dataset.h"
#include "repair/accept_store.h"

class QLineEdit;
class QPushButton;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace repair {

// The bookmarked goods of the cash desk as buttons under "Додати закладку": a click picks the goods,
// a right click asks to remove the bookmark.
class TRepairBookmarks : public QWidget {
  Q_OBJECT
 public:
  explicit TRepairBookmarks(QWidget* parent = nullptr);

  void Restore(const std::vector<TBookmark>& bookmarks);
  void Add(const TBookmark& bookmark);
  void Remove(int tovar_id);
  // The buttons close up under the first one.
  void ArrangeBookmarks();

  QPushButton* btnAddBookmark() const { return btn_add_; }
  std::vector<QPushButton*> Buttons() const;

 Q_SIGNALS:
  void AddAsked();
  void Chosen(int tovar_id);
  void RemoveAsked(int tovar_id, const QString& name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPushButton* btn_add_;
};

// The earlier orders offered under the client's name or the serial being typed, in a panel the user
// can resize.
class TEarlierOrders : public QFrame {
  Q_OBJECT
 public:
  explicit TEarlierOrders(QWidget* parent);
  ~TEarlierOrders() override;

  // The orders whose client name (upper-cased) starts with the text, or whose serial does; the panel
  // shows under the edit when there are any, and hides when not.
  void OfferByName(QLineEdit& caller, const QString& name);
  void OfferBySerial(QLineEdit& caller, const QString& serial);
  QLineEdit* Caller() const { return caller_; }
  data::SqlDataSet& fdsPredictions() { return fds_predictions_; }
  gui::DataGrid* egrPredictions() const { return egr_predictions_.get(); }

 Q_SIGNALS:
  void Taken();

 private:
  void Offer(QLineEdit& caller);

  data::SqlDataSet fds_predictions_{"fdsPredictions"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> egr_predictions_;
  QLineEdit* caller_ = nullptr;
};

}  // namespace repair
