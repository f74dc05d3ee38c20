/*
 * Hooks a block up to Qt by setting its prompter and host services and wrapping three of its event
 * handlers. The wrappers call the earlier handler first, then pass progress and errors to a window
 * created on first use. The Stop button calls the block's Stop, and the wrapped stop_requested
 * lets a click be handled between statements.
 */
#include "scriptrunner/host/gui_block_host.h"

#include <QCoreApplication>
#include <QPushButton>

#include "scriptrunner/block/run/block_statement_kinds.h"
#include "scriptrunner/host/block_progress_window.h"

namespace qvs {

GuiBlockHost::GuiBlockHost(TQVSBlock& block, const TQVSBlockHostEvents* services, QWidget* parent)
    : block_(block), previous_(block.Events()), parent_(parent), prompter_(parent) {
  block.Environment().host = services;
  block.Environment().prompter = &prompter_;
  BlockEvents& events = block.Events();
  events.on_progress = [this, previous = events.on_progress](TQVSBlock& sender, const std::string& text) {
    if (previous) {
      previous(sender, text);
    }
    if (block_.Environment().show_progress) {
      Window().show();
      Window().AddLine(QString::fromStdString(text));
    }
  };
  events.on_error = [this, previous = events.on_error](TQVSBlock& sender, const TQVSProcStatement& statement,
                                                       const std::exception& error, bool dont_raise) {
    if (previous) {
      previous(sender, statement, error, dont_raise);
    }
    if (block_.Environment().show_progress && !dont_raise) {
      Window().ShowError(QString::fromUtf8(error.what()), QString::fromStdString(Description(statement)));
    }
  };
  // Between two statements the window hears its Stop button.
  events.stop_requested = [this, previous = events.stop_requested] {
    if (window_ != nullptr) {
      QCoreApplication::processEvents();
    }
    // The click itself acts through Stop, so the answer here is just the earlier handler's, or
    // false without one.
    return previous && previous();
  };
}

GuiBlockHost::~GuiBlockHost() {
  // The installed handlers capture this object, so they must be gone before it is.
  block_.Events() = previous_;
  block_.Environment().prompter = nullptr;
  block_.Environment().host = nullptr;
}

BlockProgressWindow& GuiBlockHost::Window() {
  if (window_ == nullptr) {
    window_ = std::make_unique<BlockProgressWindow>(parent_);
    // The window is the connection's context object, so the link ends with it.
    QObject::connect(window_->StopButton(), &QPushButton::clicked, window_.get(), [this] { block_.Stop(); });
  }
  return *window_;
}

}  // namespace qvs
