#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "dbmodel/file/model_stream.h"

namespace dbm::testing {

// The member chunks of a record.
inline std::vector<Chunk> Members(const ModelReader& in, const Chunk& record) {
  std::vector<Chunk> members;
  in.ReadRecord(record, [&](const Chunk& chunk) { members.push_back(chunk); });
  return members;
}

// The first chunk reached by the path of tags from the document record; `nth` picks among equal
// tags at the last step.
inline Chunk Find(const ModelReader& in, std::initializer_list<std::int16_t> path, int nth = 0) {
  Chunk chunk = in.ChunkAt(0, in.Size());
  const std::vector<std::int16_t> tags(path);
  for (std::size_t step = 0; step < tags.size(); ++step) {
    int skip = step + 1 == tags.size() ? nth : 0;
    bool found = false;
    for (const Chunk& member : Members(in, chunk)) {
      if (member.tag == tags[step] && skip-- == 0) {
        chunk = member;
        found = true;
        break;
      }
    }
    if (!found) {
      throw std::runtime_error("no chunk " + std::to_string(tags[step]));
    }
  }
  return chunk;
}

inline std::vector<std::int16_t> Tags(const std::vector<Chunk>& chunks) {
  std::vector<std::int16_t> tags;
  for (const Chunk& chunk : chunks) {
    tags.push_back(chunk.tag);
  }
  return tags;
}

}  // namespace dbm::testing
