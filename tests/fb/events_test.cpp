#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "fb/fb.h"
#include "fb_test.h"

namespace {

using namespace std::chrono_literals;

// Collects what arrives until every expected name is seen or time runs out.
std::map<std::string, unsigned> Collect(fb::EventQueue& queue, size_t names) {
  std::map<std::string, unsigned> counts;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (counts.size() < names && std::chrono::steady_clock::now() < deadline) {
    for (const fb::EventCount& event : queue.Wait(100ms)) {
      counts[event.name] += event.count;
    }
  }
  return counts;
}

void Post(fb::Attachment& att, const std::string& body) {
  fb::Transaction tx(att);
  tx.ExecuteImmediate("execute block as begin " + body + " end");
  tx.Commit();
}

class EventsTest : public testsupport::FbTest {};

TEST_F(EventsTest, EventsFromASecondAttachmentArriveWithCountsAndKeepComing) {
  fb::EventQueue queue;
  std::vector<std::string> names = {"goods_changed", "check_closed", "never_posted"};
  for (int i = 0; i < 12; ++i) {
    names.push_back("extra_" + std::to_string(i));
  }
  fb::EventListener listener(db_.attachment(), names, queue.Handler());
  EXPECT_TRUE(listener.IsActive());

  fb::Attachment poster = db_.Attach();
  Post(poster,
       "post_event 'goods_changed'; post_event 'goods_changed'; post_event 'check_closed'; "
       "post_event 'extra_11';");
  EXPECT_EQ(Collect(queue, 3),
            (std::map<std::string, unsigned>{{"goods_changed", 2}, {"check_closed", 1}, {"extra_11", 1}}));

  // Re-queued after delivery: the next post arrives too.
  Post(poster, "post_event 'goods_changed';");
  EXPECT_EQ(Collect(queue, 1), (std::map<std::string, unsigned>{{"goods_changed", 1}}));

  // Posts of a transaction that rolls back never arrive.
  {
    fb::Transaction tx(poster);
    tx.ExecuteImmediate("execute block as begin post_event 'check_closed'; end");
    tx.Rollback();
  }
  listener.Cancel();
  EXPECT_FALSE(listener.IsActive());
  Post(poster, "post_event 'goods_changed';");
  EXPECT_TRUE(queue.Wait(500ms).empty());
}

// Each wait for events costs round trips; a listener with a pause gathers what its pause brings.
TEST_F(EventsTest, AListenerWithAPauseGathersThePostsOfThePauseAndStopsAtCancel) {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<unsigned> deliveries;  // the count of each delivery
  const auto total = [&] {
    unsigned sum = 0;
    for (const unsigned count : deliveries) {
      sum += count;
    }
    return sum;
  };
  const auto wait_for_total = [&](unsigned expected) {
    std::unique_lock lock(mutex);
    arrived.wait_for(lock, 20s, [&] { return total() >= expected; });
    return total();
  };
  auto listener = std::make_unique<fb::EventListener>(
      db_.attachment(), std::vector<std::string>{"goods_changed"},
      [&](const std::vector<fb::EventCount>& events) {
        const std::lock_guard lock(mutex);
        deliveries.push_back(events.front().count);
        arrived.notify_all();
      },
      500ms);
  fb::Attachment poster = db_.Attach();
  Post(poster, "post_event 'goods_changed';");
  ASSERT_EQ(wait_for_total(1), 1u);
  // Three commits during the pause that follows the first delivery: none lost, not one delivery each.
  for (int i = 0; i < 3; ++i) {
    Post(poster, "post_event 'goods_changed';");
  }
  ASSERT_EQ(wait_for_total(4), 4u);
  {
    const std::lock_guard lock(mutex);
    EXPECT_LT(deliveries.size(), 4u);
  }
  // Cancelled in the pause after a delivery: nothing more comes, and the listener goes at once.
  Post(poster, "post_event 'goods_changed';");
  ASSERT_EQ(wait_for_total(5), 5u);
  EXPECT_TRUE(listener->IsActive());
  listener->Cancel();
  EXPECT_FALSE(listener->IsActive());
  Post(poster, "post_event 'goods_changed';");
  listener.reset();
  const std::lock_guard lock(mutex);
  EXPECT_EQ(total(), 5u);
}

TEST_F(EventsTest, RefusesBadNames) {
  fb::EventQueue queue;
  EXPECT_THROW(fb::EventListener(db_.attachment(), {}, queue.Handler()), fb::Error);
  EXPECT_THROW(fb::EventListener(db_.attachment(), {""}, queue.Handler()), fb::Error);
  EXPECT_THROW(fb::EventListener(db_.attachment(), {std::string(256, 'x')}, queue.Handler()), fb::Error);
}

}  // namespace
