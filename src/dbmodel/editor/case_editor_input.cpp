// The diagram editor's mouse, wheel and keyboard handling and its painting.
#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include "dbmodel/editor/case_editor.h"
#include "dbmodel/editor/case_navigator.h"
#include "dbmodel/editor/diagram_painter.h"
#include "dbmodel/editor/editor_geometry.h"
#include "dbmodel/model/link.h"
#include "dbmodel/model/link_tracer.h"
#include "dbmodel/model/object_factory.h"

namespace dbm::editor {
namespace {

// Half the side of a newly placed object, which is centred on the click: a click at (200, 120)
// gives left 150, top 70, right 250 and bottom 170.
constexpr double kPlacedHalfSize = 50;
constexpr double kTraceClearance = 5;

// The left button counts in each mode. The right button counts only when allowed and in select
// mode, so it cannot place objects or start links.
bool IsSelectButton(const QMouseEvent* event, bool allow_right, EditorMode mode) {
  return event->button() == Qt::LeftButton ||
         (allow_right && mode == EditorMode::kSelect && event->button() == Qt::RightButton);
}

// An undo state around making one object, its stream locked until the object is whole.
class CreationState {
 public:
  // BeginState answers separately whether a state was opened here and which stream is in use. The
  // two are kept apart because a state opened by an outer caller must be closed by that caller,
  // not by this object.
  explicit CreationState(TDocument& document) : document_(document) {
    const auto [opened, stream] = document_.BeginState();
    opened_ = opened;
    stream_ = stream;
    if (stream_ != nullptr) {
      stream_->Lock();
    }
  }
  CreationState(const CreationState&) = delete;
  CreationState& operator=(const CreationState&) = delete;
  // Records the new member as created and closes the state when this opened it.
  void Finish(TDocumentMember& created) {
    // The stream is unlocked before SaveState, since the record of the finished object is written
    // to that same stream.
    if (stream_ != nullptr) {
      stream_->Unlock();
    }
    if (opened_) {
      created.MarkState(StateCode::kCreated);
      created.SaveState(stream_);
      document_.EndState();
      // Clearing the flag keeps the destructor from ending the state a second time.
      opened_ = false;
    }
  }
  // Covers the paths that do not reach Finish, such as an exception while the object is being
  // made, so that an opened state does not stay open.
  ~CreationState() {
    if (stream_ != nullptr) {
      stream_->Unlock();
    }
    if (opened_) {
      document_.EndState();
    }
  }

 private:
  TDocument& document_;
  bool opened_ = false;
  TStateStream* stream_ = nullptr;
};

// Declared early because PlaceObject and CompleteLink need it; the definition stands at the end of
// the file in the same unnamed namespace.
TLogFont ModelFont(const QFont& font);

}  // namespace

// Returns the first match in document order. paintEvent draws the same list backwards, so the
// first item lies on top and a click finds what the user sees there. Masked and hidden objects let
// the click through to whatever lies below. The result is null when nothing is hit.
TGraphicalObject* TCaseEditor::ObjectAt(const TModelPoint& point, bool linkable_only) {
  for (TGraphicalObject* object : document_->Objects().Items()) {
    if (linkable_only && dynamic_cast<TLinkableObject*>(object) == nullptr) {
      continue;
    }
    if (!IsMasked(*object) && object->IsVisible() && object->ContainsPoint(point)) {
      return object;
    }
  }
  return nullptr;
}

// Decides what a press in select mode begins. On an object it may start moving the selection; on
// empty ground it starts a selection band. Shift toggles the pressed object and keeps the rest,
// while a plain press on an unselected object replaces the selection. A plain press on an already
// selected object leaves the selection whole, so a group can be dragged by any of its members.
void TCaseEditor::PressSelect(const TModelPoint& point, bool shift) {
  bool changed = false;
  bool drag = false;
  TGraphicalObject* hit = ObjectAt(point, false);
  if (hit != nullptr) {
    const bool is_link = dynamic_cast<TLink*>(hit) != nullptr;
    if (IsSelected(*hit)) {
      if (shift) {
        std::erase_if(selection_, [&](const auto& resizer) { return &resizer->Object() == hit; });
        changed = true;
      } else {
        // A link selected alone is not dragged as a whole, since its shape is edited through its
        // point handles. A locked selection does not move either.
        drag = !(is_link && selection_.size() == 1) && !SelectionLocked();
      }
    } else {
      if (!shift) {
        selection_.clear();
      }
      SelectObject(*hit);
      changed = true;
      drag = !(is_link && selection_.size() == 1) && !SelectionLocked();
    }
    if (drag) {
      drag_origin_ = point;
      // The bounds are taken once at the press. Later moves work out their offset from this start,
      // so rounding and clamping do not add up over the drag.
      drag_start_ = SelectionBounds();
      drag_frame_.reset();
      capturing_ = true;
      SetMode(EditorMode::kMoveSelection);
    }
  } else {
    if (!selection_.empty() && !shift) {
      selection_.clear();
      changed = true;
    }
    drag_origin_ = point;
    drag_start_ = {};
    // With no frame set, a press and release without movement selects nothing, because ReleaseBand
    // returns at once.
    drag_frame_.reset();
    capturing_ = true;
    SetMode(EditorMode::kBandSelect);
  }
  handle_candidate_ = selection_.size() == 1 ? selection_.front().get() : nullptr;
  viewport()->update();
  if (changed && OnSelectionChanged) {
    OnSelectionChanged();
  }
}

// Prepares a drag for one of two resizer kinds, which number their handles differently. Box
// handles start at 1, with 1 to 4 being the corners clockwise from the top left. Link handles are
// point indexes starting at 0.
void TCaseEditor::StartHandleDrag(const HandleHit& hit, const TModelPoint& point) {
  capturing_ = true;
  SetMode(EditorMode::kDragHandle);
  grabbed_ = hit.resizer;
  grabbed_handle_ = hit.handle;
  drag_frame_.reset();
  if (!grabbed_->IsLinkResizer()) {
    drag_start_ = SelectionBounds();
    viewport()->setCursor(HandleCursor(hit.handle));
    const TModelRect r = grabbed_->GetRect();
    const TModelPoint corners[4] = {
        {r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    // Handle 3, for example, reads corners[2], the right bottom corner. Handles above 4 have no
    // corner here and use the press point.
    drag_origin_ = hit.handle <= 4 ? corners[hit.handle - 1] : point;
  } else {
    TLink& link = static_cast<TLinkResizer&>(*grabbed_).Link();
    drag_origin_ = link.GetPoint(hit.handle);
    // Starting the feedback at the point's present place lets it be drawn before the first mouse
    // move.
    point_feedback_ = drag_origin_;
  }
}

// Makes an object around the click inside one undo state. The state opens before the object exists
// and is finished last, so the saved record includes the shadow, the font and whatever the
// OnAfterAddObject handler changed.
void TCaseEditor::PlaceObject(const TModelPoint& point) {
  const TModelRect rect{point.X - kPlacedHalfSize, point.Y - kPlacedHalfSize, point.X + kPlacedHalfSize,
                        point.Y + kPlacedHalfSize};
  CreationState state(*document_);
  TGraphicalObject* made = nullptr;
  switch (mode_) {
    case EditorMode::kPlaceEllipse:
      made = &AddShape(*document_, TShape::Kind::kEllipse, rect, true);
      break;
    case EditorMode::kPlaceRectangle:
      made = &AddShape(*document_, TShape::Kind::kRectangle, rect, true);
      break;
    // Takes the three box kinds. Anything that is neither a table nor a note becomes a view, which
    // relies on the caller passing placing modes only.
    default: {
      TCaseBox* box = nullptr;
      if (mode_ == EditorMode::kPlaceTable) {
        box = &AddTable(*document_, rect, true);
      } else if (mode_ == EditorMode::kPlaceNote) {
        box = &AddNote(*document_, rect, true);
      } else {
        box = &AddView(*document_, rect, true);
      }
      box->SetShadow(true);
      box->SetFont(ModelFont(font()));
      made = box;
    }
  }
  if (OnAfterAddObject) {
    OnAfterAddObject(*made);
  }
  ClearSelection();
  // With NoAutoSelect on, the placing mode stays active and the next click places another object.
  if (!NoAutoSelect) {
    SetMode(EditorMode::kSelect);
  }
  viewport()->update();
  state.Finish(*made);
}

// Ends link drawing at the target. It needs link_source_ set by the press that began the link, and
// link_path_ holding that press, any bends and the release point.
void TCaseEditor::CompleteLink(TLinkableObject& target) {
  TLinkableObject& source = *link_source_;
  // A link is a table link only when both ends are tables; one other object at either end makes it
  // a general link.
  const TLink::Kind kind =
      dynamic_cast<TCaseTable*>(&source) != nullptr && dynamic_cast<TCaseTable*>(&target) != nullptr
          ? TLink::Kind::kTable
          : TLink::Kind::kGeneral;
  TArea* area = document_->CurrentArea();
  // Shared by both ways of making a link. The state is finished last so that the record holds the
  // font, the area and the handler's changes.
  const auto finish = [&](TLink& link, CreationState& state) {
    link.SetFont(ModelFont(font()));
    link.AddToArea(area);
    if (OnAfterAddObject) {
      OnAfterAddObject(link);
    }
    ClearSelection();
    state.Finish(link);
  };
  if (document_->Settings().AutoTraceLinks) {
    const bool traced = BeginTrace();
    const std::vector<TModelPoint> points = TraceLink(*document_, source, target, target.AreaIndex(area),
                                                      source.AreaIndex(area), area, kTraceClearance);
    if (!points.empty()) {
      // The state is opened only once a route is known, so a failed trace makes no link and leaves
      // no empty undo step. The traced points replace those the user drew.
      CreationState state(*document_);
      link_path_ = points;
      finish(TLink::Create(*document_, kind, source, target, link_path_, true), state);
    }
    // Only the call that opened the bracket may close it, or an outer trace would end too early.
    if (traced) {
      EndTrace();
    }
    return;
  }
  // Pressing and releasing on the same object gives two points, which is refused. One click on
  // empty ground in between adds a bend, so the path has three points and the loop is made.
  if (&target == &source && link_path_.size() == 2) {
    return;  // a loop needs a bend
  }
  CreationState state(*document_);
  TLink& link = TLink::Create(*document_, kind, source, target, link_path_, false);
  link.SetShowName(document_->Settings().ShowLinkNames);
  finish(link, state);
}

// Puts the drag result into the object, which has stayed unchanged until now. A box that was
// pressed but not moved has no frame and keeps its size, as does one whose frame is empty.
void TCaseEditor::ReleaseHandleDrag(const TModelPoint& point) {
  if (grabbed_ == nullptr) {
    return;
  }
  if (!grabbed_->IsLinkResizer()) {
    if (drag_frame_ && !IsModelRectEmpty(*drag_frame_)) {
      static_cast<TRectangularResizer&>(*grabbed_).ApplyRect(*drag_frame_);
    }
  } else {
    TLink& link = static_cast<TLinkResizer&>(*grabbed_).Link();
    link.SetPoint(grabbed_handle_, point);
    // Moving a point can change the link's bounds, so the resizer must take them over again.
    grabbed_->SetRect(link.GetRect());
    if (return_to_link_editing_) {
      // Keeps the dragged point current, so that a following Delete acts on it.
      current_point_ = grabbed_handle_;
    }
  }
  grabbed_ = nullptr;
  drag_frame_.reset();
  point_feedback_.reset();
}

// Toggles each shown, unmasked object that lies wholly inside the band. A press without Shift has
// already emptied the selection, so then the band only adds; with Shift it also takes out objects
// that were selected.
void TCaseEditor::ReleaseBand() {
  if (!drag_frame_) {
    return;
  }
  const TModelRect band = *drag_frame_;
  const std::size_t before = selection_.size();
  bool changed = false;
  for (TGraphicalObject* object : document_->Objects().Items()) {
    if (IsMasked(*object) || !object->IsVisible()) {
      continue;
    }
    const TModelRect rect = object->GetRect();
    // Having both the left top and the right bottom corner inside is enough, since the band is
    // itself a rectangle and so contains everything between them.
    if (!PointInModelRect(band, {rect.Left, rect.Top}) ||
        !PointInModelRect(band, {rect.Right, rect.Bottom})) {
      continue;
    }
    if (IsSelected(*object)) {
      std::erase_if(selection_, [&](const auto& resizer) { return &resizer->Object() == object; });
    } else if (dynamic_cast<TLink*>(object) != nullptr) {
      selection_.push_back(std::make_unique<TLinkResizer>(*object));
    } else {
      selection_.push_back(std::make_unique<TRectangularResizer>(*object));
    }
    changed = true;
  }
  drag_frame_.reset();
  viewport()->update();
  if (changed && selection_.size() != before && OnSelectionChanged) {
    OnSelectionChanged();
  }
}

void TCaseEditor::mousePressEvent(QMouseEvent* event) {
  const QPoint pixel = event->position().toPoint();
  // The middle button pans from any mode, which is why it is handled before the mode is looked at.
  if (event->button() == Qt::MiddleButton) {
    capturing_ = true;
    SetMode(EditorMode::kPanning);
    last_pan_ = pixel;
    return;
  }
  if (!IsSelectButton(event, AllowRMBSelect, mode_)) {
    return;
  }
  const TModelPoint point = ScreenToDocument(pixel);
  const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  const std::size_t selected_before = selection_.size();
  switch (mode_) {
    case EditorMode::kSelect:
      // Handles are tried before objects, so a handle can be grabbed even where another object
      // lies beneath it. They answer only for a single, unlocked selection.
      if (selection_.size() == 1 && !SelectionLocked()) {
        if (const auto hit = HitTestHandle(point)) {
          StartHandleDrag(*hit, point);
          return;
        }
      }
      PressSelect(point, shift);
      return;
    case EditorMode::kPlaceEllipse:
    case EditorMode::kPlaceRectangle:
    case EditorMode::kPlaceTable:
    case EditorMode::kPlaceNote:
    case EditorMode::kPlaceView:
      PlaceObject(point);
      return;
    case EditorMode::kStartLink: {
      auto* source = dynamic_cast<TLinkableObject*>(ObjectAt(point, true));
      // The selection goes whether or not a source was found, and the count taken above tells
      // whether the event is due.
      selection_.clear();
      if (source != nullptr) {
        link_source_ = source;
        // The path starts with the press point; releases add the further points.
        link_path_ = {point};
        link_drag_point_.reset();
        capturing_ = true;
        SetMode(EditorMode::kDrawLink);
      } else if (!NoAutoSelect) {
        SetMode(EditorMode::kSelect);
      }
      viewport()->update();
      if (selected_before > 0 && OnSelectionChanged) {
        OnSelectionChanged();
      }
      return;
    }
    case EditorMode::kZoomIn:
    case EditorMode::kZoomOut:
      // Nothing is zoomed yet. Capturing lets the release through, and the zoom takes place there.
      capturing_ = true;
      return;
    case EditorMode::kPanReady:
      capturing_ = true;
      SetMode(EditorMode::kPanning);
      last_pan_ = pixel;
      return;
    case EditorMode::kEditLinkPoints:
      // In this mode a press that misses the handles does nothing, so the edited link stays
      // selected.
      if (selection_.size() == 1 && selection_.front()->IsLinkResizer()) {
        if (const auto hit = HitTestHandle(point)) {
          current_point_ = hit->handle;
          StartHandleDrag(*hit, point);
        }
      }
      return;
    default:
      return;
  }
}

void TCaseEditor::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pixel = event->position().toPoint();
  // Positions outside the viewport are ignored, so a drag outline stays where it last was inside.
  if (!viewport()->rect().contains(pixel)) {
    return;
  }
  const TModelPoint point = ScreenToDocument(pixel);
  // Without a drag, the one thing to do is show the resize cursor over the handles of a single
  // box.
  if (!capturing_) {
    if (mode_ == EditorMode::kSelect && selection_.size() == 1 && !SelectionLocked() &&
        !selection_.front()->IsLinkResizer()) {
      const auto hit = HitTestHandle(point);
      viewport()->setCursor(hit ? HandleCursor(hit->handle) : Qt::ArrowCursor);
    }
    return;
  }
  switch (mode_) {
    case EditorMode::kDragHandle:
      if (grabbed_ != nullptr && !grabbed_->IsLinkResizer()) {
        // The frame is worked out from the object's stored rectangle, which does not change before
        // the release, so successive moves do not build on each other.
        drag_frame_ = ResizeFrame(grabbed_->GetRect(), grabbed_handle_, point);
      } else if (grabbed_ != nullptr) {
        point_feedback_ = static_cast<TLinkResizer&>(*grabbed_).Link().ProposePoint(grabbed_handle_, point);
      }
      break;
    case EditorMode::kDrawLink:
      link_drag_point_ = point;
      break;
    case EditorMode::kMoveSelection: {
      // The offset runs from the press point, not from the last move. With a press at x 100 and
      // the pointer at 130, a shift of 30 is asked for, which ClampMove then fits to the document
      // size.
      const TModelPoint offset = ClampMove(drag_start_, point.X - drag_origin_.X, point.Y - drag_origin_.Y,
                                           DocumentWidth(), DocumentHeight());
      TModelRect frame = drag_start_;
      OffsetModelRect(frame, offset.X, offset.Y);
      drag_frame_ = frame;
      break;
    }
    case EditorMode::kBandSelect:
      // Ordering the edges lets the band be drawn in any direction. An origin of (80, 60) and a
      // pointer at (20, 90) give left 20, top 60, right 80 and bottom 90.
      drag_frame_ = TModelRect{std::min(drag_origin_.X, point.X), std::min(drag_origin_.Y, point.Y),
                               std::max(drag_origin_.X, point.X), std::max(drag_origin_.Y, point.Y)};
      break;
    case EditorMode::kPanning:
      // The content follows the hand: going from x 100 to 90 adds 10 to the scroll value, which
      // shifts the diagram left by 10 pixels.
      horizontalScrollBar()->setValue(horizontalScrollBar()->value() + last_pan_.x() - pixel.x());
      verticalScrollBar()->setValue(verticalScrollBar()->value() + last_pan_.y() - pixel.y());
      // Each step is relative to the last position, so this must be renewed or the same distance
      // would be scrolled again.
      last_pan_ = pixel;
      break;
    default:
      break;
  }
  viewport()->update();
}

// Completes the gesture the press began, then chooses the mode to go on with. Releases without a
// captured press are ignored.
void TCaseEditor::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    if (mode_ == EditorMode::kPanReady || mode_ == EditorMode::kPanning) {
      capturing_ = false;
      SetMode(EditorMode::kSelect);
      viewport()->setCursor(Qt::ArrowCursor);
    }
    return;
  }
  if (!capturing_ ||
      (event->button() != Qt::LeftButton && !(AllowRMBSelect && event->button() == Qt::RightButton))) {
    return;
  }
  const QPoint pixel = event->position().toPoint();
  const TModelPoint point = ScreenToDocument(pixel);
  const std::size_t selected_before = selection_.size();
  bool link_completed = false;
  switch (mode_) {
    case EditorMode::kDragHandle:
      ReleaseHandleDrag(point);
      viewport()->update();
      break;
    case EditorMode::kDrawLink:
      // A release outside the viewport gives up the link: no object is made and the path is
      // dropped below.
      if (viewport()->rect().contains(pixel)) {
        auto* target = dynamic_cast<TLinkableObject*>(ObjectAt(point, true));
        link_path_.push_back(point);
        if (target == nullptr) {
          viewport()->update();
          // Leaving here skips the reset of capturing_ and the change of mode, so the path lives
          // on until a release hits a linkable object or falls outside.
          return;  // a bend: drawing goes on
        }
        CompleteLink(*target);
        link_completed = true;
      }
      link_path_.clear();
      link_drag_point_.reset();
      viewport()->update();
      break;
    case EditorMode::kMoveSelection: {
      // Worked out again from the release point, as the last move event may have come from another
      // place.
      const TModelPoint offset = ClampMove(drag_start_, point.X - drag_origin_.X, point.Y - drag_origin_.Y,
                                           DocumentWidth(), DocumentHeight());
      drag_frame_.reset();
      // A click without real movement opens no undo state, so it leaves no empty step behind.
      if (std::abs(offset.X) > kModelEpsilon || std::abs(offset.Y) > kModelEpsilon) {
        const auto [opened, stream] = document_->BeginState();
        MoveSelection(offset.X, offset.Y);
        if (opened) {
          document_->EndState();
        }
      }
      viewport()->update();
      break;
    }
    case EditorMode::kBandSelect:
      ReleaseBand();
      break;
    case EditorMode::kZoomIn:
    case EditorMode::kZoomOut:
      // The zoom point is set first, because CenterOnZoomPoint brings this place to the middle
      // after the scale has changed.
      zoom_point_ = point;
      if (mode_ == EditorMode::kZoomIn) {
        ZoomIn();
      } else {
        ZoomOut();
      }
      CenterOnZoomPoint();
      break;
    case EditorMode::kPanning:
      // Stays ready for another pan; the check below works on this new mode.
      SetMode(EditorMode::kPanReady);
      break;
    default:
      break;
  }
  capturing_ = false;
  // Reads the mode as the switch left it. Modes numbered 9 to 11 stay as they are, and the rest
  // fall back to link point editing, a new link or plain selection, in that order of preference.
  // The test uses the numeric values, so reordering EditorMode changes which modes stay.
  const auto code = static_cast<int>(mode_);
  if (code < 9 || code > 11) {
    if (return_to_link_editing_) {
      SetMode(EditorMode::kEditLinkPoints);
    } else if (link_completed && NoAutoSelect) {
      SetMode(EditorMode::kStartLink);
    } else {
      SetMode(EditorMode::kSelect);
    }
  }
  if (selection_.size() != selected_before && OnSelectionChanged) {
    OnSelectionChanged();
  }
}

void TCaseEditor::wheelEvent(QWheelEvent* event) {
  // The horizontal turn is used when the vertical one is zero, so sideways wheels work as well.
  const int notches =
      WheelNotches(event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x());
  if ((event->modifiers() & Qt::ControlModifier) != 0) {
    // Taken before the scale changes, since the same pixel stands for another document point
    // afterwards.
    zoom_point_ = ScreenToDocument(event->position().toPoint());
    if (notches < 0 && CanZoomOut()) {
      ZoomOut();
      CenterOnZoomPoint();
    } else if (notches >= 0 && CanZoomIn()) {
      ZoomIn();
      CenterOnZoomPoint();
    }
  } else {
    QScrollBar* bar =
        (event->modifiers() & Qt::ShiftModifier) != 0 ? horizontalScrollBar() : verticalScrollBar();
    // Each notch scrolls five single steps: with a step of 20, one notch up lowers the value by
    // 100. The bar itself keeps the value within its range.
    bar->setValue(bar->value() - notches * bar->singleStep() * 5);
  }
  event->accept();
}

// Works in two stages. The first handles panning, deleting, nudging and growing; the second
// scrolls, and runs only without Ctrl and Shift, so arrows that edit the selection do not scroll
// too.
void TCaseEditor::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
  const bool shift = (modifiers & Qt::ShiftModifier) != 0;
  const int key = event->key();
  const bool arrow = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
  const double dx = key == Qt::Key_Left ? -1 : (key == Qt::Key_Right ? 1 : 0);
  const double dy = key == Qt::Key_Up ? -1 : (key == Qt::Key_Down ? 1 : 0);
  // Repeats and the pan modes are left out, or a held Space would store kPanReady as the mode to
  // return to and the real one would be lost.
  if (key == Qt::Key_Space && !event->isAutoRepeat() && mode_ != EditorMode::kPanReady &&
      mode_ != EditorMode::kPanning) {
    mode_before_space_ = mode_;
    SetMode(EditorMode::kPanReady);
  } else if (key == Qt::Key_Delete && mode_ == EditorMode::kEditLinkPoints) {
    if (selection_.size() == 1 && selection_.front()->IsLinkResizer()) {
      TLink& link = static_cast<TLinkResizer&>(*selection_.front()).Link();
      // The end points stay, since they tie the link to its objects. Of four points, numbered 0 to
      // 3, only 1 and 2 can be deleted.
      if (current_point_ > 0 && current_point_ < link.GetPointCount() - 1) {
        link.DeletePoint(current_point_);
      }
      viewport()->update();
    }
  } else if (key == Qt::Key_Delete) {
    DeleteSelection();
  } else if (arrow && ctrl && !SelectionLocked()) {
    NudgeSelection(dx, dy);
  } else if (arrow && shift && !SelectionLocked()) {
    GrowSelection(dx, dy);
  }
  if (!ctrl && !shift) {
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    switch (key) {
      case Qt::Key_PageUp:
        v->setValue(v->value() - viewport()->height());
        break;
      case Qt::Key_PageDown:
        v->setValue(v->value() + viewport()->height());
        break;
      case Qt::Key_Home:
        // Home and End scroll sideways by one viewport width, not to the edges of the document.
        h->setValue(h->value() - viewport()->width());
        break;
      case Qt::Key_End:
        h->setValue(h->value() + viewport()->width());
        break;
      case Qt::Key_Left:
      case Qt::Key_Right:
        h->setValue(h->value() + static_cast<int>(dx) * h->singleStep());
        break;
      case Qt::Key_Up:
      case Qt::Key_Down:
        v->setValue(v->value() + static_cast<int>(dy) * v->singleStep());
        break;
      default:
        // Keys not used for scrolling go to the base class, which then decides whether the event
        // is accepted. This includes plain Space and Delete, although the first stage has already
        // acted on them.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
  }
  event->accept();
}

void TCaseEditor::keyReleaseEvent(QKeyEvent* event) {
  QAbstractScrollArea::keyReleaseEvent(event);
  // Held keys send repeated releases on some platforms, and only the real one may end panning. The
  // mode check leaves other modes alone when Space is released.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat() &&
      (mode_ == EditorMode::kPanReady || mode_ == EditorMode::kPanning)) {
    capturing_ = false;
    SetMode(mode_before_space_);
    viewport()->setCursor(Qt::ArrowCursor);
    viewport()->update();
  }
}

void TCaseEditor::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRanges();
}

void TCaseEditor::scrollContentsBy(int /*dx*/, int /*dy*/) {
  // The whole viewport is redrawn, since objects are placed from the scroll values at each paint.
  viewport()->update();
}

// ---- Painting

void TCaseEditor::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect update = event->rect();
  painter.fillRect(update, palette().color(QPalette::Base));
  PaintContext context;
  context.scale = scale_;
  context.h_position = horizontalScrollBar()->value();
  context.v_position = verticalScrollBar()->value();
  context.document = document_.get();
  // A null pointer tells the painter that there are no key images.
  context.key_images = KeysImgList.empty() ? nullptr : &KeysImgList;
  DiagramPainter diagram(painter, context);
  const QScreen* screen = QGuiApplication::primaryScreen();
  diagram.PaintPageGrid(page_width_, page_height_, page_color_, page_style_, update, viewport()->size(),
                        screen != nullptr ? screen->logicalDotsPerInch() : 96);
  const std::vector<TGraphicalObject*> objects = document_->Objects().Items();
  // Runs backwards so that the first object is drawn last and lies on top, matching the order in
  // which ObjectAt searches.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    TGraphicalObject& object = **it;
    if (IsMasked(object) || !object.IsVisible()) {
      continue;
    }
    auto* link = dynamic_cast<TLink*>(&object);
    // Links reach a little beyond their points: end markers and captions.
    const QRect bounds = ToScreenRect(object.GetRect()).adjusted(-40, -40, 40, 40);
    // Objects away from the update area are skipped to save time, but links are drawn regardless
    // of their bounds.
    if (!bounds.intersects(update) && link == nullptr) {
      continue;
    }
    if (auto* table = dynamic_cast<TCaseTable*>(&object)) {
      diagram.PaintTable(*table);
    } else if (auto* note = dynamic_cast<TCaseNote*>(&object)) {
      diagram.PaintNote(*note);
    } else if (auto* view = dynamic_cast<TCaseView*>(&object)) {
      diagram.PaintView(*view);
    } else if (auto* shape = dynamic_cast<TShape*>(&object)) {
      diagram.PaintShape(*shape);
    } else if (link != nullptr && link->LinkKind() == TLink::Kind::kTable) {
      diagram.PaintTableLink(*link);
    } else if (link != nullptr) {
      diagram.PaintGeneralLink(*link);
    }
  }
  // Handles and the drag outline come after the objects, so nothing in the diagram covers them.
  PaintSelection(painter);
  PaintFeedback(painter);
  // The painter ends before the handler and the navigator run, so that they do not meet it still
  // active on this viewport.
  painter.end();
  if (OnRepainted) {
    OnRepainted();
  }
  if (navigator_ != nullptr) {
    navigator_->Refresh();
  }
}

void TCaseEditor::PaintSelection(QPainter& painter) {
  // The look is worked out once for the whole selection, so one locked object affects how the
  // handles of all of them are drawn.
  HandleLook look;
  look.any_locked = SelectionLocked();
  look.single = selection_.size() == 1;
  look.editing_link_points = mode_ == EditorMode::kEditLinkPoints;
  look.current_point = current_point_;
  for (const auto& resizer : selection_) {
    if (resizer->IsLinkResizer()) {
      TLink& link = static_cast<TLinkResizer&>(*resizer).Link();
      std::vector<QPoint> points;
      // Points are added in link order, so a position in this list equals the point index that
      // current_point refers to.
      for (int i = 0; i < link.GetPointCount(); ++i) {
        points.push_back(DocumentToScreen(link.GetPoint(i)));
      }
      PaintLinkHandles(painter, points, look);
    } else {
      const QRect box = ToScreenRect(resizer->GetRect());
      PaintRectangleHandles(painter, RectangleHandleCentres(box.left(), box.top(), box.right(), box.bottom()),
                            look);
    }
  }
}

// What the mouse is doing, as a dotted blue outline over the diagram.
void TCaseEditor::PaintFeedback(QPainter& painter) {
  QPen pen(QColor(0, 0, 255), 1, Qt::DotLine);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  if (drag_frame_ && (mode_ == EditorMode::kMoveSelection || mode_ == EditorMode::kBandSelect ||
                      mode_ == EditorMode::kDragHandle)) {
    painter.drawRect(ToScreenRect(*drag_frame_));
  }
  if (mode_ == EditorMode::kDrawLink && !link_path_.empty()) {
    std::vector<QPoint> line;
    for (const TModelPoint& point : link_path_) {
      line.push_back(DocumentToScreen(point));
    }
    // The last stretch runs from the newest bend to the pointer. It is missing until the mouse has
    // moved.
    if (link_drag_point_) {
      line.push_back(DocumentToScreen(*link_drag_point_));
    }
    painter.drawPolyline(line.data(), static_cast<int>(line.size()));
  }
  if (mode_ == EditorMode::kDragHandle && point_feedback_ && grabbed_ != nullptr &&
      grabbed_->IsLinkResizer()) {
    TLink& link = static_cast<TLinkResizer&>(*grabbed_).Link();
    const QPoint at = DocumentToScreen(*point_feedback_);
    // The moved point is joined to the neighbours that exist: an inner point gets two lines, an
    // end point one.
    for (const int neighbour : {grabbed_handle_ - 1, grabbed_handle_ + 1}) {
      if (neighbour >= 0 && neighbour < link.GetPointCount()) {
        painter.drawLine(at, DocumentToScreen(link.GetPoint(neighbour)));
      }
    }
  }
}

namespace {

// Turns a Qt font into the model's own font record. Qt answers a pixel size of -1 for fonts set in
// points, so the sign tells which measure to use.
TLogFont ModelFont(const QFont& font) {
  TLogFont model;
  model.SetFaceName(font.family().toLatin1().toStdString());
  if (font.pixelSize() > 0) {
    // A negative height means character height without internal leading, as in Windows logical
    // fonts: 16 pixels become -16.
    model.SetHeight(-font.pixelSize());
  } else {
    // Fractions are rounded to the nearest whole point, so 10.5 becomes 11.
    model.SetPointSize(static_cast<int>(std::lround(font.pointSizeF())));
  }
  // Reduces the weight to bold or normal; finer weights of the Qt font are not kept.
  model.SetWeight(font.bold() ? 700 : 400);
  model.SetStyle(font.italic(), font.underline(), font.strikeOut());
  return model;
}

}  // namespace

}  // namespace dbm::editor
