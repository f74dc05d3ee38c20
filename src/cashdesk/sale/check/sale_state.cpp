/*
 * Reads and changes the current row of the heads dataset and keeps no copy, so answers follow
 * whichever check the list stands on. Write and Refresh compare LINES_STAMP before and after to
 * tell the caller whether the lines must be read again.
 */
#include "cashdesk/sale/check/sale_state.h"

#include "data/sql_dataset.h"

namespace cashdesk {

int TSaleState::CheckID() const {
  return IntValue("ID");
}

bool TSaleState::IsOpen() const {
  // No head, or one without the committed flag, is no open check.
  return IntValue("COMMITED", -1) == 0 && IntValue("DELETED") == 0 && CheckID() > 0;
}

fb::Value TSaleState::Value(const char* field) const {
  if (!heads_.Active() || heads_.IsEmpty()) {
    return {};
  }
  return heads_.FieldByName(field).Value();
}

// A field the dataset lacks also gives the fallback, since FindField may return null here.
int TSaleState::IntValue(const char* field, int fallback) const {
  const data::Field* found = heads_.Active() && !heads_.IsEmpty() ? heads_.FindField(field) : nullptr;
  return found == nullptr || found->Value().IsNull() ? fallback : static_cast<int>(found->Value().AsInt64());
}

bool TSaleState::Editing() const {
  return heads_.IsEditing();
}

void TSaleState::Edit() {
  if (!heads_.IsEditing()) {
    heads_.Edit();
  }
}

bool TSaleState::Write(const THeadValues& values) {
  Edit();
  // Taken before the post, which reads the head back with any stamp the triggers have moved.
  const fb::Value stamp = LinesStamp();
  for (const auto& [field, value] : values) {
    heads_.FieldByName(field).SetValue(value);
  }
  heads_.Post();
  return LinesStamp() != stamp;
}

void TSaleState::PostEdited() {
  if (heads_.IsEditing()) {
    heads_.Post();
  }
}

bool TSaleState::Refresh() {
  // Values being edited would be lost by a reread, so an edited head is left alone.
  if (!heads_.Active() || heads_.IsEmpty() || heads_.IsEditing()) {
    return false;
  }
  const fb::Value stamp = LinesStamp();
  heads_.Refresh();
  return LinesStamp() != stamp;
}

fb::Value TSaleState::LinesStamp() const {
  return heads_.FieldByName("LINES_STAMP").Value();
}

void TSaleState::Delete() {
  heads_.Delete();
}

}  // namespace cashdesk
