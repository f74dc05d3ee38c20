/*
 * Builds the requests for sweep, online validation and header statistics, and runs each on the
 * caller's attached service manager. Each call blocks until the action has ended, and a failure
 * arrives as an exception from Run.
 */
#include "fb/service_maintenance.h"

#include <firebird/Interface.h>

#include "fb/service.h"

namespace fb {

void SweepDatabase(ServiceManager& service, const std::string& database_path) {
  ServiceRequest request(isc_action_svc_repair);
  request.AddString(isc_spb_dbname, database_path);
  request.AddInt(isc_spb_options, isc_spb_rpr_sweep_db);
  service.Run(request);
}

void ValidateDatabase(ServiceManager& service, const std::string& database_path,
                      const ServiceLineFn& on_line) {
  // The online validation of the service manager: the database need not be taken from its users.
  ServiceRequest request(isc_action_svc_validate);
  request.AddString(isc_spb_dbname, database_path);
  ServiceStreams streams;
  // Run skips lines when the callback is empty, so a caller may pass none and just wait for the
  // end.
  streams.on_line = on_line;
  service.Run(request, streams);
}

void DatabaseHeaderStatistics(ServiceManager& service, const std::string& database_path,
                              const ServiceLineFn& on_line) {
  ServiceRequest request(isc_action_svc_db_stats);
  request.AddString(isc_spb_dbname, database_path);
  request.AddInt(isc_spb_options, isc_spb_sts_hdr_pages);
  ServiceStreams streams;
  streams.on_line = on_line;
  service.Run(request, streams);
}

}  // namespace fb
