/*
 * Passes the document's notifications on to the editor: most become editor events, while others
 * change the selection or the scroll ranges. It also keeps the flag that stops link traces from
 * nesting.
 */
#include "dbmodel/editor/editor_document_host.h"

#include "dbmodel/editor/case_editor.h"
#include "dbmodel/editor/editor_selection.h"

namespace dbm::editor {

void EditorDocumentHost::BeforeDeleteObject(TGraphicalObject& object) {
  // A handle object never outlives its object.
  if (selection_.Remove(object)) {
    editor_.viewport()->update();
    Fire(editor_.OnSelectionChanged);
  }
  // Fired after the object has left the selection, so handlers no longer find it selected.
  Fire(editor_.OnBeforeDeleteObject, object);
}

void EditorDocumentHost::BeforeDeleteLayer(TLayer& layer) {
  Fire(editor_.OnBeforeDeleteLayer, layer);
}

void EditorDocumentHost::AfterDeleteLayer(const TLayer* layer) {
  Fire(editor_.OnAfterDeleteLayer, layer);
}

void EditorDocumentHost::BeforeDeleteArea(TArea& area) {
  Fire(editor_.OnBeforeDeleteArea, area);
}

void EditorDocumentHost::AfterDeleteArea(const TArea* area) {
  Fire(editor_.OnAfterDeleteArea, area);
}

void EditorDocumentHost::DocStatesChanged(TDocument& document) {
  Fire(editor_.OnDocStatesChanged, document);
}

void EditorDocumentHost::DeselectObject(TGraphicalObject& object) {
  editor_.DeselectObject(object);
}

void EditorDocumentHost::DeselectHidden() {
  editor_.DeselectHidden();
}

void EditorDocumentHost::UpdateResizers(TGraphicalObject& object) {
  selection_.Follow(object);
}

// True only for the call that starts a trace; a nested call gets false and fires nothing. Only a
// caller that got true should call EndTrace, as the first EndTrace closes the trace for all.
bool EditorDocumentHost::BeginTrace() {
  if (!editor_.Document().Settings().AutoTraceLinks || trace_under_way_) {
    return false;
  }
  trace_under_way_ = true;
  Fire(editor_.OnBeginTrace);
  return true;
}

void EditorDocumentHost::EndTrace() {
  if (trace_under_way_) {
    trace_under_way_ = false;
    Fire(editor_.OnEndTrace);
  }
}

void EditorDocumentHost::DocumentSizeChanged() {
  editor_.UpdateScrollRanges();
}

}  // namespace dbm::editor
