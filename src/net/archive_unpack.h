#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "net/archive_options.h"

namespace net {

// Extracts the files of an archive of any kind the archive library reads (ZIP and JAR, TAR, GZIP,
// BZIP2, CAB, LHA, RAR, 7-Zip, uuencoded ..., ZIP split into parts) and of ACE, ARC, ARJ and ZOO
// through their programs into `target_dir`, created when missing. `file_spec`
// and `exclude_spec` are comma-separated name patterns; a blank `file_spec` means every file.
// Existing files are kept unless the overwrite mode says otherwise. An archive with an entry whose
// path is absolute or climbs out with ".." is refused before anything is written; links are never
// made. Returns the number of files written. Raises "Unsupported archive type" for anything else.
// `stop` is asked between the blocks read: when it says so, the file being written goes and the
// count so far is returned.
int UnpackFiles(const std::string& archive_name, std::string_view file_spec, std::string_view exclude_spec,
                const std::string& target_dir, const ArchiveOptions& options,
                const ArchiveEventSink& on_event, const std::function<bool()>& stop = {});

}  // namespace net
