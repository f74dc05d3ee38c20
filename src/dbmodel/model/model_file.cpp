/*
 * Moves a whole model between bytes in memory and a TDocument, and between those bytes and a file.
 * A load takes in the complete file first, checks its leading tag and only then parses. Trouble
 * with the file itself raises ModelFileAccessError, while damaged content raises ModelFileError.
 */
#include "dbmodel/model/model_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "dbmodel/file/model_stream.h"
#include "dbmodel/model/document.h"

namespace dbm {
namespace {

constexpr std::int16_t kDocumentTag = 10;

}  // namespace

// The tag is stored low byte first, so a model begins with the bytes 10 and 0; fewer than two
// bytes give false.
bool IsModelData(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == kDocumentTag && bytes[1] == 0;
}

void ReadModel(std::string_view bytes, TDocument& document) {
  const ModelReader in(bytes);
  const Chunk record = in.ChunkAt(0, bytes.size());
  if (record.tag != kDocumentTag) {
    ModelReader::Fail(0, "the data does not begin with a model record");
  }
  document.LoadFromStream(in, record);
}

std::string WriteModel(TDocument& document) {
  ModelWriter out;
  document.SaveToStream(out);
  return out.Take();
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw ModelFileAccessError("Cannot open the model file " + path + ": " + std::strerror(errno));
  }
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    throw ModelFileAccessError("Cannot read the model file " + path + ".");
  }
  return bytes;
}

bool IsModelFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw ModelFileAccessError("Cannot open the model file " + path + ": " + std::strerror(errno));
  }
  char head[2] = {};
  file.read(head, sizeof head);
  // gcount cuts the view to what was read, so a one-byte file has length 1 and fails the size
  // test.
  return IsModelData(std::string_view(head, static_cast<std::size_t>(file.gcount())));
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a failure of the last write shows in the state tested below.
  file.close();
  if (!file) {
    throw ModelFileAccessError("Cannot write the model file " + path + ".");
  }
}

std::unique_ptr<TDocument> LoadModelFile(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  auto document = std::make_unique<TDocument>();
  if (IsModelData(bytes)) {
    try {
      ReadModel(bytes, *document);
    } catch (const ModelFileError& error) {
      // Thrown again to add the path, which ReadModel does not know; the half-read document is
      // freed on the way out.
      throw ModelFileError(error.Offset(), error.Reason(), path);
    }
  }
  return document;
}

}  // namespace dbm
