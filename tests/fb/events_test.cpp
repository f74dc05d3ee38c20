#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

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

TEST_F(EventsTest, RefusesBadNames) {
  fb::EventQueue queue;
  EXPECT_THROW(fb::EventListener(db_.attachment(), {}, queue.Handler()), fb::Error);
  EXPECT_THROW(fb::EventListener(db_.attachment(), {""}, queue.Handler()), fb::Error);
  EXPECT_THROW(fb::EventListener(db_.attachment(), {std::string(256, 'x')}, queue.Handler()), fb::Error);
}

}  // namespace
