#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/mem_table.h"

namespace qvs {

// A named dataset kept in a file of its own format: the field definitions with their SQL type
// texts and every visible record with its values exactly as held (scaled numbers, dates, NULLs,
// text and binary blobs). Versioned, so that a newer layout can still read older files.
struct DatasetFileContents {
  std::unique_ptr<data::MemTable> table;  // open, on the first record
  std::vector<std::string> type_texts;
};

void SaveDatasetToFile(data::MemTable& table, const std::vector<std::string>& type_texts,
                       const std::string& file_name);
// Raises std::runtime_error for a file that is missing, of another kind or cut short.
DatasetFileContents LoadDatasetFromFile(const std::string& file_name);

}  // namespace qvs
