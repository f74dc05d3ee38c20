// The diagram editor on a model file: model_viewer [FILE]. Without a file it shows a small shop model
// made in code.
#include <QApplication>

#include "dbmodel/editor/model_editor_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  dbm::editor::TModelEditorWindow window;
  if (argc > 1) {
    window.Open(QString::fromLocal8Bit(argv[1]));
  } else {
    window.ShowSample();
  }
  window.show();
  return app.exec();
}
