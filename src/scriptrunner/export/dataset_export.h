#pragma once

#include <string>

namespace data {
class DataSet;
}

namespace qvs {

// Writes the open dataset into `file_name` in the form `format` names (any case), with the
// writer settings of `options` ("Delimiter=,;QuoteStrings;OmitCaptions"). A form this program
// has no writer for raises an error and writes nothing.
void ExportDatasetToFile(data::DataSet& dataset, const std::string& file_name, const std::string& format,
                         bool unicode_connection, const std::string& options);

}  // namespace qvs
