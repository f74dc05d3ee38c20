#include "scriptrunner/block/run/block_query.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace qvs {

TBlockQuery::TBlockQuery(const TQVSBlockConnection& connection, fb::Statement statement, QueryMode mode)
    : connection_(&connection),
      statement_(std::move(statement)),
      mode_(mode),
      row_{statement_.Columns(), [this](std::size_t column) { return Get(column); }} {}

void TBlockQuery::Open() {
  Close();
  statement_.Execute();
  open_ = true;
  if (mode_ == QueryMode::kSnapshot) {
    Spool();
  }
}

void TBlockQuery::Spool() {
  spool_ = std::make_unique<RowSpool>();
  std::vector<fb::Value> row;
  while (statement_.HasCursor() && statement_.Fetch()) {
    row.clear();
    for (std::size_t i = 0; i < statement_.ColumnCount(); ++i) {
      row.push_back(statement_.Get(i));
    }
    spool_->Add(row);
  }
  if (statement_.HasCursor()) {
    statement_.Close();
  }
  spool_->Rewind();
}

void TBlockQuery::Close() {
  try {
    if (statement_.HasCursor()) {
      statement_.Close();
    }
  } catch (const std::exception&) {
    // the transaction ended under the cursor; the server closed it already
  }
  open_ = false;
  has_row_ = false;
  past_end_ = false;
  rec_no_ = 0;
  spool_.reset();
  spooled_.clear();
  rows_.reset();
  position_ = -1;
}

bool TBlockQuery::Next() {
  if (!open_) {
    return false;
  }
  if (mode_ == QueryMode::kScrollable) {
    ReadAll();
    if (position_ + 1 >= static_cast<long>(rows_->size())) {
      position_ = static_cast<long>(rows_->size());
      has_row_ = false;
    } else {
      ++position_;
      has_row_ = true;
    }
    Moved();
    past_end_ = !has_row_;
    return has_row_;
  }
  if (mode_ == QueryMode::kSnapshot) {
    has_row_ = spool_ != nullptr && spool_->Next(spooled_);
  } else {
    has_row_ = statement_.HasCursor() && statement_.Fetch();
  }
  rec_no_ += has_row_ ? 1 : 0;
  past_end_ = !has_row_;
  return has_row_;
}

void TBlockQuery::Moved() {
  past_end_ = false;
  rec_no_ = has_row_ ? static_cast<std::int32_t>(position_ + 1) : 0;
}

void TBlockQuery::ReadAll() {
  if (rows_) {
    return;
  }
  rows_.emplace();
  while (statement_.HasCursor() && statement_.Fetch()) {
    std::vector<fb::Value> row;
    row.reserve(statement_.ColumnCount());
    for (std::size_t i = 0; i < statement_.ColumnCount(); ++i) {
      row.push_back(statement_.Get(i));
    }
    rows_->push_back(std::move(row));
  }
}

std::size_t TBlockQuery::RecordCount() {
  if (!open_ || mode_ != QueryMode::kScrollable) {
    return 0;
  }
  ReadAll();
  return rows_->size();
}

bool TBlockQuery::First() {
  if (RecordCount() == 0) {
    return false;
  }
  position_ = 0;
  has_row_ = true;
  Moved();
  return true;
}

bool TBlockQuery::Last() {
  if (RecordCount() == 0) {
    return false;
  }
  position_ = static_cast<long>(rows_->size()) - 1;
  has_row_ = true;
  Moved();
  return true;
}

bool TBlockQuery::Prior() {
  if (RecordCount() == 0 || position_ <= 0) {
    return false;
  }
  position_ = std::min(position_, static_cast<long>(rows_->size())) - 1;
  has_row_ = true;
  Moved();
  return true;
}

std::size_t TBlockQuery::MoveBy(long distance) {
  const long count = static_cast<long>(RecordCount());
  if (count == 0) {
    return 0;
  }
  const long from = std::clamp(position_, 0L, count - 1);
  const long to = std::clamp(from + distance, 0L, count - 1);
  position_ = to;
  has_row_ = true;
  Moved();
  return static_cast<std::size_t>(to > from ? to - from : from - to);
}

fb::Value TBlockQuery::Get(std::size_t column) const {
  if (!has_row_) {
    return {};
  }
  if (mode_ == QueryMode::kSnapshot) {
    return spooled_.at(column);
  }
  if (mode_ == QueryMode::kScrollable) {
    return (*rows_)[static_cast<std::size_t>(position_)].at(column);
  }
  return statement_.Get(column);
}

}  // namespace qvs
