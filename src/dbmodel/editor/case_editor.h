#pragma once

#include <memory>
#include <string_view>

#include <QAbstractScrollArea>
#include <QPointer>

#include "dbmodel/editor/case_editor_events.h"
#include "dbmodel/editor/case_editor_options.h"
#include "dbmodel/editor/diagram_painter.h"
#include "dbmodel/editor/diagram_viewport.h"
#include "dbmodel/editor/editor_document_host.h"
#include "dbmodel/editor/editor_input.h"
#include "dbmodel/editor/editor_selection.h"
#include "dbmodel/editor/object_masks.h"
#include "dbmodel/model/document.h"
#include "dbmodel/model/linkable.h"

namespace dbm::editor {

class TCaseNavigator;

// The diagram editor: holds one model document and shows it as a scrollable, zoomable diagram of
// tables, notes, views, shapes and links that the mouse and keyboard edit. Made without a parent
// and never shown, it loads and holds a model without any window.
//
// The work is done by parts that own their state: the viewport (scale and scrolling), the
// selection, the masks, the input (modes and gestures), the document host (what the document
// tells the editor) and the paint cycle. The editor keeps the published surface and routes to them.
class TCaseEditor : public QAbstractScrollArea, public CaseEditorOptions, public CaseEditorEvents {
 public:
  explicit TCaseEditor(QWidget* parent = nullptr);
  ~TCaseEditor() override;

  TDocument& Document() { return *document_; }
  // A file that does not begin with the model's tag leaves the document as it is; one that cannot
  // be read or is damaged raises, the document then holding what was read before the damage.
  void LoadFromFile(const QString& file_name);
  void LoadFromStream(std::string_view bytes);
  void RecreateDocument();

  // Published properties kept in the document or the parts.
  int TriangleWidth() const { return document_->Triangles().Width; }
  void SetTriangleWidth(int width);
  int TriangleHalfHeight() const { return document_->Triangles().HalfHeight; }
  void SetTriangleHalfHeight(int half_height);
  int DocumentWidth() const { return document_->DocumentWidth(); }
  int DocumentHeight() const { return document_->DocumentHeight(); }
  void SetDocumentWidth(int width);
  void SetDocumentHeight(int height);
  bool MaskTables() const { return masks_.IsOn(MaskedKind::kTables); }
  bool MaskLinks() const { return masks_.IsOn(MaskedKind::kLinks); }
  bool MaskNotes() const { return masks_.IsOn(MaskedKind::kNotes); }
  bool MaskViews() const { return masks_.IsOn(MaskedKind::kViews); }
  void SetMaskTables(bool mask) { SetMask(MaskedKind::kTables, mask); }
  void SetMaskLinks(bool mask) { SetMask(MaskedKind::kLinks, mask); }
  void SetMaskNotes(bool mask) { SetMask(MaskedKind::kNotes, mask); }
  void SetMaskViews(bool mask) { SetMask(MaskedKind::kViews, mask); }
  bool ShortView() const { return document_->Settings().ShortView; }
  void SetShortView(bool short_view);
  void SetMaximalDescriptionLength(int length);
  void SetTableDrawMode(int mode);
  // Printer page in thousandths of a millimetre; both non-zero draw the page boundaries.
  void SetPageGrid(double width, double height, QColor color, Qt::PenStyle style);

  // Scale and scrolling.
  double Scale() const { return view_.Scale(); }
  void SetScale(double scale);
  bool CanZoomIn() const;
  bool CanZoomOut() const;
  void ZoomIn();
  void ZoomOut();
  void UpdateScrollRanges();
  TModelPoint ScreenToDocument(QPoint pixel) const { return view_.ScreenToDocument(pixel); }
  QPoint DocumentToScreen(const TModelPoint& point) const { return view_.DocumentToScreen(point); }
  void ScrollToPoint(const TModelPoint& point) { view_.ScrollToPoint(point); }
  void SetZoomPoint(const TModelPoint& point) { view_.SetZoomPoint(point); }
  TModelPoint ZoomPoint() const { return view_.ZoomPoint(); }
  void CenterOnZoomPoint() { view_.CenterOnZoomPoint(); }
  void SetNavigator(TCaseNavigator* navigator);

  // Modes and selection.
  EditorMode Mode() const { return input_.Mode(); }
  void SetMode(EditorMode mode) { input_.SetMode(mode); }
  const Selection& SelectedItems() const { return selection_.Items(); }
  bool IsSelected(const TGraphicalObject& object) const { return selection_.Contains(object); }
  void SelectObject(TGraphicalObject& object);
  void ClearSelection();
  // The object and the links ending at it leave the selection.
  void DeselectObject(TGraphicalObject& object);
  // Every selected object that no longer shows leaves the selection.
  void DeselectHidden();
  void DeleteSelection();
  void MoveSelection(double dx, double dy);
  void NudgeSelection(double dx, double dy);
  void GrowSelection(double d_right, double d_bottom);
  bool SelectionLocked() const { return selection_.Locked(); }
  TModelRect SelectionBounds() const { return selection_.Bounds(); }
  // Puts back the last undo state of the document; the selection is emptied.
  bool Undo();
  // Does again what the last Undo took back, until the next change.
  bool Redo();

  // The tracing bracket around automatic link routing; BeginTrace answers whether it opened one.
  bool BeginTrace() { return host_.BeginTrace(); }
  void EndTrace() { host_.EndTrace(); }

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
  void SetMask(MaskedKind kind, bool mask);
  void SelectionChanged();

  DiagramViewport view_{*this};
  EditorSelection selection_;
  ObjectMasks masks_;
  PageGrid page_grid_;
  EditorDocumentHost host_{*this, selection_};
  std::unique_ptr<TDocument> document_;  // after the host, which it calls into
  EditorInput input_{*this, selection_, view_, masks_};
  QPointer<TCaseNavigator> navigator_;
};

}  // namespace dbm::editor
