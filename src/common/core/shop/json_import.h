#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace data {
class DataSet;
class Field;
}  // namespace data

namespace common {

// Fills a field from a JSON value in a way of its own (a note added, a picture fetched).
using TFieldAction = std::function<void(const nlohmann::ordered_json& value, data::Field& field)>;
// Member name of a record -> field name, for each section (root member holding an array of records).
using TSectionFieldMap = std::map<std::string, std::map<std::string, std::string>>;
// Member name -> action name.
using TMemberActionMap = std::map<std::string, std::string>;
// Action name -> action.
using TFieldActionMap = std::map<std::string, TFieldAction>;

// Appends one record per element of every known section of the file. Members without an action
// store strings as text, numbers as floating values and nulls as null; other kinds are skipped.
// A missing file raises "File not found: <name>"; a failing record is cancelled and its error ends
// the import (records posted before it stay).
void ImportJsonToDataSet(const std::filesystem::path& file_name, data::DataSet& dataset,
                         const TMemberActionMap& member_actions, const TFieldActionMap& actions,
                         const TSectionFieldMap& sections);

TSectionFieldMap FillSectionFieldMap();
TMemberActionMap FillFieldActionMap();

struct THttpReply {
  int status = 0;        // 0 when nothing was received
  std::string location;  // the "Location" header
  std::string body;
  std::string error;  // why the reply was refused (too large, redirected elsewhere); shown to the user
};
using THttpGet = std::function<THttpReply(const std::string& url)>;

// Where the actions find pictures: the local folder of "fetchlocal" and the image service (base
// address and a GET) of "fetchremote"; without a service "fetchremote" clears the field.
struct TFieldActionPlaces {
  std::filesystem::path images_dir = "images";
  std::string image_service;
  THttpGet http_get;
};

// The actions "addnote", "fetchlocal" and "fetchremote".
TFieldActionMap ConfigureFieldActions(const TFieldActionPlaces& places);

// The address of a picture: <service>/<name lower-cased, blanks as "-", percent-encoded>/download.
std::string RemoteImageUrl(const std::string& service, const std::string& name);
// GETs the address and follows up to net::kMaxHttpRedirects redirects within its origin; the last
// reply. A redirect to another origin is not followed: that reply comes back with its error set.
THttpReply FetchFollowingRedirects(const THttpGet& http_get, const std::string& url);

}  // namespace common
