#pragma once

#include <cstddef>
#include <string>

namespace fb {
class Statement;
}

namespace qvs {

// A blob column of the current row as its bytes (text blobs as UTF-8); empty when NULL.
std::string BlobAsString(const fb::Statement& statement, std::size_t column);

}  // namespace qvs
