#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QPointer>

#include "dbmodel/editor/selection_handles.h"
#include "dbmodel/model/document.h"
#include "dbmodel/model/linkable.h"

namespace dbm::editor {

class TCaseNavigator;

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

// The diagram editor: holds one model document and shows it as a scrollable, zoomable diagram of
// tables, notes, views, shapes and links that the mouse and keyboard edit. Made without a parent
// and never shown, it loads and holds a model without any window.
class TCaseEditor : public QAbstractScrollArea, public DocumentHost {
 public:
  explicit TCaseEditor(QWidget* parent = nullptr);
  ~TCaseEditor() override;

  TDocument& Document() { return *document_; }
  // A file that does not begin with the model's tag leaves the document as it is; one that cannot
  // be read or is damaged raises, the document then holding what was read before the damage.
  void LoadFromFile(const QString& file_name);
  void LoadFromStream(std::string_view bytes);
  void RecreateDocument();

  // Published properties.
  bool AllowRMBSelect = false;
  bool NoAutoSelect = false;
  bool TableHeaderGradient = false;
  QColor TblHeaderStartColor{192, 192, 192};
  QColor TblHeaderStopColor{255, 255, 255};
  int DefaultDocumentWidth = 0;
  int DefaultDocumentHeight = 0;
  std::vector<QPixmap> KeysImgList;
  int TriangleWidth() const { return document_->Triangles().Width; }
  void SetTriangleWidth(int width);
  int TriangleHalfHeight() const { return document_->Triangles().HalfHeight; }
  void SetTriangleHalfHeight(int half_height);
  int DocumentWidth() const { return document_->DocumentWidth(); }
  int DocumentHeight() const { return document_->DocumentHeight(); }
  void SetDocumentWidth(int width);
  void SetDocumentHeight(int height);
  bool MaskTables() const { return mask_tables_; }
  bool MaskLinks() const { return mask_links_; }
  bool MaskNotes() const { return mask_notes_; }
  bool MaskViews() const { return mask_views_; }
  void SetMaskTables(bool mask);
  void SetMaskLinks(bool mask);
  void SetMaskNotes(bool mask);
  void SetMaskViews(bool mask);
  bool ShortView() const { return document_->Settings().ShortView; }
  void SetShortView(bool short_view);
  void SetMaximalDescriptionLength(int length);
  void SetTableDrawMode(int mode);
  // Printer page in thousandths of a millimetre; both non-zero draw the page boundaries.
  void SetPageGrid(double width, double height, QColor color, Qt::PenStyle style);

  // Events.
  std::function<void(TGraphicalObject&)> OnBeforeDeleteObject;
  std::function<void(TGraphicalObject&)> OnAfterAddObject;
  std::function<void()> OnSelectionChanged;
  std::function<void()> OnScaleChanged;
  std::function<void()> OnBeginTrace;
  std::function<void()> OnEndTrace;
  std::function<void(TDocument&)> OnDocStatesChanged;
  std::function<void(TLayer&)> OnBeforeDeleteLayer;
  std::function<void(const TLayer*)> OnAfterDeleteLayer;
  std::function<void(TArea&)> OnBeforeDeleteArea;
  std::function<void(const TArea*)> OnAfterDeleteArea;
  std::function<void()> AfterRecreateDocument;
  std::function<void()> OnRepainted;

  // Scale and scrolling.
  double Scale() const { return scale_; }
  void SetScale(double scale);
  bool CanZoomIn() const;
  bool CanZoomOut() const;
  void ZoomIn();
  void ZoomOut();
  void UpdateScrollRanges();
  TModelPoint ScreenToDocument(QPoint pixel) const;
  QPoint DocumentToScreen(const TModelPoint& point) const;
  void ScrollToPoint(const TModelPoint& point);
  void SetZoomPoint(const TModelPoint& point) { zoom_point_ = point; }
  TModelPoint ZoomPoint() const { return zoom_point_; }
  void CenterOnZoomPoint();
  void SetNavigator(TCaseNavigator* navigator);

  // Modes and selection.
  EditorMode Mode() const { return mode_; }
  void SetMode(EditorMode mode);
  const Selection& SelectedItems() const { return selection_; }
  bool IsSelected(const TGraphicalObject& object) const;
  void SelectObject(TGraphicalObject& object);
  void ClearSelection();
  void DeselectObject(TGraphicalObject& object) override;
  void DeselectHidden() override;
  void DeleteSelection();
  void MoveSelection(double dx, double dy);
  void NudgeSelection(double dx, double dy);
  void GrowSelection(double d_right, double d_bottom);
  bool SelectionLocked() const;
  TModelRect SelectionBounds() const;
  struct HandleHit {
    TResizer* resizer = nullptr;
    int handle = 0;  // 1..8 for rectangles, the point index for links
  };
  // The handle of the only selected object under the document point.
  std::optional<HandleHit> HitTestHandle(const TModelPoint& point) const;
  // Puts back the last undo state of the document; the selection is emptied.
  bool Undo();

  // DocumentHost.
  bool BeginTrace() override;
  void EndTrace() override;
  void BeforeDeleteObject(TGraphicalObject& object) override;
  void BeforeDeleteLayer(TLayer& layer) override;
  void AfterDeleteLayer(const TLayer* layer) override;
  void BeforeDeleteArea(TArea& area) override;
  void AfterDeleteArea(const TArea* area) override;
  void DocStatesChanged(TDocument& document) override;
  void UpdateResizers(TGraphicalObject& object) override;
  void DocumentSizeChanged() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void SetMasked(bool& flag, bool mask, const std::function<bool(const TGraphicalObject&)>& masked);
  bool IsMasked(const TGraphicalObject& object) const;
  TGraphicalObject* ObjectAt(const TModelPoint& point, bool linkable_only);
  void SelectionChanged();
  void PressSelect(const TModelPoint& point, bool shift);
  void StartHandleDrag(const HandleHit& hit, const TModelPoint& point);
  void PlaceObject(const TModelPoint& point);
  void CompleteLink(TLinkableObject& target);
  void AdjustMovedLinks(double dx, double dy);
  void WatchLinks(TLinkableObject& object, bool watch);
  void ReleaseHandleDrag(const TModelPoint& point);
  void ReleaseBand();
  void PaintFeedback(QPainter& painter);
  void PaintSelection(QPainter& painter);
  QRect ToScreenRect(const TModelRect& rect) const;

  std::unique_ptr<TDocument> document_;
  double scale_ = 1;
  EditorMode mode_ = EditorMode::kSelect;
  Selection selection_;
  TModelPoint zoom_point_;
  bool mask_tables_ = false;
  bool mask_links_ = false;
  bool mask_notes_ = false;
  bool mask_views_ = false;
  double page_width_ = 0;
  double page_height_ = 0;
  QColor page_color_ = Qt::black;
  Qt::PenStyle page_style_ = Qt::SolidLine;
  QPointer<TCaseNavigator> navigator_;
  bool trace_under_way_ = false;

  // One gesture of the mouse.
  bool capturing_ = false;
  bool return_to_link_editing_ = false;
  bool link_completed_in_creation_ = false;
  int current_point_ = 0;
  TModelPoint drag_origin_;
  TModelRect drag_start_;
  std::optional<TModelRect> drag_frame_;
  TResizer* grabbed_ = nullptr;
  int grabbed_handle_ = 0;
  TResizer* handle_candidate_ = nullptr;
  std::optional<TModelPoint> point_feedback_;
  TLinkableObject* link_source_ = nullptr;
  std::vector<TModelPoint> link_path_;
  std::optional<TModelPoint> link_drag_point_;
  QPoint last_pan_;
  EditorMode mode_before_space_ = EditorMode::kSelect;
  std::map<TLink*, int> moved_links_;
};

}  // namespace dbm::editor
