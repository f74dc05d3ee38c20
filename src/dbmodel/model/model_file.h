#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dbm {

class TDocument;

// A model file that cannot be opened, read or written.
class ModelFileAccessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when the bytes begin with the model's tag; anything else is not a model file at all.
bool IsModelData(std::string_view bytes);
// Reads model bytes into the document, replacing what it held. Damaged data raises ModelFileError
// with the offset; the document then holds what was read before it.
void ReadModel(std::string_view bytes, TDocument& document);
std::string WriteModel(TDocument& document);

std::string ReadFileBytes(const std::string& path);
// True when the file begins with the model's tag. A file that cannot be opened raises.
bool IsModelFile(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view bytes);

// The document of a model file as the diagram editor loads it, without any window: an empty
// document when the file does not begin with the model's tag. A file that cannot be read or is
// damaged raises.
std::unique_ptr<TDocument> LoadModelFile(const std::string& path);

}  // namespace dbm
