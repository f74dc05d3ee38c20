#pragma once

#include "dbmodel/model/document.h"

namespace dbm {

// A small shop model made in code: goods, their groups and order lines with their keys, a view of the
// goods sold, a note and the links between them. The diagram editor shows it when given no file.
void BuildSampleShop(TDocument& doc);

}  // namespace dbm
