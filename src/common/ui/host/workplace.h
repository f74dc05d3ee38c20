#pragma once

#include <memory>
#include <string>

#include "common/core/settings/app_settings.h"
#include "common/core/settings/host_settings.h"

namespace common {

// The workstation the program runs on, as the shop database knows it: the address that keys its
// host block, and what the block says: storage, cash desk, contractor, fiscal register, monitor and
// font size.
class TWorkplace {
 public:
  const std::string& ClientIPAddress() const { return client_ip_address_; }
  const THostLocation& HostLocation() const { return host_; }
  int StorageID() const { return host_.storage_id; }
  int CachedeskID() const { return host_.cashdesk_id; }
  int ContractorID() const { return host_.contractor_id; }
  int RROID() const { return host_.rro_id; }
  int MonitorNumber() const { return host_.monitor_number; }
  int FontSize() const { return host_.font_size; }
  TAppSettings* HostSettings() const { return host_settings_.get(); }

 protected:
  TWorkplace() = default;
  ~TWorkplace() = default;
  TWorkplace(const TWorkplace&) = delete;
  TWorkplace& operator=(const TWorkplace&) = delete;

  void SetClientAddress(std::string address) { client_ip_address_ = std::move(address); }
  // The host block's text; the monitor number is kept within the monitors present.
  void TakeHostBlock(const std::string& block, int monitor_count);

 private:
  std::string client_ip_address_;
  std::unique_ptr<TAppSettings> host_settings_;
  THostLocation host_;
};

}  // namespace common
