#pragma once

#include <QString>
#include <QTimer>
#include <cstdint>

namespace fb {
class Transaction;
}

namespace common {

// MDI child windows that show the messages the database leaves for the users implement this.
class TDBMessageTarget {
 public:
  virtual ~TDBMessageTarget() = default;
  virtual void ShowDBMessage(const QString& text) = 0;
};

// The messages the database or an administrator leaves for the users in S_MESSAGES: every tick of
// the timer (10 s, once the program starts it) the new ones go to the active window, if it shows
// such messages. Only messages newer than the program's start are shown.
class TDatabaseMessages {
 public:
  TDatabaseMessages();

  QTimer& Timer() { return timer_; }
  std::int64_t PrevMessageID() const { return prev_message_id_; }
  // From now on only newer messages are shown.
  void SkipExisting(fb::Transaction& read);
  // Texts too short to be a message are read again at the next tick.
  void Check(fb::Transaction& read, TDBMessageTarget* target);

 private:
  QTimer timer_;
  std::int64_t prev_message_id_ = 0;
};

}  // namespace common
