// Compression of values and archives of files: qvsc_CompressVar, qvsc_DecompressVar,
// qvsc_CompressFile and qvsc_DecompressFile.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/files/regular_file.h"
#include "base/text/ascii_case.h"
#include "net/archive_pack.h"
#include "net/archive_unpack.h"
#include "net/raw_deflate.h"
#include "scriptrunner/block/run/block_handles.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/callback_block.h"
#include "scriptrunner/builtins/builtin_args.h"

namespace qvs {
namespace {

// Both arguments are popped, although the options have no effect on the result. Null stays null
// and is not packed as empty text. DecompressVar is the counterpart and treats null alike.
void CompressVar(EvalStack& stack, BlockHost*, Variant& result) {
  const auto [value, options] = PopArgs<2>(stack);
  result = value.IsNull() ? Variant::Null() : Variant(net::DeflateRaw(TextOf(value)));
}

void DecompressVar(EvalStack& stack, BlockHost*, Variant& result) {
  const auto [value, options] = PopArgs<2>(stack);
  result = value.IsNull() ? Variant::Null() : Variant(net::InflateRaw(TextOf(value)));
}

// Applies the items in list order and skips blank ones. The type goes along with each item;
// DecompressFile passes none, as it has no archive type argument.
net::ArchiveOptions OptionsOf(const Variant& text, std::optional<net::ArchiveType> type) {
  net::ArchiveOptions options;
  const TMyStringList lines = SessionOptions(text);
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = base::Trim(lines[i]);
    if (!line.empty()) {
      net::ApplyArchiveOption(options, line, type);
    }
  }
  return options;
}

// Hands every event of the archive work to the caller's callback block, when there is one; an
// error the callback block raises ends the work.
class TArchiveEvents {
 public:
  TArchiveEvents(BlockHost* host, const Variant& callback, std::string action) : action_(std::move(action)) {
    TQVSBlock* block = RunningBlock(host);
    if (block != nullptr && HasCallbackText(callback)) {
      callback_ = std::make_unique<TCallbackBlock>(*block, callback.ToString());
    }
  }

  // The sink holds a pointer to this object, which therefore must outlive the archive work. Both
  // callers keep it in a local variable until the call returns.
  net::ArchiveEventSink Sink() {
    return [this](const net::ArchiveEvent& event) { Report(event); };
  }

 private:
  void Report(const net::ArchiveEvent& event) {
    // The name is remembered because later events are reported under it: after FILEBEGIN for
    // a.txt, the following events carry a.txt as FILENAME until the next FILEBEGIN. Before the
    // first one it is empty.
    if (event.name == "FILEBEGIN") {
      file_name_ = event.file_name;
    }
    if (!callback_) {
      return;
    }
    std::vector<std::pair<std::string, Variant>> items = {
        {"ACTION", Variant(action_)}, {"EVENT", Variant(event.name)}, {"FILENAME", Variant(file_name_)}};
    // The event's own items follow the three fixed ones. A value is either a 64-bit integer or a
    // string; another alternative would make std::get throw.
    for (const auto& [name, value] : event.items) {
      if (const auto* number = std::get_if<std::int64_t>(&value)) {
        items.emplace_back(name, IntOrLargeInt(*number));
      } else {
        items.emplace_back(name, Variant(std::get<std::string>(value)));
      }
    }
    callback_->RunWithItems(items);
    // The error stays in the callback block after its run, so it has to be looked up there and
    // thrown again to leave the archive call. Mail events do the opposite and let the sending go
    // on.
    if (callback_->Block().EndedWithError() && callback_->Block().LastError() != nullptr) {
      throw std::runtime_error(callback_->Block().LastError()->message);
    }
  }

  std::string action_;
  std::string file_name_;
  std::unique_ptr<TCallbackBlock> callback_;
};

// The result is null whether files were packed or not; errors show as exceptions.
void CompressFile(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [file_spec, exclude_spec, arc_type, arc_name, options, callback] = PopArgs<6>(stack);
  result = Variant::Null();
  // A null or empty type becomes 0 and fails the range check like 9 does, so nothing is packed.
  // The check must precede the cast, which would turn such a number into an enum value without
  // complaint.
  const std::int32_t type = arc_type.IsNull() || arc_type.IsEmpty() ? 0 : arc_type.ToInt32();
  if (type < 1 || type > 8) {
    return;
  }
  const auto archive_type = static_cast<net::ArchiveType>(type);
  const net::ArchiveOptions settings = OptionsOf(options, archive_type);
  TArchiveEvents events(host, callback, "COMPRESS");
  net::PackFiles(archive_type, TextOf(arc_name), TextOf(file_spec), TextOf(exclude_spec), settings,
                 events.Sink());
}

void DecompressFile(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [arc_name, file_spec, exclude_spec, target_dir, options, callback] = PopArgs<6>(stack);
  const net::ArchiveOptions settings = OptionsOf(options, std::nullopt);
  const std::string archive = TextOf(arc_name);
  base::RequireRegularFile(archive);  // a FIFO's open would wait for a writer for good
  TArchiveEvents events(host, callback, "DECOMPRESS");
  // The result is the number UnpackFiles returns. The last argument lets the unpacking ask whether
  // the block was told to stop; without a host the answer is no.
  result = Variant(static_cast<std::int32_t>(
      net::UnpackFiles(archive, TextOf(file_spec), TextOf(exclude_spec), TextOf(target_dir), settings,
                       events.Sink(), [host] { return host != nullptr && host->StopRequested(); })));
}

#define BLOCK_BUILTIN(name, count, parameters, implementation) {name, count, parameters, implementation},
const BuiltinEntry kEntries[] = {
#include "scriptrunner/block/run/program/archive_builtins.list"
};
#undef BLOCK_BUILTIN

}  // namespace

void RegisterArchiveBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kEntries);
}

}  // namespace qvs
