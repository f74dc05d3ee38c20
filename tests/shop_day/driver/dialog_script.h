#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace shop_day {

// The modal dialogs of one step, worked as the worker at the desk would: each expected dialog, in its
// turn, gets its handler once it is shown and running its own event loop, so the program's own road
// (exec, its checks on OK) runs as it does for a click. A dialog the step did not expect, or one its
// handler left open, is a fault of the step and is cancelled, so the program goes on and the step
// fails with it. Windows that only show progress are named as passive and left alone.
class TDialogScript : public QObject {
 public:
  using Handler = std::function<void(QDialog&)>;

  explicit TDialogScript(std::set<QString> passive = {});
  ~TDialogScript() override;

  // The dialog of that object name ("dlgLogin") comes next; the handler fills it and closes it.
  void Expect(QString object_name, Handler handler);
  template <typename Dialog>
  void Expect(QString object_name, std::function<void(Dialog&)> handler) {
    Expect(std::move(object_name),
           [handler = std::move(handler)](QDialog& dialog) { handler(dynamic_cast<Dialog&>(dialog)); });
  }
  // A dialog the worker works so whenever it comes and `handles` says it is that one (dialogs of one
  // kind ask different things), as often as it comes, or never.
  void Allow(QString object_name, std::function<bool(QDialog&)> handles, Handler handler);
  // Unshown expectations and dialogs not expected or left open, one line each.
  std::vector<std::string> Faults() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Work(QDialog& dialog);

  struct Expected {
    QString object_name;
    Handler handler;
  };
  std::set<QString> passive_;
  std::deque<Expected> expected_;
  struct Allowed {
    QString object_name;
    std::function<bool(QDialog&)> handles;
    Handler handler;
  };
  std::vector<Allowed> allowed_;
  std::vector<std::string> faults_;
};

}  // namespace shop_day
