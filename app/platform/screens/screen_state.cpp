#include "app/platform/screens/screen_state.h"

#include "app/platform/screens/kept_state.h"

#include <QtQml/QQmlPropertyMap>

#include <stdexcept>

namespace tarn::platform {

namespace {
TimerService* gTestTimers = nullptr;

constexpr ScreenResource kReleaseOrder[] = {
    ScreenResource::observer,   ScreenResource::registryEntry, ScreenResource::timer,     ScreenResource::subscription,
    ScreenResource::screenStep, ScreenResource::controller,    ScreenResource::animation,
};
}  // namespace

QString screenResourceName(ScreenResource kind) {
  switch (kind) {
    case ScreenResource::observer:
      return QStringLiteral("observer");
    case ScreenResource::registryEntry:
      return QStringLiteral("registryEntry");
    case ScreenResource::timer:
      return QStringLiteral("timer");
    case ScreenResource::subscription:
      return QStringLiteral("subscription");
    case ScreenResource::screenStep:
      return QStringLiteral("screenStep");
    case ScreenResource::controller:
      return QStringLiteral("controller");
    case ScreenResource::animation:
      return QStringLiteral("animation");
  }
  return QString();
}

ScreenState::ScreenState(QString screenName, QObject* parent)
    : ViewModel(parent), screen_(std::move(screenName)), kept_(new QQmlPropertyMap(this)) {
  if (const auto* table = findKeptStateTable(screen_)) {
    for (const KeptField& f : table->fields)
      if (!f.firstUse) kept_->insert(f.name, f.initial);
  }
}

ScreenState::~ScreenState() {
  // A derived state has ended itself already; what is left here captures nothing of it.
  if (phase_ != ScreenPhase::ended) end();
}

QString ScreenState::phaseName() const {
  switch (phase_) {
    case ScreenPhase::created:
      return QStringLiteral("created");
    case ScreenPhase::started:
      return QStringLiteral("started");
    case ScreenPhase::ended:
      return QStringLiteral("ended");
  }
  return QString();
}

void ScreenState::configure(QVariantMap config) {
  if (phase_ == ScreenPhase::created) config_ = std::move(config);
}

void ScreenState::start() {
  if (phase_ != ScreenPhase::created) return;
  phase_ = ScreenPhase::started;
  emit phaseChanged();
  onStart();
}

void ScreenState::change(const QVariantMap& config) {
  if (phase_ == ScreenPhase::created) {
    config_ = config;
    return;
  }
  if (phase_ != ScreenPhase::started) return;
  QVariantMap previous = std::exchange(config_, config);
  onChange(previous);
}

void ScreenState::end() {
  if (phase_ == ScreenPhase::ended) return;
  // The ended flag first: results and callbacks that arrive from here on do nothing.
  phase_ = ScreenPhase::ended;
  shown_.end();
  for (ScreenResource kind : kReleaseOrder) {
    if (kind == ScreenResource::timer) {
      for (auto& [slot, timer] : slots_) {
        timer.cancel();
        emit released(QStringLiteral("timer:") + slot);
      }
      slots_.clear();
    }
    if (kind == ScreenResource::screenStep) {
      onEnd();
      emit released(QStringLiteral("screenStep:end"));
    }
    releaseKind(kind);
  }
  emit phaseChanged();
}

void ScreenState::releaseKind(ScreenResource kind) {
  // A release may register nothing new that must run: what it adds now is dropped with it.
  for (std::size_t i = 0; i < owned_.size(); ++i) {
    if (owned_[i].kind != kind || !owned_[i].release) continue;
    auto release = std::move(owned_[i].release);
    owned_[i].release = nullptr;
    const QString step = screenResourceName(kind) + u':' + owned_[i].name;
    try {
      release();
    } catch (...) {
      // An end step never fails to its caller.
      reportUnhandled(std::current_exception(),
                      QStringLiteral("[screen] ") + screen_ + QStringLiteral(" end: ") + step);
    }
    emit released(step);
  }
}

QVariant ScreenState::kept(const QString& name) const {
  if (!kept_->contains(name))
    throw std::logic_error("screen " + screen_.toStdString() + " read its value " + name.toStdString() +
                           " before it was set");
  return kept_->value(name);
}

bool ScreenState::hasKept(const QString& name) const { return kept_->contains(name); }

void ScreenState::setKept(const QString& name, const QVariant& value) {
  if (kept_->contains(name) && kept_->value(name) == value) return;
  kept_->insert(name, value);
  emit rerender();
}

QObject* ScreenState::keptObject() const { return kept_; }

void ScreenState::own(ScreenResource kind, const QString& name, std::function<void()> release) {
  if (phase_ == ScreenPhase::ended) {
    // Owned after the end: released at once, so nothing outlives the screen.
    if (release) release();
    return;
  }
  owned_.push_back({kind, name, std::move(release)});
}

void ScreenState::own(ScreenResource kind, const QString& name, Subscription subscription) {
  auto holder = std::make_shared<Subscription>(std::move(subscription));
  own(kind, name, [holder] { holder->cancel(); });
}

void ScreenState::observeLifecycle(const QString& name, std::function<void(AppLifecycle)> hook, AppLifecycleHub* hub) {
  if (phase_ == ScreenPhase::ended) return;
  AppLifecycleHub& h = hub ? *hub : AppLifecycleHub::instance();
  own(ScreenResource::observer, name, h.observe(std::move(hook)));
}

TimerService& ScreenState::timers() const {
  if (timers_) return *timers_;
  if (gTestTimers) return *gTestTimers;
  return systemTimers();
}

void ScreenState::setDefaultTimersForTesting(TimerService* timers) { gTestTimers = timers; }

void ScreenState::armOnce(const QString& slot, Millis delay, std::function<void()> fire) {
  if (phase_ == ScreenPhase::ended) return;
  auto& held = slots_[slot];
  held.cancel();
  held = timers().singleShot(delay, std::move(fire));
}

void ScreenState::armPeriodic(const QString& slot, Millis interval, std::function<void()> tick) {
  if (phase_ == ScreenPhase::ended) return;
  auto& held = slots_[slot];
  held.cancel();
  held = timers().periodic(interval, std::move(tick));
}

void ScreenState::cancelTimer(const QString& slot) {
  if (auto it = slots_.find(slot); it != slots_.end()) it->second.cancel();
}

bool ScreenState::timerActive(const QString& slot) const {
  auto it = slots_.find(slot);
  return it != slots_.end() && it->second.isActive();
}

}  // namespace tarn::platform
