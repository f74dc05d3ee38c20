// The diagram editor on a model file: model_viewer [FILE]. Without a file it shows a small shop model
// made in code.
#include "dbmodel/editor/model_editor_window.h"
#include "gui/app/application.h"

int main(int argc, char** argv) {
  // The suite's application: Qt's own file dialogs and buttons speak Ukrainian as the window does.
  gui::Application app(argc, argv);
  dbm::editor::TModelEditorWindow window;
  // A file that is refused (and said so) leaves the window as it starts without one.
  if (argc < 2 || !window.Open(QString::fromLocal8Bit(argv[1]))) {
    window.ShowSample();
  }
  window.show();
  return app.exec();
}
