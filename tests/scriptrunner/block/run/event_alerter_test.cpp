/*
 * Tests the event alerter against a live database: names are set, registered with the server and
 * then waited for. Post raises events from a second attachment, and Deliver polls WaitForEvents
 * until the handler has been called. The handler set in SetUp records "name:count" in calls_ and
 * can ask for cancellation through its last parameter. Names must be registered before they are
 * queued, and both misuse and a closed database are reported by exceptions.
 */
#include "scriptrunner/block/run/event_alerter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fb/fb.h"
#include "temp_database.h"

namespace qvs {
namespace {

using namespace std::chrono_literals;

class EventAlerter : public testing::Test {
 protected:
  void SetUp() override {
    alerter_.SetDatabase(&db_.attachment());
    alerter_.SetOnEventAlert([this](TpFIBEventer&, const std::string& name, int count, bool& cancel) {
      calls_.push_back(name + ":" + std::to_string(count));
      cancel = cancel_in_handler_;
    });
  }

  void Post(const std::string& body) {
    // Firebird delivers events when the posting transaction commits, so the events of one body
    // arrive together and the Commit is what sends them.
    fb::Attachment second = db_.Attach();
    fb::Transaction transaction(second);
    transaction.ExecuteImmediate("EXECUTE BLOCK AS BEGIN " + body + " END");
    transaction.Commit();
  }

  // Processes notifications until one arrives; the minute only keeps a lost one from hanging the test.
  void Deliver() {
    // WaitForEvents returns false for the server's first, empty notification as well as on a
    // timeout, so the loop goes on past it.
    const auto until = std::chrono::steady_clock::now() + 1min;
    while (!alerter_.WaitForEvents(50ms) && std::chrono::steady_clock::now() < until) {
    }
  }

  // db_ stands before alerter_, so the alerter is destroyed while its attachment still exists.
  testsupport::TempDatabase db_;
  TpFIBEventer alerter_;
  std::vector<std::string> calls_;
  bool cancel_in_handler_ = false;
};

TEST_F(EventAlerter, NamesAreCheckedWhenSet) {
  std::vector<std::string> sixteen;
  for (int i = 0; i < 16; ++i) {
    sixteen.push_back("e" + std::to_string(i));
  }
  // The names are taken one at a time: the sixteenth raises, and the fifteen before it stay in the
  // list.
  try {
    alerter_.SetEvents(sixteen);
    FAIL() << "took 16 names";
  } catch (const EFIBEAlertError& error) {
    EXPECT_STREQ(error.what(), "You can only register 15 events per EventAlerter");
  }
  EXPECT_EQ(alerter_.Events().size(), 15u);

  alerter_.ClearEvents();
  try {
    alerter_.AddEvent("");
    FAIL() << "took a blank name";
  } catch (const EFIBEAlertError& error) {
    EXPECT_STREQ(error.what(), "Invalid blank event added to EventAlerter events list");
  }
  try {
    alerter_.QueueEvents();
    FAIL() << "queued before registering";
  } catch (const EFIBEAlertError& error) {
    EXPECT_STREQ(error.what(), "You must register events before queueing them");
  }
}

TEST_F(EventAlerter, EventsOfOneTransactionComeTogetherLastNameFirst) {
  alerter_.SetEvents({"evt_a", "evt_b", "evt_c"});
  alerter_.RegisterEvents();
  // The server's first notification, which carries no event, calls no handler.
  EXPECT_FALSE(alerter_.WaitForEvents(200ms));

  Post("POST_EVENT 'evt_a';");
  Deliver();
  EXPECT_EQ(calls_, std::vector<std::string>{"evt_a:1"});

  calls_.clear();
  // evt_c was posted twice in one transaction and comes as a single call with count 2. evt_b was
  // not posted and gets no call.
  Post("POST_EVENT 'evt_a'; POST_EVENT 'evt_c'; POST_EVENT 'evt_c';");
  Deliver();
  EXPECT_EQ(calls_, (std::vector<std::string>{"evt_c:2", "evt_a:1"}));
}

TEST_F(EventAlerter, CancelAlertsInTheHandlerStopsTheAlerts) {
  alerter_.SetEvents({"evt_a", "evt_b"});
  alerter_.RegisterEvents();
  // The last name is reported first, so evt_b's handler cancels before evt_a is reached. The
  // alerter is then no longer queued, and the later post brings no call.
  cancel_in_handler_ = true;
  Post("POST_EVENT 'evt_a'; POST_EVENT 'evt_b';");
  Deliver();
  EXPECT_EQ(calls_, std::vector<std::string>{"evt_b:1"});
  EXPECT_FALSE(alerter_.Queued());

  Post("POST_EVENT 'evt_a';");
  EXPECT_FALSE(alerter_.WaitForEvents(300ms));
  EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(EventAlerter, RefusalsInsideTheHandlerAndOnAClosedDatabase) {
  std::string refusal;
  // The handler catches the refusal itself, and the alerter stays queued afterwards.
  alerter_.SetOnEventAlert([&refusal](TpFIBEventer& sender, const std::string&, int, bool&) {
    try {
      sender.CancelEvents();
    } catch (const EFIBEAlertError& error) {
      refusal = error.what();
    }
  });
  alerter_.SetEvents({"evt_a"});
  alerter_.RegisterEvents();
  Post("POST_EVENT 'evt_a';");
  Deliver();
  EXPECT_EQ(refusal, "You cannot call CancelEvents from within an OnEventAlert handler");
  EXPECT_TRUE(alerter_.Queued());

  fb::Attachment other = db_.Attach();
  TpFIBEventer closed;
  closed.SetDatabase(&other);
  closed.SetEvents({"evt_a"});
  // The attachment closes after the names were accepted, so RegisterEvents is the step that fails,
  // with fb::Error instead of the alerter's own exception.
  other.Detach();
  try {
    closed.RegisterEvents();
    FAIL() << "registered on a closed database";
  } catch (const fb::Error& error) {
    EXPECT_STREQ(error.what(), "Cannot perform operation -- DB is not open.");
  }
}

}  // namespace
}  // namespace qvs
