#include "dbmodel/editor/case_editor.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "dbmodel/editor/case_navigator.h"
#include "dbmodel/editor/diagram_painter.h"
#include "dbmodel/editor/editor_geometry.h"
#include "dbmodel/model/link.h"
#include "dbmodel/model/link_tracer.h"
#include "dbmodel/model/model_file.h"
#include "dbmodel/model/object_factory.h"

namespace dbm::editor {
TCaseEditor::TCaseEditor(QWidget* parent) : QAbstractScrollArea(parent) {
  document_ = std::make_unique<TDocument>(this);
  resize(100, 100);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setBackgroundRole(QPalette::Base);
  UpdateScrollRanges();
}

TCaseEditor::~TCaseEditor() {
  selection_.clear();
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
    throw ModelFileError(error.Offset(), error.Reason(), file_name.toStdString());
  }
}

void TCaseEditor::LoadFromStream(std::string_view bytes) {
  RecreateDocument();
  try {
    ReadModel(bytes, *document_);
  } catch (...) {
    UpdateScrollRanges();
    viewport()->update();
    throw;
  }
  UpdateScrollRanges();
  viewport()->update();
}

void TCaseEditor::RecreateDocument() {
  ClearSelection();
  const TriangleSize triangles = document_->Triangles();
  document_.reset();
  document_ = std::make_unique<TDocument>(this);
  document_->Triangles() = triangles;
  if (DefaultDocumentWidth > 0 && DefaultDocumentHeight > 0) {
    document_->SetSize(DefaultDocumentWidth, DefaultDocumentHeight);
  }
  if (AfterRecreateDocument) {
    AfterRecreateDocument();
  }
  UpdateScrollRanges();
  viewport()->update();
}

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
  document_->SetShortView(short_view);
  for (TGraphicalObject* object : document_->Objects().Items()) {
    if (auto* table = dynamic_cast<TCaseTable*>(object)) {
      table->SetRect(AutoSizeTable(*table, KeysImgList.empty() ? nullptr : &KeysImgList));
    } else if (auto* view = dynamic_cast<TCaseView*>(object)) {
      view->SetRect(AutoSizeView(*view, scale_));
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
  page_width_ = width;
  page_height_ = height;
  page_color_ = color;
  page_style_ = style;
  viewport()->update();
}

// ---- Masks

bool TCaseEditor::IsMasked(const TGraphicalObject& object) const {
  if (dynamic_cast<const TLink*>(&object) != nullptr) {
    return mask_tables_ || mask_links_;
  }
  if (dynamic_cast<const TCaseTable*>(&object) != nullptr) {
    return mask_tables_;
  }
  if (dynamic_cast<const TCaseNote*>(&object) != nullptr) {
    return mask_notes_;
  }
  if (dynamic_cast<const TCaseView*>(&object) != nullptr) {
    return mask_views_;
  }
  return false;
}

void TCaseEditor::SetMasked(bool& flag, bool mask,
                            const std::function<bool(const TGraphicalObject&)>& masked) {
  if (flag == mask) {
    return;
  }
  flag = mask;
  if (mask) {
    const auto removed = std::erase_if(selection_, [&](const std::unique_ptr<TResizer>& resizer) {
      return resizer->IsLinkResizer() || masked(resizer->Object());
    });
    if (removed > 0) {
      SelectionChanged();
    }
  }
  viewport()->update();
}

void TCaseEditor::SetMaskTables(bool mask) {
  SetMasked(mask_tables_, mask,
            [](const TGraphicalObject& o) { return dynamic_cast<const TCaseTable*>(&o) != nullptr; });
}

void TCaseEditor::SetMaskNotes(bool mask) {
  SetMasked(mask_notes_, mask,
            [](const TGraphicalObject& o) { return dynamic_cast<const TCaseNote*>(&o) != nullptr; });
}

void TCaseEditor::SetMaskViews(bool mask) {
  SetMasked(mask_views_, mask,
            [](const TGraphicalObject& o) { return dynamic_cast<const TCaseView*>(&o) != nullptr; });
}

void TCaseEditor::SetMaskLinks(bool mask) {
  SetMasked(mask_links_, mask, [](const TGraphicalObject&) { return false; });
}

// ---- Scale and scrolling

void TCaseEditor::SetScale(double scale) {
  if (std::abs(scale - scale_) > 1e-6) {
    scale_ = scale;
    if (OnScaleChanged) {
      OnScaleChanged();
    }
  }
}

bool TCaseEditor::CanZoomIn() const {
  return editor::CanZoomIn(scale_);
}

bool TCaseEditor::CanZoomOut() const {
  return editor::CanZoomOut(scale_);
}

void TCaseEditor::ZoomIn() {
  if (const auto step = ZoomInStep(scale_); step && CanZoomIn()) {
    SetScale(*step);
    UpdateScrollRanges();
    viewport()->update();
  }
}

void TCaseEditor::ZoomOut() {
  if (const auto step = ZoomOutStep(scale_); step && CanZoomOut()) {
    SetScale(*step);
    UpdateScrollRanges();
    viewport()->update();
  }
}

void TCaseEditor::UpdateScrollRanges() {
  const ScrollSetup setup = ScrollRanges(document_->DocumentWidth(), document_->DocumentHeight(), scale_);
  horizontalScrollBar()->setRange(0, std::max(0, setup.horizontal_range - viewport()->width()));
  horizontalScrollBar()->setSingleStep(setup.horizontal_step);
  horizontalScrollBar()->setPageStep(std::max(viewport()->width(), 1));
  verticalScrollBar()->setRange(0, std::max(0, setup.vertical_range - viewport()->height()));
  verticalScrollBar()->setSingleStep(setup.vertical_step);
  verticalScrollBar()->setPageStep(std::max(viewport()->height(), 1));
}

TModelPoint TCaseEditor::ScreenToDocument(QPoint pixel) const {
  return {(pixel.x() + horizontalScrollBar()->value()) / scale_,
          (pixel.y() + verticalScrollBar()->value()) / scale_};
}

QPoint TCaseEditor::DocumentToScreen(const TModelPoint& point) const {
  return {Trunc(point.X * scale_ + 0.5) - horizontalScrollBar()->value(),
          Trunc(point.Y * scale_ + 0.5) - verticalScrollBar()->value()};
}

QRect TCaseEditor::ToScreenRect(const TModelRect& rect) const {
  return QRect(DocumentToScreen({rect.Left, rect.Top}), DocumentToScreen({rect.Right, rect.Bottom}));
}

void TCaseEditor::ScrollToPoint(const TModelPoint& point) {
  horizontalScrollBar()->setValue(Trunc(point.X * scale_ + 0.5));
  verticalScrollBar()->setValue(Trunc(point.Y * scale_ + 0.5));
}

void TCaseEditor::CenterOnZoomPoint() {
  horizontalScrollBar()->setValue(Trunc(zoom_point_.X * scale_ - viewport()->width() / 2.0));
  verticalScrollBar()->setValue(Trunc(zoom_point_.Y * scale_ - viewport()->height() / 2.0));
}

void TCaseEditor::SetNavigator(TCaseNavigator* navigator) {
  navigator_ = navigator;
}

bool TCaseEditor::BeginTrace() {
  if (!document_->Settings().AutoTraceLinks || trace_under_way_) {
    return false;
  }
  trace_under_way_ = true;
  if (OnBeginTrace) {
    OnBeginTrace();
  }
  return true;
}

void TCaseEditor::EndTrace() {
  if (trace_under_way_) {
    trace_under_way_ = false;
    if (OnEndTrace) {
      OnEndTrace();
    }
  }
}

// ---- Document events

void TCaseEditor::BeforeDeleteObject(TGraphicalObject& object) {
  // A handle object never outlives its object.
  if (std::erase_if(selection_, [&](const auto& resizer) { return &resizer->Object() == &object; }) > 0) {
    SelectionChanged();
  }
  if (OnBeforeDeleteObject) {
    OnBeforeDeleteObject(object);
  }
}

void TCaseEditor::BeforeDeleteLayer(TLayer& layer) {
  if (OnBeforeDeleteLayer) {
    OnBeforeDeleteLayer(layer);
  }
}

void TCaseEditor::AfterDeleteLayer(const TLayer* layer) {
  if (OnAfterDeleteLayer) {
    OnAfterDeleteLayer(layer);
  }
}

void TCaseEditor::BeforeDeleteArea(TArea& area) {
  if (OnBeforeDeleteArea) {
    OnBeforeDeleteArea(area);
  }
}

void TCaseEditor::AfterDeleteArea(const TArea* area) {
  if (OnAfterDeleteArea) {
    OnAfterDeleteArea(area);
  }
}

void TCaseEditor::DocStatesChanged(TDocument& document) {
  if (OnDocStatesChanged) {
    OnDocStatesChanged(document);
  }
}

void TCaseEditor::UpdateResizers(TGraphicalObject& object) {
  for (const auto& resizer : selection_) {
    if (&resizer->Object() == &object) {
      resizer->SetRect(object.GetRect());
    }
  }
}

void TCaseEditor::DocumentSizeChanged() {
  UpdateScrollRanges();
}

// ---- Selection

void TCaseEditor::SelectionChanged() {
  viewport()->update();
  if (OnSelectionChanged) {
    OnSelectionChanged();
  }
}

bool TCaseEditor::IsSelected(const TGraphicalObject& object) const {
  return std::any_of(selection_.begin(), selection_.end(),
                     [&](const auto& resizer) { return &resizer->Object() == &object; });
}

void TCaseEditor::SelectObject(TGraphicalObject& object) {
  if (IsSelected(object)) {
    return;
  }
  if (dynamic_cast<TLink*>(&object) != nullptr) {
    selection_.push_back(std::make_unique<TLinkResizer>(object));
  } else {
    selection_.push_back(std::make_unique<TRectangularResizer>(object));
  }
  SelectionChanged();
}

void TCaseEditor::ClearSelection() {
  const bool was_empty = selection_.empty();
  selection_.clear();
  viewport()->update();
  if (mode_ == EditorMode::kEditLinkPoints) {
    mode_ = EditorMode::kSelect;
  }
  if (!was_empty && OnSelectionChanged) {
    OnSelectionChanged();
  }
}

void TCaseEditor::DeselectObject(TGraphicalObject& object) {
  const auto removed = std::erase_if(selection_, [&](const std::unique_ptr<TResizer>& resizer) {
    if (&resizer->Object() == &object) {
      return true;
    }
    const auto* link = resizer->IsLinkResizer() ? &static_cast<TLinkResizer&>(*resizer).Link() : nullptr;
    return link != nullptr && (link->Source() == &object || link->Destination() == &object);
  });
  if (removed > 0) {
    SelectionChanged();
  }
}

void TCaseEditor::DeselectHidden() {
  for (bool again = true; again;) {
    again = false;
    for (const auto& resizer : selection_) {
      if (!resizer->Object().IsVisible()) {
        DeselectObject(resizer->Object());
        again = true;
        break;
      }
    }
  }
}

bool TCaseEditor::SelectionLocked() const {
  return std::any_of(selection_.begin(), selection_.end(),
                     [](const auto& resizer) { return resizer->Object().Locked(); });
}

TModelRect TCaseEditor::SelectionBounds() const {
  TModelRect bounds{10000000, 10000000, -10000000, -10000000};
  for (const auto& resizer : selection_) {
    const TModelRect rect = resizer->GetRect();
    bounds.Left = std::min(bounds.Left, rect.Left);
    bounds.Top = std::min(bounds.Top, rect.Top);
    bounds.Right = std::max(bounds.Right, rect.Right);
    bounds.Bottom = std::max(bounds.Bottom, rect.Bottom);
  }
  return bounds;
}

std::optional<TCaseEditor::HandleHit> TCaseEditor::HitTestHandle(const TModelPoint& point) const {
  if (selection_.empty()) {
    return std::nullopt;
  }
  TResizer& resizer = *selection_.front();
  const QPoint pixel = DocumentToScreen(point);
  if (resizer.IsLinkResizer()) {
    TLink& link = static_cast<TLinkResizer&>(resizer).Link();
    for (int i = 0; i < link.GetPointCount(); ++i) {
      const QPoint handle = DocumentToScreen(link.GetPoint(i));
      if (std::abs(handle.x() - pixel.x()) <= kHandleReach &&
          std::abs(handle.y() - pixel.y()) <= kHandleReach) {
        return HandleHit{&resizer, i};
      }
    }
    return std::nullopt;
  }
  const QRect box = ToScreenRect(resizer.GetRect());
  if (const auto handle = RectangleHandleAt(box.left(), box.top(), box.right(), box.bottom(), pixel)) {
    return HandleHit{&resizer, *handle};
  }
  return std::nullopt;
}

void TCaseEditor::DeleteSelection() {
  if (selection_.empty()) {
    return;
  }
  const auto [opened, stream] = document_->BeginState();
  std::vector<TGraphicalObject*> objects;
  for (const auto& resizer : selection_) {
    objects.push_back(&resizer->Object());
  }
  selection_.clear();
  for (TGraphicalObject* object : objects) {
    // An earlier removal may have freed it (a link goes with its table).
    if (document_->Objects().IndexOf(object) >= 0) {
      document_->Objects().Remove(object);
    }
  }
  if (opened) {
    document_->EndState();
  }
  SelectionChanged();
}

void TCaseEditor::WatchLinks(TLinkableObject& object, bool watch) {
  if (!watch) {
    object.OnOutgoingLinkMoved = nullptr;
    object.OnIncomingLinkMoved = nullptr;
    return;
  }
  const auto count = [this](TLink& link) { ++moved_links_[&link]; };
  object.OnOutgoingLinkMoved = count;
  object.OnIncomingLinkMoved = count;
}

void TCaseEditor::AdjustMovedLinks(double dx, double dy) {
  if (document_->Settings().AutoTraceLinks) {
    for (const auto& [link, count] : moved_links_) {
      link->SetTraced(false);
    }
    for (const auto& [link, count] : moved_links_) {
      link->Reroute();
    }
  } else {
    for (const auto& [link, count] : moved_links_) {
      const int points = link->GetPointCount();
      if (count == 2 && points > 2) {
        link->MovePoints(1, points - 2, dx, dy);
      }
    }
  }
  moved_links_.clear();
}

void TCaseEditor::MoveSelection(double dx, double dy) {
  for (const auto& resizer : selection_) {
    if (resizer->IsLinkResizer()) {
      resizer->MoveBy(dx, dy);
    }
  }
  // Shapes move with the rest; links follow their objects once each.
  for (const auto& resizer : selection_) {
    if (resizer->IsLinkResizer()) {
      continue;
    }
    auto* linkable = dynamic_cast<TLinkableObject*>(&resizer->Object());
    if (linkable != nullptr) {
      WatchLinks(*linkable, true);
    }
    resizer->MoveBy(dx, dy);
    if (linkable != nullptr) {
      WatchLinks(*linkable, false);
    }
  }
  AdjustMovedLinks(dx, dy);
}

void TCaseEditor::NudgeSelection(double dx, double dy) {
  const bool traced = BeginTrace();
  drag_start_ = SelectionBounds();
  const TModelPoint offset = ClampMove(drag_start_, dx, dy, DocumentWidth(), DocumentHeight());
  for (const auto& resizer : selection_) {
    auto* table = dynamic_cast<TCaseTable*>(&resizer->Object());
    if (table != nullptr) {
      WatchLinks(*table, true);
    }
    resizer->MoveBy(offset.X, offset.Y);
    if (table != nullptr) {
      WatchLinks(*table, false);
    }
  }
  AdjustMovedLinks(offset.X, offset.Y);
  if (traced) {
    EndTrace();
  }
  viewport()->update();
}

void TCaseEditor::GrowSelection(double d_right, double d_bottom) {
  if (selection_.size() != 1 || selection_.front()->IsLinkResizer()) {
    return;
  }
  auto& resizer = static_cast<TRectangularResizer&>(*selection_.front());
  TModelRect rect = resizer.GetRect();
  if (IsModelRectEmpty(rect)) {
    return;
  }
  rect.Right = std::max(rect.Right + d_right, rect.Left + kMinimumObjectSize);
  rect.Bottom = std::max(rect.Bottom + d_bottom, rect.Top + kMinimumObjectSize);
  resizer.ApplyRect(rect);
  viewport()->update();
}

bool TCaseEditor::Undo() {
  selection_.clear();
  const bool undone = document_->Undo();
  SelectionChanged();
  return undone;
}

// ---- Modes

void TCaseEditor::SetMode(EditorMode mode) {
  if (mode == mode_) {
    return;
  }
  // Back from a point drag that began in link-point editing, the point stays the current one.
  const bool returning = return_to_link_editing_;
  return_to_link_editing_ = mode_ == EditorMode::kEditLinkPoints && mode == EditorMode::kDragHandle;
  if (mode == EditorMode::kEditLinkPoints && !returning) {
    current_point_ = 0;
  }
  mode_ = mode;
  const auto code = static_cast<int>(mode);
  if (code < 9 || code > 13) {
    viewport()->setCursor(Qt::ArrowCursor);
  }
}

}  // namespace dbm::editor
