#pragma once
// Whether the clipboard holds text, for a screen that offers to paste it (the dialer's paste
// control): asked at the screen's start and again each time the application returns to the
// foreground; a failing question counts as no text; the answer is applied only while the
// screen is shown, and told (changed()) only when it differs from the one remembered.
// Owned by its screen state, whose lifecycle observer it registers; or by a view-model that
// lives exactly as long as its screen, which then counts as shown while it exists.
// Threading: event loop only.

#include "app/platform/async/subscription.h"

#include <QtCore/QObject>

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::platform {

class AppLifecycleHub;
class ScreenState;

class ClipboardTextCheck : public QObject {
  Q_OBJECT
 public:
  using Question = std::function<QCoro::Task<bool>()>;
  // The system clipboard's question: it holds text that is not empty.
  static Question systemQuestion();

  // Call from the screen's start step.
  ClipboardTextCheck(ScreenState& screen, Question question, AppLifecycleHub* hub = nullptr);
  ClipboardTextCheck(QObject& owner, Question question, AppLifecycleHub* hub = nullptr);

  bool hasText() const { return hasText_; }
  int questions() const { return questions_; }
  // Asks again now (the clipboard said it changed).
  void recheck() { ask(); }

 signals:
  void changed();

 private:
  void ask();
  void apply(bool answer);

  ScreenState* screen_ = nullptr;  // the owner when it is a screen state
  Question question_;
  Subscription lifecycle_;  // kept here only when the owner is no screen state
  bool hasText_ = false;
  int questions_ = 0;
};

}  // namespace tarn::platform
