#include "bar/scale_poller.h"

#include <chrono>
#include <map>

namespace bar {
namespace {

constexpr std::chrono::milliseconds kPollTick{100};
constexpr std::chrono::milliseconds kBreakTick{500};

}  // namespace

namespace {

// The windows of the program share a scale's port: two open ports would each read the other's replies.
std::shared_ptr<TSerialScale> OpenPort(const std::string& port) {
  static std::map<std::string, std::weak_ptr<TSerialScale>> open;
  if (std::shared_ptr<TSerialScale> scale = open[port].lock()) {
    return scale;
  }
  auto scale = std::make_shared<TSerialScale>(port);
  open[port] = scale;
  return scale;
}

}  // namespace

TScalePoller::TScalePoller(const std::string& port, QObject* parent) : QObject(parent), scale_(OpenPort(port)) {
  tmr_weight_.setInterval(kPollTick);
  tmr_break_.setInterval(kBreakTick);
  connect(&tmr_weight_, &QTimer::timeout, this, &TScalePoller::PollTick);
  // A poll lasts half a second from its request: a break timer running free would end some polls
  // before the scale could answer.
  tmr_break_.setSingleShot(true);
  connect(&tmr_break_, &QTimer::timeout, this, [this] { tmr_weight_.stop(); });
}

TScalePoller::~TScalePoller() = default;

void TScalePoller::Request() {
  Stop();
  in_process_ = false;
  reply_.clear();
  tmr_weight_.start();
  tmr_break_.start();
  scale_->Request();
}

void TScalePoller::Stop() {
  tmr_weight_.stop();
  tmr_break_.stop();
}

void TScalePoller::PollTick() {
  if (in_process_) {
    return;
  }
  in_process_ = true;
  std::optional<std::string> weight;
  try {
    // A reply split over two ticks is still one reply.
    reply_ += scale_->ReadWaiting(kPollTick);
    weight = WeightTextOf(reply_);
  } catch (...) {
    in_process_ = false;
    throw;
  }
  in_process_ = false;
  if (weight) {
    tmr_weight_.stop();
    Q_EMIT Weighed(QString::fromStdString(*weight));
  }
}

}  // namespace bar
