#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QPoint>

#include "dbmodel/core/geometry.h"

class QKeyEvent;
class QMouseEvent;
class QPainter;
class QWheelEvent;

namespace dbm {
class TGraphicalObject;
class TLinkableObject;
}  // namespace dbm

namespace dbm::editor {

class DiagramViewport;
class EditorSelection;
class ObjectMasks;
class TCaseEditor;
class TResizer;

// What the left button does.
enum class EditorMode : std::uint8_t {
  kSelect = 0,
  kDragHandle = 1,
  kPlaceEllipse = 2,
  kPlaceRectangle = 3,
  kPlaceTable = 4,
  kStartLink = 5,
  kDrawLink = 6,
  kMoveSelection = 7,
  kBandSelect = 8,
  kZoomIn = 9,
  kZoomOut = 10,
  kPanReady = 11,
  kPanning = 12,
  kEditLinkPoints = 13,
  kPlaceNote = 14,
  kPlaceView = 15,
};

// The handle of a selected object under a point.
struct HandleHit {
  TResizer* resizer = nullptr;
  int handle = 0;  // 1..8 for rectangles, the point index for links
};

// How the mouse and the keyboard edit the editor's document: the interaction mode, the gesture a
// held button is making, and the dotted feedback it draws.
class EditorInput {
 public:
  EditorInput(TCaseEditor& editor, EditorSelection& selection, DiagramViewport& view,
              const ObjectMasks& masks)
      : editor_(editor), selection_(selection), view_(view), masks_(masks) {}

  EditorMode Mode() const { return mode_; }
  void SetMode(EditorMode mode);
  // The selection went: link-point editing ends, the cursor as it is.
  void LeaveLinkPointEditing();
  // The point of the selected link that Delete takes in link-point editing.
  int CurrentPoint() const { return current_point_; }
  // The handle of the only selected object under the document point.
  std::optional<HandleHit> HandleAt(const TModelPoint& point) const;

  void Press(const QMouseEvent& event);
  void Move(const QMouseEvent& event);
  void Release(const QMouseEvent& event);
  void Wheel(const QWheelEvent& event);
  // False when the key is none of the editor's: the widget's own handling takes it.
  bool KeyPress(const QKeyEvent& event);
  void KeyRelease(const QKeyEvent& event);
  void PaintFeedback(QPainter& painter) const;

 private:
  TGraphicalObject* ObjectAt(const TModelPoint& point, bool linkable_only) const;
  void PressSelect(const TModelPoint& point, bool shift);
  void PressStartLink(const TModelPoint& point);
  void StartHandleDrag(const HandleHit& hit, const TModelPoint& point);
  void PlaceObject(const TModelPoint& point);
  void CompleteLink(TLinkableObject& target);
  // False when the release added a bend and the link is still being drawn.
  bool ReleaseLink(QPoint pixel, const TModelPoint& point, bool& completed);
  void ReleaseMove(const TModelPoint& point);
  void ReleaseHandleDrag(const TModelPoint& point);
  void ReleaseBand();
  void DeleteCurrentPoint();

  TCaseEditor& editor_;
  EditorSelection& selection_;
  DiagramViewport& view_;
  const ObjectMasks& masks_;

  EditorMode mode_ = EditorMode::kSelect;
  EditorMode mode_before_space_ = EditorMode::kSelect;
  bool return_to_link_editing_ = false;
  int current_point_ = 0;

  // One gesture of the mouse, from the press to the release.
  bool capturing_ = false;
  TModelPoint drag_origin_;
  TModelRect drag_start_;
  std::optional<TModelRect> drag_frame_;
  TResizer* grabbed_ = nullptr;
  int grabbed_handle_ = 0;
  std::optional<TModelPoint> point_feedback_;
  QPoint last_pan_;
  // A link being drawn: its source, the press and bend points, and where the mouse is.
  TLinkableObject* link_source_ = nullptr;
  std::vector<TModelPoint> link_path_;
  std::optional<TModelPoint> link_drag_point_;
};

}  // namespace dbm::editor
