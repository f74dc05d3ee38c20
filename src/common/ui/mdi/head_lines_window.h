#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/core/shop/field_labels.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace common {

// Base of the child windows that show document heads in one grid and the lines of the current head
// in another: it owns both datasets (the lines a detail of the heads; a descendant may keep the lines
// in a part of its own), their models and the grids `edbHeaders` and `edbContents`, and tells a
// descendant when the current head changes.
//
// A descendant configures the datasets, lays the grids out in its own panels and calls FormCreate;
// its InitChild opens the heads and calls AttachModels and ListenToHeads. The grids go before their
// models and the models before their datasets, by the order of ownership; a descendant's own views
// over its own datasets are owned after those datasets the same way.
class TfrmHeadLines : public TfrmParentChild {
  Q_OBJECT

 public:
  ~TfrmHeadLines() override;

  data::SqlDataSet& fdsHeaders() { return fds_headers_; }
  const data::SqlDataSet& fdsHeaders() const { return fds_headers_; }
  data::SqlDataSet& fdsContents() { return *contents_; }
  const data::SqlDataSet& fdsContents() const { return *contents_; }
  gui::DataGrid* edbHeaders() const { return edb_headers_.get(); }
  gui::DataGrid* edbContents() const { return edb_contents_.get(); }

  // The ID of the current head and of the current line; 0 when there is none.
  int HeadID() const;
  int LineID() const;

  // The lines print as the document's details under its head.
  void InitChild() override;
  // A stored layout without a title leaves the window's own.
  void LoadSettings() override;
  // Keep and restore the current head and line by their IDs.
  void DocSavePos() override;
  void DocLoadPos() override;
  // The captions of both grids, when the window was given them.
  void AddOwnDefaults(const TSettingsNode& form_node) const override;

  // The current record's value of a field as an integer; `fallback` for null, a missing field, an
  // empty or closed dataset.
  static int IntField(const data::DataSet& dataset, const char* field, int fallback = 0);
  // A refusal: the message, then the silent abort.
  [[noreturn]] static void Refuse(const QString& message);

 protected:
  TfrmHeadLines(QString class_name, const QString& form_name, QWidget* parent = nullptr);

  // The lines are a dataset that a part of the descendant owns, in place of the window's own; called
  // in the descendant's constructor, before FormCreate. The part goes before the window: the
  // descendant's destructor calls DropLinesView first, so that the lines' grid and model go before
  // their dataset.
  void UseLines(data::SqlDataSet& lines);
  void DropLinesView();
  // The window's own title, shown until a stored layout gives another.
  void SetDefaultTitle(const QString& title);
  // A model of its own for the heads (one that shows some values otherwise); before AttachModels.
  void SetHeadersModel(std::unique_ptr<gui::DataSetModel> model);
  // Gives the grids their models, once: a model's columns are the fields of its open dataset, and
  // its money fields without a format show their kopecks.
  void AttachModels();
  // From now on HeadsScrolled follows every move of the heads' cursor.
  void ListenToHeads();
  virtual void HeadsScrolled() {}

  // The captions and default columns of the heads' and the lines' fields. Where the grids' own data
  // gives the generated configuration its columns, the labels stay out of it.
  enum class TLabelDefaults { kGenerated, kFromTheGrids };
  void SetFieldLabels(std::span<const TFieldLabel> heads, std::span<const TFieldLabel> lines,
                      TLabelDefaults defaults = TLabelDefaults::kGenerated);
  std::span<const TFieldLabel> HeadLabels() const { return head_labels_; }
  std::span<const TFieldLabel> LineLabels() const { return line_labels_; }
  // Gives the open datasets' fields those captions.
  void ApplyFieldLabels();

  // The lines' fields a user types into; the others are read only.
  void EditableLineFields(std::initializer_list<std::string_view> names);
  // Text typed into a lines' field goes to `handle` once the grid's edit is over, not into the line:
  // the handler changes the line through the database and reads it again.
  void OnTypedLineText(const char* field, std::function<void(const QString& text)> handle);
  // The number typed into a cell of the current line: "+" and "-" add to the cell's value, an
  // expression is computed; nothing when it is malformed (the user was told).
  std::optional<double> TypedLineNumber(const char* field, const QString& typed) const;
  // A code typed into the lines' code field is scanned, a short one as the internal code it stands for.
  void ScanTypedCodes();

  // Reads heads and lines again and returns to the same head and line.
  void RereadHeadsAndLines();

  // The heads' value of a field in a row of the grid; null outside the rows.
  fb::Value HeadValueAt(int row, const char* field) const;
  // The field's column, when the grid has one, offers these keys under these names.
  static void SetPickList(gui::DataGrid& grid, const char* field, const QStringList& keys,
                          const QStringList& names);
  static void SetPickList(gui::DataGrid& grid, const char* field,
                          const std::vector<std::pair<std::string, std::string>>& keys_and_names);

 private:
  data::SqlDataSet fds_headers_{"fdsHeaders"};
  data::SqlDataSet fds_contents_{"fdsContents"};
  data::SqlDataSet* contents_ = &fds_contents_;
  std::unique_ptr<gui::DataSetModel> headers_model_;
  std::unique_ptr<gui::DataSetModel> contents_model_;
  std::unique_ptr<gui::DataGrid> edb_headers_;
  std::unique_ptr<gui::DataGrid> edb_contents_;
  std::span<const TFieldLabel> head_labels_;
  std::span<const TFieldLabel> line_labels_;
  TLabelDefaults label_defaults_ = TLabelDefaults::kGenerated;
  QString default_title_;
  int pos_header_ = 0;
  int pos_content_ = 0;
  bool listening_ = false;
};

}  // namespace common
