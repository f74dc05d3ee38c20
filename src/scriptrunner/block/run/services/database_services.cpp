// Creating and dropping databases, shutdown and online, the server's users and its log: the
// services behind the administration built-ins. Service failures become the result text.
#include <fstream>
#include <stdexcept>

#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "fb/attachment.h"
#include "fb/service.h"
#include "fb/service_users.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/run/services/database_services.h"
#include "scriptrunner/block/run/services/service_login.h"
#include "scriptrunner/block/vm/variables.h"

#include <ibase.h>

namespace qvs {
namespace {

// Only Null is refused here; an empty text passes and fails later, if at all.
void CheckProps(const Variant& props) {
  if (props.IsNull()) {
    throw std::runtime_error("Database properties are not specified");
  }
}

// Case and outer spaces do not matter: " full " gives kFull.
fb::ShutdownMode ShutdownModeOf(const std::string& text) {
  const std::string mode = base::Trim(text);
  if (base::AsciiSameText(mode, "Normal")) {
    return fb::ShutdownMode::kNormal;
  }
  if (base::AsciiSameText(mode, "Single")) {
    return fb::ShutdownMode::kSingle;
  }
  if (base::AsciiSameText(mode, "Full")) {
    return fb::ShutdownMode::kFull;
  }
  // Multi, anything else and nothing: the shutdown the server does without a mode.
  return fb::ShutdownMode::kLegacy;
}

std::int32_t IdValue(const ServiceOptions& options, std::string_view key) {
  return base::StrToIntDef(options.Value(key), 0);
}

// The user data text: UserName, Password, FirstName, MiddleName, LastName, UserID and GroupID.
// The ids go to the server only when the text gives them, so that a change of the password
// keeps the ids the user has.
fb::ServiceUser UserProps(const std::string& text) {
  const ServiceOptions options(base::Trim(text));
  fb::ServiceUser user;
  user.name = options.Value("UserName");
  user.password = options.Value("Password");
  user.first_name = options.Value("FirstName");
  user.middle_name = options.Value("MiddleName");
  user.last_name = options.Value("LastName");
  if (options.HasKey("UserID")) {
    user.user_id = IdValue(options, "UserID");
  }
  if (options.HasKey("GroupID")) {
    user.group_id = IdValue(options, "GroupID");
  }
  return user;
}

// The keys are those UserProps reads, but the password is left out. Ids the server did not give
// are written as 0, so feeding this text back to UserProps sets them to 0 and no longer leaves
// them alone.
std::string FullUserData(const fb::ServiceUser& user) {
  return "[UserData]\nUserName=" + user.name + "\nFirstName=" + user.first_name +
         "\nMiddleName=" + user.middle_name + "\nLastName=" + user.last_name +
         "\nUserID=" + std::to_string(user.user_id.value_or(0)) +
         "\nGroupID=" + std::to_string(user.group_id.value_or(0));
}

}  // namespace

// A failure is thrown and not returned as text, because the result is a connection handle. For
// type 0 (ODBC) the create flag has no effect and an ordinary connection is opened.
Variant BlockDatabaseServices::CreateDatabase(const Variant& database_type, const Variant& props) {
  CheckProps(props);
  return Variant(
      block_.Connections().AddFromParams(database_type.ToInt32(), props.ToString(), true).Handle());
}

Variant BlockDatabaseServices::DropDatabase(const Variant& props) {
  CheckProps(props);
  // The type of the value decides its meaning: a string is a connection text, anything else is a
  // handle. A handle passed as the string "3" is therefore parsed as options and never looked up.
  if (props.IsString()) {
    const ServiceOptions options(props.ToString());
    fb::ConnectionParams params;
    if (const std::string user = options.Value("user"); !user.empty()) {
      params.SetUserName(user);
    }
    if (const std::string password = options.Value("password"); !password.empty()) {
      params.SetPassword(password);
    }
    // This uses an attachment of its own, apart from the block's connections. A failure to attach
    // or to drop is thrown, so this branch only ever returns 0.
    fb::Attachment::Attach(options.Value("DBName"), params, options.Value("ClientLib")).Drop();
    return Variant(std::int32_t{0});
  }
  TQVSBlockConnection* connection = block_.Connections().FindByHandle(props);
  if (connection == nullptr) {
    throw std::runtime_error("There is no connection with handle " + props.ToString());
  }
  // The default connection is compared by address, so it is refused whatever handle value led to
  // it.
  if (connection == block_.Connections().Default()) {
    throw std::runtime_error("Cannot drop the default database!");
  }
  return Variant(std::int32_t{block_.Connections().DropConnection(*connection) ? 0 : 1});
}

Variant BlockDatabaseServices::ShutdownDatabase(const Variant& database, const Variant& options_text) {
  return ServiceResult([&] {
    const std::string name = database.ToString();
    const ServiceOptions options(base::Trim(options_text.ToString()));
    // A missing or unreadable wait counts as 0, and a negative one is raised to 0 below, before
    // the cast to unsigned: "-5" would otherwise become a huge time.
    const std::int32_t wait = base::StrToIntDef(base::Trim(options.Value("WAIT")), 0);
    fb::ShutdownKind kind = fb::ShutdownKind::kForce;
    // DenyTransaction wins when both words are given, and without either the shutdown is forced.
    // Only bare words count, so "DenyAttachment=1" still forces it.
    if (options.Word("DenyTransaction")) {
      kind = fb::ShutdownKind::kDenyTransactions;
    } else if (options.Word("DenyAttachment")) {
      kind = fb::ShutdownKind::kDenyAttachments;
    }
    // The one connection string is used twice: its server part says where to log in, and its path
    // part names the database to that server.
    fb::ServiceManager service = LoginFromOptions(options, ServiceServerOf(name)).Attach();
    fb::ShutdownDatabase(service, ServiceDatabasePath(name), ShutdownModeOf(options.Value("MODE")),
                         static_cast<std::uint32_t>(wait < 0 ? 0 : wait), kind);
  });
}

Variant BlockDatabaseServices::OnlineDatabase(const Variant& database, const Variant& options_text) {
  return ServiceResult([&] {
    const std::string name = database.ToString();
    const ServiceOptions options(base::Trim(options_text.ToString()));
    fb::ServiceManager service = LoginFromOptions(options, ServiceServerOf(name)).Attach();
    fb::BringDatabaseOnline(service, ServiceDatabasePath(name));
  });
}

// The result is kept in a variable of its own, without ServiceResult, because kRecreate can fail
// at deleting and still go on to add the user. The message of the failed delete is then returned
// even if the add succeeds; if the add fails as well, its message replaces the first.
Variant BlockDatabaseServices::ManageUser(const Variant& connect_params, const Variant& user_data,
                                          UserAction action) {
  Variant result = Variant::Null();
  try {
    const ServiceLogin login = LoginFromConnectParams(connect_params.ToString());
    fb::ServiceUser user;
    if (action == UserAction::kDrop) {
      // For a drop the argument is the bare user name, not a key=value text.
      user.name = user_data.ToString();
    } else {
      user = UserProps(user_data.ToString());
    }
    fb::ServiceManager service = login.Attach();
    if (action == UserAction::kRecreate) {
      // Checked first: a user that is deleted must be one that can be added back.
      fb::CheckNewUser(user);
      try {
        for (const fb::ServiceUser& existing : fb::ListUsers(service)) {
          if (base::AsciiSameText(existing.name, user.name)) {
            // Deleted under the name the server lists, which may differ in case from the one asked
            // for. A user that is not found is no error: the add below simply creates it.
            fb::DeleteUser(service, existing.name);
            break;
          }
        }
      } catch (const std::exception& error) {
        result = Variant(std::string(error.what()));
      }
    }
    switch (action) {
      case UserAction::kAlter:
        fb::ModifyUser(service, user);
        break;
      case UserAction::kDrop:
        fb::DeleteUser(service, user.name);
        break;
      case UserAction::kCreate:
      case UserAction::kRecreate:
        fb::AddUser(service, user);
        break;
    }
  } catch (const std::exception& error) {
    result = Variant(std::string(error.what()));
  }
  return result;
}

Variant BlockDatabaseServices::GetUsers(const Variant& connect_params, TVar& user_names, TVar* full_data) {
  return ServiceResult([&] {
    fb::ServiceManager service = LoginFromConnectParams(connect_params.ToString()).Attach();
    // The list is fetched before the arrays are cleared, so a failed login or listing leaves the
    // caller's arrays untouched.
    const std::vector<fb::ServiceUser> users = fb::ListUsers(service);
    // The arrays hold the users and nothing else: no element left from an earlier call.
    user_names.ClearItems(false);
    if (full_data != nullptr) {
      full_data->ClearItems(false);
    }
    for (std::size_t i = 0; i < users.size(); ++i) {
      // Both arrays count from 0 and share the index, so element 2 of each describes the same
      // user.
      user_names.SetItem(static_cast<int>(i), Variant(users[i].name));
      if (full_data != nullptr) {
        full_data->SetItem(static_cast<int>(i), Variant(FullUserData(users[i])));
      }
    }
  });
}

Variant BlockDatabaseServices::GetServerLog(const Variant& connect_params, const Variant& file_name) {
  std::string log;
  const Variant result = ServiceResult([&] {
    const ServiceLogin login = LoginFromConnectParams(connect_params.ToString());
    std::ofstream file;
    const bool to_file = !file_name.IsNull() && !file_name.ToString().empty();
    if (to_file) {
      // Opened before the service is attached, so a bad file name is reported without asking the
      // server. An existing file is emptied at this point. Binary mode keeps the "\r\n" written
      // below as it is on every platform.
      file.open(file_name.ToString(), std::ios::binary | std::ios::trunc);
      if (!file) {
        throw std::runtime_error("Cannot create file \"" + file_name.ToString() + "\"");
      }
    }
    fb::ServiceStreams streams;
    streams.on_line = [&](const std::string& line) {
      if (to_file) {
        file << line << "\r\n";
      } else {
        log += line + "\r\n";
      }
    };
    fb::ServiceManager service = login.Attach();
    service.Run(fb::ServiceRequest(isc_action_svc_get_fb_log), streams);
    // A failed write in on_line only marks the stream, so this check after the last line is what
    // reports a full disk or the like.
    if (to_file && !file.flush()) {
      throw std::runtime_error("Cannot write file \"" + file_name.ToString() + "\"");
    }
  });
  // A failure's message takes the place of the log, and lines already collected are dropped.
  if (!result.IsNull()) {
    return result;
  }
  return file_name.IsNull() || file_name.ToString().empty() ? Variant(log) : Variant::Null();
}

}  // namespace qvs
