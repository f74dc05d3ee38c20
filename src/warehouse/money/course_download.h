#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/core/settings/settings_node.h"
#include "fb/value.h"

namespace fb {
class Attachment;
}  // namespace fb

namespace warehouse {

// Where the course of one currency stands in the bank's page.
struct TCourseSource {
  int currency_id = 0;
  std::string search_text;
  int search_offset = 0;
  int search_length = 0;
};

// The "courseimport" section of the behaviour settings.
struct TCourseImportSettings {
  bool enabled = false;
  std::string url;
  std::vector<TCourseSource> currencies;
};

struct TDownloadedCourse {
  int currency_id = 0;
  fb::Numeric value;
};

// The courses read from one answer, or why none is taken: one bad currency spoils the answer, so a
// half-read page never stores a mix of new and stale courses.
struct TCourseDownload {
  std::vector<TDownloadedCourse> courses;
  std::string error;
  bool ok() const { return error.empty(); }
};

// Every "currency" pair of the section, in order; a missing section is not enabled.
TCourseImportSettings ReadCourseImport(const common::TSettingsNode& behaviour);

// The text at the source's place in the page, without surrounding blanks and control characters;
// empty when the search text is not in the page.
std::string CutCourseText(std::string_view page, const TCourseSource& source);

// A course as the page writes it ("41,2345" or "41.2345"): positive, kept to 8 decimals.
bool ParseCourse(std::string_view text, fb::Numeric& course);

TCourseDownload ReadCoursePage(std::string_view page, const TCourseImportSettings& settings);

// Fetches the page and reads it; a transport failure or an HTTP status other than 2xx is an error.
TCourseDownload DownloadCourses(const TCourseImportSettings& settings, int timeout_ms);

// Stores the courses as new history rows in one transaction; each currency's current course follows.
void StoreCourses(fb::Attachment& attachment, const std::vector<TDownloadedCourse>& courses, int operator_id);

}  // namespace warehouse
