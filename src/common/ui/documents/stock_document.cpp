/*
 * Runs a stock document window from a TStockDocKind: its tables, filters and column lists are
 * turned into SQL for the headers and lines datasets. The constructor builds the statements and
 * installs the dataset hooks before FormCreate, and InitChild then applies captions and locks the
 * computed columns. The remaining methods serve descendants: they read the current line, fill pick
 * lists, extend the button bars and store values. Lines are stored through the dataset, while
 * ExecuteOwn goes past it with a transaction of its own.
 */
#include "common/ui/documents/stock_document.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <algorithm>

#include "common/core/sql/own_transaction.h"
#include "common/core/sql/unchanged_guard.h"
#include "common/ui/host/main_host.h"
#include "data/macro.h"
#include "fb/statement.h"
#include "gui/app/icons.h"
#include "gui/grid/data_grid.h"

namespace common {
namespace {

// Compares the characters, not the pointers, and case matters: a computed name must be spelled as
// in the column list.
bool Computed(const std::vector<const char*>& computed, std::string_view name) {
  return std::any_of(computed.begin(), computed.end(), [&](const char* c) { return name == c; });
}

// The parts "id" and "note" with ", " give "id, note"; no parts give an empty text.
std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) {
    text += (text.empty() ? "" : separator) + part;
  }
  return text;
}

std::string Lower(std::string text) {
  // The character goes through unsigned char because std::tolower is undefined for negative
  // values, which bytes outside ASCII can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The select is left open after "from", so that BuildStatements can append the source and a
// different condition for the list and for the refresh.
struct Statements {
  std::string columns;
  std::string insert;
  std::string update;
  std::string remove;
};

// The statements over a source whose columns are the labels' names.
Statements StatementsOf(std::span<const TFieldLabel> labels, const std::vector<const char*>& computed,
                        const char* table) {
  std::vector<std::string> all;
  std::vector<std::string> written;
  std::vector<std::string> values;
  std::vector<std::string> sets;
  std::vector<std::string> compared;
  // For ID, NOTE and AMOUNT with AMOUNT computed and a table t, the select reads id, note, amount;
  // the insert is "insert into t (id, note) values (:ID, :NOTE)"; the update sets only "note =
  // :NOTE". Column names are lowered, parameters keep the label's spelling.
  for (const TFieldLabel& label : labels) {
    const std::string name = Lower(label.name);
    all.push_back(name);
    if (Computed(computed, label.name)) {
      continue;
    }
    written.push_back(name);
    values.push_back(std::string(":") + label.name);
    // The id is inserted but not updated: it finds the row through :OLD_ID, so it needs no
    // comparison with the value read either.
    if (name != "id") {
      sets.push_back(name + " = :" + label.name);
      compared.push_back(label.name);
    }
  }
  Statements statements;
  statements.columns = "select " + Join(all, ", ") + " from ";
  statements.insert = std::string("insert into ") + table + " (" + Join(written, ", ") + ") values (" +
                      Join(values, ", ") + ")";
  statements.update = std::string("update ") + table + " set " + Join(sets, ", ") + " where id = :OLD_ID" +
                      UnchangedSinceRead(compared);
  // Documents and lines are marked deleted: the list of deleted documents shows them again.
  statements.remove = std::string("update ") + table + " set deleted = 1 where id = :OLD_ID";
  return statements;
}

}  // namespace

// The kind is kept by reference, so it must outlive the window.
TfrmStockDoc::TfrmStockDoc(const TStockDocKind& kind, QWidget* parent, Creation creation)
    : TfrmParentDoc(QString::fromLatin1(kind.class_name),
                    QString::fromLatin1(kind.class_name).mid(1),  // "frm..." of "Tfrm..."
                    parent),
      kind_(kind) {
  setWindowTitle(QString::fromUtf8(kind.caption));
  fdsContragents().SetMacro("CTYPE", data::MacroValue::InIntList("CTYPE", kind.counterparty_types));
  BuildStatements();

  data::SqlDataSet& headers = fdsHeaders();
  // A header of the "all" row goes to the first counterparty of type 0.
  headers.before_post = [this, base = headers.before_post](data::DataSet& dataset) {
    // Assigning a hook replaces the one before it, so the earlier handler is captured as base and
    // called from here.
    base(dataset);
    data::Field* outside = dataset.IsEditing() ? dataset.FindField("EXT_CONTRAGENT") : nullptr;
    // Null and -1 both mean that no single counterparty was chosen. If the query below finds no
    // row, the value stays as it is.
    if (outside != nullptr && (outside->Value().IsNull() || outside->AsInteger() == -1)) {
      fb::Statement first(MainHost().ftrRead(),
                          "select first 1 id from r_contragents where ctype = 0 order by id");
      first.Execute();
      if (first.Fetch()) {
        outside->SetValue(first.Get(0));
      }
    }
  };
  // Not the retail customer the "all" row stands for elsewhere.
  headers.on_new_record = [this, base = headers.on_new_record](data::DataSet& dataset) {
    // Tested ahead of the inherited handler. Both 0 and the negative id of the "all" row count as
    // no counterparty.
    if (kind_.needs_counterparty && ExtCagent() <= 0) {
      Refuse(QStringLiteral("Потрібно вибрати контрагента для роботи з документом."));
    }
    base(dataset);
  };
  data::SqlDataSet& lines = fdsContents();
  lines.before_post = [this](data::DataSet& dataset) {
    data::Field& link = dataset.FieldByName(kind_.link);
    // Only an empty link is filled, so a line that already names its header keeps it.
    if (link.Value().IsNull()) {
      link.SetAsInteger(DocumentID());
    }
  };
  SetDefaultColumns(kind.header_columns, kind.line_columns);
  // During this constructor a virtual call reaches no further than this class, so a descendant
  // passes kByDescendant and calls FormCreate itself once its own part exists.
  if (creation == Creation::kNow) {
    FormCreate();
  }
}

void TfrmStockDoc::BuildStatements() {
  const Statements header = StatementsOf(kind_.header_columns, kind_.header_computed, kind_.header_table);
  data::SqlDataSet& headers = fdsHeaders();
  // The cast drops the time of day, so a document of 18:30 on the last day still falls within the
  // period. Deleted rows come along only when SHOWDEL is 1, and the id orders documents of the
  // same moment.
  headers.SetSelectSql(header.columns + kind_.header_source + " where " + kind_.header_filter +
                       " and cast(doc_date as date) between :START_DATE and :STOP_DATE and "
                       "(deleted = 0 or :SHOWDEL = 1) order by doc_date desc, id desc");
  // Looks the row up by id alone, without the period or the deleted filter, so a header whose date
  // was moved out of the period can still be read back.
  headers.SetRefreshSql(header.columns + kind_.header_source + " where id = :ID");
  headers.SetInsertSql(header.insert);
  headers.SetUpdateSql(header.update);
  headers.SetDeleteSql(header.remove);
  // Deleting is an update that sets a mark, so the row still exists and can be refreshed
  // afterwards.
  headers.set_refresh_deleted_rows(true);
  headers.SetGenerator("ID", kind_.header_generator, data::GeneratorApply::kOnPost);

  const Statements line = StatementsOf(kind_.line_columns, kind_.line_computed, kind_.lines_table);
  data::SqlDataSet& lines = fdsContents();
  lines.SetSelectSql(line.columns + kind_.lines_source + " where " + Lower(kind_.link) +
                     " = :ID and (deleted = 0 or :SHOWDEL = 1) order by " + kind_.lines_order);
  // Here :ID is the line's own id, while in the select above it is the id of the header.
  lines.SetRefreshSql(line.columns + kind_.lines_source + " where id = :ID");
  lines.SetInsertSql(line.insert);
  lines.SetUpdateSql(line.update);
  lines.SetDeleteSql(line.remove);
  lines.SetGenerator("ID", kind_.lines_generator, data::GeneratorApply::kOnPost);
}

void TfrmStockDoc::InitChild() {
  // Set before the inherited InitChild, so that it already finds this kind's type and name.
  DocumentType = kind_.doc_type;
  DocumentName = kind_.document_name;
  TfrmParentDoc::InitChild();
  SetConvertDocs(kind_.convert_to);
  common::ApplyFieldLabels(fdsHeaders(), kind_.header_columns);
  common::ApplyFieldLabels(fdsContents(), kind_.line_columns);
  // These columns are missing from the insert and update statements, so an edit to them would not
  // be stored. Names without a field are skipped.
  for (const char* name : kind_.header_computed) {
    if (data::Field* field = fdsHeaders().FindField(name)) {
      field->set_read_only(true);
    }
  }
  for (const char* name : kind_.line_computed) {
    if (data::Field* field = fdsContents().FindField(name)) {
      field->set_read_only(true);
    }
  }
}

// A closed or empty dataset, an unknown column and a null all give 0, so the caller cannot tell
// them from a stored zero.
double TfrmStockDoc::LineNumber(const char* name) const {
  const data::Field* field =
      fdsContents().Active() && !fdsContents().IsEmpty() ? fdsContents().FindField(name) : nullptr;
  return field == nullptr || field->Value().IsNull() ? 0.0 : field->AsFloat();
}

QString TfrmStockDoc::LineText(const char* name) const {
  const data::Field* field =
      fdsContents().Active() && !fdsContents().IsEmpty() ? fdsContents().FindField(name) : nullptr;
  return field == nullptr || field->Value().IsNull() ? QString() : QString::fromStdString(field->AsString());
}

// The statement must select the id first and the name second. Keys and items are matched by
// position, so a null name still adds an empty item. Without such a column in the grid the query
// is not run.
void TfrmStockDoc::FillPickList(gui::DataGrid* grid, const char* field, const std::string& sql) {
  const int column = grid->ColumnIndex(QString::fromLatin1(field));
  if (column < 0) {
    return;
  }
  QStringList keys;
  QStringList items;
  fb::Statement rows(MainHost().ftrRead(), sql);
  rows.Execute();
  while (rows.Fetch()) {
    keys << QString::number(rows.Get(0).AsInt64());
    items << QString::fromStdString(rows.IsNull(1) ? std::string() : rows.Get(1).AsString());
  }
  grid->UpdateColumn(column, [&](gui::GridColumn& c) {
    c.pick_keys = keys;
    c.pick_items = items;
  });
}

QPushButton* TfrmStockDoc::AddBarButton(const char* beside, const char* name, const char* hint,
                                        const char* text, const char* icon, std::function<void()> action) {
  QWidget* bar = Button(beside)->parentWidget();
  auto* button = new QPushButton(gui::ThemeIcon(icon), QString::fromUtf8(text), bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(QString::fromUtf8(hint));
  // Before the stretch that ends the bar.
  auto* layout = static_cast<QHBoxLayout*>(bar->layout());
  // With two buttons and the stretch the count is 3, so the new button goes in at 2 and the
  // stretch moves to 3.
  layout->insertWidget(layout->count() - 1, button);
  connect(button, &QPushButton::clicked, this, std::move(action));
  return button;
}

QLabel* TfrmStockDoc::AddBarLabel(const char* beside, const char* name) {
  QWidget* bar = Button(beside)->parentWidget();
  auto* label = new QLabel(bar->parentWidget());
  label->setObjectName(QString::fromLatin1(name));
  // On a row of its own under the bar: after the bar's last button it was cut at the window's edge.
  auto* rows = static_cast<QBoxLayout*>(bar->parentWidget()->layout());
  // A bar at position 1 of the column puts the label at 2, pushing down what was there.
  rows->insertWidget(rows->indexOf(bar) + 1, label);
  return label;
}

void TfrmStockDoc::SetLineValues(std::initializer_list<std::pair<const char*, fb::Value>> values) {
  data::SqlDataSet& lines = fdsContents();
  // The earlier value is put back rather than false, so a call made while changes are already
  // ignored does not switch the hooks on again. This holds on failure too; the exception goes on
  // to the caller, and the edit is not cancelled here.
  const bool ignoring = IgnorePostChanges;
  IgnorePostChanges = true;
  try {
    // A line already being edited keeps its pending changes, and they are stored together with
    // these values.
    if (!lines.IsEditing()) {
      lines.Edit();
    }
    for (const auto& [name, value] : values) {
      lines.FieldByName(name).SetValue(value);
    }
    lines.Post();
  } catch (...) {
    IgnorePostChanges = ignoring;
    throw;
  }
  IgnorePostChanges = ignoring;
}

void TfrmStockDoc::ExecuteOwn(const std::string& sql,
                              const std::vector<std::pair<std::string, fb::Value>>& params) {
  // The statement lives inside the callback, so it is gone before control returns to
  // InOwnTransaction.
  InOwnTransaction(MainHost().fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement statement(transaction, sql);
    for (const auto& [name, value] : params) {
      statement.SetParam(name, value);
    }
    statement.Execute();
  });
}

}  // namespace common
