#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>

#include "common/core/settings/settings_node.h"
#include "common/core/shop/field_labels.h"
#include "fb/value.h"
#include "gui/app/busy_sign.h"
#include "warehouse/widgets/modal_runner.h"

class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace data {
class DataSet;
}  // namespace data

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

// A read-only grid over a dataset, with the model it shows; the window owns both (the grid first).
struct TMoneyGrid {
  std::unique_ptr<gui::DataSetModel> model;
  std::unique_ptr<gui::DataGrid> grid;

  TMoneyGrid(data::DataSet& dataset, const char* grid_name);
  ~TMoneyGrid();
  TMoneyGrid(TMoneyGrid&&) noexcept;
  // Shows the dataset once it is open; safe to call after every opening.
  void Bind();
};

// The captions of the fields and, for a grid with no saved layout, its default columns.
void ApplyMoneyColumns(TMoneyGrid& grid, data::DataSet& dataset, std::span<const common::TFieldLabel> labels,
                       const common::TSettingsNode& form_settings);

// Prices kept with four decimals shown with their kopecks, as money is shown elsewhere.
void ShowAsMoney(data::DataSet& dataset, std::initializer_list<const char*> fields);

struct TButtonEntry {
  const char* name;
  QString text;
  std::function<void()> action;
};

// A row of named buttons, left-aligned, in a widget of its own.
QWidget* NewButtonRow(std::initializer_list<TButtonEntry> buttons, QWidget* parent = nullptr);

// The busy cursor while a statement runs; with a main window, also its busy sign from the first
// call on, named by `work` or else by the active window. A window that is still opening is not the
// active one yet, so it names itself.
class TSqlWaitCursor {
 public:
  explicit TSqlWaitCursor(QString work = {});
  ~TSqlWaitCursor();
  TSqlWaitCursor(const TSqlWaitCursor&) = delete;
  TSqlWaitCursor& operator=(const TSqlWaitCursor&) = delete;

 private:
  gui::BusyWork work_;
};

// A date as a statement parameter; an invalid date is null.
fb::Value DateParam(const QDate& date);

// A name in single quotes, inner ones doubled, as the messages quote names.
QString Quoted(const QString& text);

// The account as the chart's lists show it: the code left-aligned in 10 characters, a blank, the name.
QString AccountItemText(const QString& code, const QString& name);

}  // namespace warehouse
