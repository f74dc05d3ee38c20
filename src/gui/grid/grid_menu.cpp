/*
 * Fills a grid's title menu with view switches and export items, and runs the save dialog behind
 * an export. A switch calls the grid's setter as soon as it is toggled; the filter and search
 * items are also read back from the grid whenever the menu opens. An export passes the chosen path
 * through ChangeFileExt before writing.
 */
#include "gui/grid/grid_menu.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMenu>

#include "gui/grid/data_grid.h"
#include "gui/grid/grid_export.h"
#include "gui/keys/key_hints.h"
#include "gui/app/prompter.h"

namespace gui {

// Looks for the dot in the file name only, so "dir.x/report" becomes "dir.x/report.csv". Just the
// last suffix is replaced: "a.b.htm" gives "a.b.csv". A leading dot belongs to the name: ".data"
// gives ".data.csv".
QString ChangeFileExt(const QString& path, const QString& extension) {
  const QFileInfo info(path);
  const QString name = info.fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot > 0 ? name.left(dot) : name;
  const QString dir = path.left(path.size() - name.size());
  return dir + stem + extension;
}

// Returns false when the user cancels or gives no name, true once the file is written. A failed
// write leaves as the exception thrown by the export.
bool ExportGridWithDialog(DataGrid& grid, bool html) {
  FileQuestion q;
  q.filter = html ? QStringLiteral("Прості веб-сторінки (*.htm)|*.htm")
                  : QStringLiteral("Текстові файли з розділювачем (*.csv)|*.csv");
  q.file_name =
      QStringLiteral("Експорт ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmm"));
  const auto chosen = CurrentPrompter().SaveFile(q);
  if (!chosen || chosen->isEmpty()) {
    return false;
  }
  if (html) {
    ExportGridHtml(grid, ChangeFileExt(*chosen, QStringLiteral(".htm")));
  } else {
    ExportGridCsv(grid, ChangeFileExt(*chosen, QStringLiteral(".csv")));
  }
  return true;
}

void SetupGridMenu(DataGrid& grid, std::function<void()> column_chooser) {
  grid.TitleMenu()->clear();
  QAction* chooser = grid.AddTitleMenuItem(QStringLiteral("Редагувати видимість стовпчиків"));
  ShowKey(*chooser, Qt::CTRL | Qt::Key_D);
  QObject::connect(chooser, &QAction::triggered, &grid, [column_chooser] {
    if (column_chooser) {
      column_chooser();
    }
  });

  // The handlers run after this function has returned, so they capture the pointer by value. The
  // grid is also their context object, which disconnects them when it is destroyed.
  DataGrid* g = &grid;
  const auto toggle = [g](const QString& caption, bool checked, auto apply) {
    QAction* action = g->AddTitleMenuItem(caption);
    action->setCheckable(true);
    // Set before the connection is made, so showing the initial state does not call the grid's
    // setter.
    action->setChecked(checked);
    QObject::connect(action, &QAction::toggled, g, apply);
    return action;
  };
  QAction* filter = toggle(QStringLiteral("Показати розширений фільтр"), grid.FilterRowVisible(),
                           [g](bool on) { g->SetFilterRowVisible(on); });
  QAction* search = toggle(QStringLiteral("Показати рядок пошуку"), grid.SearchPanelVisible(),
                           [g](bool on) { g->SetSearchPanelVisible(on); });
  toggle(QStringLiteral("Виділяти парні рядки"), grid.OddRowColour(),
         [g](bool on) { g->SetOddRowColour(on); });
  toggle(QStringLiteral("Показати рядок підсумків"), grid.FooterVisible(),
         [g](bool on) { g->SetFooterVisible(on); });

  QAction* csv = grid.AddTitleMenuItem(QStringLiteral("Експортувати вміст у форматі .csv"));
  QObject::connect(csv, &QAction::triggered, g, [g] { ExportGridWithDialog(*g, false); });
  QAction* htm = grid.AddTitleMenuItem(QStringLiteral("Експортувати вміст у форматі .htm"));
  QObject::connect(htm, &QAction::triggered, g, [g] { ExportGridWithDialog(*g, true); });

  // A layout applied later switches the rows on or off; the items follow.
  QObject::connect(grid.TitleMenu(), &QMenu::aboutToShow, g, [g, filter, search] {
    // Without the blockers, setChecked would emit toggled and call the setters again just for
    // reading the state.
    const QSignalBlocker b1(filter);
    const QSignalBlocker b2(search);
    filter->setChecked(g->FilterRowVisible());
    search->setChecked(g->SearchPanelVisible());
  });
}

}  // namespace gui
