/*
 * Covers the conversion of file filters to Qt's syntax and two prompters behind one interface. The
 * scripted prompter answers from a queue filled in advance and records what was asked, so code
 * that asks questions can run without a user. The Qt prompter is tested with a real message box,
 * which a timer answers while the call blocks.
 */
#include "gui/app/prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace gui {
namespace {

// Labels and patterns alternate between the pipes. The pattern is appended in brackets with blanks
// for semicolons, and pairs are joined by ";;". "Web (*.htm)" names only part of "*.htm;*.html",
// so it gets " (*.htm *.html)" added; "Pictures (*.png;*.bmp)" already carries its whole pattern
// and stays as it is.
TEST(QtFileFilterTest, ConvertsPipeSeparatedPairs) {
  const struct {
    const char* delphi;
    const char* qt;
  } cases[] = {
      {"Текстові файли з розділювачем (*.csv)|*.csv", "Текстові файли з розділювачем (*.csv)"},
      {"Images|*.png;*.jpg", "Images (*.png *.jpg)"},
      {"Web (*.htm)|*.htm;*.html|All files|*.*", "Web (*.htm) (*.htm *.html);;All files (*.*)"},
      {"Pictures (*.png;*.bmp)|*.png;*.bmp", "Pictures (*.png;*.bmp)"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QtFileFilter(QString::fromUtf8(c.delphi)), QString::fromUtf8(c.qt)) << c.delphi;
  }
}

// The current prompter is shared by the whole process, so SetUp keeps the one it replaces and
// TearDown puts it back for later tests.
class ScriptedPrompterTest : public testing::Test {
 protected:
  void SetUp() override { previous_ = SetPrompter(prompter_); }
  void TearDown() override { SetPrompter(previous_); }
  std::shared_ptr<ScriptedPrompter> prompter_ = std::make_shared<ScriptedPrompter>();
  std::shared_ptr<Prompter> previous_;
};

TEST_F(ScriptedPrompterTest, AnswersInOrderAndRecordsQuestions) {
  prompter_->Queue(Answer::kNo);
  prompter_->Queue(Answer::kOk);
  prompter_->Queue(std::optional<QString>(QStringLiteral("123")));
  // An empty optional stands for a cancelled prompt, which SaveFile below returns as nullopt. Text
  // input and file choices draw on the same queue.
  prompter_->Queue(std::optional<QString>());

  Prompter& p = CurrentPrompter();
  // Passing true makes this a warning with No as the default, as the recorded question shows
  // below.
  EXPECT_FALSE(p.ConfirmYesNo(QStringLiteral("Видалити?"), true));
  EXPECT_TRUE(p.ConfirmOkCancel(QStringLiteral("Продовжити?")));
  EXPECT_EQ(p.Input(QStringLiteral("Ручний ввід"), QStringLiteral("Введіть код для обробки"), {}),
            QStringLiteral("123"));
  EXPECT_EQ(p.SaveFile({}), std::nullopt);
  EXPECT_TRUE(prompter_->AllUsed());

  const auto& asked = prompter_->asked();
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0].question.buttons, Buttons::kYesNo);
  EXPECT_EQ(asked[0].question.kind, MessageKind::kWarning);
  EXPECT_EQ(asked[0].question.default_answer, Answer::kNo);
  EXPECT_EQ(asked[1].question.buttons, Buttons::kOkCancel);
  EXPECT_EQ(asked[2].prompt, QStringLiteral("Введіть код для обробки"));
  EXPECT_EQ(asked[3].type, ScriptedPrompter::Asked::Type::kSaveFile);
}

TEST_F(ScriptedPrompterTest, MissingOrMismatchedAnswerFailsInsteadOfBlocking) {
  // Nothing is queued yet, so even a plain message throws.
  EXPECT_THROW(CurrentPrompter().Inform(QStringLiteral("x")), std::logic_error);
  prompter_->Queue(Answer::kYes);
  // Yes is not a button of an OK/Cancel box.
  EXPECT_THROW(CurrentPrompter().ConfirmOkCancel(QStringLiteral("x")), std::logic_error);
  prompter_->Queue(Answer::kOk);
  // Ok is a button answer, while Input needs an optional text.
  EXPECT_THROW(CurrentPrompter().Input({}, {}, {}), std::logic_error);
}

// The real boxes carry the Ukrainian texts and honour a default of No.
TEST(QtPrompterTest, YesNoBoxHasUkrainianButtonsAndDefaultNo) {
  QStringList texts;
  QString default_text;
  // The timer has to be armed before the question, because ConfirmYesNo does not return until the
  // box is answered. It fires inside the box's own event loop, when the box is the active modal
  // widget, and the click on the default button ends the wait.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* b : box->buttons()) {
      texts << b->text();
    }
    default_text = box->defaultButton()->text();
    box->defaultButton()->click();
  });
  QtPrompter prompter;
  EXPECT_FALSE(prompter.ConfirmYesNo(QStringLiteral("Ви справді хочете?"), true));
  // Button order differs between platforms, so the texts are sorted before comparing.
  texts.sort();
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Ні"), QStringLiteral("Так")}));
  EXPECT_EQ(default_text, QStringLiteral("Ні"));
}

}  // namespace
}  // namespace gui
