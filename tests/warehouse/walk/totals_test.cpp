#include <QHeaderView>
#include <QStandardItemModel>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "gui/grid/data_grid.h"
#include "gui/grid/grid_view.h"

namespace warehouse {
namespace {

// The stock value of a shop under a column as narrow as a price: "321135,05" was shown for
// 2 321 135,05, a smaller number that looks right.
TEST(FooterTotalsTest, ATotalIsShownWholeOrVisiblyCut) {
  QStandardItemModel model(0, 2);
  for (const double value : {2000000.0, 321135.05}) {
    auto* name = new QStandardItem(QStringLiteral("Товар"));
    auto* summ = new QStandardItem;
    summ->setData(value, Qt::EditRole);
    model.appendRow({name, summ});
  }
  std::vector<gui::GridColumn> columns(2);
  columns[0].field_name = QStringLiteral("NAME");
  columns[1].field_name = QStringLiteral("SUMM");
  columns[1].numeric = true;
  columns[1].width = 40;
  gui::DataGrid grid;
  grid.SetModel(&model, columns);
  grid.resize(500, 200);
  grid.show();
  grid.SetFooterVisible(true);

  const QString total = grid.FooterText(1);
  ASSERT_EQ(QString(total).remove(QRegularExpression(QStringLiteral("\\D"))), QStringLiteral("232113505"));
  EXPECT_EQ(grid.FooterShownText(1).toStdString(), total.toStdString()) << "the column widens to its total";

  // What the window sets when it opens, after its data: "…1696,05" stood under the stock of 100 000
  // goods. The grid's font from the settings, bolder digits needing more room; a stored layout's
  // width, kept when the stock was smaller; the default width of a column.
  const std::pair<const char*, std::function<void()>> widths[] = {
      {"a larger font", [&] { grid.SetFontSize(grid.font().pointSize() + 6); }},
      {"a layout's width", [&] { grid.SetColumnWidth(1, 30); }},
      {"a default width", [&] { grid.SetDefaultColumnWidth(1, 30); }},
      {"shown again", [&] {
         grid.SetColumnVisible(1, false);
         grid.SetColumnVisible(1, true);
       }}};
  for (const auto& [how, set] : widths) {
    set();
    EXPECT_EQ(grid.FooterShownText(1).toStdString(), total.toStdString()) << how;
  }

  // Narrowed by hand, the cell shows that the total does not fit.
  grid.view()->horizontalHeader()->resizeSection(1, 30);
  const QString shown = grid.FooterShownText(1);
  EXPECT_NE(shown, total);
  EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
  // A new sum widens it again.
  model.item(0, 1)->setData(2000001.0, Qt::EditRole);
  EXPECT_EQ(grid.FooterShownText(1).toStdString(), grid.FooterText(1).toStdString());
}

}  // namespace
}  // namespace warehouse
