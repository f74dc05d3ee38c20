/*
 * Turns mouse and keyboard events into edits by way of a mode machine. Press chooses a gesture
 * from the current mode and usually sets capturing_; while that holds, Move updates the feedback
 * or scrolls, and Release applies the result and picks the next mode. Placing an object is the
 * exception, done wholly on the press. Apart from panning, which works in pixels, gestures keep
 * their state in document coordinates and convert it to pixels for handle tests and painting.
 */
#include "dbmodel/editor/editor_input.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "dbmodel/editor/case_editor.h"
#include "dbmodel/editor/diagram_viewport.h"
#include "dbmodel/editor/edit_states.h"
#include "dbmodel/editor/editor_geometry.h"
#include "dbmodel/editor/editor_selection.h"
#include "dbmodel/editor/object_masks.h"
#include "dbmodel/model/link.h"
#include "dbmodel/model/link_tracer.h"
#include "dbmodel/model/object_factory.h"

namespace dbm::editor {
namespace {

constexpr double kPlacedHalfSize = 50;
constexpr double kTraceClearance = 5;

// The right button counts only in kSelect, so it can start a selection, move or handle drag but
// cannot place objects, start links or zoom.
bool IsSelectButton(const QMouseEvent& event, bool allow_right, EditorMode mode) {
  return event.button() == Qt::LeftButton ||
         (allow_right && mode == EditorMode::kSelect && event.button() == Qt::RightButton);
}

bool IsZoomPanOrPointMode(EditorMode mode) {
  const auto code = static_cast<int>(mode);
  // Relies on the numeric order of EditorMode: 9 to 13 runs from kZoomIn to kEditLinkPoints.
  // Renumbering the enum changes this test and the one at the end of Release.
  return code >= 9 && code <= 13;
}

TLogFont ModelFont(const QFont& font) {
  TLogFont model;
  // Characters of the family name outside Latin-1 are lost in this conversion.
  model.SetFaceName(font.family().toLatin1().toStdString());
  // QFont reports a pixel size of -1 when the font was set in points, so the point size serves as
  // the fallback. The pixel size goes in negated, the LOGFONT convention for character height as
  // opposed to cell height.
  if (font.pixelSize() > 0) {
    model.SetHeight(-font.pixelSize());
  } else {
    model.SetPointSize(static_cast<int>(std::lround(font.pointSizeF())));
  }
  model.SetWeight(font.bold() ? 700 : 400);
  model.SetStyle(font.italic(), font.underline(), font.strikeOut());
  return model;
}

}  // namespace

// ---- Modes

void EditorInput::SetMode(EditorMode mode) {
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
  if (!IsZoomPanOrPointMode(mode)) {
    editor_.viewport()->setCursor(Qt::ArrowCursor);
  }
}

void EditorInput::LeaveLinkPointEditing() {
  if (mode_ == EditorMode::kEditLinkPoints) {
    // Assigned directly because SetMode would also set the arrow cursor.
    mode_ = EditorMode::kSelect;
  }
}

std::optional<HandleHit> EditorInput::HandleAt(const TModelPoint& point) const {
  if (selection_.Empty()) {
    return std::nullopt;
  }
  // Looks at the first selected item only; the callers here check first that it is the sole one,
  // or a sole link for point editing.
  TResizer& resizer = *selection_.Items().front();
  // Handles are compared in pixels, so their reach under the mouse stays the same at every zoom.
  const QPoint pixel = view_.DocumentToScreen(point);
  if (resizer.IsLinkResizer()) {
    TLink& link = static_cast<TLinkResizer&>(resizer).Link();
    for (int i = 0; i < link.GetPointCount(); ++i) {
      const QPoint handle = view_.DocumentToScreen(link.GetPoint(i));
      if (std::abs(handle.x() - pixel.x()) <= kHandleReach &&
          std::abs(handle.y() - pixel.y()) <= kHandleReach) {
        // When several points of a link lie within reach, the lowest index wins.
        return HandleHit{&resizer, i};
      }
    }
    return std::nullopt;
  }
  const QRect box = view_.ToScreenRect(resizer.GetRect());
  if (const auto handle = RectangleHandleAt(box.left(), box.top(), box.right(), box.bottom(), pixel)) {
    return HandleHit{&resizer, *handle};
  }
  return std::nullopt;
}

TGraphicalObject* EditorInput::ObjectAt(const TModelPoint& point, bool linkable_only) const {
  // The first match in the order of the document's list is returned. With linkable_only, a link
  // lying over a table is passed over and the table can still be found.
  for (TGraphicalObject* object : editor_.Document().Objects().Items()) {
    if (linkable_only && dynamic_cast<TLinkableObject*>(object) == nullptr) {
      continue;
    }
    if (!masks_.Hides(*object) && object->IsVisible() && object->ContainsPoint(point)) {
      return object;
    }
  }
  return nullptr;
}

// ---- Pressing

void EditorInput::Press(const QMouseEvent& event) {
  const QPoint pixel = event.position().toPoint();
  // The middle button pans from any mode, before the button and mode checks below. Its release
  // goes to kSelect, not to the mode it interrupted.
  if (event.button() == Qt::MiddleButton) {
    capturing_ = true;
    SetMode(EditorMode::kPanning);
    last_pan_ = pixel;
    return;
  }
  if (!IsSelectButton(event, editor_.AllowRMBSelect, mode_)) {
    return;
  }
  const TModelPoint point = view_.ScreenToDocument(pixel);
  switch (mode_) {
    case EditorMode::kSelect:
      // Handles are tried before objects, so a press on a handle resizes even where another object
      // lies under it.
      if (selection_.Size() == 1 && !selection_.Locked()) {
        if (const auto hit = HandleAt(point)) {
          StartHandleDrag(*hit, point);
          return;
        }
      }
      PressSelect(point, (event.modifiers() & Qt::ShiftModifier) != 0);
      return;
    case EditorMode::kPlaceEllipse:
    case EditorMode::kPlaceRectangle:
    case EditorMode::kPlaceTable:
    case EditorMode::kPlaceNote:
    case EditorMode::kPlaceView:
      PlaceObject(point);
      return;
    case EditorMode::kStartLink:
      PressStartLink(point);
      return;
    case EditorMode::kZoomIn:
    case EditorMode::kZoomOut:
      // Only captures here; the zoom itself happens on release, around the release point.
      capturing_ = true;
      return;
    case EditorMode::kPanReady:
      capturing_ = true;
      SetMode(EditorMode::kPanning);
      last_pan_ = pixel;
      return;
    case EditorMode::kEditLinkPoints:
      if (selection_.Size() == 1 && selection_.Items().front()->IsLinkResizer()) {
        if (const auto hit = HandleAt(point)) {
          // StartHandleDrag switches from kEditLinkPoints to kDragHandle, which makes SetMode
          // remember to come back here after the release.
          current_point_ = hit->handle;
          StartHandleDrag(*hit, point);
        }
      }
      return;
    default:
      return;
  }
}

void EditorInput::PressSelect(const TModelPoint& point, bool shift) {
  bool changed = false;
  TGraphicalObject* hit = ObjectAt(point, false);
  if (hit != nullptr) {
    const bool is_link = dynamic_cast<TLink*>(hit) != nullptr;
    bool drag = false;
    // Shift on a selected object takes it out and starts no drag. Without Shift, pressing a
    // selected object keeps the whole selection, so that several objects can be moved together.
    if (selection_.Contains(*hit)) {
      if (shift) {
        selection_.Remove(*hit);
        changed = true;
      } else {
        drag = !(is_link && selection_.Size() == 1) && !selection_.Locked();
      }
    } else {
      if (!shift) {
        selection_.Clear();
      }
      // Must come before the drag test and Bounds(), which both have to count the new object.
      editor_.SelectObject(*hit);
      changed = true;
      // A link selected alone is not moved as a whole, but it goes along when other objects are
      // selected with it. One locked object blocks the move for the entire selection.
      drag = !(is_link && selection_.Size() == 1) && !selection_.Locked();
    }
    if (drag) {
      drag_origin_ = point;
      drag_start_ = selection_.Bounds();
      drag_frame_.reset();
      capturing_ = true;
      SetMode(EditorMode::kMoveSelection);
    }
  } else {
    // With Shift the selection is kept, and the band then toggles objects in it. Clear() reports
    // whether there was anything to drop, so a press on empty ground with nothing selected fires
    // no event.
    if (!shift && selection_.Clear()) {
      changed = true;
    }
    drag_origin_ = point;
    drag_start_ = {};
    // Stays empty until the first Move, which lets ReleaseBand tell a plain click from a drawn
    // band.
    drag_frame_.reset();
    capturing_ = true;
    SetMode(EditorMode::kBandSelect);
  }
  editor_.viewport()->update();
  if (changed) {
    Fire(editor_.OnSelectionChanged);
  }
}

void EditorInput::PressStartLink(const TModelPoint& point) {
  auto* source = dynamic_cast<TLinkableObject*>(ObjectAt(point, true));
  const bool had_selection = selection_.Clear();
  if (source != nullptr) {
    link_source_ = source;
    // The path begins at the press point itself. Each release adds another point, either a bend or
    // the end on the target.
    link_path_ = {point};
    link_drag_point_.reset();
    capturing_ = true;
    SetMode(EditorMode::kDrawLink);
  } else if (!editor_.NoAutoSelect) {
    SetMode(EditorMode::kSelect);
  }
  editor_.viewport()->update();
  if (had_selection) {
    Fire(editor_.OnSelectionChanged);
  }
}

void EditorInput::StartHandleDrag(const HandleHit& hit, const TModelPoint& point) {
  capturing_ = true;
  // Comes before the cursor is set below, because entering kDragHandle sets the arrow.
  SetMode(EditorMode::kDragHandle);
  // Borrowed from the selection, which owns the resizer: the pointer is good only while the object
  // stays selected.
  grabbed_ = hit.resizer;
  grabbed_handle_ = hit.handle;
  drag_frame_.reset();
  if (!grabbed_->IsLinkResizer()) {
    drag_start_ = selection_.Bounds();
    editor_.viewport()->setCursor(HandleCursor(hit.handle));
    const TModelRect r = grabbed_->GetRect();
    const TModelPoint corners[4] = {
        {r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    drag_origin_ = hit.handle <= 4 ? corners[hit.handle - 1] : point;
  } else {
    TLink& link = static_cast<TLinkResizer&>(*grabbed_).Link();
    drag_origin_ = link.GetPoint(hit.handle);
    // Until the first Move the feedback lines meet at the point's present place.
    point_feedback_ = drag_origin_;
  }
}

void EditorInput::PlaceObject(const TModelPoint& point) {
  TDocument& document = editor_.Document();
  // The new object is 100 units square around the press: (200, 150) gives left 150, top 100, right
  // 250, bottom 200.
  const TModelRect rect{point.X - kPlacedHalfSize, point.Y - kPlacedHalfSize, point.X + kPlacedHalfSize,
                        point.Y + kPlacedHalfSize};
  // Opened before the object is made and finished last, after the event handler has run and the
  // old selection is gone.
  CreationState state(document);
  TGraphicalObject* made = nullptr;
  switch (mode_) {
    case EditorMode::kPlaceEllipse:
      made = &AddShape(document, TShape::Kind::kEllipse, rect, true);
      break;
    case EditorMode::kPlaceRectangle:
      made = &AddShape(document, TShape::Kind::kRectangle, rect, true);
      break;
    // Table, note and view share this branch since all are boxes that take a shadow and the
    // editor's font. Press calls this method in the five placing modes only, so the final else
    // means kPlaceView.
    default: {
      TCaseBox* box = nullptr;
      if (mode_ == EditorMode::kPlaceTable) {
        box = &AddTable(document, rect, true);
      } else if (mode_ == EditorMode::kPlaceNote) {
        box = &AddNote(document, rect, true);
      } else {
        box = &AddView(document, rect, true);
      }
      box->SetShadow(true);
      box->SetFont(ModelFont(editor_.font()));
      made = box;
    }
  }
  Fire(editor_.OnAfterAddObject, *made);
  editor_.ClearSelection();
  // With NoAutoSelect the mode stays, and the next press places another object of the same kind.
  if (!editor_.NoAutoSelect) {
    SetMode(EditorMode::kSelect);
  }
  editor_.viewport()->update();
  state.Finish(*made);
}

// ---- Moving

void EditorInput::Move(const QMouseEvent& event) {
  const QPoint pixel = event.position().toPoint();
  // Outside the viewport the feedback stays where it last was. A resize then ends with that last
  // frame, because ReleaseHandleDrag applies drag_frame_.
  if (!editor_.viewport()->rect().contains(pixel)) {
    return;
  }
  const TModelPoint point = view_.ScreenToDocument(pixel);
  // With no gesture under way, moving only adjusts the cursor over the handles of a single
  // unlocked object that is not a link.
  if (!capturing_) {
    if (mode_ == EditorMode::kSelect && selection_.Size() == 1 && !selection_.Locked() &&
        !selection_.Items().front()->IsLinkResizer()) {
      const auto hit = HandleAt(point);
      editor_.viewport()->setCursor(hit ? HandleCursor(hit->handle) : Qt::ArrowCursor);
    }
    return;
  }
  switch (mode_) {
    case EditorMode::kDragHandle:
      if (grabbed_ != nullptr && !grabbed_->IsLinkResizer()) {
        // Computed afresh from the resizer's unchanged rectangle, so pulling back past the minimum
        // size recovers and no error builds up over many moves.
        drag_frame_ = ResizeFrame(grabbed_->GetRect(), grabbed_handle_, point);
      } else if (grabbed_ != nullptr) {
        point_feedback_ = static_cast<TLinkResizer&>(*grabbed_).Link().ProposePoint(grabbed_handle_, point);
      }
      break;
    case EditorMode::kDrawLink:
      link_drag_point_ = point;
      break;
    case EditorMode::kMoveSelection: {
      // The offset is the total since the press, not since the last event. A selection with Left
      // at 10 dragged by -30 stops at -10.
      const TModelPoint offset = ClampMove(drag_start_, point.X - drag_origin_.X, point.Y - drag_origin_.Y,
                                           editor_.DocumentWidth(), editor_.DocumentHeight());
      TModelRect frame = drag_start_;
      OffsetModelRect(frame, offset.X, offset.Y);
      drag_frame_ = frame;
      break;
    }
    case EditorMode::kBandSelect:
      // Sorting the corners keeps Left <= Right and Top <= Bottom when the band is drawn upward or
      // to the left.
      drag_frame_ = TModelRect{std::min(drag_origin_.X, point.X), std::min(drag_origin_.Y, point.Y),
                               std::max(drag_origin_.X, point.X), std::max(drag_origin_.Y, point.Y)};
      break;
    case EditorMode::kPanning:
      view_.ScrollBy(last_pan_ - pixel);
      // Advanced on every event, so each one scrolls by its own step alone.
      last_pan_ = pixel;
      break;
    default:
      break;
  }
  editor_.viewport()->update();
}

// ---- Releasing

void EditorInput::Release(const QMouseEvent& event) {
  if (event.button() == Qt::MiddleButton) {
    if (mode_ == EditorMode::kPanReady || mode_ == EditorMode::kPanning) {
      capturing_ = false;
      SetMode(EditorMode::kSelect);
      editor_.viewport()->setCursor(Qt::ArrowCursor);
    }
    return;
  }
  if (!capturing_ ||
      (event.button() != Qt::LeftButton && !(editor_.AllowRMBSelect && event.button() == Qt::RightButton))) {
    return;
  }
  const QPoint pixel = event.position().toPoint();
  const TModelPoint point = view_.ScreenToDocument(pixel);
  // Taken before the gesture is applied, for the comparison at the end.
  const std::size_t selected_before = selection_.Size();
  bool link_completed = false;
  switch (mode_) {
    case EditorMode::kDragHandle:
      ReleaseHandleDrag(point);
      editor_.viewport()->update();
      break;
    case EditorMode::kDrawLink:
      if (!ReleaseLink(pixel, point, link_completed)) {
        // capturing_ and kDrawLink stay on with the button up, so Move keeps the line following
        // the mouse. The next press does nothing in this mode; its release adds a bend or ends the
        // link.
        return;  // a bend: drawing goes on
      }
      break;
    case EditorMode::kMoveSelection:
      ReleaseMove(point);
      break;
    case EditorMode::kBandSelect:
      ReleaseBand();
      break;
    case EditorMode::kZoomIn:
    case EditorMode::kZoomOut:
      // The zoom point must be set before the scale changes and centred on afterwards.
      view_.SetZoomPoint(point);
      if (mode_ == EditorMode::kZoomIn) {
        editor_.ZoomIn();
      } else {
        editor_.ZoomOut();
      }
      editor_.CenterOnZoomPoint();
      break;
    case EditorMode::kPanning:
      // Panning falls back to ready, whose code 11 keeps it out of the mode change below.
      SetMode(EditorMode::kPanReady);
      break;
    default:
      break;
  }
  capturing_ = false;
  // Reads the mode after the switch, which may have changed it. Codes 9 to 11 persist over
  // releases, so zooming and panning can be repeated; other gestures return to their starting tool
  // or to kSelect.
  const auto code = static_cast<int>(mode_);
  if (code < 9 || code > 11) {
    if (return_to_link_editing_) {
      SetMode(EditorMode::kEditLinkPoints);
    } else if (link_completed && editor_.NoAutoSelect) {
      SetMode(EditorMode::kStartLink);
    } else {
      SetMode(EditorMode::kSelect);
    }
  }
  if (selection_.Size() != selected_before) {
    Fire(editor_.OnSelectionChanged);
  }
}

bool EditorInput::ReleaseLink(QPoint pixel, const TModelPoint& point, bool& completed) {
  // A release outside the viewport abandons the link: the path is dropped and completed stays
  // false.
  if (editor_.viewport()->rect().contains(pixel)) {
    auto* target = dynamic_cast<TLinkableObject*>(ObjectAt(point, true));
    link_path_.push_back(point);
    // Over empty ground the point becomes a bend. Pressing on one table, releasing once on empty
    // ground and then on a second table gives a path of three points.
    if (target == nullptr) {
      editor_.viewport()->update();
      return false;
    }
    CompleteLink(*target);
    // Set even when CompleteLink declines to make a link, so with NoAutoSelect the user is still
    // back at kStartLink.
    completed = true;
  }
  link_path_.clear();
  link_drag_point_.reset();
  editor_.viewport()->update();
  return true;
}

void EditorInput::CompleteLink(TLinkableObject& target) {
  TDocument& document = editor_.Document();
  TLinkableObject& source = *link_source_;
  // Only a link with a table at both ends is kTable; a note or view at either end makes it
  // kGeneral.
  const TLink::Kind kind =
      dynamic_cast<TCaseTable*>(&source) != nullptr && dynamic_cast<TCaseTable*>(&target) != nullptr
          ? TLink::Kind::kTable
          : TLink::Kind::kGeneral;
  TArea* area = document.CurrentArea();
  // Font and area are set before OnAfterAddObject, so its handler sees them in place. Finish comes
  // last, as in PlaceObject.
  const auto finish = [&](TLink& link, CreationState& state) {
    link.SetFont(ModelFont(editor_.font()));
    link.AddToArea(area);
    Fire(editor_.OnAfterAddObject, link);
    editor_.ClearSelection();
    state.Finish(link);
  };
  if (document.Settings().AutoTraceLinks) {
    const bool traced = editor_.BeginTrace();
    const std::vector<TModelPoint> points = TraceLink(document, source, target, target.AreaIndex(area),
                                                      source.AreaIndex(area), area, kTraceClearance);
    // Without a route no link is made and no creation state opened. With one, the traced points
    // replace the drawn path, bends included.
    if (!points.empty()) {
      CreationState state(document);
      link_path_ = points;
      finish(TLink::Create(document, kind, source, target, link_path_, true), state);
    }
    // Closes the bracket only if this call opened it; one already open belongs to an outer caller.
    if (traced) {
      editor_.EndTrace();
    }
    return;
  }
  // Tested before the creation state is opened. A click on one object gives just the press and
  // release points, hence size 2.
  if (&target == &source && link_path_.size() == 2) {
    return;  // a loop needs a bend
  }
  CreationState state(document);
  TLink& link = TLink::Create(document, kind, source, target, link_path_, false);
  link.SetShowName(document.Settings().ShowLinkNames);
  finish(link, state);
}

void EditorInput::ReleaseMove(const TModelPoint& point) {
  // Worked out again from the release point, so the result does not depend on a Move having come
  // before.
  const TModelPoint offset = ClampMove(drag_start_, point.X - drag_origin_.X, point.Y - drag_origin_.Y,
                                       editor_.DocumentWidth(), editor_.DocumentHeight());
  drag_frame_.reset();
  // A plain click on an object gives a zero offset and must not open an edit state.
  if (std::abs(offset.X) > kModelEpsilon || std::abs(offset.Y) > kModelEpsilon) {
    const EditState state(editor_.Document());
    editor_.MoveSelection(offset.X, offset.Y);
  }
  editor_.viewport()->update();
}

void EditorInput::ReleaseHandleDrag(const TModelPoint& point) {
  if (grabbed_ == nullptr) {
    return;
  }
  if (!grabbed_->IsLinkResizer()) {
    // Without a Move there is no frame, and the object keeps its bounds.
    if (drag_frame_ && !IsModelRectEmpty(*drag_frame_)) {
      // The cast holds because EditorSelection::Add makes only link and rectangular resizers.
      static_cast<TRectangularResizer&>(*grabbed_).ApplyRect(*drag_frame_);
    }
  } else {
    TLink& link = static_cast<TLinkResizer&>(*grabbed_).Link();
    link.SetPoint(grabbed_handle_, point);
    // The link's bounds may have changed with the point; the resizer keeps its own rectangle,
    // which Bounds() reads.
    grabbed_->SetRect(link.GetRect());
    if (return_to_link_editing_) {
      current_point_ = grabbed_handle_;
    }
  }
  grabbed_ = nullptr;
  drag_frame_.reset();
  point_feedback_.reset();
}

void EditorInput::ReleaseBand() {
  if (!drag_frame_) {
    return;
  }
  const TModelRect band = *drag_frame_;
  const std::size_t before = selection_.Size();
  bool changed = false;
  for (TGraphicalObject* object : editor_.Document().Objects().Items()) {
    if (masks_.Hides(*object) || !object->IsVisible()) {
      continue;
    }
    const TModelRect rect = object->GetRect();
    // Both corners must lie in the band, so objects it merely crosses are left alone.
    if (PointInModelRect(band, {rect.Left, rect.Top}) && PointInModelRect(band, {rect.Right, rect.Bottom})) {
      // After a press without Shift the selection is empty and this only adds; with Shift, objects
      // already selected drop out.
      selection_.Toggle(*object);
      changed = true;
    }
  }
  drag_frame_.reset();
  editor_.viewport()->update();
  if (changed && selection_.Size() != before) {
    Fire(editor_.OnSelectionChanged);
  }
}

// ---- Wheel and keyboard

void EditorInput::Wheel(const QWheelEvent& event) {
  const int notches =
      WheelNotches(event.angleDelta().y() != 0 ? event.angleDelta().y() : event.angleDelta().x());
  if ((event.modifiers() & Qt::ControlModifier) == 0) {
    view_.ScrollByWheel(notches, (event.modifiers() & Qt::ShiftModifier) != 0);
    return;
  }
  // With Ctrl the wheel zooms around the mouse, one ZoomIn or ZoomOut call per event however many
  // notches it carries.
  view_.SetZoomPoint(view_.ScreenToDocument(event.position().toPoint()));
  if (notches < 0 && editor_.CanZoomOut()) {
    editor_.ZoomOut();
    editor_.CenterOnZoomPoint();
  } else if (notches >= 0 && editor_.CanZoomIn()) {
    editor_.ZoomIn();
    editor_.CenterOnZoomPoint();
  }
}

void EditorInput::DeleteCurrentPoint() {
  if (selection_.Size() == 1 && selection_.Items().front()->IsLinkResizer()) {
    TLink& link = static_cast<TLinkResizer&>(*selection_.Items().front()).Link();
    // The two end points cannot be deleted: with 4 points only 1 and 2 qualify, with 2 points
    // none. Since link-point editing starts at 0, Delete has no effect until a point has been
    // grabbed.
    if (current_point_ > 0 && current_point_ < link.GetPointCount() - 1) {
      link.DeletePoint(current_point_);
    }
    editor_.viewport()->update();
  }
}

bool EditorInput::KeyPress(const QKeyEvent& event) {
  const bool ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
  const bool shift = (event.modifiers() & Qt::ShiftModifier) != 0;
  const int key = event.key();
  const bool arrow = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
  const double dx = key == Qt::Key_Left ? -1 : (key == Qt::Key_Right ? 1 : 0);
  const double dy = key == Qt::Key_Up ? -1 : (key == Qt::Key_Down ? 1 : 0);
  // Auto-repeat and the panning modes are excluded so that holding Space cannot overwrite the
  // remembered mode with kPanReady.
  if (key == Qt::Key_Space && !event.isAutoRepeat() && mode_ != EditorMode::kPanReady &&
      mode_ != EditorMode::kPanning) {
    mode_before_space_ = mode_;
    SetMode(EditorMode::kPanReady);
  } else if (key == Qt::Key_Delete && mode_ == EditorMode::kEditLinkPoints) {
    DeleteCurrentPoint();
  } else if (key == Qt::Key_Delete) {
    editor_.DeleteSelection();
  } else if (arrow && ctrl && !selection_.Locked()) {
    editor_.NudgeSelection(dx, dy);
  } else if (arrow && shift && !selection_.Locked()) {
    editor_.GrowSelection(dx, dy);
  }
  // Scrolling keys only without Ctrl and Shift; with them every key is the editor's.
  return ctrl || shift || view_.ScrollByKey(key);
}

void EditorInput::KeyRelease(const QKeyEvent& event) {
  if (event.key() == Qt::Key_Space && !event.isAutoRepeat() &&
      (mode_ == EditorMode::kPanReady || mode_ == EditorMode::kPanning)) {
    capturing_ = false;
    SetMode(mode_before_space_);
    // SetMode leaves the cursor alone when it returns to a zoom or link-point mode, so the arrow
    // is set here for those too.
    editor_.viewport()->setCursor(Qt::ArrowCursor);
    editor_.viewport()->update();
  }
}

// ---- Feedback

// What the mouse is doing, as a dotted blue outline over the diagram.
void EditorInput::PaintFeedback(QPainter& painter) const {
  painter.setPen(QPen(QColor(0, 0, 255), 1, Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  // The frame is shared by moving, banding and resizing; the mode test keeps a leftover one from
  // showing elsewhere.
  if (drag_frame_ && (mode_ == EditorMode::kMoveSelection || mode_ == EditorMode::kBandSelect ||
                      mode_ == EditorMode::kDragHandle)) {
    painter.drawRect(view_.ToScreenRect(*drag_frame_));
  }
  if (mode_ == EditorMode::kDrawLink && !link_path_.empty()) {
    std::vector<QPoint> line;
    for (const TModelPoint& point : link_path_) {
      line.push_back(view_.DocumentToScreen(point));
    }
    // Before the first Move there is no mouse point yet, and only the fixed points are drawn.
    if (link_drag_point_) {
      line.push_back(view_.DocumentToScreen(*link_drag_point_));
    }
    painter.drawPolyline(line.data(), static_cast<int>(line.size()));
  }
  if (mode_ == EditorMode::kDragHandle && point_feedback_ && grabbed_ != nullptr &&
      grabbed_->IsLinkResizer()) {
    TLink& link = static_cast<TLinkResizer&>(*grabbed_).Link();
    const QPoint at = view_.DocumentToScreen(*point_feedback_);
    // Shows the segments that the dragged point would bend. An end point has one neighbour: for
    // index 0, -1 is skipped and only the line to 1 is drawn.
    for (const int neighbour : {grabbed_handle_ - 1, grabbed_handle_ + 1}) {
      if (neighbour >= 0 && neighbour < link.GetPointCount()) {
        painter.drawLine(at, view_.DocumentToScreen(link.GetPoint(neighbour)));
      }
    }
  }
}

}  // namespace dbm::editor
