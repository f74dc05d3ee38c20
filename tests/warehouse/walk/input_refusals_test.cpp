/*
 * Feeds input that must be refused to a date cell of the delivery list, to the discount rule
 * editor and to the goods card. The tests queue the answer to a message before the action that
 * raises it, then compare the prompter's last question with the expected wording and the database
 * value with the one read beforehand. The discount and goods card tests finish with a value on the
 * edge of the range, 100 and 0, which has to be stored, so a check that refuses everything fails
 * as well.
 */
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "common/ui/goods/goods_card.h"
#include "demo_tarvo.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_proxy.h"
#include "gui/grid/grid_view.h"
#include "warehouse/clients/discount_system_window.h"
#include "warehouse/documents/incoming_delivery.h"

namespace warehouse {
namespace {

// Each character goes out as its own key press carrying its text, with the key code left unknown,
// so a receiver has to work from the text. sendEvent delivers at once: all letters have been
// handled when the loop ends.
void TypeInto(QWidget* target, const QString& text) {
  for (const QChar letter : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
    QCoreApplication::sendEvent(target, &press);
  }
}

class InputRefusalsTest : public testing::DemoTarvoTest {
 protected:
  // An empty string stands for "nothing was asked", because back() on an empty container is
  // undefined.
  QString LastMessage() const {
    return prompter_->asked().empty() ? QString() : prompter_->asked().back().question.text;
  }
  std::string Value(const std::string& sql) {
    const auto rows = Rows(sql);
    return rows.empty() ? "<none>" : rows.front();
  }
};

// "32.13.2026" in a date cell went back to the old date with the reason only in the log: the reason is
// shown, and the cell stays in edit with what was typed, to be mended.
TEST_F(InputRefusalsTest, ABadDateIsRefusedAloudAndTheCellStaysInEdit) {
  auto& deliveries = OpenFromMenu<TfrmDIDelivery>("mniDocIncDelivery");
  deliveries.fdsContragents().Locate("ID", fb::Value(-1));
  deliveries.fdsHeaders().SetWaitEndMasterScroll(false);
  ASSERT_FALSE(deliveries.fdsHeaders().IsEmpty());
  const std::string id = deliveries.fdsHeaders().FieldByName("ID").Value().AsString();
  const std::string date_before = Value("select doc_date from inc_delivery where id = " + id);
  gui::DataGrid* grid = deliveries.edbHeaders();
  gui::GridView* view = grid->view();
  // With no current row (a negative number) the first row is taken. The column is found by its
  // field name, so the order of the grid's columns does not matter.
  const QModelIndex cell = grid->proxy()->index(grid->CurrentRow() < 0 ? 0 : grid->CurrentRow(),
                                                grid->ColumnIndex(QStringLiteral("DOC_DATE")));
  view->setCurrentIndex(cell);
  view->edit(cell);
  // The cast gives null when no editor opened in the cell or when it is no line edit, and the
  // assertion stops the test before the pointer is used.
  auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(cell));
  ASSERT_NE(editor, nullptr);
  // The old date is selected so that the first typed letter replaces it instead of joining it.
  editor->selectAll();
  TypeInto(editor, QStringLiteral("32.13.2026"));
  prompter_->Queue(gui::Answer::kOk);
  QTest::keyClick(editor, Qt::Key_Return);
  // The checks wait for what Return left in the event queue; the second pass takes up what the
  // first one may have queued.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();

  ASSERT_FALSE(prompter_->asked().empty()) << "the refusal is shown, not only logged";
  EXPECT_EQ(prompter_->asked().back().question.kind, gui::MessageKind::kError);
  EXPECT_TRUE(LastMessage().contains(QStringLiteral("«32.13.2026» — не дата")))
      << LastMessage().toStdString();
  EXPECT_EQ(view->currentIndex().column(), cell.column());
  // The editor is looked up anew, since the widget held before Return may have been destroyed when
  // editing ended.
  auto* again = qobject_cast<QLineEdit*>(view->indexWidget(view->currentIndex()));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->text(), QStringLiteral("32.13.2026"));
  EXPECT_EQ(Value("select doc_date from inc_delivery where id = " + id), date_before);

  // Left unmended, the refusal was shown again at every change of the focus: once is enough, and the
  // cell gives up what was typed.
  const std::size_t said = prompter_->asked().size();
  // No further answer is queued: with one message so far, the count has to be still one after
  // three moves to the number column.
  for (int move = 0; move < 3; ++move) {
    view->setCurrentIndex(grid->proxy()->index(cell.row(), grid->ColumnIndex(QStringLiteral("DOC_NUMBER"))));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(prompter_->asked().size(), said) << LastMessage().toStdString();
  EXPECT_EQ(view->indexWidget(cell), nullptr) << "no editor left open";
  EXPECT_EQ(Value("select doc_date from inc_delivery where id = " + id), date_before);
  deliveries.fdsHeaders().Cancel();
}

// A card holder's price went negative under a discount of 150 %: a percent above 100 is refused in the
// rule editor and wherever a rule is stored.
TEST_F(InputRefusalsTest, ADiscountAbove100PercentIsRefused) {
  auto& discounts = OpenFromMenu<TfrmReduceSystem>("mniExtReduceSystem");
  data::SqlDataSet& all = discounts.fdsAll();
  ASSERT_TRUE(all.Locate("RD_ID", 3));
  const std::string before = Value("select percent_value from s_reducesystem where id = 3");
  discounts.edtPercent()->setText(QStringLiteral("150"));
  prompter_->Queue(gui::Answer::kOk);
  discounts.btnApply()->click();
  EXPECT_EQ(LastMessage(), QStringLiteral("Відсоток знижки не може перевищувати 100: 150"));
  EXPECT_EQ(Value("select percent_value from s_reducesystem where id = 3"), before);

  // The limit itself is allowed: 150 was refused above, 100 is stored.
  discounts.edtPercent()->setText(QStringLiteral("100"));
  discounts.btnApply()->click();
  EXPECT_EQ(Value("select percent_value from s_reducesystem where id = 3"), "100");

  // This update goes past the window, so here the refusal has to come from the database. 101 is
  // the first whole percent over the limit, and the row keeps its 100.
  EXPECT_THROW(Execute("update s_reducesystem set percent_value = 101 where id = 3"), fb::Error);
  EXPECT_EQ(Value("select percent_value from s_reducesystem where id = 3"), "100");
}

// The goods card saved a negative optimal stock, and "Невірне число: abc" did not say which field.
TEST_F(InputRefusalsTest, TheGoodsCardNamesTheFieldItRefuses) {
  common::TdlgAddTovar& card = *dialogs_->dlgAddTovar;
  struct Case {
    QLineEdit* field;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {card.edtOptAmount(), "abc", "Невірне число в полі «Оптимальна кількість на залишку»: abc"},
      {card.edtOptAmount(), "-5",
       "Кількість у полі «Оптимальна кількість на залишку» не може бути від'ємною: -5"},
      {card.edtMinAmount(), "x1", "Невірне число в полі «Мінімальна кількість на залишку»: x1"},
      {card.edtMinAmount(), "-0,5",
       "Кількість у полі «Мінімальна кількість на залишку» не може бути від'ємною: -0,5"},
  };
  for (const Case& c : cases) {
    // The item is set again for each case so that no refused text is left over: with "-5" still in
    // the optimal stock, the card could name that field when "x1" is typed into the minimum.
    card.SetTovarID(1);
    // Both amounts are read as one string, so a refusal of one field that still saved the other
    // would show. The coalesce is needed because a null on either side of || makes the whole
    // result null.
    const std::string stored =
        Value("select coalesce(opt_amount, 0) || '|' || coalesce(min_amount, 0) from r_tovar where id = 1");
    c.field->setText(QString::fromUtf8(c.text));
    prompter_->Queue(gui::Answer::kOk);
    card.btnOK()->click();
    EXPECT_EQ(LastMessage().toStdString(), c.message);
    EXPECT_EQ(
        Value("select coalesce(opt_amount, 0) || '|' || coalesce(min_amount, 0) from r_tovar where id = 1"),
        stored);
  }
  card.SetTovarID(1);
  // Zero is the lowest amount allowed, and the column returns it with three decimals.
  card.edtOptAmount()->setText(QStringLiteral("0"));
  card.btnOK()->click();
  EXPECT_EQ(Value("select opt_amount from r_tovar where id = 1"), "0.000");
}

}  // namespace
}  // namespace warehouse
