// Shows a model file in the diagram editor: model_viewer [FILE]. Without a file it shows a small
// shop model made in code.
#include <iostream>

#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>

#include "dbmodel/editor/case_editor.h"
#include "dbmodel/editor/case_navigator.h"
#include "dbmodel/model/link.h"
#include "dbmodel/model/object_factory.h"
#include "dbmodel/model/sample_shop.h"

namespace {

using namespace dbm;

// Key icons: a key numbered by its place in the primary key (0..7) and a plain one for foreign keys (9).
std::vector<QPixmap> KeyImages() {
  std::vector<QPixmap> images;
  for (int i = 0; i < 10; ++i) {
    QPixmap image(12, 12);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = i == 9 ? QColor(70, 110, 200) : QColor(210, 160, 20);
    painter.setPen(QPen(color.darker(140), 1));
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0.5, 0.5, 6, 6));
    painter.drawRect(QRectF(5, 3, 6, 1.5));
    painter.drawRect(QRectF(9, 3, 1.5, 4));
    if (i < 8) {
      QFont font;
      font.setPixelSize(6);
      painter.setFont(font);
      painter.setPen(Qt::black);
      painter.drawText(QRectF(0, 6, 7, 6), Qt::AlignCenter, QString::number(i + 1));
    }
    images.push_back(image);
  }
  return images;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  auto* editor = new editor::TCaseEditor(&window);
  editor->KeysImgList = KeyImages();
  window.setCentralWidget(editor);
  auto* dock = new QDockWidget(QStringLiteral("Overview"), &window);
  auto* navigator = new editor::TCaseNavigator(dock);
  navigator->setMinimumSize(200, 160);
  navigator->SetCaseEditor(editor);
  navigator->SetDrawOccupiedArea(true);
  dock->setWidget(navigator);
  window.addDockWidget(Qt::RightDockWidgetArea, dock);
  auto* scale = new QLabel(&window);
  window.statusBar()->addWidget(scale);
  const auto show_scale = [&] {
    scale->setText(QStringLiteral("Zoom %1%").arg(qRound(editor->Scale() * 100)));
  };
  editor->OnScaleChanged = show_scale;
  show_scale();

  const auto open = [&](const QString& file) {
    try {
      editor->LoadFromFile(file);
      window.setWindowTitle(file + QStringLiteral(" - Model viewer"));
    } catch (const std::exception& error) {
      std::cerr << error.what() << "\n";
      QMessageBox::critical(&window, QStringLiteral("Model viewer"), QString::fromUtf8(error.what()));
    }
    navigator->Refresh();
  };
  QToolBar* tools = window.addToolBar(QStringLiteral("Diagram"));
  tools->addAction(QStringLiteral("Open…"), [&] {
    const QString file = QFileDialog::getOpenFileName(&window, QStringLiteral("Open a model"));
    if (!file.isEmpty()) {
      open(file);
    }
  });
  tools->addAction(QStringLiteral("Zoom in"), [&] { editor->ZoomIn(); });
  tools->addAction(QStringLiteral("Zoom out"), [&] { editor->ZoomOut(); });
  tools->addAction(QStringLiteral("Undo"), [&] { editor->Undo(); });
  QAction* trace = tools->addAction(QStringLiteral("Trace links"));
  trace->setCheckable(true);
  QObject::connect(trace, &QAction::toggled,
                   [&](bool on) { editor->Document().Settings().AutoTraceLinks = on; });
  editor->AfterRecreateDocument = [&] { trace->setChecked(false); };

  if (argc > 1) {
    open(QString::fromLocal8Bit(argv[1]));
  } else {
    BuildSampleShop(editor->Document());
    window.setWindowTitle(QStringLiteral("Shop model - Model viewer"));
  }
  window.resize(1200, 760);
  window.show();
  return app.exec();
}
