/*
 * Connects built-in calls to the running block's objects and reads option words from their
 * arguments.
 */
#include "scriptrunner/block/run/block_handles.h"

#include "base/text/ascii_case.h"

namespace qvs {

Variant RegisterBlockObject(BlockHost* host, std::unique_ptr<TQVSBlockObject> object) {
  TQVSBlock* block = RunningBlock(host);
  // Outside a block nothing takes the object, so it is destroyed on return.
  return block != nullptr ? Variant(block->Objects().Register(std::move(object))) : Variant::Null();
}

TMyStringList SessionOptions(const Variant& text) {
  TMyStringList options;
  if (!text.IsNull() && !text.IsEmpty()) {
    options.SetOptionsText(text.ToString());
  }
  return options;
}

bool HasWord(const TMyStringList& options, std::string_view word) {
  for (int i = 0; i < options.Count(); ++i) {
    // The whole trimmed item must match: " Silent " matches "silent", "silent=1" does not.
    if (base::AsciiUpper(base::TrimView(options[i])) == base::AsciiUpper(word)) {
      return true;
    }
  }
  return false;
}

}  // namespace qvs
