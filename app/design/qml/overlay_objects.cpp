#include "app/design/qml/overlay_objects.h"

#include "app/platform/async/clock.h"

#include <QtCore/QTimer>
#include <QtQml/QJSEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>

#include <cmath>

namespace tarn::design {

namespace {
platform::Clock* gClock = nullptr;
platform::TimerService* gTimers = nullptr;
}  // namespace

platform::TimerService& designTimers() { return gTimers ? *gTimers : platform::systemTimers(); }
platform::Clock& designClock() { return gClock ? *gClock : platform::systemClock(); }
void setDesignTimeForTesting(platform::Clock* clock, platform::TimerService* timers) {
  gClock = clock;
  gTimers = timers;
}

ToastStateQml::ToastStateQml(QObject* parent)
    : QObject(parent),
      life_(std::make_unique<ToastLifecycle>(
          designTimers(), [this] { emit finished(); }, [this](ToastLifecycle::Phase) { emit phaseChanged(); })) {}

void ToastStateQml::setDuration(int ms) {
  if (duration_ == ms) return;
  duration_ = ms;
  emit durationChanged();
}

QString ToastStateQml::phase() const {
  switch (life_->phase()) {
    case ToastLifecycle::Phase::idle:
      return QStringLiteral("idle");
    case ToastLifecycle::Phase::entering:
      return QStringLiteral("entering");
    case ToastLifecycle::Phase::shown:
      return QStringLiteral("shown");
    case ToastLifecycle::Phase::leaving:
      return QStringLiteral("leaving");
    case ToastLifecycle::Phase::gone:
      return QStringLiteral("gone");
  }
  return {};
}

bool ToastStateQml::shownPhase() const {
  return life_->phase() == ToastLifecycle::Phase::entering || life_->phase() == ToastLifecycle::Phase::shown;
}

void ToastStateQml::start() { life_->start(platform::Millis(duration_ > 0 ? duration_ : 4000)); }

void ToastStateQml::pressAction() {
  life_->pressAction([this] { emit actionPressed(); });
}

void SplitViewStateQml::setHasDefaultBuilder(bool v) {
  if (hasDefault_ == v) return;
  hasDefault_ = v;
  emit selectionChanged();
}
void SplitViewStateQml::setInLayout(bool v) { inLayout_ = v; }
void SplitViewStateQml::setMounted(bool v) { mounted_ = v; }

void SplitViewStateQml::openDetail(const QString& id, QQmlComponent* builder) {
  userChose_ = true;
  selectedId_ = id;
  detail_ = builder;
  emit selectionChanged();
}

void SplitViewStateQml::closeDetail() {
  userChose_ = true;
  selectedId_.clear();
  detail_ = nullptr;
  emit selectionChanged();
}

void SplitViewStateQml::offerDefault(const QString& id, QQmlComponent* builder) {
  if (userChose_ || hasDefault_) return;
  if (selectedId_ == id || !mounted_) return;
  if (inLayout_) {
    QPointer<QQmlComponent> b = builder;
    QTimer::singleShot(0, this, [this, id, b] { offerDefault(id, b); });
    return;
  }
  selectedId_ = id;
  detail_ = builder;
  emit selectionChanged();
}

PointerRecordQml& PointerRecordQml::instance() {
  static auto* r = new PointerRecordQml();
  return *r;
}

PointerRecordQml* PointerRecordQml::create(QQmlEngine*, QJSEngine*) {
  QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
  return &instance();
}

void PointerRecordQml::record(QPointF p) {
  position_ = p;
  at_ = designClock().monotonic().count();
  emit recorded();
}

QVariant PointerRecordQml::tapOrigin() const {
  if (!at_) return {};
  if (designClock().monotonic().count() - *at_ > kOriginWindowMs) return {};
  return position_;
}

}  // namespace tarn::design
