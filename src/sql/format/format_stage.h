#pragma once

#include "sql/format/format_cursor.h"
#include "sql/format/format_indent.h"
#include "sql/format/format_output.h"
#include "sql/format/formatter_options.h"

namespace qvs {

// What a statement formatter works on: the run's token cursor, output and indent state and its
// options, all owned by the engine.
struct FormatStage {
  FormatCursor& cursor;
  FormatOutput& output;
  FormatIndent& indent;
  const TcfOptions& options;
};

}  // namespace qvs
