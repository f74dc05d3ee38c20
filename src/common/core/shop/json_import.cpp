/*
 * Imports records from a JSON file into a dataset, choosing the target field by member name and,
 * where one is configured, an action that converts the value. For each configured section, array
 * elements become appended records; a member goes through its action or is stored directly by its
 * JSON kind. The actions can add a note, look up a local picture or download one over a supplied
 * GET function. Errors from an action travel up through the record, which is cancelled, and stop
 * the import.
 */
#include "common/core/shop/json_import.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "data/dataset.h"
#include "data/field.h"
#include "net/http_request.h"
#include "net/url_origin.h"

namespace common {
namespace {

// Lets the grids hear the dataset again however the section ends.
class ControlsDisabled {
 public:
  // Disabling here and enabling in the destructor keeps the calls paired even when a record
  // throws.
  explicit ControlsDisabled(data::DataSet& dataset) : dataset_(dataset) { dataset_.DisableControls(); }
  ~ControlsDisabled() { dataset_.EnableControls(); }
  ControlsDisabled(const ControlsDisabled&) = delete;
  ControlsDisabled& operator=(const ControlsDisabled&) = delete;

 private:
  data::DataSet& dataset_;
};

std::string ValueText(const nlohmann::ordered_json& value) {
  // A string comes without its JSON quotes; other kinds give their JSON text, so the number 5
  // becomes "5" and null becomes "null".
  return value.is_string() ? value.get<std::string>() : value.dump();
}

void StoreValue(const nlohmann::ordered_json& value, data::Field& field) {
  if (value.is_string()) {
    field.SetAsString(value.get<std::string>());
  } else if (value.is_number()) {
    field.SetAsFloat(value.get<double>());
  } else if (value.is_null()) {
    field.Clear();
  }
}

void ImportRecord(const nlohmann::ordered_json& element, data::DataSet& dataset,
                  const std::map<std::string, std::string>& member_fields,
                  const TMemberActionMap& member_actions, const TFieldActionMap& actions) {
  dataset.Append();
  try {
    // An element that is not an object still reaches Post, with no field set from it.
    if (element.is_object()) {
      for (const auto& [member, value] : element.items()) {
        const auto field_name = member_fields.find(member);
        // Members without a field mapping are ignored, even if an action is configured for them.
        if (field_name == member_fields.end()) {
          continue;
        }
        data::Field& field = dataset.FieldByName(field_name->second);
        const auto action_name = member_actions.find(member);
        // An action name that is not in the actions map gives end as well, so the value is then
        // stored as if no action were set.
        const auto action =
            action_name != member_actions.end() ? actions.find(action_name->second) : actions.end();
        if (action != actions.end()) {
          action->second(value, field);
        } else {
          StoreValue(value, field);
        }
      }
    }
    dataset.Post();
  } catch (...) {
    // Cancel drops the half-filled record before the error goes on, so the dataset is not left in
    // the middle of an insert.
    dataset.Cancel();
    throw;
  }
}

// A name that stays inside the pictures folder: no separators, no way up.
bool IsPlainFileName(const std::string& name) {
  // Any two dots in a row are refused, so a harmless name like "a..b.jpg" fails too.
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos;
}

std::string EncodePathSegment(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    // The cast matters where char is signed: a byte of 0xD0 would be negative and index outside
    // kHex, whereas now it gives "%D0".
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

// The address a Location header points to, seen from `base`.
std::string ResolveLocation(const std::string& base, const std::string& location) {
  if (location.find("://") != std::string::npos) {
    return location;
  }
  const std::size_t scheme = base.find("://");
  const std::size_t host_end = scheme == std::string::npos ? std::string::npos : base.find('/', scheme + 3);
  // Without a path host_end is npos, and substr then takes the whole base as the origin.
  const std::string origin = base.substr(0, host_end);
  if (location.starts_with('/')) {
    return origin + location;
  }
  const std::size_t last_slash = base.rfind('/');
  // A relative location replaces what follows the last slash: "c" seen from the path /a/b becomes
  // /a/c. With no path in the base, the last slash belongs to "://", so cutting there would lose
  // the host; the origin and a slash are used instead.
  return (host_end == std::string::npos || last_slash < host_end ? origin + "/"
                                                                 : base.substr(0, last_slash + 1)) +
         location;
}

}  // namespace

void ImportJsonToDataSet(const std::filesystem::path& file_name, data::DataSet& dataset,
                         const TMemberActionMap& member_actions, const TFieldActionMap& actions,
                         const TSectionFieldMap& sections) {
  std::ifstream in(file_name, std::ios::binary);
  if (!in) {
    throw std::runtime_error("File not found: " + file_name.string());
  }
  std::stringstream text;
  text << in.rdbuf();
  // The whole file is parsed before the dataset is touched, so malformed JSON throws without
  // adding a record.
  const nlohmann::ordered_json root = nlohmann::ordered_json::parse(text.str());
  if (!root.is_object()) {
    return;
  }
  // Sections are taken in the map's key order, not in the order of the file; absent ones or ones
  // that are not arrays are passed over.
  for (const auto& [section, member_fields] : sections) {
    const auto records = root.find(section);
    if (records == root.end() || !records->is_array()) {
      continue;
    }
    const ControlsDisabled quiet(dataset);
    for (const auto& element : *records) {
      ImportRecord(element, dataset, member_fields, member_actions, actions);
    }
  }
}

TSectionFieldMap FillSectionFieldMap() {
  return {
      {"coins",
       {{"title", "TOVAR_NAME"},
        {"features", "TOVAR_SHORTDESC"},
        {"country", "TOVAR_SECNAME"},
        {"year", "MIN_AMOUNT"}}},
      {"description", {{"author", "AUTHOR"}, {"title", "TITLE"}}},
  };
}

TMemberActionMap FillFieldActionMap() {
  // With the "country" mapping above, "France" ends up in TOVAR_SECNAME as "France. Note added
  // from an action."
  return {{"obverseimg", "fetchlocal"}, {"country", "addnote"}};
}

std::string RemoteImageUrl(const std::string& service, const std::string& name) {
  // Only ASCII letters are lowered. "Two Euro" gives the segment "two-euro", and a slash in the
  // name is encoded as "%2F", so the name remains one path segment.
  std::string segment = name;
  for (char& ch : segment) {
    if (ch == ' ') {
      ch = '-';
    } else if (ch >= 'A' && ch <= 'Z') {
      ch = static_cast<char>(ch - 'A' + 'a');
    }
  }
  return service + "/" + EncodePathSegment(segment) + "/download";
}

THttpReply FetchFollowingRedirects(const THttpGet& http_get, const std::string& url) {
  std::string address = url;
  THttpReply reply = http_get(address);
  // At most net::kMaxHttpRedirects + 1 requests are made. When the limit is reached, the last
  // redirect reply is returned without an error being added.
  for (int redirects = 0; redirects < net::kMaxHttpRedirects && reply.status >= 300 && reply.status < 400 &&
                          !reply.location.empty() && reply.error.empty();
       ++redirects) {
    const std::string target = ResolveLocation(address, reply.location);
    // The origin is checked before the request, so nothing is sent to the other server.
    if (!net::SameUrlOrigin(address, target)) {
      reply.error =
          "Адреса " + address + " переспрямовує на інший сервер; туди запит не надіслано: " + target;
      break;
    }
    // The next relative Location must be resolved against the address that sent it, not the first
    // one.
    address = target;
    reply = http_get(address);
  }
  return reply;
}

TFieldActionMap ConfigureFieldActions(const TFieldActionPlaces& places) {
  TFieldActionMap actions;
  actions["addnote"] = [](const nlohmann::ordered_json& value, data::Field& field) {
    field.SetAsString(ValueText(value) + ". Note added from an action.");
  };
  // The folder is copied into the lambda, so the action can outlive places.
  actions["fetchlocal"] = [dir = places.images_dir](const nlohmann::ordered_json& value, data::Field& field) {
    const std::string name = ValueText(value);
    if (!IsPlainFileName(name)) {
      throw std::runtime_error("The picture name '" + name + "' is not a plain file name");
    }
    const std::filesystem::path path = dir / name;
    std::error_code error;
    // With the error_code overload a failed lookup does not throw; it counts as no picture and
    // clears the field.
    if (std::filesystem::is_regular_file(path, error)) {
      field.SetAsString(path.string());
    } else {
      field.Clear();
    }
  };
  actions["fetchremote"] = [places](const nlohmann::ordered_json& value, data::Field& field) {
    if (!places.http_get || places.image_service.empty()) {
      field.Clear();
      return;
    }
    const THttpReply reply =
        FetchFollowingRedirects(places.http_get, RemoteImageUrl(places.image_service, ValueText(value)));
    // A reply with an error ends the import through ImportRecord, while a plain status other than
    // 200, including 0, just leaves the picture empty.
    if (!reply.error.empty()) {
      throw std::runtime_error(reply.error);
    }
    if (reply.status == 200) {
      field.SetValue(fb::Bytes{reply.body});
    } else {
      field.Clear();
    }
  };
  return actions;
}

}  // namespace common
