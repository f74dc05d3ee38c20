/*
 * Runs a cursor over records held in memory: the store keeps the values, the view decides which
 * rows show and in what order, and current_ is a position in that view. While editing, changes
 * live in buffer_ alone and reach the store only once Post has had the subclass accept them.
 * Public moves, inserts and filter changes first go through CheckBrowseMode, which posts or
 * cancels a pending edit and so can itself change the row count. Changes are announced to
 * listeners through Notify, the structural ones as an "about to" event followed by its
 * counterpart, and that pairing has to hold on error paths too.
 */
#include "data/dataset.h"

#include <algorithm>

#include "data/data_error.h"
#include "data/value_compare.h"

namespace data {
namespace {

// Sizes are compared first, so names of different length are told apart without building two
// upper-case copies.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && UpperText(a) == UpperText(b);
}

// Sets a value for the scope and puts the former one back when it ends, also on exceptions.
template <typename T>
class ScopedValue {
 public:
  ScopedValue(T& slot, T value) : slot_(slot), former_(slot) { slot_ = value; }
  ~ScopedValue() { slot_ = former_; }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& slot_;
  T former_;
};

}  // namespace

// The view resolves field names through this callback, which captures `this`; that holds because a
// DataSet can be neither copied nor assigned. An unknown name gives -1 instead of an exception.
DataSet::DataSet(std::string name)
    : name_(std::move(name)),
      format_settings_(&base::DefaultFormatSettings()),
      view_(store_, [this](std::string_view field) {
        const Field* f = FindField(field);
        return f != nullptr ? f->index() : -1;
      }) {}

// The counter is zeroed first because Notify stays silent while controls are disabled, and
// listeners would then keep references to a dead dataset. The subclass part is already destroyed
// here, so a listener must not rely on overridden methods.
DataSet::~DataSet() {
  controls_disabled_ = 0;
  Notify(DataEvent::Kind::kDestroyed);
}

Field* DataSet::FindField(std::string_view name) const {
  for (const auto& field : fields_) {
    if (SameName(field->name(), name)) {
      return field.get();
    }
  }
  return nullptr;
}

Field& DataSet::FieldByName(std::string_view name) const {
  if (Field* field = FindField(name)) {
    return *field;
  }
  throw Error(name_ + ": Field '" + std::string(name) + "' not found");
}

// The state stays kInactive until DoOpen has succeeded, so a failed open leaves the dataset closed
// and empty. Calling it on an open dataset does nothing; reading the records anew takes a Close
// first.
void DataSet::Open() {
  if (Active()) {
    return;
  }
  Notify(DataEvent::Kind::kAboutToReset);
  ClearRows();
  try {
    DoOpen();
  } catch (...) {
    ClearRows();
    // Completes the kAboutToReset sent above, so that models are not left in the middle of a
    // reset.
    Notify(DataEvent::Kind::kReset);
    throw;
  }
  state_ = DataSetState::kBrowse;
  left_first_record_ = false;
  RebuildView();
  current_ = view_.Empty() ? -1 : 0;
  bof_ = true;
  eof_ = view_.Empty();
  Notify(DataEvent::Kind::kReset);
  Notify(DataEvent::Kind::kStateChanged);
  Scrolled();
}

// A pending edit is dropped, not posted. The final kCurrentChanged goes out directly instead of
// through Scrolled, so after_scroll does not run for a closed dataset.
void DataSet::Close() {
  if (!Active()) {
    return;
  }
  Notify(DataEvent::Kind::kAboutToReset);
  DoClose();
  ClearRows();
  buffer_.clear();
  modified_ = false;
  state_ = DataSetState::kInactive;
  bof_ = eof_ = true;
  Notify(DataEvent::Kind::kReset);
  Notify(DataEvent::Kind::kStateChanged);
  Notify(DataEvent::Kind::kCurrentChanged, -1);
}

void DataSet::RequireActive() const {
  if (!Active()) {
    throw Error(name_ + ": Cannot perform this operation on a closed dataset");
  }
}

// The row is clamped only after CheckBrowseMode, since cancelling an unmodified insert shortens
// the view. With 5 records, SetRecNo(9) lands on row 4. Both end flags are cleared even when the
// target is the first or last row.
void DataSet::SetRecNo(int row) {
  RequireActive();
  CheckBrowseMode();
  if (view_.Empty()) {
    return;
  }
  row = std::clamp(row, 0, RecordCount() - 1);
  bof_ = eof_ = false;
  MoveTo(row);
}

void DataSet::First() {
  RequireActive();
  CheckBrowseMode();
  // A one-pass dataset has overwritten its first record by now. Before the first Next the call is
  // still allowed and simply stays on row 0.
  if (left_first_record_) {
    throw Error(name_ + ": The dataset reads its records once; it cannot go back to the first");
  }
  bof_ = true;
  eof_ = view_.Empty();
  if (!view_.Empty()) {
    MoveTo(0);
  }
}

void DataSet::Last() {
  RequireActive();
  CheckBrowseMode();
  eof_ = true;
  bof_ = view_.Empty();
  if (!view_.Empty()) {
    MoveTo(RecordCount() - 1);
  }
}

// Eof is set by trying to go past the last record, not by reaching it: with 3 records, Next from
// row 1 gives row 2 with eof_ false, and one more Next keeps row 2 and sets eof_.
void DataSet::Next() {
  RequireActive();
  CheckBrowseMode();
  if (unidirectional_ && current_ >= 0 && !eof_) {
    std::vector<fb::Value> values;
    if (!FetchRecord(values)) {
      eof_ = true;
      return;
    }
    // The one record held is replaced whole, its texts too, so that a stream holds one row.
    store_.Clear();
    const RowId row = store_.Add(values);
    view_.HoldOnly(row);
    left_first_record_ = true;
    bof_ = false;
    // The new record sits at the same position as the old one, so MoveTo would see no change and
    // tell nobody; the scroll is announced directly.
    Scrolled();
    return;
  }
  if (current_ + 1 < RecordCount()) {
    bof_ = eof_ = false;
    MoveTo(current_ + 1);
  } else {
    eof_ = true;
  }
}

void DataSet::Prior() {
  RequireActive();
  CheckBrowseMode();
  if (current_ > 0) {
    bof_ = eof_ = false;
    MoveTo(current_ - 1);
  } else {
    bof_ = true;
  }
}

// Goes one record at a time, so one-pass datasets work too and each record passed fires its scroll
// events. From row 0 of 3, MoveBy(5) stops after the third Next has set eof_. A closed dataset has
// both flags set, so the loops do not run.
void DataSet::MoveBy(int distance) {
  for (; distance > 0 && !eof_; --distance) {
    Next();
  }
  for (; distance < 0 && !bof_; ++distance) {
    Prior();
  }
}

// Moving to the row already current is silent: no event and no after_scroll.
void DataSet::MoveTo(int row) {
  if (row == current_) {
    return;
  }
  current_ = row;
  Scrolled();
}

void DataSet::Scrolled() {
  Notify(DataEvent::Kind::kCurrentChanged, current_);
  if (after_scroll) {
    after_scroll(*this);
  }
}

bool DataSet::Locate(std::string_view field, const fb::Value& value, LocateOptions options) {
  return Locate(std::vector<std::string>{std::string(field)}, std::vector<fb::Value>{value}, options);
}

// The wanted values are first brought to the form the fields store, so the search compares like
// with like. A pending edit is posted or cancelled even when nothing is found in the end.
bool DataSet::Locate(const std::vector<std::string>& fields, const std::vector<fb::Value>& values,
                     LocateOptions options) {
  RequireActive();
  if (fields.size() != values.size()) {
    throw Error(name_ + ": Locate needs one value per field");
  }
  CheckBrowseMode();
  std::vector<int> indexes;
  std::vector<fb::Value> wanted;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Field& f = FieldByName(fields[i]);
    indexes.push_back(f.index());
    const bool text = f.kind() == FieldKind::kString || f.kind() == FieldKind::kMemo;
    try {
      wanted.push_back(text ? fb::Value(values[i].AsString()) : f.Convert(values[i]));
    } catch (const Error&) {
      return false;  // a value the field cannot hold matches no record
    }
    // A null is searched for as null, whatever the conversion above made of it.
    if (values[i].IsNull()) {
      wanted.back() = fb::Value();
    }
  }
  const int row = view_.Find(indexes, wanted, options);
  if (row < 0) {
    return false;
  }
  bof_ = eof_ = false;
  MoveTo(row);
  return true;
}

// Positions outside the view or the field list give a null value instead of an error. The record
// being edited is read from the buffer, so a grid shows what has been typed before it is posted.
fb::Value DataSet::ValueAt(int row, int field) const {
  if (row < 0 || row >= RecordCount() || field < 0 || field >= FieldCount()) {
    return {};
  }
  if (IsEditing() && row == current_) {
    return buffer_[static_cast<std::size_t>(field)];
  }
  return store_.Get(view_.At(row), static_cast<std::size_t>(field));
}

// The order of the checks matters. A row under test by the filter wins over everything, then the
// edit buffer, then the stored current row; without a current row the value is null.
fb::Value DataSet::CellValue(int field) const {
  const auto f = static_cast<std::size_t>(field);
  if (probe_ != kNoRow) {
    return store_.Get(probe_, f);
  }
  if (IsEditing()) {
    return buffer_[f];
  }
  if (current_ >= 0 && current_ < RecordCount()) {
    return store_.Get(view_.At(current_), f);
  }
  return {};
}

// Works during an edit because the store keeps the values from before it until Post succeeds. A
// new record has no former values, so it gives null.
fb::Value DataSet::OldCellValue(int field) const {
  if (state_ == DataSetState::kInsert || current_ < 0 || current_ >= RecordCount()) {
    return {};
  }
  return store_.Get(view_.At(current_), static_cast<std::size_t>(field));
}

std::vector<fb::Value> DataSet::CurrentValues() const {
  if (current_ < 0 || current_ >= RecordCount()) {
    return {};
  }
  return store_.GetRow(view_.At(current_));
}

// Expects a value already converted for the field. The buffer is updated before on_change runs, so
// the handler reads the new value, and what it sets in other fields arrives here again. Setting an
// equal value still marks the record as modified.
void DataSet::SetCellValue(Field& field, fb::Value value) {
  if (!IsEditing()) {
    throw Error(name_ + ": Dataset not in edit or insert mode");
  }
  if (field.read_only()) {
    throw Error(name_ + ": Field '" + field.display_label() + "' cannot be modified");
  }
  buffer_[static_cast<std::size_t>(field.index())] = std::move(value);
  modified_ = true;
  if (field.on_change) {
    field.on_change(field);
  }
  Notify(DataEvent::Kind::kRowChanged, current_);
}

void DataSet::SetState(DataSetState state) {
  if (state_ != state) {
    state_ = state;
    Notify(DataEvent::Kind::kStateChanged);
  }
}

void DataSet::Edit() {
  RequireActive();
  if (IsEditing()) {
    return;
  }
  // With no record to edit, the call turns into an insert.
  if (view_.Empty()) {
    Append();
    return;
  }
  buffer_ = CurrentValues();
  modified_ = false;
  SetState(DataSetState::kEdit);
}

void DataSet::Append() {
  RequireActive();
  CheckBrowseMode();
  StartInsert(RecordCount());
}

void DataSet::Insert() {
  RequireActive();
  CheckBrowseMode();
  // The new record takes the current position and pushes the current record down; in an empty view
  // current_ is -1, hence the lower bound of 0.
  StartInsert(std::max(current_, 0));
}

void DataSet::StartInsert(int position) {
  Notify(DataEvent::Kind::kAboutToInsert, position);
  // An empty row joins the store and view at once, so that models can count it, while its values
  // stay in the buffer until Post. kInsert is set before kInserted goes out, so a listener that
  // reads the row gets the buffer.
  view_.InsertVisible(position, store_.Add({}));
  current_ = position;
  bof_ = eof_ = false;
  buffer_.assign(fields_.size(), fb::Value());
  state_ = DataSetState::kInsert;
  Notify(DataEvent::Kind::kInserted, position);
  Notify(DataEvent::Kind::kStateChanged);
  try {
    InitNewRecord();
    if (on_new_record) {
      on_new_record(*this);
    }
  } catch (...) {
    // A failing default handler takes the half-made record out of the view again.
    Cancel();
    throw;
  }
  // Defaults do not count as changes by the user: moving away from an untouched new record cancels
  // it instead of posting it. What after_insert sets does count.
  modified_ = false;
  Notify(DataEvent::Kind::kRowChanged, current_);
  if (after_insert) {
    after_insert(*this);
  }
  Scrolled();
}

// Until the subclass has accepted the record, an exception normally leaves the edit open with its
// buffer intact, so the user can correct it and post again. On success the record keeps its
// position: sort and filter are not run again here.
void DataSet::Post() {
  RequireActive();
  if (!IsEditing()) {
    throw Error(name_ + ": Dataset not in edit or insert mode");
  }
  const bool inserting = state_ == DataSetState::kInsert;
  if (before_post) {
    before_post(*this);
  }
  if (!IsEditing()) {
    return;  // the handler cancelled the edit
  }
  PreparePost(inserting);
  // Checked after before_post and PreparePost, so a required field may still be filled by either
  // of them.
  for (const auto& field : fields_) {
    if (field->required() && buffer_[static_cast<std::size_t>(field->index())].IsNull()) {
      throw Error(name_ + ": Field '" + field->display_label() + "' must have a value");
    }
  }
  try {
    if (inserting) {
      ApplyInsert(buffer_);
    } else {
      ApplyUpdate(CurrentValues(), buffer_);
    }
  } catch (const StaleRecordError&) {
    // The edit was made on what another user has since changed: it is dropped and the record shown as
    // it is now, so nothing is overwritten unseen.
    Cancel();
    RereadCurrent();
    throw;
  } catch (...) {
    if (cancel_refused_posts_) {
      Cancel();
    }
    throw;
  }
  // The buffer is stored after the Apply call, which may have changed it, for example with values
  // read back.
  store_.Set(view_.At(current_), buffer_);
  buffer_.clear();
  modified_ = false;
  state_ = DataSetState::kBrowse;
  Notify(DataEvent::Kind::kRowChanged, current_);
  Notify(DataEvent::Kind::kStateChanged);
  if (after_post) {
    after_post(*this);
  }
}

void DataSet::Cancel() {
  if (!IsEditing()) {
    return;
  }
  buffer_.clear();
  modified_ = false;
  if (state_ == DataSetState::kInsert) {
    // The state leaves kInsert before the row goes, because RemoveCurrentRow fires events and
    // handlers must not find an edit whose buffer is already empty.
    state_ = DataSetState::kBrowse;
    RemoveCurrentRow();
    Notify(DataEvent::Kind::kStateChanged);
    return;
  }
  state_ = DataSetState::kBrowse;
  Notify(DataEvent::Kind::kRowChanged, current_);
  Notify(DataEvent::Kind::kStateChanged);
}

// A record that was never posted is just cancelled, without before_delete or ApplyDelete. An
// exception from either of those keeps the stored record in place.
void DataSet::Delete() {
  RequireActive();
  if (state_ == DataSetState::kInsert) {
    Cancel();
    return;
  }
  if (view_.Empty()) {
    throw Error(name_ + ": Cannot perform this operation on an empty dataset");
  }
  Cancel();
  if (before_delete) {
    before_delete(*this);
  }
  std::vector<fb::Value> values = CurrentValues();
  if (ApplyDelete(values)) {
    ReplaceCurrentRow(std::move(values));
  } else {
    RemoveCurrentRow();
  }
}

// A modified edit is posted, so any caller of this can fail with the errors of Post and must call
// it before changing anything of its own.
void DataSet::CheckBrowseMode() {
  if (!IsEditing()) {
    return;
  }
  if (modified_) {
    Post();
  } else {
    Cancel();
  }
}

void DataSet::ReplaceCurrentRow(std::vector<fb::Value> values) {
  store_.Set(view_.At(current_), values);
  Notify(DataEvent::Kind::kRowChanged, current_);
}

// The record that follows moves up into the freed position and becomes current. Removing row 1 of
// 5 leaves the cursor at 1, removing row 4 moves it to 3, and removing the only row gives -1.
void DataSet::RemoveCurrentRow() {
  const int row = current_;
  Notify(DataEvent::Kind::kAboutToRemove, row);
  view_.RemoveVisible(row);
  current_ = std::min(row, RecordCount() - 1);
  if (view_.Empty()) {
    bof_ = eof_ = true;
  }
  Notify(DataEvent::Kind::kRemoved, row);
  Scrolled();
}

void DataSet::StoreRecord(const std::vector<int>& key_fields, const std::vector<fb::Value>& key,
                          std::optional<std::vector<fb::Value>> values) {
  RequireActive();
  CheckBrowseMode();
  // The cursor's record is remembered by row id, because its position can shift when the view is
  // rebuilt.
  RowId was = current_ >= 0 ? view_.At(current_) : kNoRow;
  const int found = view_.FindHeld(key_fields, key);
  if (found < 0 && !values) {
    return;
  }
  Notify(DataEvent::Kind::kAboutToReset);
  if (!values) {
    if (view_.RemoveHeld(found) == was) {
      // The current record itself was removed, so there is nothing to find again; the cursor then
      // keeps its row number, limited to the last row.
      was = kNoRow;
    }
  } else {
    view_.PutHeld(store_, found, *values);
  }
  const int row_before = current_;
  RebuildView();
  const int kept = view_.PositionOf(was);
  current_ = kept >= 0 ? kept : std::min(row_before, view_.Count() - 1);
  bof_ = current_ <= 0;
  eof_ = view_.Empty();
  Notify(DataEvent::Kind::kReset);
  Scrolled();
}

// The handler is stored even while filtering is off or the dataset is closed, and the view is
// rebuilt only if it is in effect now.
void DataSet::SetFilterHandler(RowView::Filter handler) {
  view_.SetFilter(std::move(handler));
  if (view_.Filtered() && Active()) {
    Refilter();
  }
}

void DataSet::SetFiltered(bool filtered) {
  if (view_.Filtered() == filtered) {
    return;
  }
  view_.SetFiltered(filtered);
  if (Active()) {
    Refilter();
  }
}

void DataSet::SetSort(std::vector<SortKey> keys) {
  // Field names can be checked only while open. The check comes before the new keys are taken, so
  // an unknown name leaves the former sort in place.
  if (Active()) {
    for (const SortKey& key : keys) {
      FieldByName(key.field);
    }
  }
  view_.SetSort(std::move(keys));
  if (Active()) {
    Refilter();
  }
}

// The cursor stays on its record if that still shows, and otherwise goes to the first one.
void DataSet::Refilter() {
  RequireActive();
  CheckBrowseMode();
  const RowId was = current_ >= 0 ? view_.At(current_) : kNoRow;
  Notify(DataEvent::Kind::kAboutToReset);
  try {
    RebuildView();
  } catch (...) {
    // When the filter handler throws, the view is shown empty rather than partly built, and the
    // dataset stays open.
    view_.ClearVisible();
    current_ = -1;
    bof_ = eof_ = true;
    Notify(DataEvent::Kind::kReset);
    throw;
  }
  const int kept = view_.PositionOf(was);
  current_ = kept >= 0 ? kept : (view_.Empty() ? -1 : 0);
  bof_ = current_ <= 0;
  eof_ = view_.Empty();
  Notify(DataEvent::Kind::kReset);
  Scrolled();
}

bool DataSet::Accepts(RowId row) {
  if (!view_.Filtering()) {
    return true;
  }
  // While probe_ is set, fields read by the handler come from this row instead of the current one.
  // The scope restores it even when the handler throws; otherwise later reads would stick to that
  // row.
  const ScopedValue<RowId> probe(probe_, row);
  return view_.FilterHandler()(*this);
}

void DataSet::RebuildView() {
  view_.Rebuild([this](RowId row) { return Accepts(row); });
}

void DataSet::DisableControls() {
  ++controls_disabled_;
}

// Calls nest, and surplus ones are ignored. Listeners have missed an unknown number of events, so
// the last call announces a full reset, the state and the cursor.
void DataSet::EnableControls() {
  if (controls_disabled_ == 0) {
    return;
  }
  if (--controls_disabled_ == 0) {
    Notify(DataEvent::Kind::kAboutToReset);
    Notify(DataEvent::Kind::kReset);
    Notify(DataEvent::Kind::kStateChanged);
    Notify(DataEvent::Kind::kCurrentChanged, current_);
  }
}

int DataSet::AddListener(Listener listener) {
  const int id = next_listener_++;
  listeners_.push_back({id, std::move(listener)});
  return id;
}

void DataSet::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const ListenerEntry& e) { return e.id == id; });
}

void DataSet::Notify(DataEvent::Kind kind, int row) {
  if (controls_disabled_ > 0) {
    return;
  }
  const DataEvent event{kind, row};
  // A listener may add or remove listeners while it runs, which would upset a loop over the list
  // itself. One removed during the round can therefore still receive this event.
  const auto copy = listeners_;
  for (const auto& entry : copy) {
    entry.listener(event);
  }
}

void DataSet::BeginFields() {
  previous_fields_ = std::move(fields_);
  fields_.clear();
}

// A former field is reused when name and kind both match, so pointers to it and its settings
// survive a reopening; a changed kind gives a new field. The null check skips fields already taken
// over, so a repeated name cannot claim the same one twice.
Field& DataSet::DefineField(const std::string& name, FieldKind kind, int size, int scale) {
  std::unique_ptr<Field> field;
  for (auto& old : previous_fields_) {
    if (old && SameName(old->name(), name) && old->kind() == kind) {
      field = std::move(old);
      field->size_ = size;
      field->scale_ = scale;
      break;
    }
  }
  if (!field) {
    field = std::make_unique<Field>(*this, name, kind, size, scale);
  }
  // Taken before the push, so the index equals the field's column in a row: the third field gets
  // 2.
  field->index_ = FieldCount();
  fields_.push_back(std::move(field));
  return *fields_.back();
}

// Fields not defined again are destroyed here, and pointers to them become invalid. The store is
// reset to the new column count, so rows may be added only after this call.
void DataSet::EndFields() {
  previous_fields_.clear();
  store_.Reset(fields_.size());
  view_.Clear();
}

void DataSet::AddRow(const std::vector<fb::Value>& values) {
  view_.Add(store_.Add(values));
}

void DataSet::AdoptRows(RowStore rows) {
  if (rows.columns() != fields_.size()) {
    throw Error(name_ + ": the rows read do not match the fields");
  }
  store_ = std::move(rows);
  view_.AdoptAll(store_.size());
}

void DataSet::ClearRows() {
  view_.Clear();
  store_.Clear();
  current_ = -1;
}

}  // namespace data
