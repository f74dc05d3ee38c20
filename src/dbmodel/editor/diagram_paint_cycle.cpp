/*
 * Paints the editor's window in two parts, the diagram and the handles of the selection.
 * PaintDiagram copies the viewport's scale and position into one PaintContext, gives it to a
 * single DiagramPainter and lets each object's run-time type choose the paint method.
 * PaintSelection works in pixels from the viewport it is given, so handles sit on their objects
 * only if both calls get the same one.
 */
#include "dbmodel/editor/diagram_paint_cycle.h"

#include <QGuiApplication>
#include <QScreen>

#include "dbmodel/editor/diagram_viewport.h"
#include "dbmodel/editor/editor_selection.h"
#include "dbmodel/editor/object_masks.h"
#include "dbmodel/model/case_objects.h"
#include "dbmodel/model/document.h"
#include "dbmodel/model/link.h"
#include "dbmodel/model/shapes.h"

namespace dbm::editor {
namespace {

// The first matching type wins, and an object of no listed type paints nothing.
void PaintObject(DiagramPainter& diagram, TGraphicalObject& object) {
  if (auto* table = dynamic_cast<TCaseTable*>(&object)) {
    diagram.PaintTable(*table);
  } else if (auto* note = dynamic_cast<TCaseNote*>(&object)) {
    diagram.PaintNote(*note);
  } else if (auto* view = dynamic_cast<TCaseView*>(&object)) {
    diagram.PaintView(*view);
  } else if (auto* shape = dynamic_cast<TShape*>(&object)) {
    diagram.PaintShape(*shape);
  } else if (auto* link = dynamic_cast<TLink*>(&object)) {
    if (link->LinkKind() == TLink::Kind::kTable) {
      diagram.PaintTableLink(*link);
    } else {
      diagram.PaintGeneralLink(*link);
    }
  }
}

}  // namespace

void PaintDiagram(QPainter& painter, const DiagramScene& scene, const QRect& update, const QSize& client) {
  PaintContext context;
  context.scale = scene.view.Scale();
  context.h_position = scene.view.HorizontalPosition();
  context.v_position = scene.view.VerticalPosition();
  context.document = &scene.document;
  context.key_images = scene.key_images;
  DiagramPainter diagram(painter, context);
  // Page sizes are physical lengths, so the grid needs a resolution; 96 dots per inch serves when
  // there is no primary screen.
  const QScreen* screen = QGuiApplication::primaryScreen();
  diagram.PaintPageGrid(scene.page, update, client, screen != nullptr ? screen->logicalDotsPerInch() : 96);
  const std::vector<TGraphicalObject*> objects = scene.document.Objects().Items();
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    TGraphicalObject& object = **it;
    if (scene.masks.Hides(object) || !object.IsVisible()) {
      continue;
    }
    // Links reach a little beyond their points: end markers and captions.
    const QRect bounds = scene.view.ToScreenRect(object.GetRect()).adjusted(-40, -40, 40, 40);
    // Only boxes can be skipped here. A link is painted even when its widened rectangle misses the
    // update area.
    if (!bounds.intersects(update) && dynamic_cast<TLink*>(&object) == nullptr) {
      continue;
    }
    PaintObject(diagram, object);
  }
}

void PaintSelection(QPainter& painter, const EditorSelection& selection, const DiagramViewport& view,
                    const HandleLook& look) {
  for (const auto& resizer : selection.Items()) {
    // The static_cast below relies on IsLinkResizer being true for nothing but a TLinkResizer. A
    // link gets handles at its stored points, other objects at their rectangle.
    if (resizer->IsLinkResizer()) {
      TLink& link = static_cast<TLinkResizer&>(*resizer).Link();
      std::vector<QPoint> points;
      for (int i = 0; i < link.GetPointCount(); ++i) {
        points.push_back(view.DocumentToScreen(link.GetPoint(i)));
      }
      PaintLinkHandles(painter, points, look);
    } else {
      const QRect box = view.ToScreenRect(resizer->GetRect());
      PaintRectangleHandles(painter, RectangleHandleCentres(box.left(), box.top(), box.right(), box.bottom()),
                            look);
    }
  }
}

}  // namespace dbm::editor
