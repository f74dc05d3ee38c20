/*
 * Tests mass mailing and the SMS queue, from the text helpers up to the database. The first tests
 * need no database: they check message texts, phone numbers, message counts, amounts and a mail
 * run with a fake sender. The fixture then works on a shop database, where a selection puts
 * clients into the queue and sending turns the queue into outbox rows. Each write is committed
 * before Rows() reads it back.
 */
#include <gtest/gtest.h>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "shop_database.h"
#include "temp_database.h"
#include "warehouse/clients/mass_send.h"

namespace warehouse {
namespace {

TEST(MassSendTexts, TheLastDigitChoosesTheWordForLetters) {
  const std::pair<int, const char*> cases[] = {
      {1, "Надіслано 1 лист"},    {11, "Надіслано 11 лист"},   {21, "Надіслано 21 лист"},
      {22, "Надіслано 22 листи"}, {4, "Надіслано 4 листи"},    {25, "Надіслано 25 листів"},
      {0, "Надіслано 0 листів"},  {10, "Надіслано 10 листів"},
  };
  for (const auto& [count, text] : cases) {
    EXPECT_EQ(LettersSentText(count), text) << count;
  }
}

// Only the digits matter: ten beginning with 0 get 38 in front, eleven beginning with 80 get 3.
// Nine digits, as in 067 123 45 6, or thirteen, as in the last case, give no number.
TEST(MassSendTexts, PhonesBecomeTwelveDigitNumbersOrNothing) {
  const std::pair<const char*, const char*> cases[] = {
      {"(067) 123-45-67", "380671234567"},
      {"+38 067 123 45 67", "380671234567"},
      {"80671234567", "380671234567"},
      {"067 123 45 6", ""},
      {"", ""},
      {"+1 (555) 123-4567-89", ""},
  };
  for (const auto& [phone, number] : cases) {
    EXPECT_EQ(SmsNumberOf(phone).value_or(""), number) << phone;
  }
}

// Each client costs length / 70 + 1 messages in whole numbers. For 142 that is 3, times 3 clients
// makes 9; a length of exactly 70 already costs 2.
TEST(MassSendTexts, MessagesAreCountedPerSeventyCharactersBegunForEachClient) {
  EXPECT_EQ(SmsMessageCount(142, 3), 9) << "140 characters and the line break";
  EXPECT_EQ(SmsMessageCount(69, 2), 2);
  EXPECT_EQ(SmsMessageCount(70, 1), 2);
  EXPECT_EQ(SmsMessageCount(12, 0), 0);
  EXPECT_EQ(SmsCountText(142, 9),
            "У вашому повідомленні 142 символів. Ви збираєтесь відправити 9 повідомлень.");
}

// Spaces, also non-breaking ones, are dropped and a comma becomes a dot. The result stays text, so
// 1234.50 keeps its last zero; a second separator makes the amount invalid.
TEST(MassSendTexts, AmountsAreReadInEitherNotation) {
  const std::pair<const char*, const char*> cases[] = {
      {"1 234,50", "1234.50"},
      {"1\u00A0000", "1000"},
      {"99.9", "99.9"},
      {"12,3,4", ""},
      {"abc", ""},
      {"", ""},
  };
  for (const auto& [text, amount] : cases) {
    EXPECT_EQ(AmountOf(text).value_or(""), amount) << text;
  }
}

TEST(MassMail, ARefusedLoginStopsTheRunAndEveryFailureIsNamed) {
  const std::vector<TMailRecipient> recipients{{1, "a@x.example"}, {2, "bad@x.example"}, {3, "c@x.example"}};
  std::vector<std::int64_t> tried;
  // The sender returns an empty string for success and the server's answer for a failure. A
  // refused address is recorded and the run goes on to recipient 3.
  const TMassMailResult partly = SendToEach(recipients, [&](const TMailRecipient& to) {
    tried.push_back(to.id);
    return to.id == 2 ? std::string("550 5.1.1 no such user") : std::string();
  });
  EXPECT_EQ(partly.sent, (std::vector<std::int64_t>{1, 3}));
  ASSERT_EQ(partly.failed.size(), 1u);
  EXPECT_FALSE(partly.login_refused);
  EXPECT_EQ(MassMailReport(partly),
            "Надіслано 2 листи.\nНе надіслано:\nbad@x.example: 550 5.1.1 no such user");

  // The list is shared by both senders through the reference capture, so the first run's ids must
  // go.
  tried.clear();
  const TMassMailResult refused = SendToEach(recipients, [&](const TMailRecipient& to) {
    tried.push_back(to.id);
    // The answer 535 counts as a refused login, unlike the 550 above, which concerned one address.
    return std::string("535 authentication failed");
  });
  EXPECT_EQ(tried, std::vector<std::int64_t>{1}) << "nothing after a refused login";
  EXPECT_TRUE(refused.login_refused);
  EXPECT_TRUE(refused.sent.empty());
  EXPECT_NE(MassMailReport(refused).find("розсилку зупинено"), std::string::npos);
}

class SmsQueueTest : public ::testing::Test {
 protected:
  void Run(const std::string& sql) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate(sql);
    write.Commit();
  }
  std::vector<std::string> Rows(const std::string& sql) { return testsupport::QueryRows(shop_.path(), sql); }
  // Empties the queue first, so the returned clients come from this selection alone and not from
  // an earlier one.
  std::vector<std::string> Queued(const TSmsSelection& selection) {
    Run("delete from S_SMSQUEUE");
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    QueueClientsBySelection(write, selection);
    write.Commit();
    return Rows("select CLIENT_ID from S_SMSQUEUE order by CLIENT_ID");
  }

  testsupport::ShopDatabase shop_;
  // The character set is named because the Cyrillic message text is written through this
  // attachment.
  fb::Attachment db_ = shop_.Attach("UTF8");
};

TEST_F(SmsQueueTest, TheSelectionQueuesBuyersThatMeetEveryTickedCriterion) {
  // Client 18 bought once, in 2025; client 17 in December 2026; 19 has a memorable date but no check.
  Run("insert into OUT_CHECK (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_DATE, DOC_TIME, OPERATOR, STORAGE, "
      "CACHEDESK, PAY_FORM) values (7001, 1, 18, '2025-06-01', '10:00:00', 2, 1, 1, 1)");
  Run("update R_CONTRAGENTS set MEM_DATE = '1990-05-20' where ID = 19");
  // Returns the sum as text, the form the selection takes; a client without checks gives 0.
  const auto sum_of = [&](int client) {
    return Rows("select coalesce(sum(SLL_SUMM), 0) from OUT_CHECK where EXT_CONTRAGENT = " +
                std::to_string(client))
        .at(0);
  };

  TSmsSelection may;
  // Only day and month are compared with the range: the date of client 19 is in 1990 and still
  // fits May 2026, so it is the lack of a check that keeps 19 out.
  may.mem_dates = std::pair{fb::Date{2026, 5, 1}, fb::Date{2026, 5, 31}};
  EXPECT_EQ(Queued(may), std::vector<std::string>{"17"}) << "19 has no sales check";

  TSmsSelection new_year;
  // The range starts later in the year than it ends, so no day can satisfy both bounds.
  new_year.mem_dates = std::pair{fb::Date{2026, 12, 20}, fb::Date{2027, 1, 10}};
  EXPECT_TRUE(Queued(new_year).empty()) << "the days of the year do not wrap";

  TSmsSelection years;
  years.mem_years = std::pair{1970, 1980};
  EXPECT_EQ(Queued(years), std::vector<std::string>{"18"});

  TSmsSelection recent;
  recent.purchase_after = fb::Date{2026, 1, 1};
  EXPECT_EQ(Queued(recent), (std::vector<std::string>{"3", "17"}));

  // Copies the purchase criterion and adds the years. Clients 3 and 17 pass the first, and only 17
  // passes both.
  TSmsSelection both = recent;
  both.mem_years = std::pair{1980, 1990};
  EXPECT_EQ(Queued(both), std::vector<std::string>{"17"});

  TSmsSelection big;
  // The limit is exactly what client 18 has bought, which tests the boundary.
  big.purchase_sum = sum_of(18);
  const std::vector<std::string> above = Queued(big);
  EXPECT_EQ(std::count(above.begin(), above.end(), "18"), 0) << "greater than, not equal";
}

TEST_F(SmsQueueTest, SendingWritesOneOutboxRowPerValidNumberAndKeepsTheQueue) {
  Run("update R_CONTRAGENTS set PHONE = '(067) 123-45-67' where ID = 17");
  // Six digits make no valid number, so client 18 gets no message. Client 19 keeps the phone from
  // the demo data.
  Run("update R_CONTRAGENTS set PHONE = '123-45-6' where ID = 18");
  Run("insert into S_SMSQUEUE (ID, CLIENT_ID) values (1, 17)");
  Run("insert into S_SMSQUEUE (ID, CLIENT_ID) values (2, 18)");
  Run("insert into S_SMSQUEUE (ID, CLIENT_ID) values (3, 19)");
  // The outbox may already hold rows, so the test checks the growth by 2 rather than a total.
  const auto before = Rows("select count(*) from S_LOGSMS").at(0);
  fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
  EXPECT_EQ(SendSmsQueue(write, "Знижки до -20% у суботу!"), 2);
  write.Commit();
  // Newest first: the row of client 19, queued last, comes before that of client 17.
  EXPECT_EQ(Rows("select SMS_NUMBER, SMS_TEXT from S_LOGSMS where ID > 0 order by ID desc rows 2"),
            (std::vector<std::string>{"380955556677|Знижки до -20% у суботу!",
                                      "380671234567|Знижки до -20% у суботу!"}));
  EXPECT_EQ(std::stoi(Rows("select count(*) from S_LOGSMS").at(0)), std::stoi(before) + 2);
  // Even the client without a valid number stays queued, so sending again would write the same
  // messages once more.
  EXPECT_EQ(Rows("select count(*) from S_SMSQUEUE").at(0), "3");
}

}  // namespace
}  // namespace warehouse
