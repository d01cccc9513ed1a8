#pragma once
// Whether the clipboard holds text, for a screen that offers to paste it (the dialer's paste
// control): asked at the screen's start and again each time the application returns to the
// foreground; a failing question counts as no text; the answer is applied only while the
// screen is shown, and told (changed()) only when it differs from the one remembered.
// Owned by its screen state, whose lifecycle observer it registers.
// Threading: event loop only.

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

  bool hasText() const { return hasText_; }
  int questions() const { return questions_; }

 signals:
  void changed();

 private:
  void ask();

  ScreenState& screen_;
  Question question_;
  bool hasText_ = false;
  int questions_ = 0;
};

}  // namespace tarn::platform
