/*
 * Manages the declared cursors of a context, stored and looked up by normalised name.
 */
#include "scriptrunner/block/syntax/cursors.h"

#include <algorithm>

#include "scriptrunner/block/vm/variables.h"

namespace qvs {

TSQLCursor::~TSQLCursor() {
  // The interpreter may hold the query too, so dropping this reference alone need not end it;
  // hence the explicit Close.
  if (owns_query && query && query->IsOpen()) {
    query->Close();
  }
}

void TSQLCursor::SetName(std::string_view name) {
  name_ = NormalizeIdentifier(name, dialect_);
}

void TSQLCursor::AddFieldName(std::string_view name) {
  if (std::find(field_names.begin(), field_names.end(), name) == field_names.end()) {
    field_names.push_back(NormalizeIdentifier(name, dialect_));
  }
}

TSQLCursor& TSQLCursors::Add(int dialect) {
  // Each cursor has its own heap object, so the returned reference survives growth of the vector.
  cursors_.push_back(std::make_unique<TSQLCursor>(dialect));
  return *cursors_.back();
}

TSQLCursor* TSQLCursors::FindCursor(std::string_view name, bool exact, int dialect) const {
  const std::string wanted = exact ? std::string(name) : NormalizeIdentifier(name, dialect);
  for (const auto& cursor : cursors_) {
    if (cursor->Name() == wanted) {
      return cursor.get();
    }
  }
  return nullptr;
}

// Compares addresses, not names; after a match the caller's pointer dangles.
void TSQLCursors::Remove(const TSQLCursor* cursor) {
  const auto it =
      std::find_if(cursors_.begin(), cursors_.end(), [cursor](const auto& c) { return c.get() == cursor; });
  if (it != cursors_.end()) {
    cursors_.erase(it);
  }
}

}  // namespace qvs
