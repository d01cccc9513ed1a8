#pragma once
// State objects of the root overlay and the split layout, reachable from QML:
// ToastState (one toast's life), SplitViewState (which detail the split layout shows) and
// PointerRecord (the last pointer-down). Where the bottom bars are: BottomBarRegistry
// (app/platform/screens).

#include "app/design/rules/toast_lifecycle.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>

#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace tarn::platform {
class Clock;
class TimerService;
}  // namespace tarn::platform

namespace tarn::design {

// The timers and clock the design objects use; tests put a FakeClock here.
platform::TimerService& designTimers();
platform::Clock& designClock();
void setDesignTimeForTesting(platform::Clock* clock, platform::TimerService* timers);

class ToastStateQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ToastState)
  Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
  Q_PROPERTY(QString phase READ phase NOTIFY phaseChanged)
  Q_PROPERTY(bool dismissed READ dismissed NOTIFY phaseChanged)
  Q_PROPERTY(bool shownPhase READ shownPhase NOTIFY phaseChanged)
  Q_PROPERTY(int enterMs READ enterMs CONSTANT)
  Q_PROPERTY(int exitMs READ exitMs CONSTANT)
 public:
  explicit ToastStateQml(QObject* parent = nullptr);
  int duration() const { return duration_; }
  void setDuration(int ms);
  QString phase() const;
  bool dismissed() const { return life_->dismissed(); }
  // Entering or shown: what the entrance animation runs towards.
  bool shownPhase() const;
  int enterMs() const { return int(ToastLifecycle::kEnter.count()); }
  int exitMs() const { return int(ToastLifecycle::kExit.count()); }

  Q_INVOKABLE void start();
  Q_INVOKABLE void dismiss() { life_->dismiss(); }
  Q_INVOKABLE void swipe() { life_->swipe(); }
  Q_INVOKABLE void fling(double velocityY) { life_->fling(velocityY); }
  // Dismisses, then emits actionPressed at once.
  Q_INVOKABLE void pressAction();

 signals:
  void durationChanged();
  void phaseChanged();
  void actionPressed();
  void finished();  // onDismissed: the entry is to be removed

 private:
  int duration_ = 4000;
  std::unique_ptr<ToastLifecycle> life_;
};

class SplitViewStateQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(SplitViewState)
  Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectionChanged)
  Q_PROPERTY(QQmlComponent* detail READ detail NOTIFY selectionChanged)
  Q_PROPERTY(bool userChose READ userChose NOTIFY selectionChanged)
  Q_PROPERTY(bool hasDefaultBuilder READ hasDefaultBuilder WRITE setHasDefaultBuilder NOTIFY selectionChanged)
  Q_PROPERTY(bool inLayout READ inLayout WRITE setInLayout NOTIFY selectionChanged)
  Q_PROPERTY(bool mounted READ mounted WRITE setMounted NOTIFY selectionChanged)
 public:
  explicit SplitViewStateQml(QObject* parent = nullptr) : QObject(parent) {}
  QString selectedId() const { return selectedId_; }
  QQmlComponent* detail() const { return detail_; }
  bool userChose() const { return userChose_; }
  bool hasDefaultBuilder() const { return hasDefault_; }
  void setHasDefaultBuilder(bool v);
  bool inLayout() const { return inLayout_; }
  void setInLayout(bool v);
  bool mounted() const { return mounted_; }
  void setMounted(bool v);

  Q_INVOKABLE void openDetail(const QString& id, QQmlComponent* builder);
  Q_INVOKABLE void closeDetail();
  Q_INVOKABLE void offerDefault(const QString& id, QQmlComponent* builder);

 signals:
  void selectionChanged();

 private:
  QString selectedId_;
  QPointer<QQmlComponent> detail_;
  bool userChose_ = false, hasDefault_ = false, inLayout_ = false, mounted_ = true;
};

class PointerRecordQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(PointerRecord)
  QML_SINGLETON
  Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY recorded)
  Q_PROPERTY(QPointF position READ position NOTIFY recorded)
 public:
  static PointerRecordQml& instance();
  static PointerRecordQml* create(QQmlEngine*, QJSEngine*);
  static constexpr qint64 kOriginWindowMs = 4000;

  bool hasRecord() const { return at_.has_value(); }
  QPointF position() const { return position_; }
  Q_INVOKABLE void record(QPointF globalPosition);
  // The tap origin for a transition starting now: the position when at most 4 s old, else null.
  Q_INVOKABLE QVariant tapOrigin() const;
  void clear() { at_.reset(); }

 signals:
  void recorded();

 private:
  PointerRecordQml() = default;
  QPointF position_;
  std::optional<qint64> at_;  // monotonic ms
};

}  // namespace tarn::design
