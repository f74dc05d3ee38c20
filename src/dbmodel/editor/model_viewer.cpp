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

TCField& Column(TCaseTable& table, const char* name, std::int32_t type, std::int32_t length = 0,
                bool not_null = false) {
  TCField& field = table.Fields.Add();
  field.Name = name;
  field.TypeCode = type;
  field.Length = length;
  field.NotNull = not_null;
  return field;
}

void BuildShop(TDocument& doc) {
  doc.Settings().FieldDisplayFlags =
      kRowName | kRowType | kRowNotNull | kRowPrimaryKeyIcon | kRowForeignKeyIcon;
  TCaseTable& goods = AddTable(doc, {40, 40, 260, 190});
  goods.SetName("GOODS");
  goods.SetShadow(true);
  Column(goods, "ID", kTypeInteger, 0, true);
  Column(goods, "NAME", kTypeVarchar, 80, true);
  Column(goods, "PRICE", kTypeNumeric, 8).Scale = -2;
  Column(goods, "GROUP_ID", kTypeInteger);
  goods.Keys.Add().Columns = {"ID"};
  TCaseTable& groups = AddTable(doc, {40, 300, 260, 400});
  groups.SetName("GOODS_GROUPS");
  groups.SetShadow(true);
  Column(groups, "ID", kTypeInteger, 0, true);
  Column(groups, "NAME", kTypeVarchar, 60);
  groups.Keys.Add().Columns = {"ID"};
  TCKey& group_key = goods.Keys.Add();
  group_key.Kind = kForeignKey;
  group_key.Columns = {"GROUP_ID"};
  group_key.RefTable = "GOODS_GROUPS";
  TCaseTable& lines = AddTable(doc, {460, 40, 700, 190});
  lines.SetName("ORDER_LINES");
  lines.SetShadow(true);
  Column(lines, "ORDER_ID", kTypeInteger, 0, true);
  Column(lines, "LINE_NO", kTypeSmallint, 0, true);
  Column(lines, "GOODS_ID", kTypeInteger, 0, true);
  Column(lines, "AMOUNT", kTypeNumeric, 8).Scale = -3;
  TCKey& line_key = lines.Keys.Add();
  line_key.Columns = {"ORDER_ID", "LINE_NO"};
  TCKey& goods_key = lines.Keys.Add();
  goods_key.Kind = kForeignKey;
  goods_key.Columns = {"GOODS_ID"};
  TCaseView& view = AddView(doc, {460, 300, 720, 420});
  view.SetName("V_GOODS_SOLD");
  view.SetText(
      "CREATE VIEW V_GOODS_SOLD AS\r\nSELECT G.NAME, SUM(L.AMOUNT)\r\nFROM ORDER_LINES L JOIN GOODS G ON "
      "G.ID = L.GOODS_ID\r\nGROUP BY G.NAME");
  view.SetShadow(true);
  TCaseNote& note = AddNote(doc, {300, 460, 520, 530});
  note.SetText("Prices are in hryvnias, amounts in the goods' units.");
  note.SetShadow(true);
  TLink& sold = TLink::Create(doc, TLink::Kind::kTable, lines, goods, {{580, 115}, {150, 115}}, true);
  sold.SetEndStyles(8, 2);
  sold.SetLinkName("GOODS_ID");
  TLink& grouped = TLink::Create(doc, TLink::Kind::kTable, goods, groups, {{150, 115}, {150, 350}}, true);
  grouped.SetEndStyles(8, 2);
  grouped.SetLineStyle(1);
  TLink::Create(doc, TLink::Kind::kGeneral, note, view, {{410, 495}, {590, 360}}, true);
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
    BuildShop(editor->Document());
    window.setWindowTitle(QStringLiteral("Shop model - Model viewer"));
  }
  window.resize(1200, 760);
  window.show();
  return app.exec();
}
