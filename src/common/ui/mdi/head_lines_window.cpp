/*
 * Couples a grid of document heads with a grid of the current head's lines, linked as master and
 * detail. Code that works with the lines goes through contents_, which points at the window's own
 * dataset until UseLines redirects it, so the rest need not know whose dataset it is. A descendant
 * opens the datasets, attaches the models and then starts listening, after which a move of the
 * heads' cursor calls HeadsScrolled. A reread keeps its place by record IDs, since row numbers may
 * shift.
 */
#include "common/ui/mdi/head_lines_window.h"

#include <algorithm>

#include "common/core/program/abort.h"
#include "common/core/shop/ean_codes.h"
#include "common/core/shop/money_fields.h"
#include "common/core/text/calculator.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"

namespace common {
namespace {

std::unique_ptr<gui::DataGrid> NamedGrid(const char* name) {
  auto grid = std::make_unique<gui::DataGrid>();
  grid->setObjectName(QString::fromLatin1(name));
  return grid;
}

}  // namespace

TfrmHeadLines::TfrmHeadLines(QString class_name, const QString& form_name, QWidget* parent)
    : TfrmParentChild(std::move(class_name), form_name, parent),
      headers_model_(std::make_unique<gui::DataSetModel>(fds_headers_)),
      contents_model_(std::make_unique<gui::DataSetModel>(fds_contents_)),
      edb_headers_(NamedGrid("edbHeaders")),
      edb_contents_(NamedGrid("edbContents")) {
  fds_contents_.SetMaster(&fds_headers_);
  RegisterDataSet(fds_headers_);
  RegisterDataSet(fds_contents_);
}

// The window's own lines dataset is unlinked first, else it would stay a detail of the heads
// beside its replacement. The last assignment destroys the old model, so this must come before
// AttachModels gives the grid a bare pointer to it.
void TfrmHeadLines::UseLines(data::SqlDataSet& lines) {
  fds_contents_.SetMaster(nullptr);
  ReplaceDataSet(fds_contents_, lines);
  contents_ = &lines;
  lines.SetMaster(&fds_headers_);
  contents_model_ = std::make_unique<gui::DataSetModel>(lines);
}

// The grid goes first because AttachModels gave it only a bare pointer to the model. edbContents()
// returns null from here on.
void TfrmHeadLines::DropLinesView() {
  edb_contents_.reset();
  contents_model_.reset();
}

// The heads' listener needs no removal: it is ignored when the heads go, with the window.
TfrmHeadLines::~TfrmHeadLines() = default;

void TfrmHeadLines::SetDefaultTitle(const QString& title) {
  default_title_ = title;
  setWindowTitle(title);
}

void TfrmHeadLines::InitChild() {
  TfrmParentChild::InitChild();
  PrintingDS = contents_;
  HeaderDS = &fds_headers_;
}

void TfrmHeadLines::LoadSettings() {
  TfrmParentChild::LoadSettings();
  if (windowTitle().isEmpty() && !default_title_.isEmpty()) {
    setWindowTitle(default_title_);
  }
}

void TfrmHeadLines::SetHeadersModel(std::unique_ptr<gui::DataSetModel> model) {
  headers_model_ = std::move(model);
}

void TfrmHeadLines::AttachModels() {
  // A model in the heads' grid is the mark that this was done, so a second call changes nothing.
  // The money formats go onto the fields before the models are attached.
  if (edb_headers_->source_model() == nullptr) {
    ShowMoneyWithKopecks(fds_headers_);
    ShowMoneyWithKopecks(*contents_);
    edb_headers_->SetModel(headers_model_.get());
    edb_contents_->SetModel(contents_model_.get());
    // Where the grids give the generated configuration its columns, they start as the labels say.
    if (label_defaults_ == TLabelDefaults::kFromTheGrids) {
      ApplyDefaultColumns(*edb_headers_, head_labels_);
      ApplyDefaultColumns(*edb_contents_, line_labels_);
    }
  }
}

void TfrmHeadLines::ListenToHeads() {
  // Without the guard a second call would add another listener, and HeadsScrolled would run twice
  // for one move.
  if (listening_) {
    return;
  }
  listening_ = true;
  fds_headers_.AddListener([this](const data::DataEvent& event) {
    if (event.kind == data::DataEvent::Kind::kCurrentChanged) {
      HeadsScrolled();
    }
  });
}

void TfrmHeadLines::SetFieldLabels(std::span<const TFieldLabel> heads, std::span<const TFieldLabel> lines,
                                   TLabelDefaults defaults) {
  // The spans copy nothing: the label arrays must outlive the window.
  head_labels_ = heads;
  line_labels_ = lines;
  label_defaults_ = defaults;
}

void TfrmHeadLines::ApplyFieldLabels() {
  common::ApplyFieldLabels(fds_headers_, head_labels_);
  common::ApplyFieldLabels(*contents_, line_labels_);
}

void TfrmHeadLines::AddOwnDefaults(const TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  if (label_defaults_ == TLabelDefaults::kFromTheGrids) {
    return;
  }
  if (!head_labels_.empty()) {
    AddFieldLabelDefaults(form_node, "edbHeaders", head_labels_);
  }
  if (!line_labels_.empty()) {
    AddFieldLabelDefaults(form_node, "edbContents", line_labels_);
  }
}

int TfrmHeadLines::IntField(const data::DataSet& dataset, const char* field, int fallback) {
  const data::Field* found = dataset.Active() && !dataset.IsEmpty() ? dataset.FindField(field) : nullptr;
  return found == nullptr || found->Value().IsNull() ? fallback : static_cast<int>(found->Value().AsInt64());
}

int TfrmHeadLines::HeadID() const {
  return IntField(fds_headers_, "ID");
}

int TfrmHeadLines::LineID() const {
  return IntField(*contents_, "ID");
}

void TfrmHeadLines::SetPickList(gui::DataGrid& grid, const char* field, const QStringList& keys,
                                const QStringList& names) {
  const int column = grid.ColumnIndex(QString::fromLatin1(field));
  if (column >= 0) {
    grid.UpdateColumn(column, [&](gui::GridColumn& c) {
      c.pick_keys = keys;
      c.pick_items = names;
    });
  }
}

void TfrmHeadLines::SetPickList(gui::DataGrid& grid, const char* field,
                                const std::vector<std::pair<std::string, std::string>>& keys_and_names) {
  QStringList keys;
  QStringList names;
  for (const auto& [key, name] : keys_and_names) {
    keys << QString::fromStdString(key);
    names << QString::fromStdString(name);
  }
  SetPickList(grid, field, keys, names);
}

void TfrmHeadLines::Refuse(const QString& message) {
  ShowErrorAndAbort(
      [](const std::string& text) { gui::CurrentPrompter().ShowError(QString::fromStdString(text)); },
      message.toStdString());
}

fb::Value TfrmHeadLines::HeadValueAt(int row, const char* field) const {
  if (row < 0 || row >= fds_headers_.RecordCount()) {
    return {};
  }
  return fds_headers_.ValueAt(row, fds_headers_.FieldByName(field).index());
}

void TfrmHeadLines::DocSavePos() {
  TfrmParentChild::DocSavePos();
  pos_header_ = HeadID();
  pos_content_ = LineID();
}

void TfrmHeadLines::DocLoadPos() {
  TfrmParentChild::DocLoadPos();
  // The head comes first: moving to it brings its lines, among which the line can then be found. A
  // saved 0 means there was no record, and the cursor stays where it is.
  if (pos_header_ != 0) {
    fds_headers_.Locate("ID", pos_header_);
  }
  if (pos_content_ != 0 && contents_->Active()) {
    contents_->Locate("ID", pos_content_);
  }
}

void TfrmHeadLines::EditableLineFields(std::initializer_list<std::string_view> names) {
  // Each call sets the flag on every field, so a field named in an earlier call but not in this
  // one turns read only again.
  for (int i = 0; i < contents_->FieldCount(); ++i) {
    data::Field& field = contents_->GetField(i);
    field.set_read_only(std::find(names.begin(), names.end(), field.name()) == names.end());
  }
}

void TfrmHeadLines::OnTypedLineText(const char* field, std::function<void(const QString& text)> handle) {
  contents_->FieldByName(field).on_set_text = [this, handle = std::move(handle)](data::Field&,
                                                                                 const std::string& text) {
    // The hook runs inside the grid's edit, so the typed text is dropped there and a copy is
    // queued; the handler runs from the event loop, free to reread the lines. With this as the
    // context, Qt discards the call if the window is destroyed first.
    contents_->Cancel();
    QMetaObject::invokeMethod(
        this, [handle, typed = QString::fromStdString(text)] { handle(typed); }, Qt::QueuedConnection);
  };
}

std::optional<double> TfrmHeadLines::TypedLineNumber(const char* field, const QString& typed) const {
  // A null cell counts as 0. In an OnTypedLineText handler the edit is cancelled already, so this
  // is the stored value: with 5 there, "+2" gives 7.
  const fb::Value& current = contents_->FieldByName(field).Value();
  try {
    return EvaluateCellText(typed.toStdString(), current.IsNull() ? 0.0 : current.AsDouble(), true);
  } catch (const std::exception& error) {
    gui::CurrentPrompter().ShowError(QString::fromUtf8(error.what()));
    return std::nullopt;
  }
}

void TfrmHeadLines::ScanTypedCodes() {
  OnTypedLineText("TOVAR_CODE", [this](const QString& text) {
    const std::string code = text.toStdString();
    // A code of 13 characters, the length of an EAN-13, is scanned as typed; one of another
    // length, such as 125, is padded first.
    ScanInput(QString::fromStdString(code.size() == 13 ? code : PadInternalCode(code)), TCodeSource::kTyped);
  });
}

void TfrmHeadLines::RereadHeadsAndLines() {
  DocSavePos();
  fds_headers_.FullRefresh();
  // The lines follow a move of the heads, not a refresh in place.
  if (contents_->Active()) {
    contents_->FullRefresh();
  }
  DocLoadPos();
}

}  // namespace common
