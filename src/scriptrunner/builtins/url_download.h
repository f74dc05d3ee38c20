#pragma once

#include <string>

namespace qvs {

// Fetches the URL with certificate checks on, the proxy of the environment and no cache; the body
// of any reply (an error page too) counts. False when the server could not be reached or the
// transfer broke off.
bool DownloadToString(const std::string& url, std::string& body);
// The same into a file, created (or truncated) once the server answers; raises when the file
// cannot be created.
bool DownloadToFile(const std::string& url, const std::string& file_name);

}  // namespace qvs
