#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace data {
class DataSet;
}  // namespace data

namespace warehouse {

// Edits bound to fields of a dataset's current record: they show the record as the cursor moves and
// typing in them puts the record in edit state with the typed value, to be posted or cancelled like
// a grid's edit. An empty edit stands for null.
class TRecordPanel : public QObject {
 public:
  TRecordPanel(data::DataSet& dataset, QObject* parent);
  ~TRecordPanel() override;

  void BindLine(QLineEdit* edit, std::string field);
  // The items' data are the field's values.
  void BindCombo(QComboBox* combo, std::string field);
  // The edit's minimum date stands for null.
  void BindDate(QDateEdit* edit, std::string field);
  // Shows the current record again.
  void Show();

 private:
  struct Binding {
    std::string field;
    std::function<void()> show;
  };
  // Puts the record in edit state (unless it is) and sets the field, without showing it back.
  void Write(const std::string& field, const std::function<void(data::DataSet&)>& set);
  bool HasRecord() const;

  data::DataSet& dataset_;
  std::vector<Binding> bindings_;
  int listener_ = -1;
  bool writing_ = false;
};

}  // namespace warehouse
