#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "common/core/shop/field_labels.h"
#include "common/ui/documents/document_window.h"

class QLabel;
class QPushButton;

namespace common {

// What one stock document window reads and writes: its header and lines sources, the filter of its
// headers, the link of a line to its header and the columns it shows. Columns named computed are read,
// never written.
struct TStockDocKind {
  const char* class_name;
  const char* caption;
  int doc_type;
  std::vector<std::int64_t> counterparty_types;
  std::vector<int> convert_to;
  // Headers: read from header_source, written to header_table.
  const char* header_source;
  const char* header_table;
  const char* header_generator;
  // The counterparty part of the headers' filter (the period and deleted rows are added).
  const char* header_filter;
  std::span<const TFieldLabel> header_columns;
  std::vector<const char*> header_computed;
  // Lines: read from lines_source, written to lines_table.
  const char* lines_source;
  const char* lines_table;
  const char* lines_generator;
  const char* link;
  const char* lines_order;
  std::span<const TFieldLabel> line_columns;
  std::vector<const char*> line_computed;
  const char* document_name = "";
  // Documents with a supplier: the "all" row of the counterparties names none.
  bool needs_counterparty = false;
};

// The kinds of the stock document windows, by class name; null for another class.
const TStockDocKind* StockDocKind(std::string_view class_name);
// Every such class name.
std::vector<std::string_view> StockDocClasses();

// A stock document window made from its kind: the document base does the work, the kind says on what.
class TfrmStockDoc : public TfrmParentDoc {
  Q_OBJECT

 public:
  explicit TfrmStockDoc(const TStockDocKind& kind, QWidget* parent = nullptr)
      : TfrmStockDoc(kind, parent, Creation::kNow) {}

  void InitChild() override;

  const TStockDocKind& Kind() const { return kind_; }

 protected:
  // A descendant creates the window (FormCreate) at the end of its own constructor, so that its own
  // InitChild runs.
  enum class Creation { kNow, kByDescendant };
  TfrmStockDoc(const TStockDocKind& kind, QWidget* parent, Creation creation);

  // The value of a column of the current line, 0 or empty when there is none.
  double LineNumber(const char* name) const;
  QString LineText(const char* name) const;
  // Fills a column's pick list with the ids and names a statement selects.
  void FillPickList(gui::DataGrid* grid, const char* field, const std::string& sql);
  // A button at the end of the bar of the named button (btnSelectTovar: the lines bar, btnCommitDoc: the
  // headers bar), or a label on a row of its own under that bar.
  QPushButton* AddBarButton(const char* beside, const char* name, const char* hint, const char* text,
                            const char* icon, std::function<void()> action);
  QLabel* AddBarLabel(const char* beside, const char* name);
  // Sets columns of the current line (editing it first) and stores it once, without the cell hooks that
  // store every number as it is typed.
  void SetLineValues(std::initializer_list<std::pair<const char*, fb::Value>> values);
  // One statement of its own on the write transaction, committed at once.
  void ExecuteOwn(const std::string& sql, const std::vector<std::pair<std::string, fb::Value>>& params);

 private:
  void BuildStatements();

  const TStockDocKind& kind_;
};

}  // namespace common
