#pragma once

namespace dbm {

class TArea;
class TDocument;
class TGraphicalObject;
class TLayer;

// What the document tells the editor control that holds it. A document without a host (a model
// loaded to produce its script) tells nobody.
class DocumentHost {
 public:
  virtual ~DocumentHost() = default;

  virtual void BeforeDeleteObject(TGraphicalObject& /*object*/) {}
  virtual void BeforeDeleteLayer(TLayer& /*layer*/) {}
  // The removed member is only an identity here: it may be freed.
  virtual void AfterDeleteLayer(const TLayer* /*layer*/) {}
  virtual void BeforeDeleteArea(TArea& /*area*/) {}
  virtual void AfterDeleteArea(const TArea* /*area*/) {}
  // The undo ring was reset or an undo state ended.
  virtual void DocStatesChanged(TDocument& /*document*/) {}
  // The object stopped being visible: it leaves the selection.
  virtual void DeselectObject(TGraphicalObject& /*object*/) {}
  // A layer was hidden: every selected object that is no longer visible leaves the selection.
  virtual void DeselectHidden() {}
  // The object's rectangle changed: its selection handles follow.
  virtual void UpdateResizers(TGraphicalObject& /*object*/) {}
  // The tracing bracket around automatic link routing; BeginTrace answers whether it opened one.
  virtual bool BeginTrace() { return false; }
  virtual void EndTrace() {}
  virtual void DocumentSizeChanged() {}
};

}  // namespace dbm
