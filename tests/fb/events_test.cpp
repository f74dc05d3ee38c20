#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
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

// What one listener delivered.
class Deliveries {
 public:
  fb::EventBatchHandler Handler() {
    return [this](const std::vector<fb::EventCount>& events) {
      const std::lock_guard lock(mutex_);
      counts_.push_back(events.front().count);
      arrived_.notify_all();
    };
  }
  // Waits until `expected` posts have come, for long enough on any machine.
  unsigned WaitForTotal(unsigned expected) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, 60s, [&] { return Total() >= expected; });
    return Total();
  }
  // The count of each delivery.
  std::vector<unsigned> Counts() {
    const std::lock_guard lock(mutex_);
    return counts_;
  }

 private:
  unsigned Total() const {
    unsigned sum = 0;
    for (const unsigned count : counts_) {
      sum += count;
    }
    return sum;
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<unsigned> counts_;
};

// Each wait for events costs round trips; a listener with a pause gathers what its pause brings.
TEST_F(EventsTest, AListenerWithAPauseGathersThePostsOfThePauseAndStopsAtCancel) {
  fb::Attachment poster = db_.Attach();
  const auto post = [&poster](int times) {
    for (int i = 0; i < times; ++i) {
      Post(poster, "post_event 'goods_changed';");
    }
  };
  {
    // Three commits while the listener is away after a delivery: none lost, not one delivery each. Its
    // handler keeps it away until they are committed, however long the commits take.
    Deliveries deliveries;
    std::mutex mutex;
    std::condition_variable changed;
    bool committed = false;
    const fb::EventBatchHandler record = deliveries.Handler();
    fb::EventListener listener(
        db_.attachment(), {"goods_changed"},
        [&](const std::vector<fb::EventCount>& events) {
          record(events);
          std::unique_lock lock(mutex);
          changed.wait_for(lock, 60s, [&] { return committed; });
        },
        50ms);
    post(1);
    ASSERT_EQ(deliveries.WaitForTotal(1), 1u);
    post(3);
    {
      const std::lock_guard lock(mutex);
      committed = true;
    }
    changed.notify_all();
    ASSERT_EQ(deliveries.WaitForTotal(4), 4u);
    EXPECT_EQ(deliveries.Counts(), (std::vector<unsigned>{1, 3}));
  }
  // A pause longer than any run: once the listener has delivered, what is posted stays with the
  // engine. Cancelled in the pause, the listener goes at once and nothing more comes.
  Deliveries deliveries;
  auto listener =
      std::make_unique<fb::EventListener>(db_.attachment(), std::vector<std::string>{"goods_changed"},
                                          deliveries.Handler(), std::chrono::hours(1));
  post(1);
  ASSERT_EQ(deliveries.WaitForTotal(1), 1u);
  post(3);
  EXPECT_TRUE(listener->IsActive());
  auto gone = std::async(std::launch::async, [&listener] {
    listener->Cancel();
    const bool active = listener->IsActive();
    listener.reset();
    return active;
  });
  ASSERT_EQ(gone.wait_for(60s), std::future_status::ready) << "the pause outlasted Cancel";
  EXPECT_FALSE(gone.get());
  post(1);
  EXPECT_EQ(deliveries.Counts(), std::vector<unsigned>{1});
}

TEST_F(EventsTest, RefusesBadNames) {
  fb::EventQueue queue;
  EXPECT_THROW(fb::EventListener(db_.attachment(), {}, queue.Handler()), fb::Error);
  EXPECT_THROW(fb::EventListener(db_.attachment(), {""}, queue.Handler()), fb::Error);
  EXPECT_THROW(fb::EventListener(db_.attachment(), {std::string(256, 'x')}, queue.Handler()), fb::Error);
}

}  // namespace
