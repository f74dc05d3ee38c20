#pragma once

#include "dbmodel/model/document_host.h"

namespace dbm::editor {

class EditorSelection;
class TCaseEditor;

// What the editor's document tells the editor: members about to go, undo states, objects that
// stopped showing or changed their bounds, the size of the page, and the tracing bracket, which
// lives here.
class EditorDocumentHost : public DocumentHost {
 public:
  EditorDocumentHost(TCaseEditor& editor, EditorSelection& selection)
      : editor_(editor), selection_(selection) {}

  void BeforeDeleteObject(TGraphicalObject& object) override;
  void BeforeDeleteLayer(TLayer& layer) override;
  void AfterDeleteLayer(const TLayer* layer) override;
  void BeforeDeleteArea(TArea& area) override;
  void AfterDeleteArea(const TArea* area) override;
  void DocStatesChanged(TDocument& document) override;
  void DeselectObject(TGraphicalObject& object) override;
  void DeselectHidden() override;
  void UpdateResizers(TGraphicalObject& object) override;
  // Opens a bracket only when the document traces links and none is open.
  bool BeginTrace() override;
  void EndTrace() override;
  void DocumentSizeChanged() override;

 private:
  TCaseEditor& editor_;
  EditorSelection& selection_;
  bool trace_under_way_ = false;
};

}  // namespace dbm::editor
