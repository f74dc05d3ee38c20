#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scriptrunner/block/syntax/connection_query.h"

namespace qvs {

class TParseContext;

// A named cursor of a block: DECLARE name [NO] SCROLL CURSOR FOR (select).
class TSQLCursor {
 public:
  explicit TSQLCursor(int dialect = 3) : dialect_(dialect) {}
  TSQLCursor(const TSQLCursor&) = delete;
  TSQLCursor& operator=(const TSQLCursor&) = delete;
  ~TSQLCursor();

  // Shared with the interpreter; when the cursor owns it, destroying the cursor closes it.
  std::shared_ptr<TConnectionQuery> query;
  bool owns_query = true;
  std::string sql_text;
  int start_position = 0;
  int end_position = 0;
  bool scroll = false;
  std::vector<std::string> field_names;  // normalised
  std::vector<std::string> names;        // names of the common table expressions of its select

  const std::string& Name() const { return name_; }
  void SetName(std::string_view name);
  // Appends the normalised name unless the name as given is already there.
  void AddFieldName(std::string_view name);

 private:
  int dialect_;
  std::string name_;
};

// The cursors of one context; owns them.
class TSQLCursors {
 public:
  TSQLCursor& Add(int dialect);
  std::size_t Count() const { return cursors_.size(); }
  TSQLCursor& operator[](std::size_t index) const { return *cursors_[index]; }
  // The first cursor whose name equals `name` as given (`exact`) or normalised in `dialect`.
  TSQLCursor* FindCursor(std::string_view name, bool exact, int dialect) const;
  // Destroys the cursor when it is in the list.
  void Remove(const TSQLCursor* cursor);
  void Clear() { cursors_.clear(); }

 private:
  std::vector<std::unique_ptr<TSQLCursor>> cursors_;
};

// Created with every statement; holds only its parse context.
class TCondition {
 public:
  explicit TCondition(TParseContext* context) : context_(context) {}
  TParseContext* Context() const { return context_; }

 private:
  TParseContext* context_;
};

}  // namespace qvs
