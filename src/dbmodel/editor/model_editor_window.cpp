/*
 * Builds the main window around one diagram editor and ties the tool bar, status bar and overview
 * dock to it through callbacks. The constructor makes the widgets first, then the callbacks that
 * write to them, then the actions, because each step uses pointers set before it. Saving, closing
 * and error reports go through three replaceable functions, so that logic can run without a
 * dialog. A file's name is taken over only after a read or write has succeeded, and the title is
 * made from that name and the document's modified flag.
 */
#include "dbmodel/editor/model_editor_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>

#include "base/files/replacing_file.h"
#include "dbmodel/model/model_file.h"
#include "dbmodel/model/sample_shop.h"

namespace dbm::editor {
namespace {

// Key icons: a key numbered by its place in the primary key (0..7) and a plain one for foreign keys (9).
std::vector<QPixmap> KeyImages() {
  // QPixmap needs an application object, so this may run only once one exists; the window's
  // constructor calls it.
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
    // Digits go on indexes 0 to 7 as i + 1, so index 0 shows 1 and index 7 shows 8. Index 8 is a
    // gold key without a number, which keeps the blue one at index 9.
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

const QString kProgram = QStringLiteral("Редактор моделі бази даних");

}  // namespace

TModelEditorWindow::TModelEditorWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmModelEditor"));
  // Qt's parent ownership deletes the widgets made here, so the raw pointers kept as members need
  // no delete.
  editor_ = new TCaseEditor(this);
  editor_->KeysImgList = KeyImages();
  setCentralWidget(editor_);
  auto* dock = new QDockWidget(QStringLiteral("Огляд"), this);
  dock->setObjectName(QStringLiteral("dckNavigator"));
  navigator_ = new TCaseNavigator(dock);
  navigator_->setMinimumSize(200, 160);
  navigator_->SetCaseEditor(editor_);
  navigator_->SetDrawOccupiedArea(true);
  dock->setWidget(navigator_);
  addDockWidget(Qt::RightDockWidgetArea, dock);
  // Both labels must exist before the editor's callbacks below are set, as those write to them.
  scale_ = new QLabel(this);
  hint_ = new QLabel(this);
  statusBar()->addWidget(scale_);
  statusBar()->addWidget(hint_, 1);
  editor_->OnScaleChanged = [this] { UpdateScale(); };
  // Fired by a document that is still being made too: it names itself.
  editor_->OnDocStatesChanged = [this](TDocument& document) { UpdateTitle(document); };
  // The hint told where to click; once an object has been added it is cleared, and the title picks
  // up the modified flag.
  editor_->OnAfterAddObject = [this](TGraphicalObject&) {
    hint_->clear();
    UpdateTitle();
  };

  // Returns the standard button that was chosen, which closeEvent acts on. Escape counts as
  // Cancel, because Qt takes the Cancel button as the box's escape button.
  AskToSave = [this] {
    QMessageBox box(QMessageBox::Question, kProgram, QStringLiteral("Зберегти зміни у моделі?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    // Only the captions change: each button keeps its standard identity, which the return value is
    // read from.
    box.button(QMessageBox::Save)->setText(QStringLiteral("Зберегти"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("Не зберігати"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Скасувати"));
    box.setDefaultButton(QMessageBox::Save);
    box.exec();
    return box.standardButton(box.clickedButton());
  };
  ShowError = [this](const QString& text) { QMessageBox::critical(this, kProgram, text); };
  AskSaveFile = [this] {
    return QFileDialog::getSaveFileName(this, QStringLiteral("Зберегти модель"), file_,
                                        QStringLiteral("Моделі бази даних (*.mdl);;Усі файли (*)"));
  };

  QToolBar* tools = addToolBar(QStringLiteral("Схема"));
  // AddAction finds the tool bar by this name, so it must be set before the first action is added.
  tools->setObjectName(QStringLiteral("tlbDiagram"));
  AddAction(QStringLiteral("actOpen"), QStringLiteral("Відкрити…"), QKeySequence::Open, [this] {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Відкрити модель"), QString(),
                                     QStringLiteral("Моделі бази даних (*.mdl);;Усі файли (*)"));
    if (!file.isEmpty()) {
      Open(file);
    }
  });
  AddAction(QStringLiteral("actSave"), QStringLiteral("Зберегти"), QKeySequence::Save, [this] { Save(); });
  AddAction(QStringLiteral("actSaveAs"), QStringLiteral("Зберегти як…"), QKeySequence::SaveAs, [this] {
    if (const QString file = AskSaveFile(); !file.isEmpty()) {
      SaveAs(file);
    }
  });
  tools->addSeparator();
  AddModeAction(QStringLiteral("actSelect"), QStringLiteral("Вибір"), EditorMode::kSelect, QString());
  AddModeAction(QStringLiteral("actTable"), QStringLiteral("Таблиця"), EditorMode::kPlaceTable,
                QStringLiteral("Клацніть на схемі, де стане нова таблиця."));
  AddModeAction(QStringLiteral("actView"), QStringLiteral("Вигляд"), EditorMode::kPlaceView,
                QStringLiteral("Клацніть на схемі, де стане новий вигляд."));
  AddModeAction(QStringLiteral("actNote"), QStringLiteral("Примітка"), EditorMode::kPlaceNote,
                QStringLiteral("Клацніть на схемі, де стане нова примітка."));
  AddModeAction(QStringLiteral("actLink"), QStringLiteral("Зв'язок"), EditorMode::kStartLink,
                QStringLiteral("Натисніть на першому об'єкті й відпустіть на другому; відпущена на "
                               "порожньому місці кнопка ставить злам."));
  tools->addSeparator();
  AddAction(QStringLiteral("actUndo"), QStringLiteral("Скасувати"), QKeySequence::Undo, [this] {
    editor_->Undo();
    UpdateTitle();
  });
  AddAction(QStringLiteral("actRedo"), QStringLiteral("Повторити"), QKeySequence::Redo, [this] {
    editor_->Redo();
    UpdateTitle();
  });
  AddAction(QStringLiteral("actDelete"), QStringLiteral("Вилучити"), QKeySequence(), [this] {
    editor_->DeleteSelection();
    UpdateTitle();
  });
  tools->addSeparator();
  AddAction(QStringLiteral("actZoomIn"), QStringLiteral("Збільшити"), QKeySequence::ZoomIn,
            [this] { editor_->ZoomIn(); });
  AddAction(QStringLiteral("actZoomOut"), QStringLiteral("Зменшити"), QKeySequence::ZoomOut,
            [this] { editor_->ZoomOut(); });
  QAction* trace =
      AddAction(QStringLiteral("actTrace"), QStringLiteral("Трасувати зв'язки"), QKeySequence(), [] {});
  // The function passed to AddAction does nothing here, since the work hangs on toggled. That
  // signal also comes when code changes the check mark, so button and setting change together.
  trace->setCheckable(true);
  connect(trace, &QAction::toggled, this,
          [this](bool on) { editor_->Document().Settings().AutoTraceLinks = on; });
  editor_->AfterRecreateDocument = [this, trace] {
    // When the button was on, this sends toggled and so writes false to the document's setting.
    // When it was off, no signal is sent and the setting is left alone.
    trace->setChecked(false);
    navigator_->Refresh();
  };
  UpdateScale();
  UpdateTitle();
  resize(1200, 760);
}

// Works only after the constructor has named the tool bar, which also becomes the action's owner.
// The run function is copied into the connection, so the caller's may go away.
QAction* TModelEditorWindow::AddAction(const QString& name, const QString& text, const QKeySequence& keys,
                                       const std::function<void()>& run) {
  auto* tools = findChild<QToolBar*>(QStringLiteral("tlbDiagram"));
  QAction* action = tools->addAction(text);
  action->setObjectName(name);
  if (!keys.isEmpty()) {
    action->setShortcut(keys);
  }
  // triggered comes from a click or a shortcut but not from setChecked, so the trace switch, which
  // code resets too, listens to toggled instead.
  connect(action, &QAction::triggered, this, [run] { run(); });
  return action;
}

void TModelEditorWindow::AddModeAction(const QString& name, const QString& text, EditorMode mode,
                                       const QString& hint) {
  // The mode and hint are captured by value because the lambda outlives this call. An empty hint,
  // as the selection mode has, wipes the previous one.
  AddAction(name, text, QKeySequence(), [this, mode, hint] {
    editor_->SetMode(mode);
    hint_->setText(hint);
    // The click was on the tool bar; with the focus moved, the next keys go to the editor.
    editor_->setFocus();
  });
}

// Searches the whole child tree, as the actions belong to the tool bar and not directly to the
// window. Null when no action has the name.
QAction* TModelEditorWindow::Action(const QString& name) const {
  return findChild<QAction*>(name);
}

// Goes in three steps: a check of the file's kind, a trial read whose result is dropped, and the
// editor's own load. A standard exception from any of them ends in ShowError and false.
bool TModelEditorWindow::Open(const QString& file) {
  try {
    const std::string path = file.toStdString();
    // Taken as opened, any other file would be written over by the next save.
    if (!IsModelFile(path)) {
      ShowError(QStringLiteral("Модель не прочитано: «") + file +
                QStringLiteral("» не є файлом моделі бази даних."));
      return false;
    }
    // Read aside first: a damaged file leaves the shown model as it was.
    LoadModelFile(path);
    editor_->LoadFromFile(file);
  } catch (const std::exception& error) {
    ShowError(QStringLiteral("Модель не прочитано: ") + QString::fromUtf8(error.what()));
    return false;
  }
  // Reached only after the load went through, so a failed one leaves Save pointing at the earlier
  // file.
  file_ = file;
  navigator_->Refresh();
  UpdateTitle();
  return true;
}

// The flag is cleared after building and resetting, so whatever those steps did to it, closing the
// untouched sample asks nothing. With the file name cleared, Save will ask where to write.
void TModelEditorWindow::ShowSample() {
  editor_->RecreateDocument();
  BuildSampleShop(editor_->Document());
  editor_->Document().ResetStates();
  editor_->Document().SetModified(false);  // nothing of the user's to lose yet
  file_.clear();
  navigator_->Refresh();
  UpdateTitle();
}

// A cancelled dialog gives an empty name and counts as not saved; closeEvent relies on that false
// to keep the window open.
bool TModelEditorWindow::Save() {
  if (file_.isEmpty()) {
    const QString file = AskSaveFile();
    return !file.isEmpty() && SaveAs(file);
  }
  return SaveAs(file_);
}

bool TModelEditorWindow::SaveAs(const QString& file) {
  try {
    // WriteModel makes the complete bytes before WriteFileWhole is entered, so an exception while
    // making them leaves the file on disk untouched.
    base::WriteFileWhole(file.toStdString(), WriteModel(editor_->Document()));
  } catch (const std::exception& error) {
    ShowError(QStringLiteral("Модель не збережено: ") + QString::fromUtf8(error.what()));
    return false;
  }
  file_ = file;
  UpdateTitle();
  return true;
}

void TModelEditorWindow::closeEvent(QCloseEvent* event) {
  if (editor_->Document().Modified()) {
    const QMessageBox::StandardButton answer = AskToSave();
    // Save runs only when it was the answer. The window stays open on Cancel, on a cancelled file
    // dialog and on a failed write; Discard falls through to accept.
    if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !Save())) {
      event->ignore();
      return;
    }
  }
  event->accept();
}

void TModelEditorWindow::UpdateTitle() {
  UpdateTitle(editor_->Document());
}

// With changes in /a/shop.mdl the title starts with "*shop.mdl", followed by the dash and the
// program's name. Without a file the shop's name stands in.
void TModelEditorWindow::UpdateTitle(const TDocument& document) {
  const QString name = file_.isEmpty() ? QStringLiteral("Модель магазину") : QFileInfo(file_).fileName();
  setWindowTitle((document.Modified() ? QStringLiteral("*") : QString()) + name + QStringLiteral(" — ") +
                 kProgram);
}

// The scale is a factor, so 1.25 shows as 125 and 0.333 as 33. Only %1 is replaced; the percent
// sign after it stays.
void TModelEditorWindow::UpdateScale() {
  scale_->setText(QStringLiteral("Масштаб %1%").arg(qRound(editor_->Scale() * 100)));
}

}  // namespace dbm::editor
