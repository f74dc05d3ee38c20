#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/numbers/format_settings.h"
#include "data/field.h"
#include "data/row_store.h"
#include "data/row_view.h"
#include "fb/value.h"

namespace data {

enum class DataSetState { kInactive, kBrowse, kEdit, kInsert };

// What listeners (grid models, detail datasets) hear. Rows are positions among the visible records.
// Structural changes come in pairs so that a model can announce them before they happen.
struct DataEvent {
  enum class Kind {
    kAboutToReset,  // the whole content is about to change (open, close, refresh, filter, sort)
    kReset,
    kAboutToInsert,  // `row` is the position the new record takes
    kInserted,
    kAboutToRemove,
    kRemoved,
    kRowChanged,      // values of `row` changed (post, cancel of an edit, refresh of one row)
    kCurrentChanged,  // the cursor moved to `row` (-1: no record)
    kStateChanged,    // browse/edit/insert
    kLayoutChanged,   // presentation only (tree expansion)
    kDestroyed,       // the dataset is going away; drop every reference to it
  };
  Kind kind;
  int row = -1;
};

// Records held in memory with a cursor, the browse/edit/insert states, the events of the windows and
// listeners for the models; which records show and in what order (local filter, sort, locate) is its
// RowView's. Where the records come from and where posted
// changes go is up to the subclasses (SqlDataSet, MemTable).
class DataSet {
 public:
  using Handler = std::function<void(DataSet&)>;
  using Listener = std::function<void(const DataEvent&)>;

  explicit DataSet(std::string name = {});
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;
  virtual ~DataSet();

  // The object name, named in error messages.
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  int tag() const { return tag_; }
  void set_tag(int tag) { tag_ = tag; }
  const base::FormatSettings& format_settings() const { return *format_settings_; }
  void set_format_settings(const base::FormatSettings& settings) { format_settings_ = &settings; }

  // Fields.
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  Field& GetField(int index) const { return *fields_.at(static_cast<std::size_t>(index)); }
  Field* FindField(std::string_view name) const;
  Field& FieldByName(std::string_view name) const;

  // Life cycle.
  void Open();
  void Close();
  bool Active() const { return state_ != DataSetState::kInactive; }
  DataSetState State() const { return state_; }
  bool IsEditing() const { return state_ == DataSetState::kEdit || state_ == DataSetState::kInsert; }
  // Changed since Edit/Insert.
  bool Modified() const { return modified_; }

  // Navigation over the visible records; positions are 0-based.
  int RecordCount() const { return view_.Count(); }
  bool IsEmpty() const { return view_.Empty(); }
  int RecNo() const { return current_; }
  void SetRecNo(int row);
  void First();
  void Last();
  void Next();
  void Prior();
  void MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  // Reads its records from its source one at a time (see SetUnidirectional).
  bool Unidirectional() const { return unidirectional_; }
  // Moves to the first visible record whose fields equal the values; false leaves the cursor.
  bool Locate(std::string_view field, const fb::Value& value, LocateOptions options = {});
  bool Locate(const std::vector<std::string>& fields, const std::vector<fb::Value>& values,
              LocateOptions options = {});
  // Value of any visible record without moving the cursor (the edit buffer for the record being edited).
  fb::Value ValueAt(int row, int field) const;

  // Editing.
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // Posts a modified edit, cancels an unmodified one.
  void CheckBrowseMode();
  // When set, a post that the store refuses cancels the edit before the error passes on, so the record
  // shows its stored values again instead of offering the refused change at every move.
  void set_cancel_refused_posts(bool cancel) { cancel_refused_posts_ = cancel; }

  // Local filter: the handler decides per record (reading fields as usual) while filtering is on.
  void SetFilterHandler(RowView::Filter handler);
  const RowView::Filter& FilterHandler() const { return view_.FilterHandler(); }
  void SetFiltered(bool filtered);
  bool Filtered() const { return view_.Filtered(); }
  // Runs the filter again (after the handler's own criteria changed).
  void Refilter();
  // Local sort; kept across reopening. An empty list keeps the fetched order.
  void SetSort(std::vector<SortKey> keys);
  // The order the select fetches in: a record that joins later (RefreshByKey) takes its place in it
  // instead of the end. With `sort_read_rows` the rows read are put in that order here (see
  // RowView::SetFetchedOrder).
  void set_fetched_order(std::vector<SortKey> keys, bool sort_read_rows = false) {
    view_.SetFetchedOrder(std::move(keys), sort_read_rows);
  }
  const std::vector<SortKey>& Sort() const { return view_.Sort(); }

  // Events.
  Handler on_new_record;  // fill defaults of a new record
  Handler after_insert;
  Handler before_post;  // may raise to keep the record in edit state
  Handler after_post;
  Handler before_delete;  // may raise (the program's silent abort) to keep the record
  Handler after_scroll;

  // While disabled, listeners hear nothing; the last EnableControls announces a reset.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return controls_disabled_ > 0; }
  int AddListener(Listener listener);
  void RemoveListener(int id);

 protected:
  using RowId = RowStore::RowId;

  // Subclasses fill fields (DefineField) and rows (AddRow) here.
  virtual void DoOpen() = 0;
  // A dataset over more records than memory holds, read in one pass (an export): DoOpen adds
  // the first record alone, and Next replaces the current record with the one FetchRecord gives
  // (none: the end). The cursor never goes back, so First works only before the first Next, and
  // RecordCount counts what is held.
  void SetUnidirectional(bool unidirectional) { unidirectional_ = unidirectional; }
  virtual bool FetchRecord(std::vector<fb::Value>& /*values*/) { return false; }
  virtual void DoClose() {}
  // Called for a new record after defaults are cleared and before on_new_record.
  virtual void InitNewRecord() {}
  // Just before the post, after before_post; may fill the buffer.
  virtual void PreparePost(bool /*inserting*/) {}
  // Store the edit buffer; may change it (values read back). Throwing keeps the edit.
  virtual void ApplyInsert(std::vector<fb::Value>& /*values*/) {}
  virtual void ApplyUpdate(const std::vector<fb::Value>& /*old_values*/, std::vector<fb::Value>& /*values*/) {
  }
  // Returns true when the record stays (read back after a soft delete) with `values` updated.
  virtual bool ApplyDelete(std::vector<fb::Value>& /*values*/) { return false; }
  // Reads the current record again after an update refused as stale.
  virtual void RereadCurrent() {}

  // Field list building: keeps fields (and their settings) whose name is kept.
  void BeginFields();
  Field& DefineField(const std::string& name, FieldKind kind, int size, int scale);
  void EndFields();
  void AddRow(const std::vector<fb::Value>& values);
  // Takes rows read elsewhere, in their order; their columns are the fields'.
  void AdoptRows(RowStore rows);
  void ClearRows();
  // Replaces the values of the current record (after a refresh of one row) or removes it.
  void ReplaceCurrentRow(std::vector<fb::Value> values);
  void RemoveCurrentRow();
  // The record whose fields `key_fields` hold `key` takes `values`, wherever it is (also while a filter
  // hides it); without such a record one is added, and no values remove it. The cursor stays on its
  // record.
  void StoreRecord(const std::vector<int>& key_fields, const std::vector<fb::Value>& key,
                   std::optional<std::vector<fb::Value>> values);
  std::vector<fb::Value> CurrentValues() const;
  std::vector<fb::Value>& EditBuffer() { return buffer_; }
  void Notify(DataEvent::Kind kind, int row = -1);
  void Scrolled();

 private:
  friend class Field;
  fb::Value CellValue(int field) const;
  fb::Value OldCellValue(int field) const;
  void SetCellValue(Field& field, fb::Value value);
  void RequireActive() const;
  void RebuildView();
  bool Accepts(RowId row);
  void MoveTo(int row);
  void StartInsert(int position);
  void SetState(DataSetState state);

  std::string name_;
  int tag_ = 0;
  const base::FormatSettings* format_settings_;
  std::vector<std::unique_ptr<Field>> fields_;
  std::vector<std::unique_ptr<Field>> previous_fields_;
  static constexpr RowId kNoRow = ~RowId{0};
  RowStore store_;
  RowView view_;
  int current_ = -1;
  bool eof_ = true;
  bool bof_ = true;
  bool unidirectional_ = false;
  bool left_first_record_ = false;  // unidirectional: Next has replaced the first record
  DataSetState state_ = DataSetState::kInactive;
  std::vector<fb::Value> buffer_;
  bool modified_ = false;
  bool cancel_refused_posts_ = false;
  RowId probe_ = kNoRow;  // row read by the filter handler
  int controls_disabled_ = 0;
  struct ListenerEntry {
    int id;
    Listener listener;
  };
  std::vector<ListenerEntry> listeners_;
  int next_listener_ = 1;
};

}  // namespace data
