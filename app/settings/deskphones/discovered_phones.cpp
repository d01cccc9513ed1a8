/*
 * Runs desk-phone discovery as coroutines over one Shared object, which holds the published state,
 * the listener, the lock count and the scan generation. A scan checks the network, takes a new
 * generation, runs the host sweep and the mDNS browse side by side, and reads the ARP table last;
 * listening feeds announcements in through pnpIntake(). Sightings from these paths meet in
 * Shared::merge(), which publishes the new list and then reports the combined record. Other tasks
 * may run during a co_await, so several steps check the disposed flag, the generation or the
 * listener again after one.
 */
#include "app/settings/deskphones/discovered_phones.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/promise.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkInterface>

#include <QCoro/QCoroTimer>

#include <deque>

namespace tarn::settings {

using std::chrono::milliseconds;
using S = DiscoverySource;

struct DiscoveredPhonesNotifier::Shared {
  // The gate's clock captures this, so a Shared must stay where it was built. It must not be read
  // before the constructor body either: mono is declared after gate and started there.
  explicit Shared(DiscoveryInputs inputs) : in(std::move(inputs)), gate([this] { return now(); }) { mono.start(); }

  DiscoveryInputs in;
  DiscoveredPhoneState state;
  std::unique_ptr<LanSocket> listener;
  // Set while a browse is waiting, so that stopAllTask() can end it before its time budget is
  // spent.
  std::optional<platform::Promise<void>> mdnsWait;
  int lockUsers = 0;
  // Raised by each new scan and by stopAllTask(); a task holding an older number is out of date.
  int generation = 0;
  bool disposed = false;
  int parseDrops = 0;
  PnpGate gate;
  QElapsedTimer mono;

  milliseconds now() const { return milliseconds(mono.elapsed()); }
  bool current(int gen) const { return gen == generation && !disposed; }

  // Replaces the state before the callback runs, so onChanged already sees the new one.
  void publish(const DiscoveredPhoneState& next) {
    if (disposed) return;
    state = next;
    if (in.onChanged) in.onChanged();
  }

  // Hands onFound the combined record, not the bare sighting: if a probe found an address and the
  // ARP table now brings its MAC, the callback gets both, with the vendor and model from the
  // probe. It runs for repeated sightings too, and after publish(), so the phone is in the list by
  // then.
  void merge(const FoundPhone& sighting) {
    if (disposed) return;
    DiscoveredPhoneState next = state;
    next.items = mergeInto(state.items, sighting);
    FoundPhone merged = sighting;
    for (const FoundPhone& p : next.items)
      if (FoundPhone::sameDevice(p, sighting)) {
        merged = p;
        break;
      }
    publish(next);
    if (in.onFound) in.onFound(merged);
  }
};

namespace {

using Shared = DiscoveredPhonesNotifier::Shared;
using SharedPtr = std::shared_ptr<Shared>;

// The browse and the listener may need the multicast lock at the same time. Only the step from 0
// to 1 users calls the platform.
QCoro::Task<void> acquireLock(SharedPtr s) {
  if (++s->lockUsers == 1 && s->in.lock.acquire) {
    QCoro::Task<void> acquiring = s->in.lock.acquire();
    co_await std::move(acquiring);
  }
}

// The check for 0 makes a surplus release do nothing. That is needed because stopAllTask()
// releases on behalf of a browse that later releases for itself.
QCoro::Task<void> releaseLock(SharedPtr s) {
  if (s->lockUsers == 0) co_return;
  if (--s->lockUsers == 0 && s->in.lock.release) {
    QCoro::Task<void> releasing = s->in.lock.release();
    co_await std::move(releasing);
  }
}

// Empty means discovery may run. A missing or failed lanCheck counts as no local network; a
// network without a usable private address is told apart as the second refusal.
QCoro::Task<std::optional<LanRefusal>> refusalOf(SharedPtr s) {
  bool lan = false;
  if (s->in.lanCheck) {
    QCoro::Task<bool> checking = platform::valueOr(s->in.lanCheck, false, "settings.deskphones",
                                                   "the network check failed: counted as no local network");
    lan = co_await std::move(checking);
  }
  if (!lan) co_return LanRefusal::notLan;
  if (!buildLanSubnet(s->in.tools->listLanAddresses())) co_return LanRefusal::noPrivateAddress;
  co_return std::nullopt;
}

bool inSubnet(const QString& address, const QString& prefix) { return subnet24(address) == prefix; }

FoundPhone sighting(S source, const QString& address, const std::optional<DetectedIdentity>& id) {
  FoundPhone p;
  p.sources = {source};
  p.addr = address;
  if (id) {
    p.vendor = id->vendor;
    p.model = id->model;
    p.firmware = id->version;
  }
  return p;
}

// One sweep's data, shared by its workers. They run on one event loop, so the queue needs no
// mutex. The deadline is on the clock of Shared::now(), not wall time.
struct Sweep {
  SharedPtr s;
  int gen = 0;
  milliseconds deadline{};
  std::deque<QString> queue;
  std::unique_ptr<LanSocket> socket;
  int probed = 0;
  bool mayGoOn() const { return s->current(gen) && s->now() < deadline; }
};

// Takes the shared state by value, which keeps it and its tuning alive across the waits. With the
// default tuning, no answer after 20 ms is under the 300 ms window and leads to port 443; no
// answer after 600 ms ends the probe. The window has to stay below probeTimeout, or silent hosts
// would be tried twice.
QCoro::Task<void> probeHost(SharedPtr s, QString host) {
  const DiscoveryTuning& t = s->in.tuning;
  const milliseconds started = s->now();
  std::shared_ptr<LanTools> tools = s->in.tools;
  QCoro::Task<std::optional<ProbeAnswer>> first = tools->httpProbe(host, 80, t.probeTimeout);
  std::optional<ProbeAnswer> answer = co_await std::move(first);
  // A refusal comes back at once: the phone may serve only https. Silence is not tried again.
  if (!answer && s->now() - started < t.refusalWindow) {
    QCoro::Task<std::optional<ProbeAnswer>> second = tools->httpProbe(host, 443, t.probeTimeout);
    answer = co_await std::move(second);
  }
  if (!answer) co_return;
  const std::optional<DetectedIdentity> id = detectFromHttp(answer->headers, answer->body);
  // A host that answers but is not recognised as a phone is left out of the list.
  if (!id) co_return;
  FoundPhone p = sighting(S::probe, host, id);
  p.httpPort = answer->port;
  s->merge(p);
}

QCoro::Task<void> probeWorker(std::shared_ptr<Sweep> sweep) {
  while (!sweep->queue.empty()) {
    // Checked between hosts, not during a probe, so the last probes may end a little after the
    // deadline.
    if (!sweep->mayGoOn()) break;
    const QString host = sweep->queue.front();
    // Taken off the queue before the first wait, so no other worker gets the same host.
    sweep->queue.pop_front();
    if (sweep->socket) sweep->s->in.tools->sendSipOptions(*sweep->socket, host);
    QCoro::Task<void> probing = probeHost(sweep->s, host);
    co_await std::move(probing);
    ++sweep->probed;
    // Copied after the wait: a copy from before it would wipe out phones merged in the meantime.
    DiscoveredPhoneState next = sweep->s->state;
    next.probed = sweep->probed;
    sweep->s->publish(next);
  }
}

QCoro::Task<void> sweepSubnet(SharedPtr s, int gen, LanSubnet subnet, milliseconds deadline) {
  auto sweep = std::make_shared<Sweep>();
  sweep->s = s;
  sweep->gen = gen;
  sweep->deadline = deadline;
  sweep->queue.assign(subnet.hosts.cbegin(), subnet.hosts.cend());
  try {
    sweep->socket = s->in.tools->openSipProbeSocket();
  } catch (...) {
    platform::noteHandledFailure("settings.deskphones", "no SIP probe socket: HTTP probes alone");
    sweep->socket.reset();  // HTTP probes alone
  }
  if (sweep->socket) {
    const QString prefix = subnet.prefix;
    // A weak pointer, so the socket's callback does not keep the shared state alive.
    std::weak_ptr<Shared> weak = s;
    sweep->socket->listen([weak, prefix](const LanDatagram& d) {
      SharedPtr shared = weak.lock();
      // Replies from addresses outside the scanned /24 are ignored.
      if (!shared || !inSubnet(d.address, prefix)) return;
      if (const std::optional<DetectedIdentity> id = parseSipReply(d.text))
        shared->merge(sighting(S::probe, d.address, id));
    });
  }
  std::vector<QCoro::Task<void>> workers;
  // QCoro tasks start when they are created, so all workers are running before the first is
  // awaited. For 254 hosts, 16 workers need about 16 rounds of 600 ms, roughly 9.6 s and well
  // inside the 20 s budget.
  for (int i = 0; i < s->in.tuning.probeConcurrency; ++i) workers.push_back(probeWorker(sweep));
  for (QCoro::Task<void>& w : workers) co_await std::move(w);
  // OPTIONS are sent without waiting for a reply, so late ones get this extra time. A stopped
  // sweep, or one past its deadline, skips it.
  if (sweep->mayGoOn() && sweep->socket) co_await QCoro::sleepFor(s->in.tuning.sipGrace);
  if (sweep->socket) sweep->socket->close();
}

// Waits on one promise that three events can resolve: the browse finishing, the budget timer, or
// stopAllTask(). The lock is held from before the browse starts until after it is gone.
QCoro::Task<void> runMdns(SharedPtr s, int gen, QString prefix) {
  QCoro::Task<void> locking = acquireLock(s);
  co_await std::move(locking);
  platform::Promise<void> wait;
  s->mdnsWait = wait;
  std::weak_ptr<Shared> weak = s;
  std::unique_ptr<MdnsBrowse> browse = s->in.tools->mdnsBrowsePhones(
      [weak, gen, prefix](const MdnsHit& hit) {
        SharedPtr shared = weak.lock();
        if (!shared || !shared->current(gen) || !inSubnet(hit.address, prefix)) return;
        const std::optional<PhoneVendor> vendor = vendorFromText(hit.name);
        // Devices whose name points to no known phone vendor are ignored.
        if (!vendor) return;
        FoundPhone p;
        p.sources = {S::mdns};
        p.addr = hit.address;
        p.vendor = vendor;
        p.mac = macInText(hit.name);
        // Passes the service name off as a server header, so the HTTP detector can read the model
        // from it.
        const auto id = detectFromHttp({{QStringLiteral("server"), hit.name}}, QString());
        if (id) p.model = id->model;
        shared->merge(p);
      },
      [wait]() mutable { wait.resolve(); });
  QTimer budget;
  budget.setSingleShot(true);
  QObject::connect(&budget, &QTimer::timeout, [wait]() mutable { wait.resolve(); });
  budget.start(s->in.tuning.mdnsBudget);
  co_await wait;
  budget.stop();
  browse.reset();
  s->mdnsWait.reset();
  QCoro::Task<void> unlocking = releaseLock(s);
  co_await std::move(unlocking);
}

// Leaves at once while a scan is running. The scanning flag stays set until sweep and browse have
// both ended: a sweep done after 10 s still waits for a browse that lasts 15 s.
QCoro::Task<void> scanTask(SharedPtr s) {
  if (s->state.scanning || s->disposed || !s->in.capabilities.sweep) co_return;
  QCoro::Task<std::optional<LanRefusal>> checking = refusalOf(s);
  const std::optional<LanRefusal> refusal = co_await std::move(checking);
  if (s->disposed) co_return;
  if (refusal) {
    DiscoveredPhoneState next = s->state;
    next.refusal = refusal;
    s->publish(next);
    co_return;
  }
  std::optional<LanSubnet> subnet;
  try {
    subnet = buildLanSubnet(s->in.tools->listLanAddresses());
  } catch (...) {
    platform::noteHandledFailure("settings.deskphones", "no local addresses: no sweep");
    co_return;
  }
  if (!subnet) co_return;
  // From here on, current() fails for callbacks of an earlier scan.
  const int gen = ++s->generation;
  DiscoveredPhoneState next = s->state;
  next.scanning = true;
  next.subnet = subnet->prefix;
  next.total = static_cast<int>(subnet->hosts.size());
  next.probed = 0;
  next.refusal.reset();
  s->publish(next);
  const milliseconds deadline = s->now() + s->in.tuning.sweepBudget;
  // Starts at once and is awaited further down, which lets the browse run beside it.
  QCoro::Task<void> sweeping = sweepSubnet(s, gen, *subnet, deadline);
  std::optional<QCoro::Task<void>> browsing;
  if (s->in.capabilities.mdns) browsing.emplace(runMdns(s, gen, subnet->prefix));
  QCoro::Task<bool> swept =
      platform::stepOrNote([&] { return std::move(sweeping); }, "settings.deskphones", "the sweep ended early");
  co_await std::move(swept);
  if (browsing) {
    QCoro::Task<bool> browsed =
        platform::stepOrNote([&] { return std::move(*browsing); }, "settings.deskphones", "the browse ended early");
    co_await std::move(browsed);
  }
  // Read last because the probes make the system resolve the hosts' MAC addresses, which fills the
  // table.
  if (s->in.capabilities.arp && s->current(gen)) {
    QCoro::Task<QList<std::pair<QString, QString>>> reading = s->in.tools->readArpTable();
    const QList<std::pair<QString, QString>> pairs = co_await std::move(reading);
    for (const auto& [address, mac] : pairs) {
      if (!s->current(gen) || !inSubnet(address, subnet->prefix)) continue;
      const std::optional<PhoneVendor> vendor = vendorFromMac(mac);
      const bool listed = std::any_of(s->state.items.cbegin(), s->state.items.cend(),
                                      [&](const FoundPhone& p) { return p.addr == address; });
      // Known vendors are added; for other devices only phones already found get a MAC.
      if (!vendor && !listed) continue;
      FoundPhone p;
      p.sources = {S::arp};
      p.addr = address;
      p.mac = mac;
      p.vendor = vendor;
      s->merge(p);
    }
  }
  // After a stop or a newer scan the flag is no longer this task's to clear.
  if (gen == s->generation) {
    DiscoveredPhoneState done = s->state;
    done.scanning = false;
    s->publish(done);
  }
}

// Checks the source address before parsing and the MAC after it, since the MAC is known only from
// the message. The vendor named in the message wins over the one derived from the MAC.
void pnpIntake(const SharedPtr& s, const LanDatagram& d) {
  if (s->disposed || !s->gate.acceptPnpSource(d.address)) return;
  const std::optional<PnpAnnouncement> a = parsePnpSubscribe(d.text);
  if (!a) {
    ++s->parseDrops;
    return;
  }
  if (!s->gate.acceptPnpMac(a->mac)) return;
  FoundPhone p;
  p.sources = {S::pnp};
  p.addr = d.address;
  p.mac = a->mac;
  p.vendor = a->vendor ? a->vendor : vendorFromMac(a->mac);
  p.model = a->model;
  p.firmware = a->version;
  p.sipMessage = a->raw;
  p.sipPort = d.port;
  s->merge(p);
}

QCoro::Task<void> startListeningTask(SharedPtr s) {
  if (!s->in.capabilities.listen || s->listener || s->disposed) co_return;
  QCoro::Task<std::optional<LanRefusal>> checking = refusalOf(s);
  const std::optional<LanRefusal> refusal = co_await std::move(checking);
  if (s->disposed || s->listener) co_return;
  if (refusal) {
    DiscoveredPhoneState next = s->state;
    next.refusal = refusal;
    s->publish(next);
    co_return;
  }
  QCoro::Task<void> locking = acquireLock(s);
  co_await std::move(locking);
  // Two starts can both get past the earlier checks. The later one finds the listener here and
  // gives its lock use back, taking the count from 2 to 1.
  if (s->listener || s->disposed) {
    QCoro::Task<void> unlocking = releaseLock(s);
    co_await std::move(unlocking);
    co_return;
  }
  try {
    // Shared owns the listener, so a strong pointer in its callback would form a cycle and neither
    // would be freed.
    std::weak_ptr<Shared> weak = s;
    s->listener = s->in.tools->startPnpListener([weak](const LanDatagram& d) {
      if (SharedPtr shared = weak.lock()) pnpIntake(shared, d);
    });
  } catch (...) {
    platform::noteHandledFailure("settings.deskphones", "no PnP listener");
    s->listener.reset();
  }
  // Reached by an exception and by a null listener alike; the lock taken above has to be returned
  // in both cases.
  if (!s->listener) {
    QCoro::Task<void> unlocking = releaseLock(s);
    co_await std::move(unlocking);
    DiscoveredPhoneState next = s->state;
    next.listening = false;
    s->publish(next);
    co_return;
  }
  DiscoveredPhoneState next = s->state;
  next.listening = true;
  next.refusal.reset();
  s->publish(next);
}

QCoro::Task<void> stopListeningTask(SharedPtr s) {
  // Moved out before any wait, so a second stop finds no listener and does not release the lock
  // again.
  std::unique_ptr<LanSocket> listener = std::move(s->listener);
  if (listener) {
    listener->close();
    QCoro::Task<void> unlocking = releaseLock(s);
    co_await std::move(unlocking);
  }
  DiscoveredPhoneState next = s->state;
  next.listening = false;
  s->publish(next);
}

QCoro::Task<void> stopAllTask(SharedPtr s) {
  // Raised first, so that tasks woken by the steps below already see themselves as out of date.
  ++s->generation;
  if (s->mdnsWait) {
    // Works on a copy because resolving may resume runMdns(), which clears mdnsWait.
    platform::Promise<void> wait = *s->mdnsWait;
    wait.resolve();
  }
  QCoro::Task<void> stopping = stopListeningTask(s);
  co_await std::move(stopping);
  while (s->lockUsers > 0) {
    QCoro::Task<void> unlocking = releaseLock(s);
    co_await std::move(unlocking);
  }
  DiscoveredPhoneState next = s->state;
  next.scanning = false;
  next.listening = false;
  s->publish(next);
}

}  // namespace

// Asks for running as well as up, since an interface without a cable can be up. Types such as
// Virtual or Ppp do not count, so a tunnel alone gives false.
QCoro::Task<bool> lanConnectionCheck() {
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    const auto flags = iface.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
        (flags & QNetworkInterface::IsLoopBack))
      continue;
    const auto type = iface.type();
    if (type == QNetworkInterface::Ethernet || type == QNetworkInterface::Wifi || type == QNetworkInterface::Ieee80211)
      co_return true;
  }
  co_return false;
}

DiscoveredPhonesNotifier::DiscoveredPhonesNotifier(DiscoveryInputs inputs)
    : s_(std::make_shared<Shared>(std::move(inputs))) {
  // The tasks use tools without a null check, so it has to be filled here.
  if (!s_->in.tools) s_->in.tools = std::make_shared<LanTools>();
}

DiscoveredPhonesNotifier::~DiscoveredPhonesNotifier() { dispose(); }

const DiscoveredPhoneState& DiscoveredPhonesNotifier::state() const { return s_->state; }

QCoro::Task<void> DiscoveredPhonesNotifier::scan() { return scanTask(s_); }
QCoro::Task<void> DiscoveredPhonesNotifier::startListening() { return startListeningTask(s_); }
QCoro::Task<void> DiscoveredPhonesNotifier::stopListening() { return stopListeningTask(s_); }
QCoro::Task<void> DiscoveredPhonesNotifier::stopAll() { return stopAllTask(s_); }
QCoro::Task<std::optional<LanRefusal>> DiscoveredPhonesNotifier::lanRefusal() { return refusalOf(s_); }

void DiscoveredPhonesNotifier::merge(const FoundPhone& sighting) { s_->merge(sighting); }

// Replaces a listed phone without adding one and without calling onFound. The settings:: prefix is
// needed because this member hides the free function of the same name.
void DiscoveredPhonesNotifier::mergeOne(const FoundPhone& updated) {
  DiscoveredPhoneState next = s_->state;
  next.items = settings::mergeOne(s_->state.items, updated);
  s_->publish(next);
}

// The stop task runs up to its first real wait before disposed is set, so what it publishes until
// then still goes out; publish() drops the rest. The callbacks are emptied because running tasks
// can keep Shared alive longer than the notifier, and whatever the callbacks refer to may be gone
// by then.
void DiscoveredPhonesNotifier::dispose() {
  if (s_->disposed) return;
  platform::detach(stopAllTask(s_), QStringLiteral("[settings] desk phone discovery stop"));
  s_->disposed = true;
  s_->in.onChanged = nullptr;
  s_->in.onFound = nullptr;
}

bool DiscoveredPhonesNotifier::disposed() const { return s_->disposed; }

// The listener's share goes when it is closed, so the total can fall after a stop.
int DiscoveredPhonesNotifier::droppedDatagrams() const {
  return s_->gate.dropped() + s_->parseDrops + (s_->listener ? s_->listener->dropped() : 0);
}

}  // namespace tarn::settings
