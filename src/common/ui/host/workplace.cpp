/*
 * Parses a host block and keeps both the settings and the location read from them.
 */
#include "common/ui/host/workplace.h"

namespace common {

void TWorkplace::TakeHostBlock(const std::string& block, int monitor_count) {
  host_settings_ = TAppSettings::CreateFromString(block);
  host_ = ReadHostLocation(*host_settings_, monitor_count);
}

}  // namespace common
