// The repair desk with its own dialogs shown for real: the acceptance form, the closing dialogs, the
// search among handed-back repairs, the day cash report and cash taken in or out.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_view.h"
#include "program_test.h"
#include "repair/accept_panels.h"
#include "repair/accept_rules.h"
#include "repair/service_dialogs.h"
#include "repair/service_main.h"

namespace repair {
namespace {

// Compared as a whole with the question the prompter recorded, so a change of the form's wording
// has to be made here too.
constexpr const char* kPhoneCutShort =
    "У полі «Телефон» неповний номер: потрібні +38 і десять цифр. Якщо номера немає, залиште поле порожнім.";

// Runs the main form with its real dialogs and scripted answers. A test registers its answers
// first and then triggers the action; the action blocks in the modal runner until an answer has
// closed the dialog, and the test goes on to check the tables and the recorded questions.
class ServiceDeskTest : public common::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The address is set before the main form is made. The tests count on it being desk 4.
    setenv("TORNEL_SUBSTIP", "192.168.1.23", 1);
    main_ = std::make_unique<TfrmServiceMain>(Place());
    main_->FormCreate();
    const std::unique_ptr<common::TAppSettings> defaults = main_->BuildDefaultSettings();
    main_->CustomizeDefaultConfig(*defaults);
    // The defaults are saved before LoadSettingsManager, so that loading finds a stored
    // configuration.
    main_->SaveSettingsBlock("default", "", defaults->ToSerializedString());
    main_->LoadSettingsManager();
    dialogs_ = CreateServiceDialogs(*main_);
    // A fixed result takes the place of this login dialog, so it needs no handler in the tests.
    main_->SetLoginDialog([] { return TRepairConfirm{2, 3}; });
    // Each dialog is shown for real and answered by the newest handler of its class.
    main_->SetModalRunner([this](QDialog& dialog) {
      bool answered = false;
      // The timer fires once exec() below runs its event loop, so the handler meets a dialog that
      // is already shown. Calling the handler before exec() would act on a hidden one.
      QTimer::singleShot(0, &dialog, [&] {
        // A handler may add handlers for the dialogs its own dialog opens.
        const std::vector<std::function<bool(QDialog&)>> handlers = handlers_;
        // The copy is what makes this loop valid: Answer inserts into handlers_, which would
        // invalidate the iterators of a loop over the member itself.
        for (const auto& handler : handlers) {
          if (handler(dialog)) {
            answered = true;
            break;
          }
        }
        // A dialog that its answer left open, for instance after a refused OK, is cancelled here;
        // otherwise exec() would never return and the test would hang.
        if (dialog.isVisible()) {
          dialog.reject();
        }
      });
      const bool accepted = dialog.exec() == QDialog::Accepted;
      // A dialog that no handler claimed has been cancelled by now, but it still fails the test,
      // so an unexpected dialog does not go unnoticed.
      EXPECT_TRUE(answered) << "no answer for " << dialog.metaObject()->className();
      return accepted;
    });
    // As at the program's start.
    dialogs_->dlgIncRepair->BookmarksRestore();
    main_->Login();
    repair_ = main_->Repair();
    ASSERT_NE(repair_, nullptr);
  }
  void TearDown() override {
    // The dialogs were created from *main_, so they go before it, and the base class clears up
    // last.
    dialogs_.reset();
    main_.reset();
    ProgramTest::TearDown();
  }

  // Registers an answer for dialogs of one class. It stays for the rest of the test, and a newer
  // one goes in front of it. The cast also accepts derived classes, so an answer for
  // common::TdlgLogin would claim the dialogs built on it, such as TdlgSubmitRepair, if it were
  // the newest.
  template <class Dialog>
  void Answer(std::function<void(Dialog&)> answer) {
    handlers_.insert(handlers_.begin(), [answer](QDialog& dialog) {
      auto* typed = qobject_cast<Dialog*>(&dialog);
      if (typed == nullptr) {
        return false;
      }
      answer(*typed);
      return true;
    });
  }
  // Works for the closing dialogs too, since they can be passed as a common::TdlgLogin.
  static void LogIn(common::TdlgLogin& dialog, const char* user, const char* password) {
    dialog.edtUsername()->setText(QString::fromUtf8(user));
    dialog.edtPassword()->setText(QString::fromUtf8(password));
    dialog.btnOK()->click();
  }
  // setText sends no key event, so the release of the last letter is sent by hand for the code
  // that reacts to typing.
  static void Type(QLineEdit& edit, const QString& text) {
    edit.setFocus();
    edit.setText(text);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, text.right(1));
    QCoreApplication::sendEvent(&edit, &release);
  }
  fb::Value Query(const std::string& sql) {
    fb::Transaction t(db_, fb::TransactionParams::ReadCommitted());
    fb::Statement s(t, sql);
    s.Execute();
    return s.Fetch() ? s.Get(std::size_t{0}) : fb::Value();
  }
  // NULL, a missing row and an empty string all come back as "", so a test that has to tell them
  // apart must use Query.
  std::string Text(const std::string& sql) {
    const fb::Value value = Query(sql);
    return value.IsNull() ? std::string() : value.AsString();
  }
  // The commit is needed because read-committed transactions elsewhere see nothing of the change
  // before it.
  void Exec(const std::string& sql) {
    fb::Transaction t(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement(t, sql).Execute();
    t.Commit();
  }
  // Relies on new orders getting higher ids than the old ones, so the maximum is the order just
  // accepted.
  int NewestOrder() { return static_cast<int>(Query("select max(id) from int_repair").AsInt64()); }

  std::unique_ptr<TfrmServiceMain> main_;
  std::unique_ptr<TServiceDialogs> dialogs_;
  std::vector<std::function<bool(QDialog&)>> handlers_;
  // Obtained from main_ in SetUp and not owned here; TearDown leaves it unused once main_ is gone.
  TfrmRepair* repair_ = nullptr;
};

TEST_F(ServiceDeskTest, AnItemIsAcceptedWithItsCompletenessAndAnEarlierOrderOffered) {
  bool offered = false;
  QString shown_phone;
  Answer<TdlgIncRepair>([&](TdlgIncRepair& form) {
    // The bookmark of the desk picks the goods.
    const std::vector<QPushButton*> bookmarks = form.Bookmarks().Buttons();
    // The desk starts with one bookmark, for goods 3001.
    ASSERT_EQ(bookmarks.size(), 1u);
    bookmarks.front()->click();
    EXPECT_EQ(form.TovarID(), 3001);
    // A second bookmark, then the first removed by a right click: the second closes the gap.
    form.SetTovarID(3002);
    // The answer is queued before the call, because the question is asked and answered inside it.
    // The removal below works the same way.
    prompter_->Queue(gui::Answer::kYes);
    form.AddBookmark();
    ASSERT_EQ(form.Bookmarks().Buttons().size(), 2u);
    prompter_->Queue(gui::Answer::kYes);
    QMouseEvent right(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bookmarks.front(), &right);
    // The buttons are fetched again, since the earlier list still describes the state before the
    // removal.
    const std::vector<QPushButton*> left = form.Bookmarks().Buttons();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front()->toolTip(), QStringLiteral("Планшет Вега 10"));
    const QPushButton* add = form.Bookmarks().btnAddBookmark();
    // One pixel below the add button is the first place, so the remaining bookmark has moved up.
    EXPECT_EQ(left.front()->y(), add->y() + add->height() + 1);
    form.SetTovarID(3001);
    // Five letters of the name offer nothing; the sixth offers the client's earlier order.
    QLineEdit& owner = *form.Edit(QStringLiteral("edtOwner"));
    Type(owner, QStringLiteral("ірина"));
    EXPECT_TRUE(form.EarlierOrders().isHidden());
    // The text has seven characters, but six letters without the blank. It is in lower case and
    // still finds "Ірина Шевченко".
    Type(owner, QStringLiteral("ірина ш"));
    offered = !form.EarlierOrders().isHidden();
    EXPECT_EQ(form.EarlierOrders().egrPredictions()->ShownColumns().size(), 12u) << "all but the three ids";
    EXPECT_EQ(form.findChild<gui::DataGrid*>(QStringLiteral("edbTovarList"))->ShownColumns().size(), 2u)
        << "name and price";
    form.TakeEarlierOrder();
    shown_phone = form.Edit(QStringLiteral("mdtPhone"))->text();
    // There is no box for the headphones, so they are lost, and the other two are stored in the
    // order of the boxes: charger first, then case.
    form.SetComplect(QStringLiteral("Чохол,Зарядний пристрій,Навушники"));
    form.Edit(QStringLiteral("edtDefect"))->setText(QStringLiteral("Не тримає заряд"));
    // The first entry of the list is stored as priority 1, not 0.
    form.cmbPriority()->setCurrentIndex(0);
    form.btnOK()->click();
  });
  // The whole answer above runs inside this call, which returns after the form has closed; the
  // captured values are valid from here on.
  repair_->NewRepair();
  EXPECT_TRUE(offered);
  EXPECT_EQ(shown_phone, QStringLiteral("+38 (050) 123-45-67"));
  const std::string id = std::to_string(NewestOrder());
  EXPECT_EQ(Text("select client_name from int_repair where id = " + id), "Ірина Шевченко");
  EXPECT_EQ(Text("select client_phone from int_repair where id = " + id), "+380501234567");
  // The boxes in their own order; a text without a box is left out.
  EXPECT_EQ(Text("select complectation from int_repair where id = " + id), "Зарядний пристрій,Чохол");
  EXPECT_EQ(Query("select priority from int_repair where id = " + id).AsInt64(), 1);
  // Removing the bookmark of 3001 and adding that of 3002 must both have reached the table, so
  // 3002 alone is left for desk 4.
  EXPECT_EQ(Query("select list(tovar_id) from s_favourites where cashdesk_id = 4").AsString(), "3002");
}

TEST_F(ServiceDeskTest, TheFormStaysOpenOnTheFieldAnOrderCannotGoWithout) {
  const int before = NewestOrder();
  QString field;
  Answer<TdlgIncRepair>([&](TdlgIncRepair& form) {
    form.SetTovarID(3002);
    form.Edit(QStringLiteral("edtOwner"))->setText(QStringLiteral("Олег Ткаченко"));
    form.Edit(QStringLiteral("edtDefect"))->setText(QStringLiteral("Не заряджається"));
    form.Edit(QStringLiteral("mdtPhone"))->setText(QStringLiteral("067"));
    form.btnOK()->click();
    // OK was refused, so the form is still open. The answer does not close it; the modal runner
    // cancels it afterwards, and no order is stored.
    EXPECT_TRUE(form.isVisible());
    // The form's own focus widget is asked, which does not depend on the window being the active
    // one.
    if (QWidget* focus = form.focusWidget()) {
      field = focus->objectName();
    }
  });
  // Answers the message about the phone, which comes up while NewRepair is running.
  prompter_->Queue(gui::Answer::kOk);
  repair_->NewRepair();
  EXPECT_EQ(field, QStringLiteral("mdtPhone"));
  ASSERT_FALSE(prompter_->asked().empty());
  EXPECT_EQ(prompter_->asked().back().question.text.toStdString(), kPhoneCutShort);
  EXPECT_EQ(NewestOrder(), before);
}

// A click anywhere in the phone's mask, as the clerk taps the field, types from the first blank: a
// click past the blanks took no digit.
TEST_F(ServiceDeskTest, AClickedPhoneTakesTheDigitsTyped) {
  QString typed;
  Answer<TdlgIncRepair>([&](TdlgIncRepair& form) {
    QLineEdit& phone = *form.Edit(QStringLiteral("mdtPhone"));
    // Four pixels from the right edge lies behind the mask's last blank, where a click would leave
    // the cursor with no place for a digit.
    QTest::mouseClick(&phone, Qt::LeftButton, Qt::NoModifier, QPoint(phone.width() - 4, phone.height() / 2));
    QTest::keyClicks(&phone, QStringLiteral("067"));
    // The second click comes after three digits, so typing has to go on at the fourth blank and
    // not start over: 067 and then 1234567.
    QTest::mouseClick(&phone, Qt::LeftButton, Qt::NoModifier, QPoint(phone.width() - 4, phone.height() / 2));
    QTest::keyClicks(&phone, QStringLiteral("1234567"));
    typed = phone.text();
    form.reject();
  });
  repair_->NewRepair();
  EXPECT_EQ(typed.toStdString(), "+38 (067) 123-45-67");
}

// The phone as the clerk types it into its mask: a number with a digit missing is refused on its
// field, none at all is allowed, a whole one is stored as "+38" and ten digits.
TEST_F(ServiceDeskTest, APhoneIsWholeOrEmpty) {
  struct Case {
    const char* typed;
    const char* stored;  // nullptr: refused
  };
  // Nine digits are refused, none are stored as an empty phone, and ten are stored behind "+38".
  const Case cases[] = {{"067123456", nullptr}, {"", ""}, {"0671234567", "+380671234567"}};
  for (const Case& c : cases) {
    const int before = NewestOrder();
    bool stayed = false;
    QString focus;
    // The answers of earlier rounds stay registered and refer to variables of rounds that are
    // over. They do not run, because the newest answer comes first and claims the form.
    Answer<TdlgIncRepair>([&](TdlgIncRepair& form) {
      form.SetTovarID(3002);
      form.Edit(QStringLiteral("edtOwner"))->setText(QStringLiteral("Олег Ткаченко"));
      form.Edit(QStringLiteral("edtDefect"))->setText(QStringLiteral("Не заряджається"));
      QLineEdit& phone = *form.Edit(QStringLiteral("mdtPhone"));
      phone.setFocus();
      // Puts the cursor at the start without selecting, so the keys fill the mask from its first
      // blank.
      phone.home(false);
      QTest::keyClicks(&phone, QString::fromUtf8(c.typed));
      form.btnOK()->click();
      stayed = form.isVisible();
      focus = form.focusWidget() != nullptr ? form.focusWidget()->objectName() : QString();
      if (stayed) {
        form.reject();
      }
    });
    // The prompter keeps its questions across the rounds, so a round is judged by how many were
    // added.
    const std::size_t asked = prompter_->asked().size();
    if (c.stored == nullptr) {
      // Queued for the refused number alone; in the other rounds the form is expected to close
      // without the message, and the answer would be left over.
      prompter_->Queue(gui::Answer::kOk);
    }
    repair_->NewRepair();
    if (c.stored == nullptr) {
      EXPECT_TRUE(stayed) << c.typed;
      EXPECT_EQ(focus, QStringLiteral("mdtPhone")) << c.typed;
      ASSERT_EQ(prompter_->asked().size(), asked + 1) << c.typed;
      EXPECT_EQ(prompter_->asked().back().question.text.toStdString(), kPhoneCutShort) << c.typed;
      EXPECT_EQ(NewestOrder(), before) << c.typed;
    } else {
      EXPECT_FALSE(stayed) << c.typed;
      ASSERT_EQ(NewestOrder(), before + 1) << c.typed;
      EXPECT_EQ(Text("select client_phone from int_repair where id = " + std::to_string(NewestOrder())),
                c.stored)
          << c.typed;
    }
  }
}

TEST_F(ServiceDeskTest, TheFormsLabelsAreUkrainian) {
  QString cloud;
  Answer<TdlgIncRepair>([&](TdlgIncRepair& form) {
    QLineEdit* edit = form.Edit(QStringLiteral("edtCloudID"));
    ASSERT_NE(edit, nullptr);
    // The form may have several such layouts. One that does not hold the field gives no label, the
    // cast of null stays null, and the search goes on.
    for (const QFormLayout* layout : form.findChildren<QFormLayout*>()) {
      if (const auto* label = qobject_cast<QLabel*>(layout->labelForField(edit))) {
        cloud = label->text();
      }
    }
    form.reject();
  });
  repair_->NewRepair();
  EXPECT_EQ(cloud.toStdString(), "Обліковий запис (iCloud, Google тощо)");
}

TEST_F(ServiceDeskTest, ASerialBroughtAgainFillsTheFormAndGoodsLeaveTheRepairList) {
  std::vector<QColor> colours;
  Answer<TdlgIncRepair>([&](TdlgIncRepair& form) {
    QLineEdit& serial = *form.Edit(QStringLiteral("edtSerial"));
    // The default configuration wants serials of 15 characters.
    for (const int length : {14, 15, 16}) {
      serial.setText(QString(length, QLatin1Char('7')));
      // The colour is read after each text: red for 14 characters, black for 15 and red again for
      // 16.
      colours.push_back(serial.palette().color(QPalette::Text));
    }
    // Brought again without a serial: said, and the box goes off.
    serial.clear();
    // With no serial there is nothing to look up: the form asks for one, and the box that was just
    // ticked is cleared again.
    form.chbRepeat()->click();
    EXPECT_FALSE(form.TovarRepeat());
    serial.setText(QStringLiteral("NX1-000456"));
    form.Edit(QStringLiteral("edtDefect"))->setText(QStringLiteral("old text"));
    // Now the serial belongs to an earlier order, whose goods, defect and client replace what the
    // form holds, including "old text".
    form.chbRepeat()->click();
    EXPECT_EQ(form.TovarID(), 3001);
    EXPECT_EQ(form.Edit(QStringLiteral("edtDefect"))->text(), QStringLiteral("Швидко сідає батарея"));
    EXPECT_EQ(form.Edit(QStringLiteral("edtOwner"))->text(), QStringLiteral("Марія Коваленко"));
    EXPECT_EQ(form.TovarOwnerPhone(), QString()) << "the phone is not taken";
    // Deleting a row takes the goods off the repair list; the goods stay.
    form.SetTovarID(3003);
    form.DeleteTovar();
    // Goods 3003 leave the list and two rows remain, while the query at the end still finds 3003
    // in r_tovar, with ttype 3.
    EXPECT_EQ(form.fdsTovarList().RecordCount(), 2);
  });
  // Answers the message about the missing serial, the first question of this test.
  prompter_->Queue(gui::Answer::kOk);
  repair_->NewRepair();
  EXPECT_EQ(colours, (std::vector<QColor>{QColor(255, 0, 0), QColor(Qt::black), QColor(255, 0, 0)}));
  ASSERT_FALSE(prompter_->asked().empty());
  EXPECT_EQ(prompter_->asked().front().question.text,
            QStringLiteral("Потрібно задати серійний номер виробу"));
  EXPECT_EQ(Query("select ttype from r_tovar where id = 3003").AsInt64(), 3);
}

TEST_F(ServiceDeskTest, TheDevicePasswordShowsOnlyAfterALoginWithTheRight) {
  Exec("update int_repair set client_password = '1379' where id = 2");
  // The password was changed behind the form's back, so its rows are read again before order 2 is
  // opened.
  repair_->ReloadForm();
  // EditRepair works on the current row, so the cursor has to stand on the right order first.
  ASSERT_TRUE(repair_->fdsHeaders().Locate("ID", 2));
  std::vector<QLineEdit::EchoMode> modes;
  Answer<TdlgIncRepair>([&](TdlgIncRepair& form) {
    QLineEdit& password = *form.Edit(QStringLiteral("edtPassword"));
    EXPECT_EQ(password.text(), QStringLiteral("1379"));
    modes.push_back(password.echoMode());
    auto* show = form.findChild<QPushButton*>(QStringLiteral("btnShowPassword"));
    for (const auto& [user, secret] : {std::pair{"taras", "prodavets"}, std::pair{"oksana", "kasa-2024"}}) {
      // The names are captured by value, because the loop variables end with their round. The
      // second login is registered in front of the first, so the second click is answered by
      // oksana.
      Answer<common::TdlgLogin>([user, secret](common::TdlgLogin& login) { LogIn(login, user, secret); });
      show->click();
      modes.push_back(password.echoMode());
    }
    form.reject();
  });
  repair_->EditRepair();
  // The modes are those at opening, after the login of taras and after that of oksana.
  EXPECT_EQ(modes,
            (std::vector<QLineEdit::EchoMode>{QLineEdit::Password, QLineEdit::Password, QLineEdit::Normal}))
      << "a seller may not see it, a senior cashier may";
}

TEST_F(ServiceDeskTest, RepairsCloseThroughTheirLoginDialogs) {
  ASSERT_TRUE(repair_->fdsHeaders().Locate("ID", 2));
  bool sms_first = true;
  Answer<TdlgSubmitRepair>([&](TdlgSubmitRepair& dialog) {
    sms_first = dialog.SendSMS();
    LogIn(dialog, "petro", "sklad-2024");
  });
  repair_->FinishWithSuccess();
  EXPECT_FALSE(sms_first) << "no SMS offered at the first use";
  EXPECT_TRUE(repair_->Success());
  // Comparing the two counts proves that every line of the order has master 3, whatever their
  // number.
  EXPECT_EQ(Query("select count(*) from int_repairbody where operator_id = 3 and repair_id = 2").AsInt64(),
            Query("select count(*) from int_repairbody where repair_id = 2").AsInt64());
  EXPECT_EQ(Query("select count(*) from s_logsms where sms_docid = 2").AsInt64(), 0);

  QStringList reasons;
  int chosen = -1;
  // Two rounds, because the dialog is used again: a list filled at each opening would show the
  // reason twice the second time.
  for (int round = 0; round < 2; ++round) {
    Answer<TdlgCancelRepair>([&](TdlgCancelRepair& dialog) {
      reasons.clear();
      for (int i = 0; i < dialog.cmbReason()->count(); ++i) {
        reasons << dialog.cmbReason()->itemText(i);
      }
      chosen = dialog.cmbReason()->currentIndex();
      // Unlike the success dialog above, the refusal dialog offers the SMS from the start.
      EXPECT_TRUE(dialog.SendSMS());
      LogIn(dialog, "petro", "sklad-2024");
    });
    prompter_->Queue(gui::Answer::kOk);
    repair_->FinishWithRefusal();
  }
  EXPECT_EQ(reasons, QStringList{QStringLiteral("Причина відмови у ремонті")}) << "filled once, not twice";
  EXPECT_EQ(chosen, 0);
  EXPECT_FALSE(repair_->Success());
  EXPECT_EQ(Query("select cancel_reason from int_repair where id = 2").AsInt64(), 1);
  // One message for each round of refusal; the success before them queued none.
  EXPECT_EQ(Query("select count(*) from s_logsms where sms_docid = 2").AsInt64(), 2);

  // A wrong password closes the dialog and changes nothing.
  ASSERT_TRUE(repair_->fdsHeaders().Locate("ID", 1));
  Answer<TdlgSubmitRepair>([](TdlgSubmitRepair& dialog) { LogIn(dialog, "petro", "wrong"); });
  repair_->FinishWithSuccess();
  // The login failed, so order 1 is not finished although OK was clicked.
  EXPECT_EQ(Query("select finished from int_repair where id = 1").AsInt64(), 0);
}

TEST_F(ServiceDeskTest, AHandedBackRepairIsFoundAndAcceptedAgain) {
  QString info;
  QString selected;
  Answer<TdlgSearchRepared>([&](TdlgSearchRepared& search) {
    // The serial is given in lower case and is stored as "NX1-000789", so the search has to ignore
    // case.
    search.DoSearch(QStringLiteral("nx1-000789"));
    EXPECT_EQ(search.ResultID(), 5);
    EXPECT_EQ(search.fdsContents().RecordCount(), 1);
    const auto* lines = search.findChild<gui::DataGrid*>(QStringLiteral("edbContents"));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->ShownColumns().size(), 4u) << "name, amount, price and master";
    EXPECT_EQ(lines->view()->model()->rowCount(), 1);
    selected = search.lblSelectedTovar()->text();
    info = search.lblAddInfo()->text();
    // Leads on to the acceptance form, filled from the order that was found; the next answer
    // completes that form.
    search.btnCloneRep()->click();
  });
  // Registered before the trigger, because both dialogs open in the course of it.
  Answer<TdlgIncRepair>([](TdlgIncRepair& form) {
    EXPECT_TRUE(form.TovarRepeat());
    form.Edit(QStringLiteral("edtDefect"))->setText(QStringLiteral("Знову не працює динамік"));
    form.btnOK()->click();
  });
  const int before = NewestOrder();
  main_->ToolButton(QStringLiteral("tbtSeek"))->trigger();
  EXPECT_EQ(selected, QStringLiteral("Р-5.  Стільниковий термінал Норд X1"));
  EXPECT_TRUE(info.endsWith(QStringLiteral("Ремонт завершено успішно. Пристрій видано клієнту.")))
      << info.toStdString();
  ASSERT_EQ(NewestOrder(), before + 1);
  const std::string id = std::to_string(NewestOrder());
  // The answer typed nothing but the defect, so the serial, the client and the repeat mark have to
  // come from the order that was found.
  EXPECT_EQ(Text("select tovar_serial from int_repair where id = " + id), "NX1-000789");
  EXPECT_EQ(Text("select client_name from int_repair where id = " + id), "Світлана Мороз");
  EXPECT_EQ(Query("select \"REPEAT\" from int_repair where id = " + id).AsInt64(), 1);

  // Closed with OK (a double click) the search takes nothing again.
  Answer<TdlgSearchRepared>([](TdlgSearchRepared& search) { search.accept(); });
  main_->ToolButton(QStringLiteral("tbtSeek"))->trigger();
  // No new order this time: accepting the search by itself must not lead to the acceptance form.
  EXPECT_EQ(NewestOrder(), before + 1);
}

TEST_F(ServiceDeskTest, TheDayReportCountsEveryDeskAndSumsThisDesksPayments) {
  // Handed back today: a free repair and a refusal at another desk, a paid one at this desk.
  Exec("update int_repair set cachedesk = 1, out_operator_id = 4, commited = 1 where id = 4");
  Exec("update int_repair set out_operator_id = 4, commited = 1 where id = 3");
  // With nothing left to pay on its lines, order 3 counts as handed out free of charge.
  Exec("update int_repairbody set tovar_sll = 0 where repair_id = 3");
  QString summary;
  int rows = -1;
  Answer<TdlgReport>([&](TdlgReport& report) {
    // The label counts the handed-out phones of all desks, while the rows below it are those of
    // this desk.
    summary = report.lblResults()->text();
    rows = report.fdsReport().RecordCount();
    EXPECT_EQ(report.fdsReport().FieldByName("TOVAR_CODE").AsString(), "2000000030014");
    const auto* grid = report.findChild<gui::DataGrid*>(QStringLiteral("edbReport"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->ShownColumns().size(), 6u) << "code, name, amount, receipt, paid, master";
  });
  main_->ToolButton(QStringLiteral("tbtReport"))->trigger();
  const std::string paid = Text(
      "select cast(sum(sll_price) as varchar(20)) from int_repair where commited = 1 and cachedesk = 4 and "
      "cast(out_repair_time as date) = current_date");
  // Adds up this desk's payments straight from the table, to confirm the 350 that the summary has
  // to show.
  EXPECT_EQ(paid, "350.00");
  EXPECT_EQ(rows, 2) << "orders 3 and 5 of this desk";
  // Order 5 is the paid one with 350, order 3 the free one and order 4 the refusal at desk 1. That
  // makes three handed out, and the refusal counts although its desk is another.
  EXPECT_EQ(summary, QStringLiteral("Всього за день оплачено телефонів:   \t1\r\n"
                                    "Безкоштовно видано телефонів за день:\t1\r\n"
                                    "Всього за день відхилено телефонів:  \t1\r\n"
                                    "Всього за день видано телефонів:     \t3\r\n"
                                    "Сума за день:\t\t\t\t\t350 грн."));
}

TEST_F(ServiceDeskTest, CashTakenOutIsKeptForTheDesk) {
  Answer<common::TdlgTakeMoney>([](common::TdlgTakeMoney& dialog) {
    dialog.rbnCashOut()->setChecked(true);
    dialog.edtSumm()->setText(QStringLiteral("200"));
    dialog.edeReason()->setText(QStringLiteral("Запчастини"));
    dialog.edtUser()->setText(QStringLiteral("oksana"));
    dialog.edtPassword()->setText(QStringLiteral("kasa-2024"));
    dialog.btnOK()->click();
  });
  main_->ToolButton(QStringLiteral("tbtMoney"))->trigger();
  // The sum is stored as a positive 200 and its direction in incoming, where 0 means taken out.
  // Operator 2 is the user who logged in, and a count of 1 also rules out a second entry.
  EXPECT_EQ(Query("select count(*) from m_money where destination = 'Запчастини' and incoming = 0 and "
                  "pay_summ = 200 and cachedesk = 4 and operator = 2")
                .AsInt64(),
            1);
}

TEST(AcceptRulesTest, PhonesBookmarksAndCompleteness) {
  EXPECT_EQ(MaskedPhone("+380501234567"), "+38 (050) 123-45-67");
  // The mask and the stored form have to convert into each other without loss.
  EXPECT_EQ(StoredPhone(MaskedPhone("+380501234567")), "+380501234567");
  EXPECT_EQ(MaskedPhone("0501234"), "0501234") << "any other length stays as it is";
  EXPECT_EQ(PhoneOfMask("+38 (___) ___-__-__"), "") << "nothing typed";
  // The blank keeps its place as "_" instead of being dropped, and IsWholePhone then refuses the
  // number.
  EXPECT_EQ(PhoneOfMask("+38 (067) 123-45-6_"), "+38067123456_");
  EXPECT_FALSE(IsWholePhone("+38067123456_"));
  // Ten digits without +38 are whole too, whatever blanks and dashes stand between them.
  EXPECT_TRUE(IsWholePhone("050 765-43-21"));
  EXPECT_EQ(BookmarkCaption(std::string(34, 'a')), std::string(34, 'a'));
  // The name has 38 characters; 32 are kept and three dots follow. The count is in characters, not
  // bytes, since a Cyrillic letter takes two bytes in UTF-8.
  EXPECT_EQ(BookmarkCaption("Стільниковий термінал Норд X1 (чорний)"), "Стільниковий термінал Норд X1 (ч...");
  // Seven boxes: five in the first column, the sixth and seventh at the height of the first two.
  const int h = 20;
  EXPECT_EQ(ComplectBoxPlace(1, h).left, 10);
  // For boxes 20 high this is 130. The sixth box then starts the second column at 170, level with
  // the first box.
  EXPECT_EQ(ComplectBoxPlace(5, h).top, 5 + 5 * 25);
  EXPECT_EQ(ComplectBoxPlace(6, h).left, 170);
  EXPECT_EQ(ComplectBoxPlace(6, h).top, ComplectBoxPlace(1, h).top);
  EXPECT_EQ(ComplectBoxPlace(7, h).top, ComplectBoxPlace(2, h).top);
  EXPECT_EQ(SplitComplect("Чохол,Зарядний пристрій"),
            (std::vector<std::string>{"Чохол", "Зарядний пристрій"}));
  // An empty text gives an empty list and not a list with one empty entry.
  EXPECT_TRUE(SplitComplect("").empty());
}

}  // namespace
}  // namespace repair
