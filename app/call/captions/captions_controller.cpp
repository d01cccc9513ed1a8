// The account's captions controller: options, preferences, languages and each call's captions, and its provider.
#include "app/call/captions/captions_parts.h"
#include "app/call/public/captions.h"

#include "app/call/phone/phone_controller.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/http/api_client.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/next_signal.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include <algorithm>

namespace tarn::call::captions {

namespace detail {
Q_LOGGING_CATEGORY(lcCaptions, "tarn.call.captions")
}  // namespace detail

using namespace detail;

namespace {
// The store is taken by value, so the coroutine owns its copy while it is suspended. Without a
// backing store the answer is none, which decodes to the default preferences.
QCoro::Task<std::optional<QString>> readStoredPrefs(core::AccountStore store) {
  if (!store.store()) co_return std::nullopt;
  QCoro::Task<std::optional<QString>> reading = store.read(store.key(QStringLiteral("caption_prefs")));
  co_return co_await std::move(reading);
}
QCoro::Task<void> writeStoredPrefs(core::AccountStore store, QString text) {
  if (!store.store()) co_return;
  QCoro::Task<void> writing = store.write(store.key(QStringLiteral("caption_prefs")), text);
  co_await std::move(writing);
}
}  // namespace

// --- CaptionsController

CaptionsController::CaptionsController(Parts parts, QObject* parent) : QObject(parent), parts_(std::move(parts)) {
  // The stored text size is known before the first panel shows (loadPrefs ends after a
  // destruction without touching this object).
  platform::detach(
      [](CaptionsController* self) -> QCoro::Task<void> {
        QCoro::Task<CaptionPrefs> loading = self->loadPrefs();
        co_await std::move(loading);
      }(this),
      QStringLiteral("caption prefs"));
}

// The flag is cleared first: suspended coroutines hold their own reference to it and check it
// after waking, so that they return without touching members that are gone.
CaptionsController::~CaptionsController() {
  *alive_ = false;
  for (LiveCaptions* c : std::as_const(captions_)) {
    // The stop is begun before dispose and runs detached, since a destructor can't wait for it.
    if (!c->disposed()) platform::detach(c->stop(), QStringLiteral("captions stop"));
    c->dispose();
    c->deleteLater();
  }
  captions_.clear();
}

// Gives the call's one LiveCaptions, made on first use. The stored CallInfo is refreshed even when
// the captions exist, because syncCalls takes the number and start time for a transcript from it.
LiveCaptions* CaptionsController::captionsFor(const CallInfo& call) {
  calls_.insert(call.id, call);
  if (LiveCaptions* existing = captions_.value(call.id)) return existing;
  auto* created = new LiveCaptions(call.id, call.direction, parts_.deps, this);
  captions_.insert(call.id, created);
  const bool paused = call.held || call.remoteHeld || call.state == CallState::held || call.mediaReconnecting;
  // The pause is set before changed is connected, so a new object's setup reaches listeners as the
  // single changed emitted below.
  created->setPaused(paused, call.muted);
  connect(created, &LiveCaptions::changed, this, &CaptionsController::changed);
  emit changed();
  return created;
}

// Answers null for a call that has no captions yet; unlike captionsFor it creates nothing.
LiveCaptions* CaptionsController::captionsOf(const QString& callId) const { return captions_.value(callId); }

// Options are fetched once and shared: a known value returns at once, a caller that comes during a
// fetch waits for optionsLoaded, and any other starts the fetch. A failed fetch never throws from
// here; its callers get default options.
QCoro::Task<CaptionsOptions> CaptionsController::loadOptions() {
  if (options_) {
    const CaptionsOptions known = *options_;
    co_return known;
  }
  // A local copy of the pointer keeps the flag readable after the controller is destroyed.
  const std::shared_ptr<bool> alive = alive_;
  if (optionsLoading_) {
    co_await platform::nextSignal(this, &CaptionsController::optionsLoaded);
    if (!*alive) co_return CaptionsOptions{};
    const CaptionsOptions known = options_.value_or(CaptionsOptions{});
    co_return known;
  }
  optionsLoading_ = true;
  QCoro::Task<std::optional<CaptionsOptions>> loading = givenOrDebugNoted<CaptionsOptions>(
      [&] { return fetchCaptionsOptions(parts_.deps.api ? parts_.deps.api() : nullptr); },
      "captions options not loaded:");
  const std::optional<CaptionsOptions> loaded = co_await std::move(loading);
  if (!*alive) co_return loaded.value_or(CaptionsOptions{});
  // Both members are set before optionsLoaded is emitted, because the waiting callers wake on that
  // signal and read options_.
  optionsLoading_ = false;
  options_ = loaded;  // a failure is asked again next time
  emit optionsLoaded();
  emit changed();
  co_return loaded.value_or(CaptionsOptions{});
}

QCoro::Task<CaptionPrefs> CaptionsController::loadPrefs() {
  if (prefs_) {
    const CaptionPrefs known = *prefs_;
    co_return known;
  }
  const std::shared_ptr<bool> alive = alive_;
  std::optional<QString> stored;
  if (parts_.readPrefs) {
    // The outer optional is empty when the read failed and the inner one when nothing was stored;
    // both end as none and so as the defaults.
    QCoro::Task<std::optional<std::optional<QString>>> reading =
        givenOrDebugNoted<std::optional<QString>>(parts_.readPrefs, "caption preferences unreadable:");
    stored = (co_await std::move(reading)).value_or(std::nullopt);
  }
  if (!*alive) co_return CaptionPrefs{};
  // setTextSize, setLanguage or another load may have filled prefs_ during the read; what is there
  // already wins over the older stored text.
  if (!prefs_) {
    prefs_ = decodeCaptionPrefs(stored);
    if (textSize_ != prefs_->textSize) {
      textSize_ = prefs_->textSize;
      emit textSizeChanged();
    }
  }
  const CaptionPrefs kept = *prefs_;
  co_return kept;
}

void CaptionsController::savePrefs() {
  if (!parts_.writePrefs || !prefs_) return;
  // The task captures copies of the writer and of the encoded text, so it can end after the
  // controller is gone. A failed write only gets a debug line.
  platform::detach(debugNoted([write = parts_.writePrefs, text = encodeCaptionPrefs(*prefs_)] { return write(text); },
                              "caption preferences not saved:"),
                   QStringLiteral("caption prefs save"));
}

// Clamps first, so 5 is kept as 2. The save comes before the test for a change, so a choice is
// written even when it equals the size already shown; only the signal is skipped.
void CaptionsController::setTextSize(int size) {
  size = std::clamp(size, 0, 2);
  if (!prefs_) prefs_ = CaptionPrefs{};
  prefs_->textSize = size;
  savePrefs();
  if (textSize_ == size) return;
  textSize_ = size;
  emit textSizeChanged();
}

// The first source that has a language wins: the one already known here, the server's my_language,
// the stored preference. With none of them it is "auto" if the server gives captions, otherwise
// deviceTag.
QCoro::Task<QString> CaptionsController::resolveLanguage(QString deviceTag) {
  if (myLanguage_) {
    const QString known = *myLanguage_;
    co_return known;
  }
  QCoro::Task<CaptionsOptions> loading = loadOptions();
  const CaptionsOptions options = co_await std::move(loading);
  // An empty language from the server counts as none, so the stored preference still gets its
  // turn.
  if (options.myLanguage && !options.myLanguage->isEmpty()) {
    myLanguage_ = options.myLanguage;
    const QString known = *myLanguage_;
    co_return known;
  }
  QCoro::Task<CaptionPrefs> reading = loadPrefs();
  const CaptionPrefs prefs = co_await std::move(reading);
  if (prefs.language) {
    const QString stored = *prefs.language;
    co_return stored;
  }
  co_return options.server ? QStringLiteral("auto") : deviceTag;
}

// Takes effect here at once, then goes to the stored preferences and the server without waiting
// for either. "auto" stays as text in myLanguage_, so resolveLanguage returns it directly, but it
// is stored and sent as no language.
void CaptionsController::setLanguage(QString tag) {
  myLanguage_ = tag;
  if (!prefs_) prefs_ = CaptionPrefs{};
  prefs_->language = tag == u"auto" ? std::nullopt : std::optional<QString>(tag);
  savePrefs();
  std::shared_ptr<core::ApiClient> api = parts_.deps.api ? parts_.deps.api() : nullptr;
  platform::detach(debugNoted(
                       [api, language = tag == u"auto" ? std::nullopt : std::optional<QString>(tag)] {
                         return putMyCaptionLanguage(api, language);
                       },
                       "caption language not sent:"),
                   QStringLiteral("caption language"));
  emit changed();
}

QCoro::Task<void> CaptionsController::start(CallInfo call, QString language, bool preferServer) {
  // One recogniser serves one call: the others' device captions stop first (their server
  // captions go on).
  for (QPointer<LiveCaptions> other : captions_.values()) {
    // values() gave a copied list, so captions_ may change while a stop is awaited, and the
    // QPointer reads null if an entry was deleted meanwhile.
    if (!other || other->callId() == call.id || other->state().source != CaptionSource::device) continue;
    QCoro::Task<void> stopping = other->stop();
    co_await std::move(stopping);
  }
  LiveCaptions* captions = captionsFor(call);
  // The call can end while the options load, and syncCalls then deletes its captions; the guard
  // turns null and nothing is begun.
  QPointer<LiveCaptions> guard(captions);
  QCoro::Task<CaptionsOptions> loading = loadOptions();
  const CaptionsOptions options = co_await std::move(loading);
  if (!guard) co_return;
  QCoro::Task<void> beginning = guard->begin(language, options, preferServer);
  co_await std::move(beginning);
}

// Captions that are on are stopped; otherwise the language is resolved first, with the device's
// tag mapped to a supported one as the last resort.
QCoro::Task<void> CaptionsController::toggle(CallInfo call, QString deviceTag) {
  LiveCaptions* existing = captionsOf(call.id);
  if (existing && existing->state().on) {
    QCoro::Task<void> stopping = existing->stop();
    co_await std::move(stopping);
    co_return;
  }
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<QString> resolving = resolveLanguage(captionLanguageFor(deviceTag));
  const QString language = co_await std::move(resolving);
  if (!*alive) co_return;
  QCoro::Task<void> starting = start(call, language, false);
  co_await std::move(starting);
}

// Brings the captions in line with the current calls: a live call passes on its pause and mute,
// and one that is no longer live has its transcript kept and its captions stopped and removed.
void CaptionsController::syncCalls(const QList<CallInfo>& calls) {
  QHash<QString, CallInfo> live;
  for (const CallInfo& c : calls)
    if (isCallLive(c)) live.insert(c.id, c);
  // Only live calls are written, so an ended call keeps the details from when it was last live,
  // and they are still there for its transcript below.
  for (auto it = live.cbegin(); it != live.cend(); ++it) calls_.insert(it.key(), it.value());
  for (auto it = captions_.begin(); it != captions_.end();) {
    LiveCaptions* c = it.value();
    if (!live.contains(it.key())) {
      QList<CaptionLine> kept;
      for (const CaptionLine& l : c->state().lines)
        if (l.isFinal && !l.text.trimmed().isEmpty()) kept << l;
      if (!kept.isEmpty()) {
        const CallInfo info = calls_.value(it.key());
        // An earlier entry for the same call is replaced. The newest stands first and at most five
        // stay, so a sixth call pushes out the oldest.
        recent_.removeIf([&](const RecentTranscript& r) { return r.callId == it.key(); });
        recent_.prepend({it.key(), info.remoteNumber, info.startedAt, kept});
        while (recent_.size() > 5) recent_.removeLast();
      }
      if (!c->disposed()) {
        platform::detach(c->stop(), QStringLiteral("captions stop"));
        c->dispose();
      }
      c->deleteLater();
      calls_.remove(it.key());
      // erase returns the next entry, so this branch must skip the ++it at the end of the loop.
      it = captions_.erase(it);
      continue;
    }
    const CallInfo& call = live.value(it.key());
    // The same rule as in captionsFor: a hold by either side or a media reconnection pauses the
    // captions, and mute is passed separately.
    c->setPaused(call.held || call.remoteHeld || call.state == CallState::held || call.mediaReconnecting, call.muted);
    ++it;
  }
  emit changed();
}

// Without a user session there is no controller, so users of the provider must expect null.
std::shared_ptr<CaptionsController> makeCaptionsController(platform::Ref& ref) {
  const bool userSession = ref.watch(
      platform::select(auth::authStateProvider, [](const auth::AuthState& s) { return auth::hasUserSession(s); }));
  if (!userSession) return nullptr;
  std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
  std::shared_ptr<core::EventHub> hub = ref.watch(core::eventHubProvider);
  const core::AccountStore store = ref.watch(core::accountStoreProvider);
  CaptionsController::Parts parts;
  parts.deps.api = [api] { return api; };
  parts.deps.timers = ref.read(core::timersProvider);
  parts.deps.openStream = [hub](std::function<void(const core::StreamItem<core::TopicEvent>&)> onItem) {
    // Without an event hub the stream is an empty subscription, so no caption events arrive
    // through it.
    if (!hub) return platform::Subscription();
    return core::openTopicEventStream(*hub, QStringLiteral("caption"), QStringLiteral("caption."), std::move(onItem));
  };
  parts.readPrefs = [store] { return readStoredPrefs(store); };
  parts.writePrefs = [store](QString text) { return writeStoredPrefs(store, std::move(text)); };
  return std::make_shared<CaptionsController>(std::move(parts));
}

const platform::Provider<std::shared_ptr<CaptionsController>> captionsControllerProvider(
    QStringLiteral("captionsController"), [](platform::Ref& ref) -> std::shared_ptr<CaptionsController> {
      std::shared_ptr<CaptionsController> controller = makeCaptionsController(ref);
      if (!controller) return nullptr;
      // The listener holds the controller weakly, so a queued update neither keeps it alive nor
      // reaches it once it is gone.
      const std::weak_ptr<CaptionsController> weak = controller;
      // The calls' hold, mute and end reach every call's captions.
      ref.listen(phoneControllerProvider, [weak](const PhoneState* previous, const PhoneState& next) {
        if (previous && previous->calls == next.calls) return;
        // The list is copied because the queued call below runs after this callback, when next may
        // no longer be valid. Queuing also keeps syncCalls from running inside the phone
        // controller's own notification.
        const QList<CallInfo> calls = next.calls;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, calls] {
              if (auto c = weak.lock()) c->syncCalls(calls);
            },
            Qt::QueuedConnection);
      });
      return controller;
    });

}  // namespace tarn::call::captions
