#pragma once

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <initializer_list>

#include <gtest/gtest.h>

#include "gui/grid/data_grid.h"
#include "gui/grid/grid_view.h"

namespace testsupport {

// The titles of a grid's shown columns are drawn whole at its font; the first `columns_in_view` of them
// lie within the grid, without scrolling.
inline void ExpectWholeCaptions(const gui::DataGrid& grid, int columns_in_view = 0) {
  const QHeaderView* header = grid.view()->horizontalHeader();
  int in_view = 0;
  for (int position = 0; position < header->count(); ++position) {
    const int column = header->logicalIndex(position);
    if (header->isSectionHidden(column)) {
      continue;
    }
    // What the header needs to draw the title uncut: its text at the header's font and margins.
    QStyleOptionHeader option;
    option.initFrom(header);
    option.text = grid.ColumnTitle(column);
    const int needed =
        header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
    const std::string title = option.text.toStdString();
    EXPECT_GE(header->sectionSize(column), needed) << grid.objectName().toStdString() << ": " << title;
    if (in_view++ < columns_in_view) {
      EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                header->viewport()->width())
          << grid.objectName().toStdString() << ": " << title << " out of view";
    }
  }
}

// Every row's text in those columns is drawn whole, and the columns lie within the grid.
inline void ExpectWholeCells(const gui::DataGrid& grid, std::initializer_list<const char*> fields) {
  const QHeaderView* header = grid.view()->horizontalHeader();
  for (const char* field : fields) {
    const int column = grid.ColumnIndex(QString::fromLatin1(field));
    ASSERT_GE(column, 0) << field;
    ASSERT_FALSE(header->isSectionHidden(column)) << grid.objectName().toStdString() << ": " << field;
    // What the view itself would widen the column to, for the rows it shows.
    const QAbstractItemView* view = grid.view();
    EXPECT_GE(header->sectionSize(column), view->sizeHintForColumn(column))
        << grid.objectName().toStdString() << ": " << field << " cut, e.g. \""
        << (grid.RowCount() > 0 ? grid.CellText(0, column).toStdString() : std::string()) << "\"";
    EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
              header->viewport()->width())
        << grid.objectName().toStdString() << ": " << field << " out of view";
  }
}

}  // namespace testsupport
