#pragma once

#include <functional>
#include <utility>

namespace dbm {
class TArea;
class TDocument;
class TGraphicalObject;
class TLayer;
}  // namespace dbm

namespace dbm::editor {

// The diagram editor's published events; the application assigns the ones it wants.
struct CaseEditorEvents {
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
};

// Calls the handler when one is assigned.
template <typename Handler, typename... Args>
void Fire(const Handler& handler, Args&&... args) {
  if (handler) {
    handler(std::forward<Args>(args)...);
  }
}

}  // namespace dbm::editor
