#pragma once

#include <functional>
#include <string>

namespace fb {

class ServiceManager;

// The text the service sends, one line per call, as it comes.
using ServiceLineFn = std::function<void(const std::string& line)>;

// Removes the record versions no transaction can see any more (a sweep), while others keep working.
void SweepDatabase(ServiceManager& service, const std::string& database_path);
// Checks the pages of every table and index while the database stays in use; the service reports
// what it checks and what it finds. Changes nothing.
void ValidateDatabase(ServiceManager& service, const std::string& database_path,
                      const ServiceLineFn& on_line);
// The header page statistics: page size, transaction counters, creation date and the like.
void DatabaseHeaderStatistics(ServiceManager& service, const std::string& database_path,
                              const ServiceLineFn& on_line);

}  // namespace fb
