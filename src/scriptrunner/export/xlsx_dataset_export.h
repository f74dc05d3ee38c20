#pragma once

#include <string>

namespace data {
class DataSet;
}

namespace qvs {

// The dataset's visible columns as one worksheet of an .xlsx workbook: a bold row of field names
// unless omitted, columns as wide as the fields show, numbers and dates as typed cells. A text cell
// holds the text made UTF-8 (kept when it is, else read as the ANSI code page) and stands in the
// workbook exactly as it reads; a binary blob cell stays empty.
void WriteDatasetXlsx(data::DataSet& dataset, const std::string& file_name, bool omit_captions);

}  // namespace qvs
