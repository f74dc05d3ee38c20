#include "dbcomparer/model/role.h"

namespace dbc {}  // namespace dbc
