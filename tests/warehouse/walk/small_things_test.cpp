#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>

#include <gtest/gtest.h>

#include "common/ui/documents/closed_doc_correction_dialog.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "demo_tarvo.h"
#include "gui/app/mdi_area.h"
#include "gui/app/status_bar.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_view.h"
#include "warehouse/clients/discount_system_window.h"
#include "warehouse/documents/incoming_delivery.h"
#include "warehouse/documents/price_list_window.h"

namespace warehouse {
namespace {

// Smaller faults staff met on a walk through the windows.
class SmallThingsTest : public testing::DemoTarvoTest {
 protected:
  QString Status() const { return main_->StatusBar()->PanelText(gui::StatusBar::kMessagePanel); }
};

// Typing right after the picker opened went nowhere: the focus went to the grid's frame rather than
// its table, or to "Застосувати" while the list was still loading (as it is right after the start).
TEST_F(SmallThingsTest, TypingRightAfterThePickerOpensReachesItsList) {
  common::TdlgSelTovar& picker = *dialogs_->dlgSelTovar;
  picker.show();
  picker.WaitLoaded();
  EXPECT_EQ(picker.focusWidget(), static_cast<QWidget*>(picker.edbSelectTovar()->view()));
  picker.hide();
}

// A goods item created while the picker kept its list joined it at the end.
TEST_F(SmallThingsTest, AGoodsItemCreatedMeanwhileTakesItsAlphabeticalPlaceInThePicker) {
  common::TdlgSelTovar& picker = *dialogs_->dlgSelTovar;
  picker.WaitLoaded();
  Execute("insert into r_tovar (id, name) values (9901, 'Ааа перший товар')");
  Execute("insert into c_aggrtovar (tovar_id, tovar_code) values (9901, '2000000099016')");
  picker.TovarSaved(9901);
  data::SqlDataSet& list = picker.fdsGroupTovar();
  list.SetFiltered(false);
  list.First();
  std::vector<std::string> names;
  for (; !list.Eof(); list.Next()) {
    names.push_back(list.FieldByName("TOVAR_NAME").AsString());
  }
  ASSERT_FALSE(names.empty());
  const auto found = std::find(names.begin(), names.end(), "Ааа перший товар");
  ASSERT_NE(found, names.end());
  EXPECT_NE(found, names.end() - 1) << "not at the end";
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "in the list's order";
}

// The correction of a posted line (Ctrl+M) opened 331×100 with its fields 3 px high: the login's own
// height was given to a dialog of six fields.
TEST_F(SmallThingsTest, TheCorrectionDialogShowsItsFieldsWhole) {
  common::TdlgCorrectClosedDoc& correction = *dialogs_->dlgCorrectClosedDoc;
  for (const QString& info : {QString(), QStringLiteral("Підтвердіть зміну проведеного документа")}) {
    correction.SetMessageInfo(info);
    correction.show();
    QCoreApplication::processEvents();
    for (QWidget* field : correction.findChildren<QAbstractSpinBox*>()) {
      EXPECT_GE(field->height(), field->minimumSizeHint().height()) << field->objectName().toStdString();
    }
    for (QLineEdit* field : correction.findChildren<QLineEdit*>()) {
      if (field->isVisible() && qobject_cast<QAbstractSpinBox*>(field->parentWidget()) == nullptr) {
        EXPECT_GE(field->height(), field->minimumSizeHint().height()) << field->objectName().toStdString();
      }
    }
    correction.hide();
  }
}

// "Група Усі товари. 1 позицій." stood after the last button of the price lists' bar and was cut at the
// window's edge; the official and real sums of a delivery the same. A bar's label has a row of its own.
TEST_F(SmallThingsTest, ABarsLabelIsShownWhole) {
  auto& prices = OpenFromMenu<TfrmDIPrices>("mniDocIncPrice");
  prices.window()->show();
  QCoreApplication::processEvents();
  const QLabel* label = prices.findChild<QLabel*>(QStringLiteral("lblPosCount"));
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->text().startsWith(QStringLiteral("Група "))) << label->text().toStdString();
  const QRect shown = QRect(label->mapTo(&prices, QPoint(0, 0)), label->size());
  EXPECT_TRUE(prices.rect().contains(shown)) << "inside the window";
  EXPECT_GE(label->width(), label->sizeHint().width()) << "and wide enough for its text";
}

// A control's width to show its text whole. A push button's size hint has the style's minimum of 80 px,
// which the panel's one-sign buttons (+, −, ✎) do not need: its text and margins.
int NeededWidth(const QWidget& control) {
  const auto* button = qobject_cast<const QPushButton*>(&control);
  if (button == nullptr) {
    return control.sizeHint().width();
  }
  const QStyle* style = button->style();
  return button->fontMetrics().horizontalAdvance(button->text()) +
         style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
         2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
}

// The goods book's left panel showed its dates as "01" and "31" and cut "Задати робочий період",
// "Додатковий фільтр" and "Інвертувати" at its edge; every window's panel, opened with Ctrl+Q, the same.
TEST_F(SmallThingsTest, TheOptionsPanelShowsItsControlsWhole) {
  const struct {
    const char* menu_item;
    bool opens_panel;  // the goods book opens its panel itself
  } cases[] = {{"mniRefTovar", false}, {"mniDocIncDelivery", true}, {"mniRepRestsNow", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu_item);
    auto& window = OpenFromMenu<common::TfrmParentChild>(c.menu_item);
    window.window()->show();
    if (c.opens_panel) {
      window.ShowOptions();
    }
    QCoreApplication::processEvents();
    const QWidget* panel = window.pnlOptions();
    ASSERT_GT(panel->width(), 16) << "the panel is open";
    for (const QWidget* control : panel->findChildren<QWidget*>()) {
      if (!control->isVisibleTo(panel) || (qobject_cast<const QAbstractButton*>(control) == nullptr &&
                                           qobject_cast<const QAbstractSpinBox*>(control) == nullptr)) {
        continue;
      }
      const std::string name = control->objectName().toStdString();
      EXPECT_GE(control->width(), NeededWidth(*control)) << name;
      const QRect shown(control->mapTo(panel, QPoint(0, 0)), control->size());
      EXPECT_TRUE(panel->rect().contains(shown)) << name << " inside the panel";
    }
  }
}

// A refused 150 % stayed in the grid until the window closed.
TEST_F(SmallThingsTest, ARefusedPercentIsTakenBackInTheGrid) {
  auto& discounts = OpenFromMenu<TfrmReduceSystem>("mniExtReduceSystem");
  data::SqlDataSet& goods = discounts.fdsGoods();
  ASSERT_FALSE(goods.IsEmpty());
  const double before = goods.FieldByName("PERCENT_VALUE").AsFloat();
  prompter_->Queue(gui::Answer::kOk);
  goods.Edit();
  goods.FieldByName("PERCENT_VALUE").SetAsInteger(150);
  QCoreApplication::processEvents();
  ASSERT_FALSE(prompter_->asked().empty()) << "the refusal is shown";
  EXPECT_FALSE(goods.IsEditing());
  EXPECT_DOUBLE_EQ(goods.FieldByName("PERCENT_VALUE").AsFloat(), before);
}

// "На залишку -452 шт …" of a delivery stayed on the status line in the next window.
TEST_F(SmallThingsTest, TheStatusLineOfOneWindowDoesNotFollowIntoTheNext) {
  auto& deliveries = OpenFromMenu<TfrmDIDelivery>("mniDocIncDelivery");
  main_->DrawStatusMessage(QStringLiteral("На залишку -452 шт"));
  OpenFromMenu<TfrmReduceSystem>("mniExtReduceSystem");
  EXPECT_EQ(Status(), QString());
  main_->DrawStatusMessage(QStringLiteral("Знижку збережено"));
  main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(deliveries.parentWidget()));
  EXPECT_EQ(Status(), QString());
}

}  // namespace
}  // namespace warehouse
