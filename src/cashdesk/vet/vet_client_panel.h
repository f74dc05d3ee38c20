#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "data/sql_dataset.h"

class QComboBox;
class QDateEdit;
class QFrame;
class QLineEdit;
class QPlainTextEdit;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace common {
class TfrmParentBase;
}  // namespace common

namespace cashdesk {

class TVetDesk;

// The client's card at the veterinary front desk: name, category, address, phone, notes and the date
// of the first examination, stored as they are left; a name typed while no client is chosen makes a
// new client of the clinic. Above it, the search: from the third typed character the clients whose
// name holds the text show in a pop-up list, Enter or a double click takes one, Esc hides it.
class TVetClientPanel : public QWidget {
  Q_OBJECT
 public:
  struct TEvents {
    // A client was chosen in the search.
    std::function<void(int client_id)> chosen;
    // A new client was stored from the card.
    std::function<void(int client_id)> created;
  };

  TVetClientPanel(common::TfrmParentBase& window, std::function<TVetDesk()> desk, TEvents events,
                  QWidget* parent = nullptr);
  ~TVetClientPanel() override;

  // Shows that client's card; no client (3 or below) empties it.
  void ShowClient(int client_id);
  int ShownClient() const { return client_id_; }
  // The categories the box offers.
  void LoadCategories();
  // Stores a card being typed, before another action uses the client.
  void StorePending();

  data::SqlDataSet& fdsCagent() { return fds_cagent_; }
  data::SqlDataSet& fdsPredictions() { return fds_predictions_; }
  QLineEdit* edtSearch() const { return edt_search_; }
  QLineEdit* edtClientName() const { return edt_client_name_; }
  QLineEdit* edtClientAddress() const { return edt_client_address_; }
  QLineEdit* edtPhone() const { return edt_phone_; }
  QPlainTextEdit* memNotes() const { return mem_notes_; }
  QDateEdit* edeMemDate() const { return ede_mem_date_; }
  QComboBox* cmbClientCategory() const { return cmb_client_category_; }
  QFrame* PredictPanel() const { return predict_panel_; }
  gui::DataGrid* egrPredictions() const { return egr_predictions_.get(); }

  // The typed search text: the results of three characters and more, or none.
  void Search(const QString& typed);
  // The current result becomes the client.
  void TakePrediction();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void StoreCard();
  void StoreCategory();

  std::function<TVetDesk()> desk_;
  TEvents events_;
  data::SqlDataSet fds_cagent_{"fdsCagent"};
  data::SqlDataSet fds_predictions_{"fdsPredictions"};
  std::unique_ptr<gui::DataSetModel> predictions_model_;
  std::unique_ptr<gui::DataGrid> egr_predictions_;
  QLineEdit* edt_search_ = nullptr;
  QLineEdit* edt_client_name_ = nullptr;
  QComboBox* cmb_client_category_ = nullptr;
  QLineEdit* edt_client_address_ = nullptr;
  QLineEdit* edt_phone_ = nullptr;
  QPlainTextEdit* mem_notes_ = nullptr;
  QDateEdit* ede_mem_date_ = nullptr;
  QFrame* predict_panel_ = nullptr;
  int client_id_ = -1;
  // The card shows what was read: nothing to store.
  bool showing_ = false;
};

}  // namespace cashdesk
