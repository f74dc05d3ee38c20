/*
 * Turns a bank's web page into currency courses and stores them. ReadCourseImport supplies the
 * address and the place of each course, DownloadCourses fetches the page and hands it to
 * ReadCoursePage, which cuts out and parses one text per currency. Failures up to that point
 * travel as text in TCourseDownload::error, while StoreCourses lets database errors through as
 * exceptions. Callers check ok() before storing.
 */
#include "warehouse/money/course_download.h"

#include <algorithm>
#include <cctype>

#include "net/http_request.h"
#include "common/core/sql/own_transaction.h"
#include "fb/error.h"
#include "fb/statement.h"

namespace warehouse {
namespace {

constexpr int kCourseScale = 8;

// Takes an unsigned char because a signed one would make the bytes of UTF-8 letters negative, and
// they would then count as blanks.
bool IsBlank(unsigned char c) {
  return c <= ' ';
}

std::string Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

}  // namespace

TCourseImportSettings ReadCourseImport(const common::TSettingsNode& behaviour) {
  TCourseImportSettings settings;
  const common::TSettingsNode section = behaviour.Node("courseimport");
  if (!section.IsMapping()) {
    return settings;
  }
  settings.enabled = section.GetBool("enabled");
  settings.url = section.GetStr("url");
  // Walks by index because the key "currency" may repeat, once for each currency; other keys are
  // passed over.
  for (int i = 0; i < section.Count(); ++i) {
    if (section.KeyAt(i) != "currency") {
      continue;
    }
    const common::TSettingsNode pair = section.ValueAt(i);
    settings.currencies.push_back({pair.GetInt("id"), pair.GetStr("searchtext"), pair.GetInt("searchoffset"),
                                   pair.GetInt("searchlength")});
  }
  return settings;
}

std::string CutCourseText(std::string_view page, const TCourseSource& source) {
  if (source.search_text.empty() || source.search_length <= 0) {
    return {};
  }
  const std::size_t found = page.find(source.search_text);
  if (found == std::string_view::npos) {
    return {};
  }
  // The offset counts from the first character of the search text, not from its end, and may be
  // negative; hence the signed sum. With the page "USD 41,2345 UAH", the text "USD", offset 4 and
  // length 8, the cut is "41,2345 " and the result "41,2345". A length reaching past the page is
  // cut short by substr.
  const long long start = static_cast<long long>(found) + source.search_offset;
  if (start < 0 || start >= static_cast<long long>(page.size())) {
    return {};
  }
  return Trimmed(
      page.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(source.search_length)));
}

bool ParseCourse(std::string_view text, fb::Numeric& course) {
  std::string plain(text);
  std::replace(plain.begin(), plain.end(), ',', '.');
  const bool digits_only = !plain.empty() && std::all_of(plain.begin(), plain.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.';
  });
  // Signs, inner blanks and exponents are refused, and so is "1.234,50", which has two points
  // after the replacement.
  if (!digits_only || std::count(plain.begin(), plain.end(), '.') > 1 || plain == ".") {
    return false;
  }
  try {
    const fb::Numeric parsed = fb::Numeric::Parse(plain);
    // The scale is held between -8 and 0: four decimals stay four, ten are reduced to eight.
    const fb::Numeric kept = parsed.Rescaled(std::max(-kCourseScale, std::min(parsed.scale, 0)));
    // Tested after rescaling, so 0.000000001, which is zero at eight decimals, is refused too. The
    // caller's course is written only on success.
    if (kept.value <= 0) {
      return false;
    }
    course = kept;
    return true;
  } catch (const fb::Error&) {
    return false;
  }
}

TCourseDownload ReadCoursePage(std::string_view page, const TCourseImportSettings& settings) {
  TCourseDownload download;
  for (const TCourseSource& source : settings.currencies) {
    if (source.currency_id <= 0) {
      download.error = "у налаштуваннях валюта без ідентифікатора";
      break;
    }
    // Tested before cutting so that a missing search text gets its own message; an offset outside
    // the page shows up below as an empty text that is no number.
    if (page.find(source.search_text) == std::string_view::npos || source.search_text.empty()) {
      download.error = "у відповіді немає тексту \"" + source.search_text + "\"";
      break;
    }
    const std::string text = CutCourseText(page, source);
    fb::Numeric course;
    if (!ParseCourse(text, course)) {
      download.error = "курс валюти " + std::to_string(source.currency_id) + " не є числом: \"" + text + "\"";
      break;
    }
    download.courses.push_back({source.currency_id, course});
  }
  if (!download.ok()) {
    download.courses.clear();
  }
  return download;
}

TCourseDownload DownloadCourses(const TCourseImportSettings& settings, int timeout_ms) {
  const net::THttpResponse response = net::SendGetRequest(settings.url, {}, timeout_ms);
  if (response.StatusCode == 0) {
    return {{}, "сервер не відповів: " + response.ErrorString};
  }
  if (!response.Success) {
    return {{}, "сервер відповів кодом " + std::to_string(response.StatusCode)};
  }
  return ReadCoursePage(response.Body, settings);
}

void StoreCourses(fb::Attachment& attachment, const std::vector<TDownloadedCourse>& courses,
                  int operator_id) {
  common::InOwnTransaction(attachment, [&](fb::Transaction& transaction) {
    fb::Statement insert(
        transaction,
        "insert into r_currency_courses (currency_id, course_change, course_value, operator_id) "
        "values (:CURRENCY_ID, current_timestamp, :COURSE_VALUE, :OPERATOR_ID)");
    for (const TDownloadedCourse& course : courses) {
      insert.SetParam("CURRENCY_ID", course.currency_id);
      insert.SetParam("COURSE_VALUE", course.value);
      // An operator id of zero or less is stored as an empty value, not as a number.
      insert.SetParam("OPERATOR_ID", operator_id > 0 ? fb::Value(operator_id) : fb::Value());
      insert.Execute();
    }
  });
}

}  // namespace warehouse
