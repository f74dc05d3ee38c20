/*
 * Checks the shop logic that needs no window: period presets, database events, goods groups with
 * their tags, the working period, JSON import and picture download. The group tests change a test
 * database through the programs' own functions and read the result back with plain SQL in a
 * separate transaction. The import tests send JSON text through a temporary file into an in-memory
 * table. The download tests put a lambda in place of the network, so they can count and inspect
 * the addresses asked for.
 */
#include <chrono>
#include <fstream>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "base/numbers/string_convert.h"
#include "common/core/program/db_events.h"
#include "common/core/shop/goods_groups.h"
#include "common/core/shop/json_import.h"
#include "common/core/shop/period_presets.h"
#include "data/mem_table.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "net/http_request.h"
#include "shop_database.h"

namespace common {
namespace {

TEST(PeriodPresets, FromTheDayOfTheWindow) {
  using P = TPeriodPreset;
  struct Case {
    P preset;
    base::DateParts today;
    TPeriod expected;
  };
  // Weeks run from Monday to Sunday. A decade here is a third of a month: days 1-10, 11-20 and 21
  // to the month's end, so the last one has 8 to 11 days. From 10 March the previous decade is
  // 21-29 February in 2024 but 21-28 February in 2023. The row for 31 May guards the quarter
  // arithmetic, because three months earlier there is no day 31.
  const Case cases[] = {
      {P::kCurrentWeek, {2024, 3, 10}, {{2024, 3, 4}, {2024, 3, 10}}},  // a Sunday ends its week
      {P::kCurrentWeek, {2024, 3, 11}, {{2024, 3, 11}, {2024, 3, 17}}},
      {P::kPreviousWeek, {2024, 1, 3}, {{2023, 12, 25}, {2023, 12, 31}}},
      {P::kPreviousDecade, {2024, 3, 10}, {{2024, 2, 21}, {2024, 2, 29}}},
      {P::kPreviousDecade, {2023, 3, 10}, {{2023, 2, 21}, {2023, 2, 28}}},
      {P::kPreviousDecade, {2024, 3, 15}, {{2024, 3, 1}, {2024, 3, 10}}},
      {P::kPreviousDecade, {2024, 1, 25}, {{2024, 1, 11}, {2024, 1, 20}}},
      {P::kPreviousDecade, {2024, 1, 5}, {{2023, 12, 21}, {2023, 12, 31}}},
      {P::kCurrentDecade, {2024, 1, 31}, {{2024, 1, 21}, {2024, 1, 31}}},
      {P::kCurrentDecade, {2024, 1, 20}, {{2024, 1, 11}, {2024, 1, 20}}},
      {P::kCurrentDecade, {2024, 2, 21}, {{2024, 2, 21}, {2024, 2, 29}}},
      {P::kCurrentMonth, {2024, 2, 10}, {{2024, 2, 1}, {2024, 2, 29}}},
      {P::kPreviousMonth, {2024, 1, 15}, {{2023, 12, 1}, {2023, 12, 31}}},
      {P::kCurrentQuarter, {2024, 8, 31}, {{2024, 7, 1}, {2024, 9, 30}}},
      {P::kPreviousQuarter, {2024, 1, 5}, {{2023, 10, 1}, {2023, 12, 31}}},
      {P::kPreviousQuarter, {2024, 5, 31}, {{2024, 1, 1}, {2024, 3, 31}}},
      {P::kCurrentYear, {2024, 6, 1}, {{2024, 1, 1}, {2024, 12, 31}}},
      {P::kPreviousYear, {2024, 6, 1}, {{2023, 1, 1}, {2023, 12, 31}}},
  };
  for (const Case& c : cases) {
    const TPeriod got = PresetPeriod(c.preset, c.today);
    EXPECT_EQ(got, c.expected) << "preset " << static_cast<int>(c.preset) << " on " << c.today.year << "-"
                               << c.today.month << "-" << c.today.day;
  }
  // The table above uses ten different presets, so a change in the length of the list shows up
  // here.
  EXPECT_EQ(PeriodPresets().size(), 10u);
}

TEST(DatabaseEvents, WhatEachProgramDoesWithAnEvent) {
  using A = TEventAction;
  struct Case {
    const char* event;
    const char* program;
    A expected;
  };
  // An event name is a prefix followed by a program name or by * for all programs. A matching
  // target reloads or shuts down the program, another program's name is ignored, and a name
  // without one of the prefixes goes on to be dispatched.
  const Case cases[] = {
      {"srv_reconnect_app_tarvo", "app_tarvo", A::kReload},
      {"srv_reconnect_app_tarvo", "app_vesk", A::kIgnore},
      {"srv_reconnect_*", "app_vesk", A::kReload},
      {"srv_disconnect_*", "app_dravik", A::kShutdown},
      {"srv_disconnect_app_service", "app_service", A::kShutdown},
      {"srv_disconnect_app_service", "app_tarvo", A::kIgnore},
      {"SRV_DISCONNECT_*", "app_tarvo", A::kDispatch},  // the prefix is case-sensitive
      {"out_check_changed", "app_tarvo", A::kDispatch},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyEvent(c.event, c.program), c.expected) << c.event << " in " << c.program;
  }
  const std::vector<std::string> names = CommonEventNames();
  EXPECT_EQ(names.size(), 10u);
  EXPECT_NE(std::find(names.begin(), names.end(), "srv_reconnect_app_dravik"), names.end());
}

class GroupsTest : public ::testing::Test {
 protected:
  // Commits before returning, so the separate read transactions used afterwards see the change.
  void Execute(std::string_view sql) {
    fb::Transaction transaction(db_, fb::TransactionParams::WriteReadCommitted());
    transaction.ExecuteImmediate(sql);
    transaction.Commit();
  }
  // Copies the whole result into strings, so nothing returned depends on the statement or the
  // transaction, which both end here. NULL becomes "<null>" to keep it apart from an empty string.
  std::vector<std::vector<std::string>> Rows(std::string_view sql,
                                             std::map<std::string, fb::Value> params = {}) {
    fb::Transaction transaction(db_, fb::TransactionParams::ReadCommitted());
    fb::Statement statement(transaction, sql);
    for (const auto& [name, value] : params) {
      statement.SetParam(name, value);
    }
    statement.Execute();
    std::vector<std::vector<std::string>> rows;
    while (statement.Fetch()) {
      std::vector<std::string> row;
      for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
        row.push_back(statement.IsNull(i) ? "<null>" : statement.Get(i).AsString());
      }
      rows.push_back(row);
    }
    return rows;
  }
  // Runs the query that the programs themselves use and keeps its first column in the order
  // delivered, so the tests also pin that order.
  std::vector<std::string> TagIds(int group_id) {
    std::vector<std::string> ids;
    for (const auto& row : Rows(kGroupTagsSql, {{"group_id", group_id}})) {
      ids.push_back(row[0]);
    }
    return ids;
  }

  // Must stay above db_: members are built in this order and destroyed in reverse, so the
  // attachment is made from a living database and goes away before it.
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
};

TEST_F(GroupsTest, AddEditDeleteAndMoveLandInTheDatabase) {
  const int id = InsertGroup(db_, {"Сири", 2, "тверді"});
  EXPECT_GT(id, 6);
  EXPECT_EQ(Rows("select parent, name, note from r_groups where id = :id", {{"id", id}}),
            (std::vector<std::vector<std::string>>{{"2", "Сири", "тверді"}}));

  // The update replaces name, parent and note together, and an empty note is stored as NULL.
  UpdateGroup(db_, id, {"Сири тверді", 1, ""});
  EXPECT_EQ(Rows("select parent, name, note from r_groups where id = :id", {{"id", id}}),
            (std::vector<std::vector<std::string>>{{"1", "Сири тверді", "<null>"}}));

  MoveGroup(db_, id, 5);
  EXPECT_EQ(Rows("select oparent, depth from generate_groupstree(0) where oid = :id", {{"id", id}}),
            (std::vector<std::vector<std::string>>{{"5", "2"}}));

  // Deleting only marks the row: it stays in r_groups with deleted = 1, while the tree procedure
  // leaves it out.
  DeleteGroup(db_, id);
  EXPECT_EQ(Rows("select deleted from r_groups where id = :id", {{"id", id}}),
            (std::vector<std::vector<std::string>>{{"1"}}));
  EXPECT_TRUE(Rows("select oid from generate_groupstree(0) where oid = :id", {{"id", id}}).empty());
}

TEST_F(GroupsTest, AGroupCannotMoveIntoItsOwnBranch) {
  // Target 1 is the group itself and target 2 lies in its branch. Either move would close a loop
  // of parents and cut the branch off from the root.
  for (const int target : {1, 2}) {
    EXPECT_THROW(MoveGroup(db_, 1, target), fb::Error) << target;
  }
  // The refused moves must leave the old parent in place.
  EXPECT_EQ(Rows("select parent from r_groups where id = 1"), (std::vector<std::vector<std::string>>{{"0"}}));
}

TEST_F(GroupsTest, TagsComeFromTheGroupItsAncestorsAndGroupZero) {
  // Tag 1 appears in each of the three answers, also for -1, so it is the one that comes from
  // group zero. Tag 3 is common to groups 2 and 4, while 2 and 4 are tags of one branch only.
  EXPECT_EQ(TagIds(2), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(TagIds(4), (std::vector<std::string>{"1", "3", "4"}));
  EXPECT_EQ(TagIds(-1), (std::vector<std::string>{"1"}));
  // A loop of parents (written behind the programs' back) still ends.
  Execute("update r_groups set parent = 4 where id = 1");
  // The climb from group 4 now comes back to group 4. The answer has to be the same as before,
  // with no tag repeated.
  EXPECT_EQ(TagIds(4), (std::vector<std::string>{"1", "3", "4"}));
  EXPECT_FALSE(Rows("select oid from generate_groupstree(0)").empty());
}

TEST_F(GroupsTest, NewTagIsWrittenWholeOrNotAtAll) {
  // The empty last argument is the default value. It is stored as "Не вказано" and marked as the
  // default, so a new tag starts with one value.
  const int id = AddTag(db_, {2, "Виробник", 1, true, ""});
  EXPECT_EQ(Rows("select t.name, t.ttype, t.required, v.tag_value, v.is_default from tag_names t "
                 "join tag_values v on v.tag_id = t.id where t.id = :id",
                 {{"id", id}}),
            (std::vector<std::vector<std::string>>{{"Виробник", "1", "1", "Не вказано", "1"}}));
  // AddTag also links the tag to its group, where it comes last.
  EXPECT_EQ(TagIds(2).back(), std::to_string(id));

  // The default value does not fit: nothing of the parameter stays.
  const auto before = Rows("select count(*) from tag_names");
  EXPECT_THROW(AddTag(db_, {2, "Колір", 1, false, std::string(300, 'x')}), fb::Error);
  // Compared with the count taken before the call, this shows that the tag's name was undone
  // together with the value that was too long.
  EXPECT_EQ(Rows("select count(*) from tag_names"), before);

  AttachTag(db_, 3, id);
  // Attaching a second time neither fails nor adds a second link.
  AttachTag(db_, 3, id);
  EXPECT_EQ(Rows("select count(*) from cr_group_tags where group_id = 3 and tag_id = :id", {{"id", id}}),
            (std::vector<std::vector<std::string>>{{"1"}}));
}

TEST_F(GroupsTest, WorkingPeriodFromSettings) {
  {
    // The inner block ends this transaction before the setting is changed below.
    fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
    const TWorkPeriod period = ReadWorkPeriod(read);
    EXPECT_EQ(base::DecodeDate(period.start), (base::DateParts{2024, 3, 1}));
    // the demo's period ends with the year it was made in
    const std::chrono::year_month_day today{
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    EXPECT_EQ(base::DecodeDate(period.stop), (base::DateParts{static_cast<int>(today.year()), 12, 31}));
  }
  // A value in another form gives today and says which setting is wrong.
  Execute("update s_settings set key_value = '31.03.2024' where key_name = 'STOPWORKDATE'");
  fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
  const TWorkPeriod period = ReadWorkPeriod(read);
  // One unreadable setting does not spoil the other: the start date is still taken from the
  // database.
  EXPECT_EQ(base::DecodeDate(period.start), (base::DateParts{2024, 3, 1}));
  EXPECT_EQ(base::DecodeDate(period.stop), base::DecodeDate(base::Today()));
  EXPECT_NE(period.problem.find("«31.03.2024» параметра STOPWORKDATE"), std::string::npos) << period.problem;
}

// Gives each test an open table and a picture folder with one file, ua.png, so that a picture name
// can be tried both with and without a file behind it.
class JsonImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"TOVAR_NAME", "TOVAR_SHORTDESC", "TOVAR_SECNAME", "MIN_AMOUNT", "AUTHOR", "TITLE", "IMAGE"}) {
      // The name is wrapped in std::string because comparing two char pointers with == would
      // compare addresses instead of text.
      table_.AddFieldDef(
          {name, std::string(name) == "MIN_AMOUNT" ? data::FieldKind::kFloat : data::FieldKind::kString,
           200});
    }
    table_.Open();
    std::filesystem::create_directory(dir_.path() / "images");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // an import looks for it.
    std::ofstream(dir_.path() / "images" / "ua.png") << "png";
  }
  // Every call overwrites the same in.json. The temporary stream closes the file before the path
  // is returned to the reader.
  std::filesystem::path Write(const std::string& text) {
    const std::filesystem::path file = dir_.path() / "in.json";
    std::ofstream(file) << text;
    return file;
  }
  // The section map is taken by value, so adding the picture column for coins does not touch the
  // caller's map. Empty settings for the picture service suffice, because these tests fetch
  // nothing.
  void Import(const std::string& text, TSectionFieldMap sections = FillSectionFieldMap()) {
    TMemberActionMap members = FillFieldActionMap();
    sections["coins"]["obverseimg"] = "IMAGE";
    ImportJsonToDataSet(Write(text), table_, members, ConfigureFieldActions({dir_.path() / "images", "", {}}),
                        sections);
  }

  testsupport::TempDir dir_;
  data::MemTable table_;
};

TEST_F(JsonImportTest, SectionsBecomeRecordsThroughTheirActions) {
  // The first coin carries a member named mint and the second an array where a number belongs.
  // Neither stops the import: the records are still added, and the array leaves MIN_AMOUNT as
  // NULL.
  Import(R"({"coins": [
      {"title": "Гривня", "country": "Україна", "year": 1996, "obverseimg": "ua.png", "mint": "x"},
      {"title": "Злотий", "features": null, "obverseimg": "pl.png", "year": [1]}],
    "description": [{"author": "Н. Н.", "title": "Каталог"}]})");
  // An assertion that stops the test, since the reads below need all three records.
  ASSERT_EQ(table_.RecordCount(), 3);
  table_.First();  // "coins" comes before "description"
  EXPECT_EQ(table_.FieldByName("TOVAR_NAME").AsString(), "Гривня");
  // The country does not arrive as it was written: the action for this member adds a sentence to
  // it.
  EXPECT_EQ(table_.FieldByName("TOVAR_SECNAME").AsString(), "Україна. Note added from an action.");
  EXPECT_EQ(table_.FieldByName("MIN_AMOUNT").AsFloat(), 1996.0);
  // A bare file name becomes a full path once the file is found in the picture folder.
  EXPECT_EQ(table_.FieldByName("IMAGE").AsString(), (dir_.path() / "images" / "ua.png").string());
  table_.Next();
  EXPECT_TRUE(table_.FieldByName("IMAGE").IsNull());  // no such picture
  EXPECT_TRUE(table_.FieldByName("MIN_AMOUNT").IsNull());
  table_.Next();
  // The same member name lands in different columns by section: title goes to TOVAR_NAME for coins
  // and to TITLE for description.
  EXPECT_EQ(table_.FieldByName("TITLE").AsString(), "Каталог");
}

TEST_F(JsonImportTest, BadInputIsRefusedAndKeepsWhatWasPosted) {
  // A section that is not an array is passed over without an exception.
  Import(R"({"coins": {"title": "не масив"}})");
  EXPECT_EQ(table_.RecordCount(), 0);

  for (const char* name : {"../secret.png", "sub/ua.png", "sub\\ua.png"}) {
    const std::string text = std::string(R"({"coins": [{"title": "перший"}, {"obverseimg": ")") +
                             (std::string(name) == "sub\\ua.png" ? "sub\\\\ua.png" : name) + R"("}]})";
    // Reopening empties the table, so each name starts from zero records and the count below can
    // be exactly 1.
    table_.Close();
    table_.Open();
    EXPECT_THROW(Import(text), std::runtime_error) << name;
    EXPECT_EQ(table_.RecordCount(), 1) << name;
    // The record that failed must be dropped, not left half filled in edit mode.
    EXPECT_FALSE(table_.IsEditing());
  }

  try {
    ImportJsonToDataSet(dir_.path() / "none.json", table_, {}, {}, FillSectionFieldMap());
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "File not found: " + (dir_.path() / "none.json").string());
  }
  // The column does not exist in the table. Whatever type of exception the table raises for that
  // will do.
  TSectionFieldMap unknown_field = {{"coins", {{"title", "NO_SUCH"}}}};
  EXPECT_ANY_THROW(Import(R"({"coins": [{"title": "x"}]})", unknown_field));
}

TEST(FetchRemote, EncodesTheNameAndStopsFollowingAfterFiveRedirects) {
  // The name is put in lower case, the blank becomes a hyphen, and / and ? are percent-encoded, so
  // the whole name stays one path segment and cannot climb out of /flags.
  EXPECT_EQ(RemoteImageUrl("http://127.0.0.1:1/flags", "United Kingdom/../x?"),
            "http://127.0.0.1:1/flags/united-kingdom%2F..%2Fx%3F/download");
  std::vector<std::string> asked;
  // Answers each request with another redirect, numbered by the requests so far: the first gives
  // /hop1.
  const THttpGet endless = [&](const std::string& url) {
    asked.push_back(url);
    return THttpReply{302, "/hop" + std::to_string(asked.size()), "", {}};
  };
  EXPECT_EQ(FetchFollowingRedirects(endless, "http://h:8/a/b").status, 302);
  // One original request plus the permitted redirects. After that the last 302 is handed back as
  // it is.
  ASSERT_EQ(asked.size(), 1u + net::kMaxHttpRedirects);
  // A Location that starts with a slash replaces the whole path /a/b and keeps host and port.
  EXPECT_EQ(asked[1], "http://h:8/hop1");

  data::MemTable table;
  table.AddFieldDef({"PICTURE", data::FieldKind::kBlob, 0});
  table.Open();
  int calls = 0;
  const TFieldActionMap actions = ConfigureFieldActions(
      {"images", "http://h", [&](const std::string& url) {
         ++calls;
         return calls == 1 ? THttpReply{301, "pic.png", "", {}} : THttpReply{200, "", url, {}};
       }});
  // The action writes into a field of the current record, so one is opened first and cancelled at
  // the end.
  table.Append();
  actions.at("fetchremote")("Ukraine", table.FieldByName("PICTURE"));
  EXPECT_EQ(table.FieldByName("PICTURE").Value(), fb::Value(fb::Bytes{"http://h/ukraine/pic.png"}));
  table.Cancel();
}

TEST(FetchRemote, FollowsRedirectsOnlyWithinTheServicesOrigin) {
  const struct {
    const char* location;
    bool followed;
  } cases[] = {
      {"/img/a.png", true},
      {"HTTP://H:8/img/a.png", true},
      {"http://other:8/img/a.png", false},
      {"http://h:9/img/a.png", false},
      {"https://h:8/img/a.png", false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    const THttpGet service = [&](const std::string& url) {
      asked.push_back(url);
      return asked.size() == 1 ? THttpReply{302, c.location, "", {}} : THttpReply{200, "", "PNG", {}};
    };
    const THttpReply reply = FetchFollowingRedirects(service, "http://h:8/flags/a/download");
    // A refused target is never requested. The caller gets the 302 itself, with an error text that
    // names the target.
    EXPECT_EQ(asked.size(), c.followed ? 2u : 1u) << c.location;
    EXPECT_EQ(reply.status, c.followed ? 200 : 302) << c.location;
    EXPECT_EQ(reply.error.empty(), c.followed) << c.location;
    if (!c.followed) {
      EXPECT_NE(reply.error.find(c.location), std::string::npos) << reply.error;
    }
  }

  // The import learns why the picture is missing instead of getting an empty field.
  data::MemTable table;
  table.AddFieldDef({"PICTURE", data::FieldKind::kBlob, 0});
  table.Open();
  table.Append();
  const TFieldActionMap actions =
      ConfigureFieldActions({"images", "http://h", [](const std::string&) {
                               return THttpReply{302, "http://elsewhere/x.png", "", {}};
                             }});
  // The action turns that error into an exception.
  EXPECT_THROW(actions.at("fetchremote")("Ukraine", table.FieldByName("PICTURE")), std::runtime_error);
  table.Cancel();
}

}  // namespace
}  // namespace common
