#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dbm {

class ModelPropertySource;

// A block-language text that the script producer runs as a hook: its input and output variables
// are those of the block's declaration, in declaration order.
class HookBlock {
 public:
  virtual ~HookBlock() = default;
  virtual std::size_t InputCount() const = 0;
  virtual std::size_t OutputCount() const = 0;
  // Ready to run again, every variable back to its start value.
  virtual void Reset() = 0;
  virtual void SetInputText(std::size_t index, const std::string& value) = 0;
  // A reference the block can hand to qvsc_dbd_GetObjectProp; valid while the hook lives.
  virtual void SetInputObject(std::size_t index, const ModelPropertySource* object) = 0;
  // Runs the block; the message of an error that ended the run, nothing when it ran through.
  virtual std::optional<std::string> Execute() = 0;
  // The output's value as text; nothing when it is Null.
  virtual std::optional<std::string> OutputText(std::size_t index) const = 0;
};

// What the script producer needs of the block language.
class BlockLanguage {
 public:
  virtual ~BlockLanguage() = default;
  // The prepared block; raises with the reason when the text does not prepare.
  virtual std::unique_ptr<HookBlock> Prepare(const std::string& text) = 0;
  // The relations that the statements of a block text read, as the parser names them.
  virtual std::vector<std::string> RelationsReadBy(const std::string& block_text) = 0;
};

}  // namespace dbm
