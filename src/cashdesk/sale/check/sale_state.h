#pragma once

#include <utility>
#include <vector>

#include "fb/value.h"

namespace data {
class SqlDataSet;
}

namespace cashdesk {

// The sale window's current check as its parts read and change it: the check's id, whether it is
// open, and the values of its head. A change is posted through the heads' updatable view, which reads
// the head back; the totals the database keeps on it are current after every post and refresh.
class TSaleState {
 public:
  // Fields of the head and the values they take.
  using THeadValues = std::vector<std::pair<const char*, fb::Value>>;

  explicit TSaleState(data::SqlDataSet& heads) : heads_(heads) {}

  // 0 without a check.
  int CheckID() const;
  // The check exists, is not closed and not deleted.
  bool IsOpen() const;
  // The head's value of the field; null without a head.
  fb::Value Value(const char* field) const;
  // As an integer; `fallback` without a head or for null.
  int IntValue(const char* field, int fallback = 0) const;

  bool Editing() const;
  void Edit();
  // Writes the values into the head and posts it. True when the database changed the check's lines with
  // it (see Refresh).
  bool Write(const THeadValues& values);
  // Posts the head when it is being edited.
  void PostEdited();
  // Reads the head again unless it is being edited. True when the database changed lines of the check
  // meanwhile beyond the ones posted here (its triggers move the head's LINES_STAMP then: a reduction
  // spread, the lines priced for another buyer).
  bool Refresh();
  void Delete();

 private:
  fb::Value LinesStamp() const;

  data::SqlDataSet& heads_;
};

}  // namespace cashdesk
