#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace fb {
class Attachment;
}

namespace common {

// Rows of S_BLOCKYAML, each addressed by type, name and parameter; an empty parameter is the row
// whose BLOCK_PARAM is null. Each call runs in a short transaction of its own, so a save commits
// nothing but the block.
class TSettingsBlocks {
 public:
  using LogFn = std::function<void(const std::string& text, int level)>;
  TSettingsBlocks(fb::Attachment& attachment, LogFn log);

  // BLOCK_CONTENT of the row, "" when there is none.
  std::string Load(std::string_view type, std::string_view name, std::string_view param) const;
  // Inserts or updates the row; an empty content changes nothing. A failure is logged and the
  // caller goes on.
  void Save(std::string_view type, std::string_view name, std::string_view param,
            std::string_view content) const;

 private:
  fb::Attachment* attachment_;
  LogFn log_;
};

}  // namespace common
