#pragma once

#include <vector>

#include <QColor>
#include <QPixmap>

namespace dbm::editor {

// The diagram editor's published properties that are plain stored values (the ones kept in the
// document have accessors on the editor).
struct CaseEditorOptions {
  bool AllowRMBSelect = false;  // in select mode the right button selects and drags too
  bool NoAutoSelect = false;    // after creating an object the creating mode stays
  // Stored for the application; the painter draws a plain header.
  bool TableHeaderGradient = false;
  QColor TblHeaderStartColor{192, 192, 192};
  QColor TblHeaderStopColor{255, 255, 255};
  // The page size of every recreated document, when both are above 0.
  int DefaultDocumentWidth = 0;
  int DefaultDocumentHeight = 0;
  std::vector<QPixmap> KeysImgList;  // icons beside key and index columns

  const std::vector<QPixmap>* KeyImages() const { return KeysImgList.empty() ? nullptr : &KeysImgList; }
};

}  // namespace dbm::editor
