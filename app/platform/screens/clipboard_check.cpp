#include "app/platform/screens/clipboard_check.h"

#include "app/platform/async/handled_failure.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/screens/screen_state.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tarn::platform {

ClipboardTextCheck::Question ClipboardTextCheck::systemQuestion() {
  return []() -> QCoro::Task<bool> {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QClipboard* clipboard = app ? QGuiApplication::clipboard() : nullptr;
    co_return clipboard && !clipboard->text().isEmpty();
  };
}

ClipboardTextCheck::ClipboardTextCheck(ScreenState& screen, Question question, AppLifecycleHub* hub)
    : QObject(&screen), screen_(screen), question_(std::move(question)) {
  AppLifecycleHub& lifecycle = hub ? *hub : AppLifecycleHub::instance();
  screen_.own(ScreenResource::observer, QStringLiteral("clipboardRecheck"), lifecycle.observe([this](AppLifecycle s) {
    if (s == AppLifecycle::resumed) ask();
  }));
  ask();
}

void ClipboardTextCheck::ask() {
  if (!question_ || !screen_.isShown()) return;
  ++questions_;
  QCoro::Task<bool> task = [](Question q) -> QCoro::Task<bool> {
    try {
      QCoro::Task<bool> answer = q();
      co_return co_await std::move(answer);
    } catch (...) {
      platform::noteHandledFailure("platform.screens", "the clipboard counts as holding no text");
      co_return false;  // a failing question counts as no text
    }
  }(question_);
  screen_.applyWhileShown(
      std::move(task),
      [this](bool answer) {
        if (answer == hasText_) return;
        hasText_ = answer;
        emit changed();
      },
      [](std::exception_ptr) {});
}

}  // namespace tarn::platform
