// Backup and restore of a database through the server's service manager, with the server's
// verbose lines going to a callback block and a log file.
#include <ibase.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>

#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "fb/service.h"
#include "scriptrunner/block/run/callback_block.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/run/services/database_services.h"
#include "scriptrunner/block/run/services/service_login.h"

namespace qvs {
namespace {

// One bit of the server's option word and the words that switch it on; any one of them is enough.
struct OptionBit {
  std::initializer_list<std::string_view> words;
  std::uint32_t bit;
};

// Flags for a backup request. The bit values come from the client library's ibase.h, so they must
// be paired with isc_action_svc_backup and not used for a restore.
const OptionBit kBackupBits[] = {
    {{"IGNORE", "IG"}, isc_spb_bkp_ignore_checksums},
    {{"LIMBO", "L"}, isc_spb_bkp_ignore_limbo},
    {{"METADATA", "META_DATA", "M"}, isc_spb_bkp_metadata_only},
    {{"GARBAGECOLLECT", "GARBAGE_COLLECT", "G"}, isc_spb_bkp_no_garbage_collect},
    {{"OLDDESCRIPTIONS", "OLD_DESCRIPTIONS", "OL"}, isc_spb_bkp_old_descriptions},
    {{"NONTRANSPORTABLE", "NON_TRANSPORTABLE", "NT"}, isc_spb_bkp_non_transportable},
    {{"CONVERT", "CO"}, isc_spb_bkp_convert},
    {{"NODBTRIGGERS"}, isc_spb_bkp_no_triggers},
};

// Flags for a restore request. Words can mean something else here than for a backup, which is why
// each action has its own table.
const OptionBit kRestoreBits[] = {
    {{"INACTIVE", "I", "DeactivateIndexes"}, isc_spb_res_deactivate_idx},
    {{"KILL", "K", "NoShadows"}, isc_spb_res_no_shadow},
    {{"NO_VALIDITY", "NoValidity", "N"}, isc_spb_res_no_validity},
    {{"ONE_AT_A_TIME", "OneAtATime", "O"}, isc_spb_res_one_at_a_time},
    {{"REPLACE_DATABASE", "ReplaceDatabase", "REP"}, isc_spb_res_replace},
    {{"CREATE_DATABASE", "CreateDatabase", "C"}, isc_spb_res_create},
    {{"USE_ALL_SPACE", "UseAllSpace", "USE"}, isc_spb_res_use_all_space},
    {{"METADATA", "META_DATA", "M"}, isc_spb_res_metadata_only},
    {{"NODBTRIGGERS"}, isc_spb_bkp_no_triggers},
};

// Ors together the bits of all entries with a matching word. The table goes by reference to keep
// its length N, so a new row needs no other change; with no match the word is 0.
template <std::size_t N>
std::uint32_t OptionWord(const ServiceOptions& options, const OptionBit (&table)[N]) {
  std::uint32_t word = 0;
  for (const OptionBit& entry : table) {
    if (options.AnyWord(entry.words)) {
      word |= entry.bit;
    }
  }
  return word;
}

// "name=size" with an optional K, M or G; a size must fit the server's 32-bit length field.
struct BackupFile {
  std::string name;
  // Empty when the item had no "=size" part, which differs from a size of 0.
  std::optional<std::int32_t> length;
};

// Upper-casing first lets "10k" and "10K" both give 10 * 1024 = 10240. Text that is not a number,
// or a negative one, throws.
std::int32_t BackupFileLength(const std::string& text) {
  std::string number = base::AsciiUpper(base::Trim(text));
  std::int64_t unit = 1;
  if (!number.empty()) {
    const char last = number.back();
    unit = last == 'K' ? 1024 : last == 'M' ? 1048576 : last == 'G' ? 1073741824 : 1;
    if (unit != 1) {
      number.pop_back();
    }
  }
  const auto value = base::TryStrToInt64(number);
  if (!value || *value < 0) {
    throw std::invalid_argument("'" + text + "' is not a valid backup file size");
  }
  // Dividing the limit avoids an overflow in the product. For G the quotient is 1, so "1G" passes
  // and "2G" throws; for M it is 2047, so "2047M" is the largest.
  if (*value > std::numeric_limits<std::int32_t>::max() / unit) {
    throw std::invalid_argument("The backup file size " + text + " is larger than 2147483647 bytes");
  }
  return static_cast<std::int32_t>(*value * unit);
}

// Borrows the item splitting of ServiceOptions for the file list. Each item is cut at its first
// "=", so a file name cannot contain one; the name is kept as split, and only the size is trimmed.
std::vector<BackupFile> BackupFiles(const std::string& text) {
  std::vector<BackupFile> files;
  for (const std::string& item : ServiceOptions(base::Trim(text)).Items()) {
    const std::size_t equals = item.find('=');
    if (equals == std::string::npos) {
      files.push_back({item, std::nullopt});
    } else {
      files.push_back({item.substr(0, equals), BackupFileLength(item.substr(equals + 1))});
    }
  }
  return files;
}

// The server ties a length to the file named just before it, so each pair must be added together
// and in list order.
void AddBackupFiles(fb::ServiceRequest& request, const std::vector<BackupFile>& files) {
  for (const BackupFile& file : files) {
    request.AddString(isc_spb_bkp_file, file.name);
    // A file without a size takes the rest: a length there would cap the backup.
    if (file.length) {
      request.AddInt(isc_spb_bkp_length, static_cast<std::uint32_t>(*file.length));
    }
  }
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return std::string("[") + text + "] ";
}

// Where the verbose lines go: the callback block and the log file, each when given.
class VerboseSink {
 public:
  // Opens the log at once, so a bad log name fails before any request is sent. An existing log is
  // emptied.
  VerboseSink(TQVSBlock& caller, const ServiceOptions& options, const Variant& callback) {
    if (HasCallbackText(callback)) {
      callback_ = std::make_unique<TCallbackBlock>(caller, callback.ToString());
    }
    if (const std::string log_name = base::Trim(options.Value("LogFile")); !log_name.empty()) {
      // Binary mode keeps the "\r\n" that Line writes exactly as it is.
      log_.open(log_name, std::ios::binary | std::ios::trunc);
      if (!log_) {
        throw std::runtime_error("Cannot create file \"" + log_name + "\"");
      }
    }
  }

  // Decides whether verbose output is requested at all; with neither a callback nor a log the
  // server is not asked for lines.
  bool Wanted() const { return callback_ != nullptr || log_.is_open(); }

  // Callback and log get the same stamped text, the callback first; if it throws, the line does
  // not reach the log.
  void Line(const std::string& line) {
    const std::string text = TimeStamp() + line;
    if (callback_ != nullptr) {
      callback_->Run(Variant(text));
    }
    if (log_.is_open()) {
      log_ << text << "\r\n";
      // Flushed after each line so that the log can be followed while the service is still
      // running.
      log_.flush();
    }
  }

 private:
  std::unique_ptr<TCallbackBlock> callback_;
  std::ofstream log_;
};

// The stream keeps a reference to the sink, so the sink must live until the service's Run has
// returned.
fb::ServiceStreams LineStream(VerboseSink& sink) {
  fb::ServiceStreams streams;
  streams.on_line = [&sink](const std::string& line) { sink.Line(line); };
  return streams;
}

// The items a backup and a restore request have in common. Statistics are added whether or not
// verbose output is on.
void AddCommonItems(fb::ServiceRequest& request, const ServiceOptions& options, bool verbose) {
  if (verbose) {
    request.AddTag(isc_spb_verbose);
  }
  if (const std::string statistics = options.Value({"STATISTICS", "STAT"}); !statistics.empty()) {
    request.AddString(isc_spb_bkp_stat, statistics);
  }
}

}  // namespace

// Checks the arguments and opens the log first, then builds the request, attaches and runs it.
// What the lambda throws goes to ServiceResult. The sink and the local file are declared inside
// the lambda because the stream callbacks refer to them during Run.
Variant BlockDatabaseServices::BackupDatabase(const Variant& database, const Variant& backup_files,
                                              const Variant& options_text, const Variant& callback) {
  return ServiceResult([&] {
    const std::string name = database.ToString();
    const ServiceOptions options(options_text.ToString());
    const std::vector<BackupFile> files = BackupFiles(backup_files.ToString());
    const bool to_client = options.Word("BACKUPTOCLIENT");
    if (files.empty()) {
      throw std::invalid_argument("No backup file is given");
    }
    VerboseSink sink(block_, options, callback);
    const ServiceLogin login = LoginFromOptions(options, ServiceServerOf(name));

    fb::ServiceRequest request(isc_action_svc_backup);
    request.AddString(isc_spb_dbname, ServiceDatabasePath(name));
    if (to_client) {
      // "stdout" makes the server send the backup over the service connection, where on_data
      // receives it. The listed files are then not sent to the server: the first one names the
      // local file, and its size is not used.
      request.AddString(isc_spb_bkp_file, "stdout");
    } else {
      AddBackupFiles(request, files);
    }
    request.AddInt(isc_spb_options, OptionWord(options, kBackupBits));
    // The server refuses verbose lines with a backup to this process (they share one channel); its
    // message says so, rather than a log that stays empty.
    AddCommonItems(request, options, sink.Wanted());
    if (const std::string skip = options.Value("SKIPDATA"); !skip.empty()) {
      request.AddString(isc_spb_bkp_skip_data, skip);
    }

    fb::ServiceManager service = login.Attach();
    fb::ServiceStreams streams = LineStream(sink);
    std::ofstream local;
    if (to_client) {
      // Opened after Attach, so a login that throws leaves an existing file of that name
      // untouched.
      local.open(base::Trim(files.front().name), std::ios::binary | std::ios::trunc);
      if (!local) {
        throw std::runtime_error("Cannot create file \"" + files.front().name + "\"");
      }
      streams.on_data = [&local](std::string_view bytes) {
        local.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      };
    }
    service.Run(request, streams);
    // The writes in on_data are not checked one by one; a failed one leaves the stream in a failed
    // state, which this test sees along with a failure of the flush itself.
    if (to_client && !local.flush()) {
      throw std::runtime_error("Cannot write file \"" + files.front().name + "\"");
    }
  });
}

// Follows the same course as the backup, but with lists on both sides: several backup files may be
// read and several database files written. The server to log in to is taken from the first target.
Variant BlockDatabaseServices::RestoreDatabase(const Variant& backup_file, const Variant& restore_to,
                                               const Variant& options_text, const Variant& callback) {
  return ServiceResult([&] {
    const ServiceOptions options(options_text.ToString());
    const std::vector<std::string> targets = ServiceOptions(base::Trim(restore_to.ToString())).Items();
    const std::vector<std::string> backups = ServiceOptions(backup_file.ToString()).Items();
    if (targets.empty() || backups.empty()) {
      throw std::invalid_argument(targets.empty() ? "No database file is given" : "No backup file is given");
    }
    const bool from_client = options.Word("RESTOREFROMCLIENT");
    const int page_size = options.IntValue({"PageSize", "Page_Size"});
    const int buffers = options.IntValue({"PageBuffers", "Buffers", "BU"});
    VerboseSink sink(block_, options, callback);

    fb::ServiceRequest request(isc_action_svc_restore);
    // "stdin" makes the server ask this process for the backup data, which read_input supplies
    // from the first backup file; further names in the list are not used then.
    if (from_client) {
      request.AddString(isc_spb_bkp_file, "stdin");
    } else {
      for (const std::string& backup : backups) {
        request.AddString(isc_spb_bkp_file, backup);
      }
    }
    std::string server;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const std::size_t equals = targets[i].find('=');
      // "a.fdb=1000" gives the name "a.fdb" and 1000 pages. Without "=", `equals` is npos and
      // substr returns the whole item.
      const std::string target = targets[i].substr(0, equals);
      if (i == 0) {
        server = ServiceServerOf(target);
      }
      request.AddString(isc_spb_dbname, ServiceDatabasePath(target));
      if (equals != std::string::npos) {
        const std::string pages = targets[i].substr(equals + 1);
        const auto count = base::TryStrToInt(pages);
        if (!count) {
          throw std::invalid_argument("'" + pages + "' is not a valid integer value");
        }
        // The page count must directly follow its own file in the request, as the lengths of
        // backup files do.
        request.AddInt(isc_spb_res_length, static_cast<std::uint32_t>(*count));
      }
    }
    request.AddInt(isc_spb_options, OptionWord(options, kRestoreBits));
    AddCommonItems(request, options, sink.Wanted());
    // Page size and buffers are sent only when positive, which leaves the choice to the server
    // otherwise.
    if (page_size > 0) {
      request.AddInt(isc_spb_res_page_size, static_cast<std::uint32_t>(page_size));
    }
    if (buffers > 0) {
      request.AddInt(isc_spb_res_buffers, static_cast<std::uint32_t>(buffers));
    }
    if (const std::string charset = base::Trim(options.Value({"FIXFSSDATA", "FIX_FSS_DATA", "FIX_FSS_D"}));
        !charset.empty()) {
      request.AddString(isc_spb_res_fix_fss_data, charset);
    }
    if (const std::string charset =
            base::Trim(options.Value({"FIXFSSMETADATA", "FIX_FSS_METADATA", "FIX_FSS_M"}));
        !charset.empty()) {
      request.AddString(isc_spb_res_fix_fss_metadata, charset);
    }

    const ServiceLogin login = LoginFromOptions(options, server);
    fb::ServiceManager service = login.Attach();
    fb::ServiceStreams streams = LineStream(sink);
    std::ifstream local;
    if (from_client) {
      const std::string local_name = base::Trim(backups.front());
      local.open(local_name, std::ios::binary);
      if (!local) {
        throw std::runtime_error("Cannot open file \"" + local_name + "\"");
      }
      streams.read_input = [&local](char* buffer, std::size_t size) {
        // The last read usually comes up short and sets the stream's fail state, but gcount still
        // gives the bytes that arrived. Calls after that return 0, which marks the end of the
        // data.
        local.read(buffer, static_cast<std::streamsize>(size));
        return static_cast<std::size_t>(local.gcount());
      };
    }
    service.Run(request, streams);
  });
}

}  // namespace qvs
