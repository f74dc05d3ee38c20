/*
 * Runs the diagram editor by passing each request to the part that owns the state and then
 * repainting or firing the matching event. The document holds the model objects, while the
 * selection holds resizers that refer to those objects, so code that replaces or removes objects
 * empties the selection first. Window events go to the input part, whose gestures change the
 * document and selection. Painting then reads all the parts back. Changes to the document size,
 * the zoom step or the window size also refresh the scroll ranges.
 */
#include "dbmodel/editor/case_editor.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "dbmodel/editor/case_navigator.h"
#include "dbmodel/editor/diagram_paint_cycle.h"
#include "dbmodel/editor/edit_states.h"
#include "dbmodel/editor/editor_geometry.h"
#include "dbmodel/editor/moved_links.h"
#include "dbmodel/model/case_objects.h"
#include "dbmodel/model/model_file.h"

namespace dbm::editor {

TCaseEditor::TCaseEditor(QWidget* parent) : QAbstractScrollArea(parent) {
  document_ = std::make_unique<TDocument>(&host_);
  resize(100, 100);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
  // update rectangle itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setBackgroundRole(QPalette::Base);
  UpdateScrollRanges();
}

// Order matters here: the resizers go before the objects they refer to, and the navigator drops
// its pointer while the editor still stands. The document is destroyed explicitly because members
// declared after it, such as the input, would otherwise be gone before it, while its host can
// still call into the editor.
TCaseEditor::~TCaseEditor() {
  selection_.Clear();
  if (navigator_ != nullptr) {
    navigator_->SetCaseEditor(nullptr);
  }
  document_.reset();
}

// ---- Document

void TCaseEditor::LoadFromFile(const QString& file_name) {
  const std::string bytes = ReadFileBytes(file_name.toStdString());
  if (!IsModelData(bytes)) {
    return;
  }
  try {
    LoadFromStream(bytes);
  } catch (const ModelFileError& error) {
    // Rethrows the same offset and reason with the file name added, which the stream reader does
    // not know.
    throw ModelFileError(error.Offset(), error.Reason(), file_name.toStdString());
  }
}

void TCaseEditor::LoadFromStream(std::string_view bytes) {
  RecreateDocument();
  try {
    ReadModel(bytes, *document_);
  } catch (...) {
    // The partly read document stays in place, so ranges and view must match it before the error
    // goes on.
    UpdateScrollRanges();
    viewport()->update();
    throw;
  }
  UpdateScrollRanges();
  viewport()->update();
}

// The triangle sizes are the one setting carried over from the old document. The old document is
// destroyed before the new one is made, so the two do not share the host at the same time.
// AfterRecreateDocument fires once the default size is set, and the ranges are refreshed after it
// to cover a size its handler may have changed.
void TCaseEditor::RecreateDocument() {
  ClearSelection();
  const TriangleSize triangles = document_->Triangles();
  document_.reset();
  document_ = std::make_unique<TDocument>(&host_);
  document_->Triangles() = triangles;
  if (DefaultDocumentWidth > 0 && DefaultDocumentHeight > 0) {
    document_->SetSize(DefaultDocumentWidth, DefaultDocumentHeight);
  }
  Fire(AfterRecreateDocument);
  UpdateScrollRanges();
  viewport()->update();
}

// ---- Properties

void TCaseEditor::SetTriangleWidth(int width) {
  document_->Triangles().Width = width;
  viewport()->update();
}

void TCaseEditor::SetTriangleHalfHeight(int half_height) {
  document_->Triangles().HalfHeight = half_height;
  viewport()->update();
}

void TCaseEditor::SetDocumentWidth(int width) {
  document_->SetSize(width, document_->DocumentHeight());
  UpdateScrollRanges();
  viewport()->update();
}

void TCaseEditor::SetDocumentHeight(int height) {
  document_->SetSize(document_->DocumentWidth(), height);
  UpdateScrollRanges();
  viewport()->update();
}

void TCaseEditor::SetShortView(bool short_view) {
  if (document_->Settings().ShortView == short_view) {
    return;
  }
  // The setting must change before the loop, since the automatic sizes are worked out for the new
  // view.
  document_->SetShortView(short_view);
  for (TGraphicalObject* object : document_->Objects().Items()) {
    if (auto* table = dynamic_cast<TCaseTable*>(object)) {
      table->SetRect(AutoSizeTable(*table, KeyImages()));
    } else if (auto* view = dynamic_cast<TCaseView*>(object)) {
      view->SetRect(AutoSizeView(*view, view_.Scale()));
    }
  }
  viewport()->update();
}

void TCaseEditor::SetMaximalDescriptionLength(int length) {
  document_->SetMaximalDescriptionLength(length);
  viewport()->update();
}

void TCaseEditor::SetTableDrawMode(int mode) {
  document_->SetTableDrawMode(mode);
  viewport()->update();
}

void TCaseEditor::SetPageGrid(double width, double height, QColor color, Qt::PenStyle style) {
  page_grid_ = PageGrid{width, height, color, style};
  viewport()->update();
}

void TCaseEditor::SetMask(MaskedKind kind, bool mask) {
  if (!masks_.Set(kind, mask)) {
    return;
  }
  // Only masking can take objects out of the selection; unmasking leaves it alone and just
  // repaints.
  if (mask &&
      selection_.RemoveIf([kind](const TResizer& r) { return ObjectMasks::Deselects(kind, r); }) > 0) {
    SelectionChanged();
  }
  viewport()->update();
}

// ---- Scale and scrolling

void TCaseEditor::SetScale(double scale) {
  if (view_.SetScale(scale)) {
    Fire(OnScaleChanged);
  }
}

bool TCaseEditor::CanZoomIn() const {
  return editor::CanZoomIn(view_.Scale());
}

bool TCaseEditor::CanZoomOut() const {
  return editor::CanZoomOut(view_.Scale());
}

void TCaseEditor::ZoomIn() {
  if (const auto step = ZoomInStep(view_.Scale()); step && CanZoomIn()) {
    SetScale(*step);
    UpdateScrollRanges();
    viewport()->update();
  }
}

void TCaseEditor::ZoomOut() {
  if (const auto step = ZoomOutStep(view_.Scale()); step && CanZoomOut()) {
    SetScale(*step);
    UpdateScrollRanges();
    viewport()->update();
  }
}

void TCaseEditor::UpdateScrollRanges() {
  view_.UpdateScrollRanges(document_->DocumentWidth(), document_->DocumentHeight());
}

void TCaseEditor::SetNavigator(TCaseNavigator* navigator) {
  navigator_ = navigator;
}

// ---- Selection

void TCaseEditor::SelectionChanged() {
  viewport()->update();
  Fire(OnSelectionChanged);
}

void TCaseEditor::SelectObject(TGraphicalObject& object) {
  if (selection_.Add(object)) {
    SelectionChanged();
  }
}

// Repainting and leaving link point editing happen even when nothing was selected; the event fires
// only when something was.
void TCaseEditor::ClearSelection() {
  const bool had_any = selection_.Clear();
  viewport()->update();
  input_.LeaveLinkPointEditing();
  if (had_any) {
    Fire(OnSelectionChanged);
  }
}

void TCaseEditor::DeselectObject(TGraphicalObject& object) {
  if (selection_.RemoveWithLinks(object) > 0) {
    SelectionChanged();
  }
}

// DeselectObject also takes out the links ending at the object, so the list being walked is stale
// after one removal. The search therefore starts again until a full pass finds nothing hidden.
void TCaseEditor::DeselectHidden() {
  for (bool again = true; again;) {
    again = false;
    for (TGraphicalObject* object : selection_.Objects()) {
      if (!object->IsVisible()) {
        DeselectObject(*object);
        again = true;
        break;
      }
    }
  }
}

void TCaseEditor::DeleteSelection() {
  if (selection_.Empty()) {
    return;
  }
  const EditState state(*document_);
  // The pointers are copied out first, because the selection must be empty before the objects that
  // its resizers refer to are removed.
  const std::vector<TGraphicalObject*> objects = selection_.Objects();
  selection_.Clear();
  for (TGraphicalObject* object : objects) {
    // An earlier removal may have freed it (a link goes with its table).
    if (document_->Objects().IndexOf(object) >= 0) {
      document_->Objects().Remove(object);
    }
  }
  SelectionChanged();
}

// Link resizers move first and the other objects afterwards. Linkable objects are noted in moved
// as they go, so that Follow can adjust their links in one pass at the end.
void TCaseEditor::MoveSelection(double dx, double dy) {
  for (const auto& resizer : selection_.Items()) {
    if (resizer->IsLinkResizer()) {
      resizer->MoveBy(dx, dy);
    }
  }
  // Shapes move with the rest; links follow their objects once each.
  MovedLinks moved;
  for (const auto& resizer : selection_.Items()) {
    if (resizer->IsLinkResizer()) {
      continue;
    }
    if (auto* linkable = dynamic_cast<TLinkableObject*>(&resizer->Object())) {
      moved.MoveNoting(*resizer, *linkable, dx, dy);
    } else {
      resizer->MoveBy(dx, dy);
    }
  }
  moved.Follow(*document_, dx, dy);
}

void TCaseEditor::NudgeSelection(double dx, double dy) {
  const bool traced = BeginTrace();
  // The offset is clamped once for the bounds of the whole selection, so every object moves by the
  // same amount and their spacing is kept.
  const TModelPoint offset = ClampMove(selection_.Bounds(), dx, dy, DocumentWidth(), DocumentHeight());
  MovedLinks moved;
  for (const auto& resizer : selection_.Items()) {
    if (auto* table = dynamic_cast<TCaseTable*>(&resizer->Object())) {
      moved.MoveNoting(*resizer, *table, offset.X, offset.Y);
    } else {
      resizer->MoveBy(offset.X, offset.Y);
    }
  }
  moved.Follow(*document_, offset.X, offset.Y);
  if (traced) {
    EndTrace();
  }
  viewport()->update();
}

void TCaseEditor::GrowSelection(double d_right, double d_bottom) {
  TResizer* single = selection_.Single();
  if (single == nullptr || single->IsLinkResizer()) {
    return;
  }
  // The cast holds because link resizers were turned away above.
  auto& resizer = static_cast<TRectangularResizer&>(*single);
  TModelRect rect = resizer.GetRect();
  if (IsModelRectEmpty(rect)) {
    return;
  }
  // Left and top stay fixed, and shrinking stops at the minimum size instead of turning the
  // rectangle inside out.
  rect.Right = std::max(rect.Right + d_right, rect.Left + kMinimumObjectSize);
  rect.Bottom = std::max(rect.Bottom + d_bottom, rect.Top + kMinimumObjectSize);
  resizer.ApplyRect(rect);
  viewport()->update();
}

// The selection is emptied first, as restoring a state may replace the selected objects. The
// change event fires even if there was nothing to undo.
bool TCaseEditor::Undo() {
  selection_.Clear();
  const bool undone = document_->Undo();
  SelectionChanged();
  return undone;
}

bool TCaseEditor::Redo() {
  selection_.Clear();
  const bool redone = document_->Redo();
  SelectionChanged();
  return redone;
}

// ---- Window events, routed to the parts

void TCaseEditor::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect update = event->rect();
  painter.fillRect(update, palette().color(QPalette::Base));
  PaintDiagram(painter, DiagramScene{*document_, view_, masks_, page_grid_, KeyImages()}, update,
               viewport()->size());
  HandleLook look;
  look.any_locked = selection_.Locked();
  look.single = selection_.Size() == 1;
  look.editing_link_points = input_.Mode() == EditorMode::kEditLinkPoints;
  look.current_point = input_.CurrentPoint();
  PaintSelection(painter, selection_, view_, look);
  input_.PaintFeedback(painter);
  // The painter is finished before the handler and the navigator run, so neither meets an active
  // painter on the viewport.
  painter.end();
  Fire(OnRepainted);
  if (navigator_ != nullptr) {
    navigator_->Refresh();
  }
}

void TCaseEditor::mousePressEvent(QMouseEvent* event) {
  input_.Press(*event);
}

void TCaseEditor::mouseMoveEvent(QMouseEvent* event) {
  input_.Move(*event);
}

void TCaseEditor::mouseReleaseEvent(QMouseEvent* event) {
  input_.Release(*event);
}

void TCaseEditor::wheelEvent(QWheelEvent* event) {
  input_.Wheel(*event);
  event->accept();
}

void TCaseEditor::keyPressEvent(QKeyEvent* event) {
  if (input_.KeyPress(*event)) {
    event->accept();
  } else {
    // Keys the input part does not use keep their standard scroll area behaviour.
    QAbstractScrollArea::keyPressEvent(event);
  }
}

void TCaseEditor::keyReleaseEvent(QKeyEvent* event) {
  QAbstractScrollArea::keyReleaseEvent(event);
  input_.KeyRelease(*event);
}

void TCaseEditor::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRanges();
}

void TCaseEditor::scrollContentsBy(int /*dx*/, int /*dy*/) {
  viewport()->update();
}

}  // namespace dbm::editor
