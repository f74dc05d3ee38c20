#pragma once

#include <vector>

#include <QPainter>
#include <QPixmap>
#include <QRect>

#include "dbmodel/editor/diagram_painter.h"
#include "dbmodel/editor/selection_handles.h"

namespace dbm {
class TDocument;
}

namespace dbm::editor {

class DiagramViewport;
class EditorSelection;
class ObjectMasks;

// What one paint of the editor's window shows.
struct DiagramScene {
  TDocument& document;
  const DiagramViewport& view;
  const ObjectMasks& masks;
  const PageGrid& page;
  const std::vector<QPixmap>* key_images = nullptr;
};

// The page grid, then the visible objects from the bottom of the document's list up, so that the
// first object is drawn on top.
void PaintDiagram(QPainter& painter, const DiagramScene& scene, const QRect& update, const QSize& client);
// The handle squares of every selected object.
void PaintSelection(QPainter& painter, const EditorSelection& selection, const DiagramViewport& view,
                    const HandleLook& look);

}  // namespace dbm::editor
