// The operations the cash desk calls. Each first follows a device redirect of the service's
// status and, when there is one, runs again on the sub-client of the other machine.
#include <string>

#include "base/crypto/base64.h"
#include "base/numbers/format.h"
#include "kelvarn/api_endpoints.h"
#include "kelvarn/kelvarn_client.h"
#include "kelvarn/unicode_escapes.h"
#include "net/url_text.h"

namespace kelvarn {

using nlohmann::json;

namespace {

// {"<member>": "<Base64 of the text's UTF-8 bytes>"}
std::string WrapBase64(const char* member, const std::string& text) {
  // Base64 text is plain ASCII, so dump() has nothing to escape and cannot fail on the payload's
  // bytes: member "content" with text "Hi" gives {"content":"SGk="}.
  return json{{member, base::Base64Encode(text)}}.dump();
}

std::string StringMember(const json& object, const char* key, const std::string& default_value) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : default_value;
}

}  // namespace

json TKelvarnClient::GetShiftInfo(const std::string& rro_register_num) {
  const std::string device = settings_.RRODeviceParam();
  // The register number is passed on but not the resolved name, because the sub-client's own call
  // takes its device from RRODeviceParam(), which yields the name CreateForRedirect stored in
  // RROName.
  if (auto [client, name] = ResolveDeviceClient(device); client != this) {
    return client->GetShiftInfo(rro_register_num);
  }
  return GetObject(BuildURL("LastShiftTotals", device, rro_register_num, ""), FiscalToken());
}

void TKelvarnClient::RegisterDocument(const std::string& xml_payload, TRROTransactionResult& result) {
  const std::string device = settings_.RRODeviceParam();
  if (auto [client, name] = ResolveDeviceClient(device); client != this) {
    client->RegisterDocument(xml_payload, result);
    return;
  }
  result = TRROTransactionResult{};
  try {
    // BuildURL raises when no template matches, so the list is asked first; without a match the
    // path is built from the numeric id, e.g. RROID 7 gives "/api/rro/doc/7/" after the base URL.
    const std::string url = FindEndpointForMethod("/doc", "POST")
                                ? BuildURL("/doc", "POST", device, "", "")
                                : BaseURL() + base::Format("/api/rro/doc/%d/", settings_.RROID);
    const net::THttpResponse response =
        ExecuteWithRetry(url, WrapBase64("xmlcontent", xml_payload), FiscalToken(), true);
    RaiseOnHttpError(response);
    json reply = ParseResponse(response.Body);
    // ParseResponse has already raised for "Error"; a missing or different value lands here with
    // Success false and no exception, so callers must check both.
    result.Success = StringMember(reply, "result", "") == "OK";
    result.OrderTaxNum = StringMember(reply, "ordertaxnum", "");
    result.Message = DecodeUnicodeEscapes(StringMember(reply, "message", "NONE"));
    result.ResponseJSON = std::move(reply);
  } catch (const std::exception& error) {
    // The failure is reported twice: in result, and by the bare throw, which keeps the exception's
    // own type, so EKelvarnCancelled can still be told from EKelvarnApiError.
    result.Success = false;
    result.Message = error.what();
    result.ResponseJSON = nullptr;
    throw;
  }
}

std::string TKelvarnClient::RecoverDocumentByLocalNum(const std::string& rro_register_num,
                                                      const std::string& shift_fiscal_num, int local_num) {
  const std::string device = settings_.RRODeviceParam();
  if (auto [client, name] = ResolveDeviceClient(device); client != this) {
    return client->RecoverDocumentByLocalNum(rro_register_num, shift_fiscal_num, local_num);
  }
  const json reply =
      GetObject(BuildURL("Documents", device, rro_register_num, shift_fiscal_num), FiscalToken());
  const auto documents = reply.find("Documents");
  if (documents == reply.end() || !documents->is_array()) {
    return {};
  }
  for (const json& document : *documents) {
    if (!document.is_object()) {
      continue;
    }
    const auto number = document.find("NumLocal");
    // A missing or non-integer NumLocal becomes -1, which matches no local_num of zero or more.
    const int local = number != document.end() && number->is_number_integer() ? number->get<int>() : -1;
    if (local == local_num) {
      const auto fiscal = document.find("NumFiscal");
      if (fiscal == document.end() || fiscal->is_null()) {
        // The first match ends the search, so an entry without a fiscal number gives an empty
        // string, the same as no match at all.
        return {};
      }
      // A numeric NumFiscal is returned as its digits, 123 as "123"; calling dump() on a string
      // would add quotes.
      return fiscal->is_string() ? fiscal->get<std::string>() : fiscal->dump();
    }
  }
  return {};
}

json TKelvarnClient::GetScanerInfo(const std::string& scaner_name) {
  if (auto [client, name] = ResolveDeviceClient(scaner_name); client != this) {
    return client->GetScanerInfo(name);
  }
  const std::string url = DeviceURL("scaner", "GET", scaner_name,
                                    "/api/scaner/" + net::EncodePathSegment(scaner_name) + "/status/");
  return GetObject(url, DeviceToken());
}

json TKelvarnClient::GetScalesWeight(const std::string& scales_name) {
  if (auto [client, name] = ResolveDeviceClient(scales_name); client != this) {
    return client->GetScalesWeight(name);
  }
  // Unlike the scanner and printer there is no fixed path to fall back on: BuildURL raises
  // EKelvarnError when the list has no GET template for scales.
  return GetObject(BuildURL("scales", "GET", scales_name, "", ""), DeviceToken());
}

void TKelvarnClient::PrintDocument(const nlohmann::ordered_json& document, const std::string& printer_name) {
  if (auto [client, name] = ResolveDeviceClient(printer_name); client != this) {
    client->PrintDocument(document, name);
    return;
  }
  const std::string url = DeviceURL("printer", "POST", printer_name,
                                    "/api/printer/" + net::EncodePathSegment(printer_name) + "/");
  Log(base::Format("PrintDocument: sending to %s", url), base::LogLevel::kDebug);
  const net::THttpResponse response =
      ExecuteWithRetry(url, WrapBase64("content", document.dump()), DeviceToken(), true);
  RaiseOnHttpError(response);
  // A printer that refused says so in the reply; an empty or plain reply means printed.
  const json reply = json::parse(response.Body, nullptr, false);
  // ParseResponse is not used here because it raises for an empty body; the non-throwing parse
  // gives a discarded value instead, which is not an object and so passes as printed.
  if (reply.is_object() && StringMember(reply, "result", "") == "Error") {
    const std::string text = DecodeUnicodeEscapes(StringMember(reply, "message", "Помилка сервера API"));
    Log("Kelvarn API Error: " + text, base::LogLevel::kNormal);
    throw EKelvarnApiError(text);
  }
}

}  // namespace kelvarn
