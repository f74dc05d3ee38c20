#include "scriptrunner/builtins/url_download.h"

#include <curl/curl.h>

#include <exception>
#include <functional>
#include <memory>

#include "base/stream64.h"

namespace qvs {
namespace {

using ChunkSink = std::function<void(const char* data, std::size_t size)>;

struct Transfer {
  ChunkSink sink;
  std::exception_ptr failure;  // no exception may cross the library's C frames
};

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

// Runs the transfer, handing the body to `sink` in the pieces it arrives in.
bool Fetch(const std::string& url, ChunkSink sink) {
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (curl == nullptr) {
    return false;
  }
  curl_slist* raw_headers = nullptr;
  raw_headers = curl_slist_append(raw_headers, "Cache-Control: no-cache");
  raw_headers = curl_slist_append(raw_headers, "Pragma: no-cache");
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(raw_headers, curl_slist_free_all);
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "Plemorax");
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 60L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteChunk);
  Transfer transfer{std::move(sink), nullptr};
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = curl_easy_perform(curl.get());
  if (transfer.failure) {
    std::rethrow_exception(transfer.failure);
  }
  return code == CURLE_OK;
}

}  // namespace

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
