/*
 * Tests what a program needs from the shop database when it starts and while it runs: describing a
 * failed opening, reading facts about the shop, checking logins, loading settings by address or
 * user, and handling tokens, messages, SMS rows and error texts. Tests on ShopTest work on a
 * database of their own, where Execute commits each change at once and Count reads the outcome in
 * another transaction. The remaining tests check helpers that need no shop, most of them on plain
 * text. Expected ids, rights and names come from the demo data, so a change there has to be
 * followed here.
 */
#include <gtest/gtest.h>

#include "base/numbers/string_convert.h"

#include "common/core/program/database_facts.h"
#include "common/core/program/main_services.h"
#include "common/core/program/start_failure.h"
#include "common/core/settings/app_settings.h"
#include "common/core/settings/host_settings.h"
#include "common/core/settings/settings_blocks.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "shop_database.h"

namespace common {
namespace {

// googletest builds a new fixture for every test, so rows and locks left by one test do not reach
// another. db_ is initialised from shop_ and must stay declared after it.
class ShopTest : public ::testing::Test {
 protected:
  // Committed before it returns, so a transaction or login that runs afterwards sees the change.
  void Execute(std::string_view sql) {
    fb::Transaction transaction(db_, fb::TransactionParams::WriteReadCommitted());
    transaction.ExecuteImmediate(sql);
    transaction.Commit();
  }
  // Takes the first column of the first row without looking at the result of Fetch, so the query
  // must return a row. A count without "group by" returns one even when nothing matches.
  std::int64_t Count(std::string_view sql) {
    fb::Transaction transaction(db_, fb::TransactionParams::ReadCommitted());
    fb::Statement statement(transaction, sql);
    statement.Execute();
    statement.Fetch();
    return statement.Get(0).AsInt64();
  }

  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
};

TEST(DatabaseFacts, UuidPrefixIsTheFirstEightReversed) {
  // The first eight characters, 5f3a9c2e, are read backwards as e2c9a3f5. A text shorter than
  // eight is reversed whole.
  EXPECT_EQ(DatabaseUUID8("5f3a9c2e-81d4-4b7a-9e60-2c1d7b84a913"), "e2c9a3f5");
  EXPECT_EQ(DatabaseUUID8("abc"), "cba");
  // The slash and the number after it are cut off; an address without a slash passes unchanged.
  EXPECT_EQ(CutClientAddress("192.168.1.21/50312"), "192.168.1.21");
  EXPECT_EQ(CutClientAddress("192.168.1.21"), "192.168.1.21");
}

TEST_F(ShopTest, DatabaseFactsOfTheDemoShop) {
  fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
  EXPECT_EQ(ReadDoctypesCount(read), 46);
  EXPECT_EQ(ReadClientAddress(read), "");  // the embedded engine reports none
  EXPECT_EQ(ReadDatabaseIdentity(read).uuid, "5f3a9c2e-81d4-4b7a-9e60-2c1d7b84a913");
  EXPECT_EQ(ReadDatabaseInfoText(read), "База даних: Крамниця \"Затишок\". Версія: 1.0. Білд: 1");
  EXPECT_EQ(ReadAccountingMethod(read), 3);  // the demo prefers the last price
}

TEST_F(ShopTest, AccountingMethodTakesTheFirstSwitchStoredExactlyOnce) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> rows;
    int expected;
  };
  // A key counts only when it has exactly one row, so PREFER_FIFO_PRICE stored twice is passed
  // over and PREFER_LIFO_PRICE gives 2. The value counts as well: "0" leaves a switch off, and "2"
  // for PREFER_LAST_PRICE gives 4, where the demo shop's last price gives 3. No rows at all give
  // 0.
  const Case cases[] = {
      {{}, 0},
      {{{"PREFER_FIFO_PRICE", "1"}}, 1},
      {{{"PREFER_FIFO_PRICE", "1"}, {"PREFER_FIFO_PRICE", "1"}, {"PREFER_LIFO_PRICE", "1"}}, 2},
      {{{"PREFER_LAST_PRICE", "2"}}, 4},
      {{{"PREFER_FIFO_PRICE", "0"}, {"PREFER_MILD_PRICE", "1"}}, 5},
  };
  for (const Case& c : cases) {
    // The demo shop's own rows go too, since a second row of the same key would change the answer.
    Execute("delete from s_settings");
    for (const auto& [key, value] : c.rows) {
      Execute(std::string("insert into s_settings (key_name, key_value) values ('") + key + "', '" + value +
              "')");
    }
    fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
    EXPECT_EQ(ReadAccountingMethod(read), c.expected) << c.rows.size();
  }
}

TEST_F(ShopTest, LoginUserChecksSaltedHashes) {
  struct Case {
    const char* user;
    const char* password;
    int user_id;
    int rights;
  };
  // A refused login is a row with id -1 and rights 0, not an error. The password in capitals is
  // refused, so letter case matters.
  const Case cases[] = {
      {"oksana", "kasa-2024", 2, 3},
      {"admin", "admin-demo", 1, 4},
      {"oksana", "KASA-2024", -1, 0},
      {"oksana", "", -1, 0},
      // An unknown user gets the answer of a wrong password: a login tells nothing of who exists.
      {"nobody", "kasa-2024", -1, 0},
  };
  fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
  // In Firebird EXECUTE PROCEDURE returns its single row with the execution, so Get follows
  // Execute without a Fetch.
  fb::Statement login(write, "EXECUTE PROCEDURE LOGIN_USER (?USERNAME, ?USERPASS)");
  for (const Case& c : cases) {
    login.SetParam("USERNAME", c.user);
    login.SetParam("USERPASS", c.password);
    login.Execute();
    EXPECT_EQ(login.Get("USERID").AsInt64(), c.user_id) << c.user << "/" << c.password;
    EXPECT_EQ(login.Get("RIGHTS").AsInt64(), c.rights) << c.user << "/" << c.password;
  }
  // The workers' table shows only that a password is set; the salted hashes live apart, salts differing.
  EXPECT_EQ(Count("select count(*) from r_workers where pass = '*'"),
            Count("select count(*) from r_worker_secrets where pass_hash is not null"));
  EXPECT_EQ(Count("select count(*) from r_workers where pass is not null and pass <> '*'"), 0);
  EXPECT_EQ(Count("select count(*) from r_worker_secrets where pass_hash in ('kasa-2024', 'admin-demo')"), 0);
  // In a form such as "pbkdf2-sha256$200$" 18 characters stand before the salt, so the 32
  // characters from position 19 are the salt. Four different values are expected; a salt used
  // twice would lower the count.
  EXPECT_EQ(Count("select count(distinct substring(pass_hash from 19 for 32)) from r_worker_secrets "
                  "where pass_hash is not null"),
            4);
}

TEST_F(ShopTest, WrittenPasswordsAreHashedAndStoredFormsKept) {
  Execute("update r_workers set pass = 'новий пароль' where login = 'petro'");
  // A row brought from another database keeps the stored form instead of hashing it again.
  fb::Transaction read_hash(db_, fb::TransactionParams::ReadCommitted());
  fb::Statement hash(read_hash, "select pass_hash from r_worker_secrets where worker_id = 3");
  hash.Execute();
  ASSERT_TRUE(hash.Fetch());
  // The stored text, salt and count included, is what the next insert writes as a password.
  const std::string stored = hash.Get(0).AsString();
  read_hash.Commit();
  Execute("insert into r_workers (name, rights, login, pass) values ('Копія', 1, 'petro2', '" + stored +
          "')");
  // Writing the row again, its marker included, keeps the password.
  Execute("update r_workers set phone = '+380670000000', pass = pass where login = 'petro'");
  fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
  fb::Statement login(write, "EXECUTE PROCEDURE LOGIN_USER (?USERNAME, ?USERPASS)");
  // petro2 never had this password written as plain text. It can log in only if the copied form
  // was stored as it was; hashed a second time, it would match nothing.
  for (const char* user : {"petro", "petro2"}) {
    login.SetParam("USERNAME", user);
    login.SetParam("USERPASS", "новий пароль");
    login.Execute();
    EXPECT_GT(login.Get("RIGHTS").AsInt64(), 0) << user;
  }
  // An empty value removes the password.
  Execute("update r_workers set pass = '' where login = 'petro2'");
  // The login transaction has stayed open while the update committed in another one; read
  // committed lets the next execution see it. USERPASS still holds the right password from the
  // loop, so the refusal is due to the removed password alone.
  login.SetParam("USERNAME", "petro2");
  login.Execute();
  EXPECT_EQ(login.Get("RIGHTS").AsInt64(), 0);
}

// A new or changed password takes the raised iteration count of a new shop; a hash stored with the
// old count of 200 still checks.
TEST_F(ShopTest, NewPasswordsTakeTheRaisedCountAndOldHashesStillCheck) {
  Execute("update r_workers set pass = 'новий пароль' where login = 'petro'");
  // Worker 3 is petro. The stored text names the algorithm and then the iteration count, so each
  // hash carries the count it has to be checked with: 1500 here and 200 for the older one inserted
  // below.
  EXPECT_EQ(Count("select count(*) from r_worker_secrets where worker_id = 3 and pass_hash starting with "
                  "'pbkdf2-sha256$1500$'"),
            1);
  // Made outside the database, as an older version stored it.
  Execute(
      "insert into r_workers (name, rights, login, pass) values ('Стара', 2, 'stara', "
      "'pbkdf2-sha256$200$00112233445566778899aabbccddeeff$"
      "6102960096fab23f7c40cc32bbecb10f724d86ecd64445da9f0cf8258816f985')");
  fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
  fb::Statement login(write, "EXECUTE PROCEDURE LOGIN_USER (?USERNAME, ?USERPASS)");
  for (const auto& [user, password] :
       {std::pair{"petro", "новий пароль"}, std::pair{"stara", "стара-2019"}}) {
    login.SetParam("USERNAME", user);
    login.SetParam("USERPASS", password);
    login.Execute();
    EXPECT_EQ(login.Get("RIGHTS").AsInt64(), 2) << user;
  }
}

// Repeated failures lock a login name for a while, whatever the password, and an unknown name the
// same way; a failure undone by its own transaction still counts, and a login on a read-only
// transaction, which could count nothing, is refused.
TEST_F(ShopTest, RepeatedFailuresLockTheLoginForAWhile) {
  // Three failures and five minutes keep the test short; the attempts below are counted against
  // these two numbers.
  Execute("insert into s_settings (key_name, key_value) values ('LOGIN_LOCKOUT_FAILURES', '3')");
  Execute("insert into s_settings (key_name, key_value) values ('LOGIN_LOCKOUT_MINUTES', '5')");
  // Gives "id|rights", or the text of the error when the procedure raises one, so that a wrong
  // password ("-1|0") and a lock can be told apart. Every attempt runs in a transaction of its
  // own, as separate logins do, and commit = false undoes that transaction after the answer was
  // read.
  const auto attempt = [this](const char* user, const char* password, bool commit = true) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement login(write, "EXECUTE PROCEDURE LOGIN_USER (?USERNAME, ?USERPASS)");
    login.SetParam("USERNAME", user);
    login.SetParam("USERPASS", password);
    try {
      login.Execute();
    } catch (const fb::Error& refused) {
      return std::string(refused.what());
    }
    const std::string answer = login.Get("USERID").AsString() + "|" + login.Get("RIGHTS").AsString();
    commit ? write.Commit() : write.Rollback();
    return answer;
  };
  EXPECT_EQ(attempt("oksana", "wrong-1"), "-1|0");
  // This attempt is rolled back and must count all the same; otherwise wrong-3 would be only the
  // second failure and the next login would succeed.
  EXPECT_EQ(attempt("oksana", "wrong-2", false), "-1|0");
  EXPECT_EQ(attempt("oksana", "wrong-3"), "-1|0");
  // The password is right this time, but three failures have been reached, so the answer is the
  // lock with its five minutes.
  const std::string locked = attempt("oksana", "kasa-2024");
  EXPECT_NE(locked.find("Забагато невдалих спроб входу. Спробуйте ще раз за 5 хв."), std::string::npos)
      << locked;
  EXPECT_EQ(attempt("petro", "sklad-2024"), "3|2") << "another login is not locked";
  // A name without a worker gets the same three refusals and then the same lock, so the answers do
  // not show whether the name exists.
  for (const char* password : {"a", "b", "c"}) {
    EXPECT_EQ(attempt("nobody", password), "-1|0");
  }
  EXPECT_NE(attempt("nobody", "d").find("Забагато невдалих спроб входу."), std::string::npos);

  // The lock ends with its minutes; a success clears the count.
  Execute("update s_login_failures set last_failure = dateadd(-6 minute to current_timestamp)");
  // The last failure was moved six minutes back, past the five of the lock, so the test need not
  // wait for it to end.
  EXPECT_EQ(attempt("oksana", "kasa-2024"), "2|3");
  // If the three earlier failures still counted, this one would bring the lock back and the right
  // password after it would be refused.
  EXPECT_EQ(attempt("oksana", "wrong-4"), "-1|0");
  EXPECT_EQ(attempt("oksana", "kasa-2024"), "2|3");

  fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
  fb::Statement login(read, "EXECUTE PROCEDURE LOGIN_USER ('oksana', 'kasa-2024')");
  EXPECT_THROW(login.Execute(), fb::Error);
}

TEST_F(ShopTest, SettingsBlocksAreKeyedByTypeNameAndParameter) {
  std::vector<std::string> log;
  // Only failures are expected to reach this handler; the log is still empty after all the
  // successful saves and loads.
  TSettingsBlocks blocks(db_, [&](const std::string& text, int) { log.push_back(text); });
  blocks.Save("app_tarvo", "user", "7", "a: 1\n");
  blocks.Save("app_vesk", "user", "7", "a: 2\n");
  blocks.Save("app_tarvo", "default", "", "d: 1\n");
  blocks.Save("app_tarvo", "default", "", "d: 2\n");  // updates in place
  blocks.Save("app_tarvo", "user", "7", "");          // empty: the row keeps its content
  // The type keeps the two programs apart: both saved a block for user 7 and each reads its own
  // text back.
  EXPECT_EQ(blocks.Load("app_tarvo", "user", "7"), "a: 1\n");
  EXPECT_EQ(blocks.Load("app_vesk", "user", "7"), "a: 2\n");
  EXPECT_EQ(blocks.Load("app_tarvo", "default", ""), "d: 2\n");
  // All three parts of the key have to match. A missing combination gives empty text and does not
  // fall back on a block with the same name and another parameter.
  EXPECT_EQ(blocks.Load("app_tarvo", "default", "7"), "");
  EXPECT_EQ(blocks.Load("app_tarvo", "user", ""), "");
  EXPECT_EQ(
      Count("select count(*) from s_blockyaml where block_type = 'app_tarvo' and block_name = 'default'"), 1);
  EXPECT_TRUE(log.empty());
  // A failing save is logged, not raised.
  Execute("alter table s_blockyaml add constraint s_blockyaml_short check (char_length(block_name) < 5)");
  // The new constraint admits block names of at most four characters and "company" has seven, so
  // the database refuses the row. Firebird does not check rows already stored when such a
  // constraint is added, so the earlier "default" block does not get in the way.
  blocks.Save("app_tarvo", "company", "", "c: 1\n");
  ASSERT_EQ(log.size(), 1u);
  // rfind with position 0 can match only at the very start, so this asks whether the line begins
  // with the text; the database's own message follows it.
  EXPECT_EQ(log[0].rfind("General error happened while saving settings: ", 0), 0u);
}

TEST_F(ShopTest, HostBlockOfTheSubstituteAddress) {
  TSettingsBlocks blocks(db_, {});
  const std::string address = EffectiveClientAddress("192.168.1.21", "");
  const auto host = TAppSettings::CreateFromString(blocks.Load("host", address, ""));
  const THostLocation location = ReadHostLocation(*host, 1);
  EXPECT_EQ(location.storage_id, 1);
  EXPECT_EQ(location.cashdesk_id, 1);
  EXPECT_EQ(location.contractor_id, 1);
  EXPECT_EQ(location.font_size, 12);
  EXPECT_EQ(blocks.Load("host", "10.9.9.9", ""), "");
  EXPECT_EQ(UnregisteredHostMessage("10.9.9.9"),
            "Адреса вашого комп'ютера (10.9.9.9) не зареєстрована в базі даних. Подальша робота програми "
            "неможлива.");
}

TEST(HostLocation, MonitorIsKeptWithinTheMonitorsPresent) {
  struct Case {
    const char* yaml;
    int monitors;
    int expected;
  };
  // Monitors are numbered from 0, so with two of them 5 comes down to 1 and with one to 0. A
  // negative number is raised to 0, and 1 of 3 is within the range and stays.
  for (const Case& c : {Case{"screen: {monitor: 5}", 2, 1}, Case{"screen: {monitor: 5}", 1, 0},
                        Case{"screen: {monitor: -3}", 2, 0}, Case{"screen: {monitor: 1}", 3, 1}}) {
    EXPECT_EQ(ReadHostLocation(*TAppSettings::CreateFromString(c.yaml), c.monitors).monitor_number,
              c.expected)
        << c.yaml << " on " << c.monitors;
  }
  // Settings without any keys still give a complete location, made of defaults.
  const THostLocation defaults = ReadHostLocation(TAppSettings(), 1);
  EXPECT_EQ(defaults.font_size, 12);
  EXPECT_EQ(defaults.syslog_port, 514);
  EXPECT_FALSE(defaults.syslog_enabled);
}

TEST_F(ShopTest, TokensAreReadOncePerRun) {
  Execute(
      "insert into s_tokens (user_id, service_name, service_url, token) values (-1, 'kelvarn', "
      "'http://127.0.0.1:7000', 'T-1')");
  TTokenCache cache;
  fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
  EXPECT_EQ(cache.GetUserToken(read, -1, "kelvarn", "http://127.0.0.1:7000"), "T-1");
  // User 5 has no row and gets an empty token; the row of user -1 does not stand in for it. The
  // empty answer goes into the cache as well.
  EXPECT_EQ(cache.GetUserToken(read, 5, "kelvarn", "http://127.0.0.1:7000"), "");
  read.Commit();
  Execute("update s_tokens set token = 'T-2'");
  Execute(
      "insert into s_tokens (user_id, service_name, service_url, token) values (5, 'kelvarn', "
      "'http://127.0.0.1:7000', 'U-5')");
  // This transaction can see both the changed token and the new row of user 5, so the old answers
  // can come only from the cache. A new token takes effect with a new TTokenCache.
  fb::Transaction again(db_, fb::TransactionParams::ReadCommitted());
  EXPECT_EQ(cache.GetUserToken(again, -1, "kelvarn", "http://127.0.0.1:7000"), "T-1");
  EXPECT_EQ(cache.GetUserToken(again, 5, "kelvarn", "http://127.0.0.1:7000"), "");  // empty stays cached
}

TEST_F(ShopTest, DatabaseMessagesAfterThePreviousId) {
  fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
  // Taken before the test inserts anything: messages with a higher id count as new.
  const std::int64_t start = ReadMessagesGenerator(read);
  read.Commit();
  Execute("insert into s_messages (text) values ('')");
  Execute("insert into s_messages (text) values (' ')");
  fb::Transaction second(db_, fb::TransactionParams::ReadCommitted());
  // Texts that are empty or only spaces are left out, so two new rows still give nothing to show.
  EXPECT_EQ(CollectDatabaseMessages(second, start, ReadMessagesGenerator(second)), "");
  second.Commit();
  Execute("insert into s_messages (text) values ('Переоцінка о 18:00')");
  Execute("insert into s_messages (text) values ('Оновіть програму')");
  fb::Transaction third(db_, fb::TransactionParams::ReadCommitted());
  // start has not moved, so the range covers all four rows. The two blank ones leave no gap, and
  // the others follow in order of id with an empty line between them.
  EXPECT_EQ(CollectDatabaseMessages(third, start, ReadMessagesGenerator(third)),
            "Переоцінка о 18:00\r\n\r\nОновіть програму");
}

TEST(SmsNumbers, CleanedThenJudgedByLength) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  // Spaces and hyphens are removed, then the length decides: ten digits from 0 get "+38" in front,
  // eleven from 80 get "+3" and twelve from 380 get "+". Nine digits are too few and the number is
  // dropped, as are the empty pieces between separators.
  const Case cases[] = {
      {"067 123-45-67, 380501112233", {"+380671234567", "+380501112233"}},
      {"0671234567;", {"+380671234567"}},
      {"80671234567", {"+380671234567"}},
      {"067123456,,", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SmsPhoneNumbers(c.text), c.expected) << c.text;
  }
}

TEST_F(ShopTest, LogSmsWritesOneRowPerNumber) {
  // Of the three pieces "12" is too short to be a number, so two rows are written. The first
  // number is stored in its cleaned form.
  LogSMS(db_, 2, 501, "Ваш ремонт готовий", "067 123-45-67, 380501112233, 12");
  EXPECT_EQ(Count("select count(*) from s_logsms where sms_type = 2 and sms_docid = 501"), 2);
  EXPECT_EQ(Count("select count(*) from s_logsms where sms_number = '+380671234567'"), 1);
}

TEST(Services, AllowedAndDocumentCodesAndErrorText) {
  EXPECT_TRUE(AllowedPermits("", 1));
  EXPECT_TRUE(AllowedPermits("all", 1));
  EXPECT_FALSE(AllowedNeedsLogin("all"));
  EXPECT_TRUE(AllowedNeedsLogin("~12~"));
  // Each id stands between its own tildes, so neither 1 nor 2 is found inside "~12~", while 7 is
  // found in "~1~~7~".
  EXPECT_TRUE(AllowedPermits("~12~", 12));
  EXPECT_FALSE(AllowedPermits("~12~", 1));
  EXPECT_FALSE(AllowedPermits("~12~", 2));
  EXPECT_TRUE(AllowedPermits("~1~~7~", 7));

  // The first two digits are one number and the rest another, each without leading zeros: "01" and
  // "00042" give 1 and 42.
  EXPECT_EQ(ParseShortDocumentCode("0100042"), std::make_pair(1, 42));
  EXPECT_EQ(ParseShortDocumentCode("2312345"), std::make_pair(23, 12345));
  // A letter among the first two digits, or nothing after them, raises an error; a code that
  // cannot be read does not turn into 0.
  EXPECT_THROW(ParseShortDocumentCode("1x00042"), base::ConvertError);
  EXPECT_THROW(ParseShortDocumentCode("01"), base::ConvertError);

  // The component is the middle part of form, component and event. A name without dots has no such
  // part and gives an empty text.
  EXPECT_EQ(RaiserComponentName("frmDIDelivery.fdsHeader.Post"), "fdsHeader");
  EXPECT_EQ(RaiserComponentName("fdsHeader"), "");

  struct Case {
    const char* message;
    const char* shown;
  };
  // The shown text starts after the last "ERROR_DYNAMIC." line, or after the exception's name, and
  // ends before the line that begins with "At"; hyphens the engine puts before a line are dropped.
  // A text of two lines keeps its break. Where nothing would be left, as when "At" follows the
  // name directly, the whole message is shown, so the user is not given an empty box.
  for (const Case& c : {
           Case{"exception 1\nERROR_DYNAMIC.\nТовар уже списано\nAt procedure X", "Товар уже списано"},
           Case{"a\r\nERROR_DYNAMIC.\r\nfirst\r\nERROR_DYNAMIC.\r\nsecond", "second"},
           Case{"violation\nERROR_DYNAMIC.", "violation\nERROR_DYNAMIC."},
           Case{"exception 3\n-E_DYNAMIC\n-ERROR_DYNAMIC.\nНемає залишку\n-At procedure 'P'",
                "Немає залишку"},
           Case{"plain error", "plain error"},
           // the shop's own exceptions show their text alone, never where the engine raised them
           Case{"exception 5\n-E_LINE_WITHOUT_CODE\n-Товар «Кефір» не має коду\n-At procedure "
                "'INC_DELIVERY_BOOK_LINE' "
                "line: 23, col: 3\nAt trigger 'INC_DELIVERY_POST' line: 5, col: 5",
                "Товар «Кефір» не має коду"},
           Case{"exception 3\n-E_DYNAMIC\n-ERROR_DYNAMIC.\nперший рядок\nдругий рядок\n-At trigger 'T'",
                "перший рядок\nдругий рядок"},
           Case{"exception 5\n-E_X\n-At procedure 'P'", "exception 5\n-E_X\n-At procedure 'P'"},
       }) {
    EXPECT_EQ(DatabaseErrorText(c.message), c.shown) << c.message;
  }
  // The name is the line after "exception 7", without its hyphen. A message of another form, such
  // as a lock conflict, has no name.
  EXPECT_EQ(DatabaseExceptionName("exception 7\n-E_STOCK_CHANGED\n-Залишок змінився"), "E_STOCK_CHANGED");
  EXPECT_EQ(DatabaseExceptionName("lock conflict on no wait transaction"), "");
}

TEST_F(ShopTest, StatusRestLine) {
  fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
  EXPECT_EQ(StatusRestText(read, "2000000000015", ""),
            "На залишку 60 шт 'Молоко 2,5% 900 г' по ціні 38,50 ₴");
  // With nothing in stock the line names the goods by the name passed in; the next check passes
  // none and gets the name stored for the code.
  EXPECT_EQ(StatusRestText(read, "2000000000022", "Хліб"), "На залишку немає товару Хліб");
  EXPECT_EQ(StatusRestText(read, "2000000000039", ""), "На залишку немає товару Кава мелена 250 г");
}

TEST(OpenFailure, ByKindOfError) {
  testsupport::TempDir dir;
  // This test does not use the ShopTest fixture, so it prepares the engine itself before the first
  // attempt to attach.
  fb::PrepareEmbeddedEngine();
  // Returns the error of a real failed attach, so that the description is tested on the codes the
  // engine itself gives. If the attach succeeds, the test is marked as failed and a plain error is
  // returned, because the lambda has to return something.
  const auto attach_error = [](const std::string& database) -> fb::Error {
    try {
      fb::Attachment::Attach(database, testsupport::TempDatabase::Params("WIN1251"));
    } catch (const fb::Error& error) {
      return error;
    }
    ADD_FAILURE() << "attached to " << database;
    return fb::Error("none");
  };
  const std::string missing = (dir.path() / "missing.fdb").string();
  const TOpenFailure unavailable = DescribeOpenFailure(attach_error(missing), missing, {});
  EXPECT_EQ(unavailable.shown, "База даних недоступна.");
  // The user sees one short sentence, while the path of the database goes only into the log.
  EXPECT_EQ(unavailable.log_lines.at(0), "Database " + missing + " unavailable");

  // The text before the colon is host and port. Nothing is expected to listen on port 1, so the
  // failure is one of the connection and not of a missing file, and the shown text differs
  // accordingly.
  const TOpenFailure no_server =
      DescribeOpenFailure(attach_error("127.0.0.1/1:shop"), "127.0.0.1/1:shop", {});
  EXPECT_EQ(no_server.shown, "Сервер недоступний.");

  // An error that is neither a missing database nor a missing server shows its own message and its
  // first code, which also stands in the log line.
  const TOpenFailure other = DescribeOpenFailure(fb::Error("bad", {335544472}, -902, "28000"), "x", {});
  EXPECT_EQ(other.shown, "bad\r\nКод помилки 335544472");
  EXPECT_EQ(other.log_lines.at(0), "Error 335544472 while opening database: bad");

  // An error that does not come from the database is logged with the names of the environment
  // variables alone. Everything from the "=" on is cut, so the password in TORNEL_DBPASS does not
  // reach the log.
  const TOpenFailure general =
      DescribeOpenFailure(std::runtime_error("boom"), "x", {"PATH=/usr/bin", "TORNEL_DBPASS=s3cret"});
  const std::vector<std::string> expected{"General error happened: boom. #13#10 Stack trace: ",
                                          "Environment variables:", "PATH", "TORNEL_DBPASS"};
  EXPECT_EQ(general.log_lines, expected);
}

}  // namespace
}  // namespace common
