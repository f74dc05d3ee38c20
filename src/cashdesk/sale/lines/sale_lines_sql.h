#pragma once

#include <span>

#include "common/core/shop/field_labels.h"

namespace data {
class SqlDataSet;
}  // namespace data

namespace cashdesk {

// The statements of a check's lines, through their updatable view, in paper order. Rows marked
// deleted show with SHOWDEL 1.
void ConfigureCheckLines(data::SqlDataSet& lines);
// Their captions and default columns.
std::span<const common::TFieldLabel> CheckLineLabels();

}  // namespace cashdesk
