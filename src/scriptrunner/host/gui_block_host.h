#pragma once

#include <memory>

#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/host/qt_block_prompter.h"

class QWidget;

namespace qvs {

class BlockProgressWindow;

// Makes a program with windows the host of a block: the block's dialogs become Qt dialogs, the
// host's services answer its qvsc_qvs_ calls, and with the block's show-progress switch on its
// progress lines and an error no EXCEPT part takes go to a progress window whose Stop button ends
// the block after the running statement. Handlers the block had are kept and still called.
// Lives at least as long as the block runs.
class GuiBlockHost {
 public:
  GuiBlockHost(TQVSBlock& block, const TQVSBlockHostEvents* services, QWidget* parent = nullptr);
  GuiBlockHost(const GuiBlockHost&) = delete;
  GuiBlockHost& operator=(const GuiBlockHost&) = delete;
  ~GuiBlockHost();

  // Null until the first progress line or error is shown.
  BlockProgressWindow* ProgressWindow() const { return window_.get(); }

 private:
  BlockProgressWindow& Window();

  TQVSBlock& block_;
  BlockEvents previous_;  // the handlers the block had, given back when the host goes
  QWidget* parent_;
  QtBlockPrompter prompter_;
  std::unique_ptr<BlockProgressWindow> window_;
};

}  // namespace qvs
