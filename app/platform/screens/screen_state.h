#pragma once
// ScreenState: the base of every state object a QML screen or control keeps.
//
// A state lives through four moments, each once and in this order:
//   created   — with its kept state (the table of its screen name, kept_state.h);
//   started   — start(), after creation and before the first frame (ScreenStateHost does it
//               when its component completes); onStart() reads the configuration;
//   changed   — change(config) while shown; onChange(previous) compares only what matters;
//   ended     — end(), when the screen leaves the view tree; a state is never started again.
//
// What a state creates it registers here, by kind; end() releases it in the fixed order of
// ScreenResource below (registration order within a kind), after onEnd()'s screen-specific
// steps where the order puts them. Timers live in named slots: arming a slot cancels the timer
// it held. Asynchronous work applies its result only while isShown() (shownGuard(), or
// applyWhileShown()).
//
// A derived state that registers work capturing its own members calls end() from its own
// destructor, so that the release runs while those members still exist.
// Threading: event loop only.

#include "app/platform/async/alive.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/subscription.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <map>
#include <vector>

class QQmlPropertyMap;

namespace tarn::platform {

enum class ScreenPhase { created, started, ended };

// The kinds of what a state owns, in the order its end releases them: first it stops
// observing, then cancels timers and subscriptions, then runs its own steps, then releases its
// controllers; the frame source of its animations goes last (the base end).
enum class ScreenResource {
  observer,       // UI binding / app-lifecycle observer, a listener on a shared registry
  registryEntry,  // membership of a shared registry (bottom bars, open rooms): withdrawn
  timer,          // one-shot or periodic timer (slots): cancelled
  subscription,   // event stream, player position, provider: cancelled
  screenStep,     // the screen's own end steps (onEnd() runs first among them)
  controller,     // text field, focus handle, scroll controller, player, temporary file
  animation,      // animation drivers and their frame source
};

QString screenResourceName(ScreenResource kind);

class ScreenState : public ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString screen READ screenName CONSTANT)
  Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
  Q_PROPERTY(bool shown READ isShown NOTIFY phaseChanged)
  // The kept values of the screen's table; the state updates them, QML reads them.
  Q_PROPERTY(QObject* kept READ keptObject CONSTANT)

 public:
  // Seeds the kept values from the table registered for screenName (none: nothing kept).
  explicit ScreenState(QString screenName, QObject* parent = nullptr);
  ~ScreenState() override;

  const QString& screenName() const { return screen_; }
  ScreenPhase phase() const { return phase_; }
  QString phaseName() const;
  bool isShown() const { return phase_ == ScreenPhase::started; }
  // False once the state ended: asynchronous work checks it before applying a result.
  AliveGuard shownGuard() const { return shown_.guard(); }

  const QVariantMap& configuration() const { return config_; }
  // Sets the configuration before start (ignored after it).
  void configure(QVariantMap config);

  Q_INVOKABLE void start();
  Q_INVOKABLE void change(const QVariantMap& config);
  Q_INVOKABLE void end();

  // Kept values. A value marked "set at first use" has no entry until set; reading it earlier
  // is a fault of the program and throws std::logic_error.
  QVariant kept(const QString& name) const;
  bool hasKept(const QString& name) const;
  void setKept(const QString& name, const QVariant& value);
  QObject* keptObject() const;

  // Ownership. Every release runs once, at end (a subscription may end earlier by itself).
  void own(ScreenResource kind, const QString& name, std::function<void()> release);
  void own(ScreenResource kind, const QString& name, Subscription subscription);

  // Registers a lifecycle observer (the app's hub unless given), removed at the end.
  void observeLifecycle(const QString& name, std::function<void(AppLifecycle)> hook, AppLifecycleHub* hub = nullptr);

  // Timer slots: arming replaces (cancels) what the slot held.
  void armOnce(const QString& slot, Millis delay, std::function<void()> fire);
  void armPeriodic(const QString& slot, Millis interval, std::function<void()> tick);
  void cancelTimer(const QString& slot);
  bool timerActive(const QString& slot) const;
  // Where the slots' timers come from (the system timers unless set; tests use a FakeClock).
  void setTimers(TimerService* timers) { timers_ = timers; }
  static void setDefaultTimersForTesting(TimerService* timers);

  // Runs task; hands its value (or failure) on only while the state is still shown, else drops it.
  template <typename T, typename OnValue, typename OnError>
  void applyWhileShown(QCoro::Task<T> task, OnValue onValue, OnError onError) {
    detach(runWhileShown<T, OnValue, OnError>(std::move(task), shownGuard(), std::move(onValue), std::move(onError)),
           QStringLiteral("[screen] ") + screen_);
  }

 signals:
  void phaseChanged();
  // One signal per release at end, in release order: "<kind>:<name>".
  void released(const QString& step);
  // The state changed something a view binds to (the derived class decides what).
  void rerender();

 protected:
  virtual void onStart() {}
  virtual void onChange(const QVariantMap& previous) { Q_UNUSED(previous) }
  // The screen's own end steps; runs after timers and subscriptions are cancelled, before the
  // controllers are released.
  virtual void onEnd() {}

 private:
  template <typename T, typename OnValue, typename OnError>
  static QCoro::Task<void> runWhileShown(QCoro::Task<T> task, AliveGuard guard, OnValue onValue, OnError onError) {
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
      try {
        co_await std::move(task);
      } catch (...) {
        failure = std::current_exception();
      }
      if (!guard) co_return;
      if (failure)
        onError(failure);
      else
        onValue();
    } else {
      std::optional<T> value;
      try {
        value.emplace(co_await std::move(task));
      } catch (...) {
        failure = std::current_exception();
      }
      if (!guard) co_return;
      if (failure)
        onError(failure);
      else
        onValue(std::move(*value));
    }
  }

  struct Owned {
    ScreenResource kind;
    QString name;
    std::function<void()> release;
  };
  void releaseKind(ScreenResource kind);
  TimerService& timers() const;

  QString screen_;
  ScreenPhase phase_ = ScreenPhase::created;
  Lifetime shown_;
  QVariantMap config_;
  QQmlPropertyMap* kept_ = nullptr;  // a child
  std::vector<Owned> owned_;
  std::map<QString, Timer> slots_;
  TimerService* timers_ = nullptr;
};

}  // namespace tarn::platform
