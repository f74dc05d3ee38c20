#pragma once

#include <libxml/tree.h>

#include "report/template.h"

namespace report::xml {

// <database> and <query>: the data a template reaches by itself.
DatabaseComponent ReadDatabase(xmlNode* node);
QueryComponent ReadQuery(xmlNode* node);
void WriteDatabase(xmlNode* root, const DatabaseComponent& database);
void WriteQuery(xmlNode* root, const QueryComponent& query);

}  // namespace report::xml
