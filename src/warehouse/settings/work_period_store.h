#pragma once

#include "fb/value.h"

namespace fb {
class Attachment;
}  // namespace fb

namespace warehouse {

// Stores the working period of the database (S_SETTINGS STARTWORKDATE and STOPWORKDATE, written
// yyyy-mm-dd) in one transaction: both rows or neither. A missing row is created, so that a period
// reported as set is the one every window reads. Throws fb::Error when the database refuses.
void StoreWorkPeriod(fb::Attachment& attachment, const fb::Date& start, const fb::Date& stop);

}  // namespace warehouse
