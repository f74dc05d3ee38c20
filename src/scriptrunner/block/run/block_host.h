#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "scriptrunner/block/vm/variant.h"

namespace fb {
class Attachment;
}

namespace qvs {

class TQVSBlock;

inline constexpr std::string_view kUserDatabaseConnectionName = "$QVS_USER_DB$";

// What a program that embeds blocks answers for them about its own databases, editors and language
// strings (the qvsc_qvs_ built-ins and the $QVS_USER_DB$ connection). Every slot may be empty; an
// empty slot, like a block without a host, answers NULL. A slot that throws fails the statement
// that called it. The meaning of database ids, actions, object types and string ids is the host's.
struct TQVSBlockHostEvents {
  // The host's database for $QVS_USER_DB$; the host keeps it open while its blocks run.
  std::function<fb::Attachment*(TQVSBlock&)> get_user_database;
  std::function<Variant(TQVSBlock&, std::int32_t database_id, const std::string& property)> get_database_prop;
  std::function<Variant(TQVSBlock&, std::int32_t database_id, const std::string& property,
                        const Variant& value)>
      set_database_prop;
  std::function<Variant(TQVSBlock&)> get_active_database_id;
  std::function<Variant(TQVSBlock&, const Variant& database_id, const std::string& action,
                        const Variant& options)>
      perform_action;
  std::function<Variant(TQVSBlock&, const Variant& database_id, std::int32_t object_type,
                        const std::string& object_name, const Variant& options)>
      edit_db_object;
  std::function<Variant(TQVSBlock&, std::int32_t string_id, const std::string& text)> set_lng_string;
  std::function<Variant(TQVSBlock&, std::int32_t string_id, const Variant& value)> set_lng_shortcut;
  std::function<Variant(TQVSBlock&, const Variant& object_editor, const std::string& property)>
      get_object_editor_prop;
};

}  // namespace qvs
