#pragma once
// DiscoveredPhonesNotifier: finds desk phones on the local network and keeps them in one list
// (DiscoveredPhoneState). Two kinds of discovery, each started by the user:
//  - scan: one sweep of the /24 (HTTP probe and SIP OPTIONS of every host, 16 at a time, 600 ms
//    each, 20 s in all, 2 s more for late SIP replies), an mDNS browse beside it (15 s), and the
//    ARP table at the end (phones of known vendors, and MACs for phones already found);
//  - listening: the plug-and-play listener on 224.0.1.75:5060 until switched off.
// Every sighting goes through merge(); the merged record goes to the found-phone callback (the
// page reports new phones to the server). A stop or a newer scan makes a running scan drop its
// later steps (the generation); after dispose() nothing changes any more.
// Threading: event loop only. Running tasks hold the shared state, never the notifier itself.

#include "app/settings/deskphones/found_phone.h"
#include "app/settings/deskphones/lan_tools.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace tarn::settings {

struct DiscoveryCapabilities {
  bool listen = true;
  bool mdns = true;
  bool sweep = true;
  bool arp = true;
};

struct DiscoveryTuning {
  int probeConcurrency = 16;
  std::chrono::milliseconds probeTimeout{600};
  std::chrono::milliseconds refusalWindow{300};
  std::chrono::milliseconds sipGrace{2000};
  std::chrono::milliseconds sweepBudget{20000};
  std::chrono::milliseconds mdnsBudget{15000};
};

// A platform's multicast lock; on the desktop both do nothing, only the counting is kept.
struct MulticastLock {
  std::function<QCoro::Task<void>()> acquire;
  std::function<QCoro::Task<void>()> release;
};

struct DiscoveryInputs {
  DiscoveryCapabilities capabilities;
  MulticastLock lock;
  std::function<void(const FoundPhone&)> onFound;
  std::function<QCoro::Task<bool>()> lanCheck;
  std::shared_ptr<LanTools> tools;
  DiscoveryTuning tuning;
  std::function<void()> onChanged;  // after every published state
};

// True when the machine has an interface other than loopback that is up and running.
QCoro::Task<bool> lanConnectionCheck();

class DiscoveredPhonesNotifier {
 public:
  explicit DiscoveredPhonesNotifier(DiscoveryInputs inputs);
  ~DiscoveredPhonesNotifier();
  DiscoveredPhonesNotifier(const DiscoveredPhonesNotifier&) = delete;
  DiscoveredPhonesNotifier& operator=(const DiscoveredPhonesNotifier&) = delete;

  const DiscoveredPhoneState& state() const;
  QCoro::Task<void> scan();
  QCoro::Task<void> startListening();
  QCoro::Task<void> stopListening();
  QCoro::Task<void> stopAll();
  QCoro::Task<std::optional<LanRefusal>> lanRefusal();
  void merge(const FoundPhone& sighting);
  void mergeOne(const FoundPhone& updated);
  // Stops everything and from then on ignores every change.
  void dispose();
  bool disposed() const;
  int droppedDatagrams() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> s_;
};

}  // namespace tarn::settings
