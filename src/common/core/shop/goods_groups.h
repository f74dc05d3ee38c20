#pragma once

#include <string>
#include <vector>

#include "base/time/date_serial.h"

namespace fb {
class Attachment;
class Transaction;
}  // namespace fb

namespace common {

// Groups deeper than this are not walked; a loop of parents in the data ends there too.
constexpr int kMaxGroupDepth = 200;

// The group tree of the windows: OID, OPARENT, DEPTH, ONAME of every live group under the root,
// with the group's NOTE.
extern const char* const kGroupTreeSql;
// The live groups for windows that need them as a list.
extern const char* const kGroupListSql;
// Parameters (ID, NAME, TTYPE) attached to the group :GROUP_ID, to one of its ancestors or to every
// group (group 0), ordered by id.
extern const char* const kGroupTagsSql;

struct TGroupData {
  std::string name;
  int parent = 0;
  std::string note;
};

// Each change runs in a write transaction of its own that is committed, or rolled back when the
// statement fails.
int InsertGroup(fb::Attachment& attachment, const TGroupData& group);
void UpdateGroup(fb::Attachment& attachment, int id, const TGroupData& group);
// Marks the group deleted; its row stays.
void DeleteGroup(fb::Attachment& attachment, int id);
// Puts the group under `new_parent`; the database refuses a move into the group's own branch.
void MoveGroup(fb::Attachment& attachment, int id, int new_parent);

// Parameter types in the order of the type choice (index = type - 1).
const std::vector<std::string>& TagTypeCaptions();
// The default value of a new parameter that was given none.
extern const char* const kNoTagValue;

struct TNewTag {
  int group_id = 0;
  std::string name;
  int type = 1;
  bool required = false;
  std::string default_value;
};

// Creates the parameter, attaches it to the group and stores its default value, all or nothing.
// Returns the parameter's id.
int AddTag(fb::Attachment& attachment, const TNewTag& tag);
// Attaches a parameter to a group; attaching it again changes nothing.
void AttachTag(fb::Attachment& attachment, int group_id, int tag_id);

// The working period of the database (S_SETTINGS STARTWORKDATE and STOPWORKDATE, yyyy-mm-dd).
// A missing key gives today; so does a value in another form, which `problem` then names.
struct TWorkPeriod {
  base::TDateTime start = 0;
  base::TDateTime stop = 0;
  std::string problem;
};
TWorkPeriod ReadWorkPeriod(fb::Transaction& transaction);

}  // namespace common
