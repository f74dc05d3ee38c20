#pragma once

#include <string>
#include <string_view>

#include "net/archive_options.h"

namespace net {

// Packs the files of `file_spec` (comma-separated paths with wildcards in the file name), less
// those of `exclude_spec`, into `archive_name`. The archive is written to a temporary file beside
// it and moved into place only when complete (ZIP split into parts of `part_size` then); with the
// action ADD the entries an existing archive holds stay unless a new file replaces them, each told
// as "READ", and the action READ only tells them. LHA goes through jlha, CAB through libgcab.
// Raises with the reason on any failure, among them BlakHole, which cannot be written here.
void PackFiles(ArchiveType type, const std::string& archive_name, std::string_view file_spec,
               std::string_view exclude_spec, const ArchiveOptions& options,
               const ArchiveEventSink& on_event);

}  // namespace net
