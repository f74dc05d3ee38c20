/*
 * Downloads a URL into a string or a file through libcurl, which is loaded at run time on first
 * use. Both public functions pass a sink to one common fetch routine, and the library's write
 * callback feeds that sink piece by piece. An exception thrown by a sink is stored during the
 * transfer and raised again once libcurl has returned, so callers see the original error, while a
 * failure of the transfer itself comes back as false.
 */
#include "scriptrunner/builtins/url_download.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

#include "base/files/stream64.h"

namespace qvs {
namespace {

using ChunkSink = std::function<void(const char* data, std::size_t size)>;

struct Transfer {
  ChunkSink sink;
  std::exception_ptr failure;  // no exception may cross the library's C frames
};

// libcurl expects the number of bytes taken; a smaller number makes it abort the transfer with a
// write error.
std::size_t WriteChunk(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  try {
    transfer->sink(data, size * count);
  } catch (...) {
    transfer->failure = std::current_exception();
    return 0;  // stops the transfer
  }
  return size * count;
}

// libcurl and the libraries it needs cost a program more at start than all the rest of it, and few
// scripts download: it is loaded on the first download.
class CurlLibrary {
 public:
  CurlLibrary() {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    // Throwing here leaves the static object in Curl() unconstructed, which is why the next call
    // tries to load again.
    if (library == nullptr) {
      throw std::runtime_error(std::string("Cannot load libcurl for the download: ") + dlerror());
    }
    Bind(library, "curl_easy_init", easy_init);
    Bind(library, "curl_easy_cleanup", easy_cleanup);
    Bind(library, "curl_easy_setopt", easy_setopt);
    Bind(library, "curl_easy_perform", easy_perform);
    Bind(library, "curl_slist_append", slist_append);
    Bind(library, "curl_slist_free_all", slist_free_all);
  }

  // The pointer types come from the curl header, so the program needs the header to compile but
  // does not link to the library.
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;

 private:
  template <typename Function>
  static void Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) {
      throw std::runtime_error(std::string("libcurl lacks ") + name);
    }
  }
};

// Loaded once and kept (libcurl cannot be unloaded safely); a failed load is tried again next time.
const CurlLibrary& Curl() {
  static const CurlLibrary library;
  return library;
}

// Runs the transfer, handing the body to `sink` in the pieces it arrives in.
bool Fetch(const std::string& url, ChunkSink sink) {
  const CurlLibrary& api = Curl();
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(api.easy_init(), api.easy_cleanup);
  if (curl == nullptr) {
    return false;
  }
  curl_slist* raw_headers = nullptr;
  raw_headers = api.slist_append(raw_headers, "Cache-Control: no-cache");
  raw_headers = api.slist_append(raw_headers, "Pragma: no-cache");
  // libcurl does not copy the header list, so it has to live until the transfer is over.
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(raw_headers, api.slist_free_all);
  api.easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  api.easy_setopt(curl.get(), CURLOPT_USERAGENT, "Plemorax");
  api.easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  api.easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
  // Other schemes, such as file, are refused.
  api.easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
  // Limits only the connection phase, in seconds, so a long body is not cut off by it.
  api.easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 60L);
  api.easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteChunk);
  Transfer transfer{std::move(sink), nullptr};
  api.easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = api.easy_perform(curl.get());
  // Must come before the look at `code`: a failed sink also shows up as a curl error, and
  // returning false would hide the real cause.
  if (transfer.failure) {
    std::rethrow_exception(transfer.failure);
  }
  return code == CURLE_OK;
}

}  // namespace

// The body is collected apart, so `body` keeps its old content when the transfer fails.
bool DownloadToString(const std::string& url, std::string& body) {
  std::string received;
  if (!Fetch(url, [&received](const char* data, std::size_t size) { received.append(data, size); })) {
    return false;
  }
  body = std::move(received);
  return true;
}

bool DownloadToFile(const std::string& url, const std::string& file_name) {
  std::unique_ptr<base::TFileStream64> file;
  const bool done = Fetch(url, [&file, &file_name](const char* data, std::size_t size) {
    // Creating the file with the first piece leaves an existing file untouched when the server
    // cannot be reached. A transfer that breaks off later leaves the part written so far.
    if (file == nullptr) {
      file = std::make_unique<base::TFileStream64>(file_name, base::kFmCreate);
    }
    file->WriteBuffer(data, static_cast<std::int64_t>(size));
  });
  if (done && file == nullptr) {
    file = std::make_unique<base::TFileStream64>(file_name, base::kFmCreate);  // an empty body
  }
  return done;
}

}  // namespace qvs
