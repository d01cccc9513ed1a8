/*
 * Builds the rows and the list model behind the call screen's lists, and runs call features as
 * coroutines whose results land in shared providers. A feature's task goes through the notice
 * runner, which clears the call notice, awaits the task and stores a failure as the new notice;
 * parking stores its code in the park result instead. The coroutines keep a raw container pointer
 * across their awaits, so the container must outlive them. Synchronous steps that may throw go
 * through a small wrapper that notes the failure and answers false.
 */
#include "app/callscreen/call_screen_parts.h"

#include "app/call/features/call_features_controller.h"
#include "app/call/media/microphone_meter.h"
#include "app/call/phone/dialer_input.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/public/captions.h"
#include "app/core/history/recents_providers.h"
#include "app/platform/async/outcome.h"
#include "app/platform/router/router.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QDebug>

namespace tarn::call::ui {

std::unique_ptr<platform::KeyedListModel<CallUiRow>> rowModel() {
  using platform::listRole;
  // The strings are the role names a delegate reads, so renaming one breaks its users without a
  // compile error. Two differ from their fields: "rowKey" for key and "rowEnabled" for enabled.
  return std::make_unique<platform::KeyedListModel<CallUiRow>>(
      [](const CallUiRow& r) { return r.key; },
      std::vector<platform::ListRole<CallUiRow>>{
          listRole("rowKey", &CallUiRow::key), listRole("label", &CallUiRow::label),
          listRole("detail", &CallUiRow::detail), listRole("icon", &CallUiRow::icon),
          listRole("selected", &CallUiRow::selected), listRole("rowEnabled", &CallUiRow::enabled),
          listRole("busy", &CallUiRow::busy), listRole("reason", &CallUiRow::reason),
          listRole("kind", &CallUiRow::kind), listRole("value", &CallUiRow::value)});
}

QString catalogueText(const QString& key, const QVariantMap& args) { return appText(key, args); }

QCoro::Task<void> runWithNotice(platform::ProviderContainer* c, QCoro::Task<void> task) {
  c->readNotifier(callNoticeProvider).setStateIfChanged(CallNoticeState());
  QCoro::Task<platform::Outcome<void>> running = platform::outcomeOf(std::move(task));
  const platform::Outcome<void> ran = co_await std::move(running);
  if (ran) co_return;
  // A failure of an unknown type shows as the general featureFailed notice without detail. A
  // CallFeatureFailure replaces it with its own kind, message and code and isn't noted in the log;
  // the others are.
  CallNoticeState failed{InCallNotice::featureFailed, std::nullopt, std::nullopt, std::nullopt};
  if (const CallFeatureFailure* f = platform::errorAs<CallFeatureFailure>(ran.failure()))
    failed = CallNoticeState{f->kind, f->message, f->code, std::nullopt};
  else
    platform::noteHandledFailure("call ui", "a call feature failed", ran.failure());
  c->readNotifier(callNoticeProvider).setState(failed);
}

QCoro::Task<void> parkAndShow(platform::ProviderContainer* c, std::shared_ptr<CallFeatureActions> f, QString callId,
                              int orbit) {
  // If park() throws, the line storing the code is not reached and the earlier park result stays.
  auto parking = f->park(callId, orbit);
  const QString code = co_await std::move(parking);
  c->readNotifier(callParkResultProvider).setState(code);
}

QCoro::Task<void> switchVideoConference(platform::ProviderContainer* c, std::shared_ptr<CallFeatureActions> f,
                                        QString callId, bool on) {
  PhoneController& phone = c->readNotifier(phoneControllerProvider);
  bool camera = false;
  // Read once, before the first await, so the steps below follow the camera as it was at the
  // start; an id that matches no call counts as camera off.
  for (const CallInfo& info : phone.state().calls)
    if (info.id == callId) camera = info.video;
  if (!on && camera) {
    auto stopping = phone.actions().setVideo(callId, false);
    co_await std::move(stopping);
  }
  auto switching = f->setVideoConference(callId, on);
  const bool accepted = co_await std::move(switching);
  // Switching off ends here, and a refused switch on leaves the camera as it was. For an accepted
  // switch on with the camera running, the order is conference on, camera off, camera on.
  if (!on || !accepted) co_return;
  if (camera) {
    auto stopping = phone.actions().setVideo(callId, false);
    co_await std::move(stopping);
  }
  auto starting = phone.actions().setVideo(callId, true);
  co_await std::move(starting);
}

CallUiRow makeRow(QString key, QString label, QString detail, int icon, bool selected, bool enabled, bool busy,
                  QString reason, QString kind, QString value) {
  CallUiRow r;
  r.key = std::move(key);
  r.label = std::move(label);
  r.detail = std::move(detail);
  r.icon = icon;
  r.selected = selected;
  r.enabled = enabled;
  r.busy = busy;
  r.reason = std::move(reason);
  r.kind = std::move(kind);
  r.value = std::move(value);
  return r;
}

bool ranOrNoted(const std::function<void()>& step, const char* outcome) {
  // Only exceptions derived from std::exception are turned into false; others pass through. What
  // the step did before it threw is not undone.
  try {
    step();
    return true;
  } catch (const std::exception&) {
    platform::noteHandledFailure("call ui", outcome);
    return false;
  }
}

std::shared_ptr<recents::DialerInput> dialEntry(platform::ProviderContainer& c) {
  std::shared_ptr<recents::DialerInput> entry;
  // The answer can be ignored because a read that throws leaves entry null, which is what the
  // caller gets.
  ranOrNoted([&] { entry = c.read(recents::dialerInputProvider); }, "no dial entry");
  return entry;
}

}  // namespace tarn::call::ui
