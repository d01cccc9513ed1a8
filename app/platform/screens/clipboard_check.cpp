#include "app/platform/screens/clipboard_check.h"

#include "app/platform/async/handled_failure.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/screens/screen_state.h"

#include <QtCore/QPointer>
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

namespace {
QCoro::Task<bool> answerOf(ClipboardTextCheck::Question q) {
  try {
    QCoro::Task<bool> answer = q();
    co_return co_await std::move(answer);
  } catch (...) {
    platform::noteHandledFailure("platform.screens", "the clipboard counts as holding no text");
    co_return false;  // a failing question counts as no text
  }
}
}  // namespace

ClipboardTextCheck::ClipboardTextCheck(ScreenState& screen, Question question, AppLifecycleHub* hub)
    : QObject(&screen), screen_(&screen), question_(std::move(question)) {
  AppLifecycleHub& lifecycle = hub ? *hub : AppLifecycleHub::instance();
  screen.own(ScreenResource::observer, QStringLiteral("clipboardRecheck"), lifecycle.observe([this](AppLifecycle s) {
    if (s == AppLifecycle::resumed) ask();
  }));
  ask();
}

ClipboardTextCheck::ClipboardTextCheck(QObject& owner, Question question, AppLifecycleHub* hub)
    : QObject(&owner), question_(std::move(question)) {
  AppLifecycleHub& lifecycle = hub ? *hub : AppLifecycleHub::instance();
  lifecycle_ = lifecycle.observe([this](AppLifecycle s) {
    if (s == AppLifecycle::resumed) ask();
  });
  ask();
}

void ClipboardTextCheck::ask() {
  if (!question_ || (screen_ && !screen_->isShown())) return;
  ++questions_;
  QCoro::Task<bool> task = answerOf(question_);
  if (screen_) {
    screen_->applyWhileShown(
        std::move(task), [this](bool answer) { apply(answer); }, [](std::exception_ptr) {});
    return;
  }
  detach(
      [](QCoro::Task<bool> task, QPointer<ClipboardTextCheck> self) -> QCoro::Task<void> {
        const bool answer = co_await std::move(task);
        if (self) self->apply(answer);
      }(std::move(task), QPointer<ClipboardTextCheck>(this)),
      QStringLiteral("[screen] clipboard"));
}

void ClipboardTextCheck::apply(bool answer) {
  if (answer == hasText_) return;
  hasText_ = answer;
  emit changed();
}

}  // namespace tarn::platform
