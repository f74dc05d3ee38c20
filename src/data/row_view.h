#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/row_store.h"
#include "fb/value.h"

namespace data {

class DataSet;

struct SortKey {
  std::string field;
  bool ascending = true;
};

struct LocateOptions {
  bool case_insensitive = false;
  bool partial_key = false;  // text fields match by prefix
};

// Which of a dataset's records show and in what order: every row held, in the order it came, and the
// visible ones after the local filter and sort. The view also finds records by their values (Locate
// and the refresh of one record); the cursor over the visible rows stays the dataset's.
class RowView {
 public:
  using RowId = RowStore::RowId;
  using Filter = std::function<bool(DataSet&)>;
  // A field's index by name; -1 when the dataset has no such field.
  using FieldIndex = std::function<int(std::string_view)>;
  using Rows = std::vector<RowId>;

  RowView(const RowStore& store, FieldIndex index_of) : store_(store), index_of_(std::move(index_of)) {}

  // The visible rows; positions are 0-based.
  int Count() const { return static_cast<int>(visible_.size()); }
  bool Empty() const { return visible_.empty(); }
  RowId At(int position) const { return visible_[static_cast<std::size_t>(position)]; }
  // The position of a row among the visible ones, or -1.
  int PositionOf(RowId row) const;

  // The filter decides per record while filtering is on.
  void SetFilter(Filter filter) { filter_ = std::move(filter); }
  const Filter& FilterHandler() const { return filter_; }
  void SetFiltered(bool filtered) { filtered_ = filtered; }
  bool Filtered() const { return filtered_; }
  bool Filtering() const { return filtered_ && filter_; }
  // An empty list keeps the order the rows came in.
  void SetSort(std::vector<SortKey> keys) { sort_ = std::move(keys); }
  const std::vector<SortKey>& Sort() const { return sort_; }
  // The order the source delivers in: a record that joins later takes its place in it instead of the end.
  // With `sort_adopted` the rows adopted are put in that order here, as the database sorts them (text
  // by its code points, NULL first), for a select without an ORDER BY: the server's sort of many wide
  // rows costs more than the program's.
  void SetFetchedOrder(std::vector<SortKey> keys, bool sort_adopted = false) {
    fetched_order_ = std::move(keys);
    sort_adopted_ = sort_adopted;
  }

  // The row lists as records come and go.
  void Clear();
  void ClearVisible() { visible_.clear(); }
  void Add(RowId row) { rows_.push_back(row); }
  // The store's rows 0..count-1 in their order, none visible until Rebuild.
  void AdoptAll(std::size_t count);
  // A new record shown at `position`.
  void InsertVisible(int position, RowId row);
  void RemoveVisible(int position);
  // The one record a stream holds.
  void HoldOnly(RowId row);

  // The visible rows anew: those `accepts` lets through, in the sort's order (stable).
  void Rebuild(const std::function<bool(RowId)>& accepts);
  // The first visible row whose fields hold the values (text compared as the options say), or -1.
  int Find(const std::vector<int>& fields, const std::vector<fb::Value>& values, LocateOptions options) const;
  // The record whose fields hold `key`, visible or not: its index among all rows, or -1.
  int FindHeld(const std::vector<int>& key_fields, const std::vector<fb::Value>& key) const;
  // The held record at `index` takes `values`; -1 adds one at its place in the fetched order.
  void PutHeld(RowStore& store, int index, const std::vector<fb::Value>& values);
  // Drops the held record at `index` and says which row it was.
  RowId RemoveHeld(int index);

 private:
  bool Matches(RowId row, const std::vector<int>& fields, const std::vector<fb::Value>& values,
               LocateOptions options) const;
  Rows::iterator FetchedPlace(const std::vector<fb::Value>& values);
  void SortInFetchedOrder();
  std::vector<std::pair<std::size_t, bool>> Resolve(const std::vector<SortKey>& keys) const;

  const RowStore& store_;
  FieldIndex index_of_;
  Rows rows_;  // in their order, also those the filter hides
  Rows visible_;
  Filter filter_;
  bool filtered_ = false;
  std::vector<SortKey> sort_;
  std::vector<SortKey> fetched_order_;
  bool sort_adopted_ = false;
};

}  // namespace data
