/*
 * Keeps two lists of row ids over one RowStore: rows_ with every record held and visible_ with
 * those shown. Values stay in the store; filtering and sorting move ids. Rebuild derives visible_
 * from rows_, so after AdoptAll, PutHeld or RemoveHeld the visible list is out of date until it
 * runs. Sort fields are kept by name and resolved to indices at each use.
 */
#include "data/row_view.h"

#include <algorithm>

#include "data/value_compare.h"

namespace data {
namespace {

// The database orders text by its code points, as the bytes of UTF-8 compare.
int CompareAsDatabase(const fb::Value& a, const fb::Value& b) {
  // std::string compares chars as unsigned bytes, which gives UTF-8 its code point order; other
  // pairs, NULL included, go to CompareValues.
  if (a.Is<std::string>() && b.Is<std::string>()) {
    return a.Get<std::string>().compare(b.Get<std::string>());
  }
  return CompareValues(a, b);
}

}  // namespace

int RowView::PositionOf(RowId row) const {
  const auto it = std::find(visible_.begin(), visible_.end(), row);
  return it != visible_.end() ? static_cast<int>(it - visible_.begin()) : -1;
}

void RowView::Clear() {
  visible_.clear();
  rows_.clear();
}

void RowView::AdoptAll(std::size_t count) {
  rows_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    rows_[i] = static_cast<RowId>(i);
  }
  // The fetched order has to be set before the rows are adopted; setting it later does not move
  // them.
  if (sort_adopted_) {
    SortInFetchedOrder();
  }
  visible_.clear();
}

void RowView::InsertVisible(int position, RowId row) {
  visible_.insert(visible_.begin() + position, row);
  // At the end whatever the position is, so a later Rebuild without a sort shows the record last.
  rows_.push_back(row);
}

void RowView::RemoveVisible(int position) {
  // Read before the erase, after which the position names another row.
  const RowId doomed = At(position);
  visible_.erase(visible_.begin() + position);
  std::erase(rows_, doomed);
}

void RowView::HoldOnly(RowId row) {
  rows_.assign(1, row);
  visible_.assign(1, row);
}

std::vector<std::pair<std::size_t, bool>> RowView::Resolve(const std::vector<SortKey>& keys) const {
  std::vector<std::pair<std::size_t, bool>> resolved;
  for (const SortKey& key : keys) {
    // A field the dataset does not have is left out without an error, and the other keys still
    // apply.
    if (const int index = index_of_(key.field); index >= 0) {
      resolved.emplace_back(static_cast<std::size_t>(index), key.ascending);
    }
  }
  return resolved;
}

void RowView::Rebuild(const std::function<bool(RowId)>& accepts) {
  visible_.clear();
  for (const RowId row : rows_) {
    if (accepts(row)) {
      visible_.push_back(row);
    }
  }
  const auto keys = Resolve(sort_);
  // Without keys the rows keep the order of rows_.
  if (keys.empty()) {
    return;
  }
  // The keys are unpacked once a row, not at every comparison.
  struct Keyed {
    std::vector<fb::Value> key;
    RowId row;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(visible_.size());
  for (const RowId row : visible_) {
    Keyed k{{}, row};
    for (const auto& key : keys) {
      k.key.push_back(store_.Get(row, key.first));
    }
    keyed.push_back(std::move(k));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [&keys](const Keyed& a, const Keyed& b) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const int order = CompareValues(a.key[i], b.key[i]);
      if (order != 0) {
        // Equal keys fall through to false in both directions, so the stable sort leaves such rows
        // in the order of rows_.
        return keys[i].second ? order < 0 : order > 0;
      }
    }
    return false;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    visible_[i] = keyed[i].row;
  }
}

int RowView::Find(const std::vector<int>& fields, const std::vector<fb::Value>& values,
                  LocateOptions options) const {
  for (int position = 0; position < Count(); ++position) {
    if (Matches(At(position), fields, values, options)) {
      return position;
    }
  }
  return -1;
}

// The result indexes rows_ and is not a visible position; PutHeld and RemoveHeld take the same
// kind of index.
int RowView::FindHeld(const std::vector<int>& key_fields, const std::vector<fb::Value>& key) const {
  const auto found =
      std::find_if(rows_.begin(), rows_.end(), [&](RowId row) { return Matches(row, key_fields, key, {}); });
  return found != rows_.end() ? static_cast<int>(found - rows_.begin()) : -1;
}

void RowView::PutHeld(RowStore& store, int index, const std::vector<fb::Value>& values) {
  if (index < 0) {
    // `store` has to be the one the view reads, because the new id is looked up in store_ later.
    // Adding to it does not touch rows_, so the place found stays valid.
    const auto place = FetchedPlace(values);
    rows_.insert(place, store.Add(values));
  } else {
    store.Set(rows_[static_cast<std::size_t>(index)], values);
  }
}

RowView::RowId RowView::RemoveHeld(int index) {
  const RowId row = rows_[static_cast<std::size_t>(index)];
  // The id leaves rows_ alone: the store keeps the row, and visible_ may still name it.
  rows_.erase(rows_.begin() + index);
  return row;
}

bool RowView::Matches(RowId row, const std::vector<int>& fields, const std::vector<fb::Value>& values,
                      LocateOptions options) const {
  // `values` needs at least as many entries as `fields`.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto field = static_cast<std::size_t>(fields[i]);
    // NULL matches NULL and nothing else; this is settled before any value is unpacked or
    // compared.
    if (values[i].IsNull() || store_.IsNull(row, field)) {
      if (values[i].IsNull() != store_.IsNull(row, field)) {
        return false;
      }
      continue;
    }
    const fb::Value have = store_.Get(row, field);
    const fb::Value& want = values[i];
    if (have.Is<std::string>() && want.Is<std::string>()) {
      std::string a = have.Get<std::string>();
      std::string b = want.Get<std::string>();
      if (options.case_insensitive) {
        a = UpperText(a);
        b = UpperText(b);
      }
      // With partial_key "Kyi" finds "Kyiv", but "Kyiv" does not find "Kyi", as the shorter text
      // is compared whole. An empty text then matches every text.
      if (options.partial_key ? a.compare(0, b.size(), b) != 0 : a != b) {
        return false;
      }
      continue;
    }
    if (CompareValues(have, want) != 0) {
      return false;
    }
  }
  return true;
}

RowView::Rows::iterator RowView::FetchedPlace(const std::vector<fb::Value>& values) {
  const auto keys = Resolve(fetched_order_);
  if (keys.empty()) {
    return rows_.end();
  }
  // Before the first record that comes after it.
  return std::find_if(rows_.begin(), rows_.end(), [&](RowId other) {
    for (const auto& [index, ascending] : keys) {
      const fb::Value mine = index < values.size() ? values[index] : fb::Value();
      const int order = CompareAsDatabase(mine, store_.Get(other, index));
      if (order != 0) {
        return ascending ? order < 0 : order > 0;
      }
    }
    return false;
  });
}

void RowView::SortInFetchedOrder() {
  const auto keys = Resolve(fetched_order_);
  if (keys.empty()) {
    return;
  }
  // The keys are unpacked once a row, not at every comparison.
  std::vector<fb::Value> unpacked;
  // One flat list, row after row: with 2 keys, key 1 of row 3 is at 3 * 2 + 1 = 7.
  unpacked.reserve(rows_.size() * keys.size());
  for (const RowId row : rows_) {
    for (const auto& key : keys) {
      unpacked.push_back(store_.Get(row, key.first));
    }
  }
  // Indices are sorted instead of ids, since they also lead to the unpacked keys.
  std::vector<std::size_t> order(rows_.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const int compared = CompareAsDatabase(unpacked[a * keys.size() + k], unpacked[b * keys.size() + k]);
      if (compared != 0) {
        return keys[k].second ? compared < 0 : compared > 0;
      }
    }
    return false;
  });
  Rows sorted(rows_.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    sorted[i] = rows_[order[i]];
  }
  rows_ = std::move(sorted);
}

}  // namespace data
