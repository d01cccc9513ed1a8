/*
 * Joins the app's state to the desktop: tray, notices, global hot keys and login item. Listeners
 * set up in the constructor feed two paths: refreshTray builds menu, tool tip and icon from the
 * current state and sends them when something differs from the last ones, while onPhoneState and
 * onDeskAssistCall post notices under a tag for each call. Clicks come back through the two
 * channel handlers to runAction and onNotice. Much of the work is detached, so several coroutines
 * hold a QPointer to the shell and check it after a wait. Once quit has set quitting_, the tray is
 * no longer refreshed.
 */
#include "app/desktop/shell/desktop_shell.h"

#include "app/desktop/public/start_at_login.h"

#include "app/desktop/shell/start_at_login_dialog.h"
#include "app/desktop/shell/unread_total.h"

#include "app/ai/public/desk_assist_call.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/phone/phone_state.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/accounts/update_check.h"
#include "app/core/history/recents_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/desktop/prefs/desktop_prefs.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/timeout.h"
#include "app/platform/channels/channels.h"
#include "app/platform/channels/global_hot_keys.h"
#include "app/platform/channels/tray_menu_part.h"
#include "app/platform/channels/updater_bridge.h"
#include "app/platform/router/root_view.h"
#include "app/platform/router/router.h"
#include "app/registry/host_providers.h"
#include "app/registry/shell_services.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>

namespace tarn::desktop {

namespace {

// A step the shell goes on without: its failure is one info line, `failed` and the error (the
// error only: a title or body may name a caller). Tells whether the step ran through.
template <typename F>
QCoro::Task<bool> orSaid(F step, QString failed) {
  return platform::stepOrTell(std::move(step), [failed = std::move(failed)](const std::exception_ptr& e) {
    qInfo().noquote() << failed << platform::describeError(e);
  });
}

constexpr platform::Millis kTick{1000};
// Nothing here is told when the login item is changed outside the app, so it is read again every
// minute.
constexpr platform::Millis kAutostartReread{60000};
// Used twice in quit, one wait after the other: 2000 ms for the phone and 2000 ms for the key
// store, so quitting can take about four seconds at worst.
constexpr platform::Millis kPhoneStopLimit{2000};
constexpr platform::Millis kNewMessageDelay{300};

struct DesktopHotKey {
  const char* id;
  const char* keys;
};
// onHotKey matches these ids by name, so a new entry needs a branch there too.
constexpr DesktopHotKey kDesktopHotKeys[] = {
    {"answer", "ctrl+shift+a"}, {"hangup", "ctrl+shift+h"}, {"mute", "ctrl+shift+m"}, {"show", "ctrl+shift+p"}};

// Registering and releasing must give the same id, for example "desktop.answer". The callback gets
// the bare "answer" instead.
QString hotKeyId(const char* id) { return QStringLiteral("desktop.") + QLatin1String(id); }

// The call a hang-up or mute acts on: the first live one.
const call::CallInfo* currentLiveCall(const QList<call::CallInfo>& calls) {
  // List order decides, not the state: with a held call before an active one, the held call is
  // taken. An unanswered incoming call has the state incoming and is not matched, which is why
  // onHotKey looks for it separately.
  for (const call::CallInfo& c : calls)
    if (c.state == types::CallState::active || c.state == types::CallState::held ||
        c.state == types::CallState::connecting || c.state == types::CallState::calling ||
        c.state == types::CallState::ringing)
      return &c;
  return nullptr;
}

// The pointer goes into the caller's list, so it holds no longer than that list stays unchanged.
// The same goes for the two functions beside it.
const call::CallInfo* ringingCall(const QList<call::CallInfo>& calls) {
  for (const call::CallInfo& c : calls)
    if (c.direction == types::CallDirection::incoming && c.state == types::CallState::incoming) return &c;
  return nullptr;
}

// Two passes let an unanswered call win wherever it stands in the list. With A active and B
// ringing the tray shows B; once B stops ringing the second pass finds A again.
const call::CallInfo* callForTray(const QList<call::CallInfo>& calls) {
  for (const call::CallInfo& c : calls)
    if (c.direction == types::CallDirection::incoming && c.state == types::CallState::incoming) return &c;
  for (const call::CallInfo& c : calls)
    if (c.state != types::CallState::ended && c.state != types::CallState::incoming) return &c;
  return nullptr;
}

}  // namespace

DesktopShell::DesktopShell(platform::ProviderContainer& container, platform::ChannelHub& hub, TrayCatalogue texts,
                           Hooks hooks)
    : container_(container),
      hub_(hub),
      texts_(std::move(texts)),
      hooks_(std::move(hooks)),
      board_(container.read(platform::trayMenuBoardProvider)),
      timers_(container.read(core::timersProvider)) {
  // The hub holds the handlers and can outlive the shell, so they go through a QPointer that turns
  // null, not through a bare pointer. The tray handler is in place before the first refresh, so an
  // onTrayAvailable that follows a failed push is heard.
  QPointer<DesktopShell> self(this);
  hub_.setAppMethodHandler(
      QString::fromLatin1(kTrayChannel), [self](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
        if (!self) co_return QVariant();
        if (method == u"onTrayMenuItemClick") {
          // Detached, so the host gets its answer at once even when the action, such as quitting,
          // takes seconds.
          platform::detach(self->handleTrayAction(args.toMap().value(QStringLiteral("key")).toString()),
                           QStringLiteral("[desktop] tray action"));
          co_return QVariant();
        }
        if (method == u"onTrayAvailable") {
          // A tray came (or the host's tray service is new): send it all again.
          self->lastMenu_.reset();
          self->lastTooltip_.reset();
          self->lastIcon_.reset();
          // With the three last values cleared, the comparison in refreshTray cannot hold back a
          // menu that is the same as before.
          self->refreshTray();
          co_return QVariant();
        }
        throw platform::ChannelNotImplemented(QString::fromLatin1(kTrayChannel), method);
      });
  auth_ = container_.listen(
      auth::authStateProvider,
      [this](const auth::AuthState& state) {
        // signedIn_ still holds the previous answer here. Comparing the two finds the moment of
        // sign-in, so a later change within the same session neither asks about the login item
        // again nor adds a second unread listener.
        const bool user = auth::hasUserSession(state);
        if (user && !signedIn_) platform::detach(askStartAtLogin(), QStringLiteral("[desktop] start at login"));
        if (user && !signedIn_) {
          unreadFollowed_ = container_.listen(
              unreadTotalProvider,
              [this](const int& n) {
                unread_ = n;
                refreshTray();
              },
              platform::ListenOptions{true});
        } else if (!user) {
          // Dropping the listener and the count together keeps the last user's unread number out
          // of the next session.
          unreadFollowed_ = {};
          unread_ = 0;
        }
        // Set after the checks above, which need the old value. A refresh set off by the unread
        // listener before this line does not depend on it, as trayState asks the auth provider
        // itself.
        signedIn_ = user;
        refreshTray();
      },
      platform::ListenOptions{true});
  phone_ = container_.listen(call::phoneControllerProvider, [this](const call::PhoneState& phone) {
    onPhoneState(phone.calls, phone.lastEndedCall);
    refreshTray();
  });
  // This listener takes the previous state as well, because a notice depends on what changed in
  // the call and not on how it stands.
  deskAssist_ = container_.listen(
      ai::deskAssistCallProvider,
      [this](const ai::DeskAssistCallState* previous, const ai::DeskAssistCallState& next) {
        onDeskAssistCall(previous, next);
      },
      platform::ListenOptions{true});
  hub_.setAppMethodHandler(QString::fromLatin1(kNotificationsChannel),
                           [self](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                             const QVariantMap m = args.toMap();
                             if (self && method == u"onNotificationAction")
                               self->onNotice(m.value(QStringLiteral("tag")).toString(),
                                              m.value(QStringLiteral("action")).toString());
                             // A tag is a kind, a colon and the call's id. section(u':', 1) takes
                             // all that follows the first colon, so "incoming:a:b" gives "a:b" and
                             // an id with a colon stays whole.
                             const QString tag = m.value(QStringLiteral("tag")).toString();
                             if (self && method == u"onNotificationClosed" && tag.startsWith(u"incoming:"))
                               self->notified_.remove(tag.section(u':', 1));
                             co_return QVariant();
                           });
  board_changed_ = board_->onChanged([this] { refreshTray(); });
  // New texts (a language, the server's texts): the menu, tool tip and status line again.
  textsFollowed_ = container_.listen(shell::trayTextRevisionProvider, [this](const int&) { refreshTray(); });
  // The settings' switch changes the login item through this shell, like the tray's entry.
  container_.readNotifier(startAtLoginProvider).install([self](bool on) -> QCoro::Task<void> {
    if (!self) co_return;
    QCoro::Task<void> setting = self->setStartAtLogin(on);
    co_await std::move(setting);
  });
  refresh_ = timers_->periodic(
      kAutostartReread, [this] { platform::detach(readAutostart(), QStringLiteral("[desktop] autostart not read")); });
  platform::detach(readAutostart(), QStringLiteral("[desktop] autostart not read"));
  if (const std::shared_ptr<DesktopExtras> extras = container_.read(desktopExtrasProvider)) {
    // The connection belongs to the options object, so a shared pointer in its lambda would keep
    // that object alive through its own signal. The weak one does not.
    std::weak_ptr<DesktopExtras> weak = extras;
    // Comes for a change of any option, not just the hot keys; applyHotKeys drops the calls that
    // change nothing for it.
    extras_ = QObject::connect(extras.get(), &DesktopExtras::changed, this, [this, weak] {
      if (auto e = weak.lock()) applyHotKeys(e->prefs().hotkeys);
    });
  }
}

void DesktopShell::windowShown() {
  // Later shows of the window return here. Hot keys wait for the first one, and since applyHotKeys
  // ignores what comes earlier, the option is read afresh below.
  if (std::exchange(windowShown_, true)) return;
  if (const std::shared_ptr<DesktopExtras> extras = container_.read(desktopExtrasProvider))
    applyHotKeys(extras->prefs().hotkeys);
}

DesktopShell::~DesktopShell() {
  // With an empty change StartAtLogin::set returns without doing anything, so the settings' switch
  // no longer reaches this shell.
  container_.readNotifier(startAtLoginProvider).install({});
  QObject::disconnect(extras_);
  hub_.setAppMethodHandler(QString::fromLatin1(kTrayChannel), {});
  deskAssist_ = container_.listen(
      ai::deskAssistCallProvider,
      [this](const ai::DeskAssistCallState* previous, const ai::DeskAssistCallState& next) {
        onDeskAssistCall(previous, next);
      },
      platform::ListenOptions{true});
  hub_.setAppMethodHandler(QString::fromLatin1(kNotificationsChannel), {});
  // hotKeysOn_ says that the keys were asked for, not that each one was granted, so a refused key
  // may be released here too. A destructor cannot wait, so the releases are detached and run on
  // the hot key object, which has to outlive the shell.
  if (hotKeysOn_) {
    platform::GlobalHotKeys& keys = hooks_.hotKeys ? *hooks_.hotKeys : platform::GlobalHotKeys::instance();
    for (const DesktopHotKey& k : kDesktopHotKeys)
      platform::detach(keys.unregisterKey(hotKeyId(k.id)), QStringLiteral("[desktop] hotkeys"));
  }
}

// Runs on each phone state, most of which repeat calls already seen. notified_ holds the ringing
// calls with a notice and missedShown_ the missed ones already handled, so a repeated state does
// not post them again.
void DesktopShell::onPhoneState(const QList<call::CallInfo>& calls, const std::optional<call::CallInfo>& ended) {
  const bool inFront = windowInFront();
  QSet<QString> ringing;
  for (const call::CallInfo& c : calls) {
    if (c.direction != types::CallDirection::incoming || c.state != types::CallState::incoming) continue;
    // Noted before the front check on purpose: a call left out of this set counts as over, and its
    // notice would be withdrawn below while it still rings.
    ringing.insert(c.id);
    // A call that rings while the app is in front is not marked as notified. If the user then
    // leaves the window, the next phone state still posts its notice.
    if (notified_.contains(c.id) || inFront) continue;
    notified_.insert(c.id);
    const QString caller = c.remoteName && !c.remoteName->isEmpty() ? *c.remoteName : c.remoteNumber;
    notify(QStringLiteral("incoming:") + c.id,
           trayText(texts_, QStringLiteral("app.native.incoming_call"), {{QStringLiteral("caller"), caller}}),
           c.remoteNumber);
  }
  // Answered, declined or ended: its notice goes.
  const QSet<QString> shown = notified_;
  // Walks a copy because the loop removes from notified_. With notices for a and b and only b
  // still ringing, a is removed and its notice withdrawn, while b stays.
  for (const QString& id : shown) {
    if (ringing.contains(id)) continue;
    notified_.remove(id);
    withdraw(QStringLiteral("incoming:") + id);
  }
  if (ended && ended->direction == types::CallDirection::incoming && ended->endReason == types::CallEndReason::missed &&
      !missedShown_.contains(ended->id)) {
    // Marked before notify, which drops the notice when the app is in front. A missed call the
    // user had in view is therefore not announced later, though it stays in the state as the last
    // ended call.
    missedShown_.insert(ended->id);
    const QString caller =
        ended->remoteName && !ended->remoteName->isEmpty() ? *ended->remoteName : ended->remoteNumber;
    notify(QStringLiteral("missed:") + ended->id,
           trayText(texts_, QStringLiteral("app.phone.ended.missed"), {{QStringLiteral("caller"), caller}}),
           ended->remoteNumber);
  }
}

void DesktopShell::onDeskAssistCall(const ai::DeskAssistCallState* previous, const ai::DeskAssistCallState& next) {
  refreshTray();
  if (!next.call) return;
  const ai::DeskAssistCallInfo& call = *next.call;
  const std::optional<ai::DeskAssistCallInfo> before = previous ? previous->call : std::nullopt;
  // Two changes are worth a notice: another call, or the end of the known one. A call with id 7
  // first gives the title of a new call; when its ended turns true, newCall is false and justEnded
  // true, which gives the ended title. Other changes to call 7 post nothing. A call first seen
  // when already ended gives only the ended title.
  const bool newCall = !before || before->id != call.id;
  const bool justEnded = call.ended && (newCall || !before->ended);
  if (!newCall && !justEnded) return;
  const QString who = !call.name.isEmpty()     ? call.name
                      : !call.number.isEmpty() ? call.number
                                               : trayText(texts_, QStringLiteral("app.deskassist.unknown_caller"));
  // The outcome's text key is put together here from "app.deskassist." and the action's id, so a
  // new outcome needs a text under that key.
  const QString title =
      justEnded
          ? trayText(texts_, QStringLiteral("app.deskassist.notify_ended"),
                     {{QStringLiteral("who"), who},
                      {QStringLiteral("what"),
                       trayText(texts_, QStringLiteral("app.deskassist.") + ai::incomingCallActionId(call.outcome))}})
          : trayText(texts_, QStringLiteral("app.deskassist.notify_title"), {{QStringLiteral("who"), who}});
  // The ended notice takes the place of the first one.
  notify(QStringLiteral("assist:") + call.id, title, QString());
}

bool DesktopShell::windowInFront() const {
  // The state is that of the whole application, so any active window of it counts as in front, a
  // dialog included.
  return hooks_.windowInFront ? hooks_.windowInFront() : QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void DesktopShell::notify(QString tag, QString title, QString body) {
  // The user already sees the app.
  if (windowInFront()) return;
  postNotice(std::move(tag), std::move(title), std::move(body));
}

// Sends without asking whether the app is in front. The update check calls it directly, since the
// user waits for that answer even with the window open.
void DesktopShell::postNotice(QString tag, QString title, QString body) {
  // The lambda captures nothing and takes what it needs as parameters. Parameters are kept in the
  // coroutine's frame, whereas captures would go with the lambda when postNotice returns, while
  // the send still runs.
  auto showing = [](platform::ChannelHub* hub, QVariantMap args) -> QCoro::Task<void> {
    const QString channel = QString::fromLatin1(kNotificationsChannel);
    const QString method = QStringLiteral("show");
    // Dropped, never retried.
    QCoro::Task<bool> showing = orSaid(
        [&]() -> QCoro::Task<void> {
          QCoro::Task<QVariant> sent = hub->invoke(channel, method, args);
          (void)co_await std::move(sent);
        },
        QStringLiteral("[desktop] notification failed:"));
    // The step refers to channel, method and args in this frame, so it has to finish before the
    // frame ends.
    co_await std::move(showing);
  };
  platform::detach(showing(&hub_, QVariantMap{{QStringLiteral("tag"), tag},
                                              {QStringLiteral("title"), title},
                                              {QStringLiteral("body"), body},
                                              {QStringLiteral("defaultAction"), true}}),
                   QStringLiteral("[desktop] notification not shown"));
}

void DesktopShell::withdraw(QString tag) {
  // Takes its values as parameters for the same reason as in postNotice. There is no orSaid here:
  // a failure goes on to detach, with the text given there.
  auto cancelling = [](platform::ChannelHub* hub, QVariantMap args) -> QCoro::Task<void> {
    const QString channel = QString::fromLatin1(kNotificationsChannel);
    const QString method = QStringLiteral("cancel");
    QCoro::Task<QVariant> sent = hub->invoke(channel, method, args);
    (void)co_await std::move(sent);
  };
  platform::detach(cancelling(&hub_, QVariantMap{{QStringLiteral("tag"), tag}}),
                   QStringLiteral("[desktop] notification not withdrawn"));
}

// The tag's kind decides where a click leads: "missed:" to the missed calls, "assist:" to the
// assistant's page, and other kinds, such as "incoming:" and "update-check", to the window alone.
void DesktopShell::onNotice(const QString& tag, const QString& action) {
  if (action != u"default") return;
  showWindow();
  // Signed out since: the window only, none of the calls' pages.
  if (!signedIn_) return;
  // The ringing call's screen is the window's own; a missed call opens the missed calls.
  if (tag.startsWith(u"missed:")) {
    if (hooks_.tab) return hooks_.tab(QStringLiteral("calls missed"));
    if (shell::ShellServices* app = shell::shellServices())
      app->requestTab(QStringLiteral("calls"), QStringLiteral("missed"));
    return;
  }
  // A screened call: the assistant's live conversation while it lasts, else what came of it.
  if (tag.startsWith(u"assist:")) {
    // The page is worked out at the click from the assistant's present state, not from that at the
    // time of the notice. An empty page leaves just the window in front.
    const QString page = ai::deskAssistCallPage(container_.read(ai::deskAssistCallProvider), tag.section(u':', 1));
    if (page.isEmpty()) return;
    if (hooks_.open) return hooks_.open(page);
    if (shell::ShellServices* app = shell::shellServices()) app->openDeepLink(page);
  }
}

void DesktopShell::applyHotKeys(bool on) {
  // Before the first window nothing is registered and hotKeysOn_ stays false, so windowShown can
  // still turn the keys on. The second test stops a repeat, as when another option was saved.
  if (!windowShown_ || on == hotKeysOn_) return;
  // Set first: a registration that fails is tried again only after hot keys go off and on.
  hotKeysOn_ = on;
  platform::detach(setHotKeys(on), QStringLiteral("[desktop] hotkeys"));
}

// Goes through the keys one at a time, waiting for each answer, because the answer to one decides
// whether the next is tried.
QCoro::Task<void> DesktopShell::setHotKeys(bool on) {
  QPointer<DesktopShell> self(this);
  platform::GlobalHotKeys& keys = hooks_.hotKeys ? *hooks_.hotKeys : platform::GlobalHotKeys::instance();
  for (const DesktopHotKey& k : kDesktopHotKeys) {
    const QString id = hotKeyId(k.id);
    const QString name = QString::fromLatin1(k.id);
    if (!on) {
      QCoro::Task<void> releasing = keys.unregisterKey(id);
      co_await std::move(releasing);
      continue;
    }
    try {
      // Acts on the press alone. Were the release to act as well, one stroke of the mute key would
      // mute the call and unmute it again.
      platform::GlobalHotKeys::Pressed pressed = [self, name](bool down) {
        if (self && down) platform::detach(self->onHotKey(name), QStringLiteral("[desktop] hot key"));
      };
      QCoro::Task<void> registering = keys.registerKey(id, QString::fromLatin1(k.keys), std::move(pressed));
      co_await std::move(registering);
    } catch (const platform::ChannelError& e) {
      qInfo().noquote() << "[desktop] hotkeys not registered:" << e.code() << e.message();
      // Taken by another program: the others may still be free; any other refusal holds for all.
      if (e.code() != u"taken") co_return;
    }
    if (!self) co_return;
  }
}

QCoro::Task<void> DesktopShell::onHotKey(QString id) {
  // hotKeysOn_ turns false before the keys are released, so a press that arrives in between is
  // ignored.
  if (!hotKeysOn_) co_return;
  if (id == u"show") co_return showWindow();
  // ringing and live point into this state, which can change during a wait, so all that is needed
  // from them is read before the co_await at the end.
  const call::PhoneState& phone = container_.read(call::phoneControllerProvider);
  const call::CallInfo* ringing = ringingCall(phone.calls);
  const call::CallInfo* live = currentLiveCall(phone.calls);
  auto& controller = container_.readNotifier(call::phoneControllerProvider);
  std::optional<QCoro::Task<void>> acting;
  // Hanging up prefers the live call. With one call active and another ringing, the first press
  // ends the active call and the next, once that call is gone, declines the ringing one. A key
  // with no fitting call, such as mute when nothing is live, leaves acting empty and does nothing.
  if (id == u"answer" && ringing)
    acting = controller.actions().answer(ringing->id);
  else if (id == u"hangup" && live)
    acting = controller.actions().hangUp(live->id);
  else if (id == u"hangup" && ringing)
    acting = controller.actions().decline(ringing->id);
  else if (id == u"mute" && live)
    acting = controller.actions().setMuted(live->id, !live->muted);
  if (!acting) co_return;
  QCoro::Task<bool> done =
      orSaid([&] { return std::move(*acting); }, QStringLiteral("[desktop] hot key %1 failed:").arg(id));
  co_await std::move(done);
}

// Takes a fresh picture of all that the tray shows and changes nothing, so refreshTray can compare
// the result with what was sent last.
TrayMenuState DesktopShell::trayState() const {
  TrayMenuState s;
  s.signedIn = auth::hasUserSession(container_.read(auth::authStateProvider));
  const call::PhoneState& phone = container_.read(call::phoneControllerProvider);
  switch (phone.registration.state) {
    case types::RegistrationState::registered:
      s.line = TrayLine::registered;
      break;
    case types::RegistrationState::registering:
      s.line = TrayLine::registering;
      break;
    // Any other registration state is shown as offline.
    default:
      s.line = TrayLine::offline;
  }
  // Signed out, the session's parts, unread count, presence, badge and call keep their empty
  // defaults, so nothing of an account shows in the tray.
  if (s.signedIn) {
    s.statusPart = fromTrayMenu(board_->group(platform::TrayGroup::status));
    s.workPart = fromTrayMenu(board_->group(platform::TrayGroup::work));
    s.callPart = fromTrayMenu(board_->group(platform::TrayGroup::call));
    s.unread = unread_;
    s.presence = board_->presence();
    s.badge = board_->badge();
    if (const call::CallInfo* c = callForTray(phone.calls)) {
      TrayCallLine line;
      line.who = c->remoteName && !c->remoteName->isEmpty() ? *c->remoteName : c->remoteNumber;
      line.incoming = c->state == types::CallState::incoming;
      // Set only once the call is connected. Connected at 12:00:00 and read at 12:01:05 gives
      // 65000. refreshTray also takes a missing value as the sign that no ticker is needed.
      if (c->connectedAt) line.elapsedMs = c->connectedAt->msecsTo(container_.read(core::clockProvider)->now());
      line.muted = c->muted;
      line.held = c->held;
      s.call = line;
    }
  }
  // Outside the block above, so the assistant's entries are passed on when signed out too.
  s.assistantPart = fromTrayMenu(board_->group(platform::TrayGroup::assistant));
  s.autostart = autostart_;
  const QString version = QCoreApplication::applicationVersion();
  s.version = trayText(texts_, QStringLiteral("app.appupdate.version_line"),
                       {{QStringLiteral("version"), version.isEmpty() ? QStringLiteral("0.0.0") : version}});
  return s;
}

// Can be called after any change, however small: it rebuilds everything and stops at the
// comparison when the outcome is the same.
void DesktopShell::refreshTray() {
  if (quitting_) return;
  const TrayMenuState state = trayState();
  const QList<TrayMenuItem> menu = buildTrayMenu(state, texts_);
  const QString tooltip = trayTooltip(state.signedIn, state.line, texts_);
  // The ticker runs only while a connected call's duration is shown.
  if (state.call && state.call->elapsedMs) {
    // The ticker calls this very function each second, so an active one is left alone and not
    // started anew at each tick.
    if (!ticker_.isActive()) ticker_ = timers_->periodic(kTick, [this] { refreshTray(); });
  } else {
    ticker_.cancel();
  }
  const TrayIconState icon = trayIconStateOf(state);
  // An empty lastMenu_ means that nothing was sent yet, that the last send failed or that a new
  // tray came; in each case the menu is sent even if it did not change.
  if (lastMenu_ && menu == *lastMenu_ && tooltip == lastTooltip_ && icon == lastIcon_) return;
  // Stored before the send has ended, so a refresh during it compares with the newest menu. push
  // clears the three again when the send fails.
  lastMenu_ = menu;
  lastTooltip_ = tooltip;
  lastIcon_ = icon;
  platform::detach(push(toTrayMenu(menu), tooltip, icon), QStringLiteral("[desktop] tray menu"));
}

QCoro::Task<void> DesktopShell::push(QVariantList menu, QString tooltip, TrayIconState icon) {
  QPointer<DesktopShell> self(this);
  // Taken as a local because the shell may go between the three sends; the later ones then use the
  // hub without touching a member.
  platform::ChannelHub& hub = hub_;
  const QString channel = QString::fromLatin1(kTrayChannel);
  const QString setMenu = QStringLiteral("setContextMenu");
  const QString setTip = QStringLiteral("setToolTip");
  const QString setIcon = QStringLiteral("setIconState");
  const QVariantMap menuArgs{{QStringLiteral("items"), menu}};
  const QVariantMap tipArgs{{QStringLiteral("text"), tooltip}};
  const QVariantMap iconArgs{{QStringLiteral("badge"), icon.badge},
                             {QStringLiteral("title"), trayBadgeTitle(icon.badge)},
                             {QStringLiteral("presence"), icon.presence}};
  try {
    QCoro::Task<QVariant> menuSent = hub.invoke(channel, setMenu, menuArgs);
    (void)co_await std::move(menuSent);
    QCoro::Task<QVariant> tipSent = hub.invoke(channel, setTip, tipArgs);
    (void)co_await std::move(tipSent);
    QCoro::Task<QVariant> iconSent = hub.invoke(channel, setIcon, iconArgs);
    (void)co_await std::move(iconSent);
  } catch (const platform::ChannelError&) {
    // No tray service yet: it is sent again when the host tells that one exists.
    if (self) {
      self->lastMenu_.reset();
      self->lastTooltip_.reset();
      self->lastIcon_.reset();
    }
    co_return;
  }
  if (!self) co_return;
  self->trayUp_ = true;
  // Reached when all three calls went through, so the board is not told of a tray that took just a
  // part.
  self->board_->setUp(true);
}

QCoro::Task<void> DesktopShell::handleTrayAction(QString key) {
  // The key is a menu key: no token or address is in it.
  QCoro::Task<bool> running =
      orSaid([&] { return runAction(key); }, QStringLiteral("[desktop] tray action %1 failed:").arg(key));
  co_await std::move(running);
}

// Does nothing when there is neither a hook nor the shell services, which can be null.
void DesktopShell::showWindow() {
  if (hooks_.showWindow) return hooks_.showWindow();
  if (shell::ShellServices* app = shell::shellServices()) app->showWindow();
}

// Tries the shell's own keys first and leaves the rest to the board. An entry that a feature puts
// on the board must therefore not use one of these keys or begin with "call.", or its click would
// not get there.
QCoro::Task<void> DesktopShell::runAction(QString key) {
  QPointer<DesktopShell> self(this);
  const auto openRoute = [this](const QString& route) {
    showWindow();
    if (hooks_.open) return hooks_.open(route);
    if (shell::ShellServices* app = shell::shellServices()) app->router().push(route);
  };
  const auto openTab = [this](const QString& tab) {
    showWindow();
    if (hooks_.tab) return hooks_.tab(tab);
    if (shell::ShellServices* app = shell::shellServices()) app->requestTab(tab);
  };
  if (key == u"open") co_return showWindow();
  if (key == u"settings") co_return openRoute(QStringLiteral("/settings"));
  if (key == u"about") {
    // The host's about (on this desktop it opens the about page).
    const QString channel = QStringLiteral("velk/dock");
    const QString method = QStringLiteral("about");
    QCoro::Task<QVariant> asking = hub_.invoke(channel, method);
    (void)co_await std::move(asking);
    co_return;
  }
  if (key == u"new.call") co_return openTab(QStringLiteral("keypad"));
  if (key == u"count.unread") co_return openTab(QStringLiteral("messages"));
  if (key == u"new.message") {
    openTab(QStringLiteral("messages"));
    // Once the messages tab is up, its new-message flow.
    newMessage_ = timers_->singleShot(kNewMessageDelay, [this] {
      // Quitting may have begun within the 300 ms.
      if (quitting_) return;
      if (hooks_.action) return hooks_.action(QStringLiteral("newMessage"));
      if (shell::ShellServices* app = shell::shellServices()) app->postShellAction(QStringLiteral("newMessage"));
    });
    co_return;
  }
  if (key == u"quit") {
    QCoro::Task<void> quitting = quit();
    co_await std::move(quitting);
    co_return;
  }
  if (key == u"autostart") {
    // autostart_ is what the login item said when last read, so the click asks for the opposite of
    // that.
    QCoro::Task<void> setting = setStartAtLogin(!autostart_);
    co_await std::move(setting);
    co_return;
  }
  if (key == u"check_for_updates") {
    // The host's updater when it has one; else the app's own check, forced (it only checks,
    // never downloads or runs anything).
    bool hostChecked = false;
    // hostChecked stays false both when the host's updater declines and when it throws, so either
    // way the app's own check follows.
    QCoro::Task<bool> asking = orSaid(
        [&]() -> QCoro::Task<void> {
          const std::shared_ptr<const platform::UpdaterBridge> updater =
              container_.read(platform::updaterBridgeProvider);
          QCoro::Task<bool> checking = updater->checkForUpdates();
          hostChecked = co_await std::move(checking);
        },
        QStringLiteral("[desktop] host updater failed:"));
    co_await std::move(asking);
    if (hostChecked) co_return;
    qInfo().noquote() << "[desktop] no host updater: the app checks the server's versions";
    auto& updates = container_.readNotifier(core::updateCheckProvider);
    QCoro::Task<types::UpdateCheckOutcome> checking = updates.run(true, true);
    const types::UpdateCheckOutcome outcome = co_await std::move(checking);
    // An offer shows on the status strip; nothing is downloaded or run from here.
    qInfo().noquote() << "[desktop] update check:" << types::memberName(outcome);
    // The window stays where it is, so the answer is a notice of its own.
    QString text = trayText(texts_, core::manualCheckNotice(outcome));
    if (outcome == types::UpdateCheckOutcome::available) {
      const std::optional<core::AppUpdate>& offer = container_.read(core::updateCheckProvider).offer;
      // An offer may come without a version, or with an empty one; the text without a number is
      // used then.
      const bool known = offer && offer->version && !offer->version->isEmpty();
      text = known ? trayText(texts_, QStringLiteral("app.appupdate.available"),
                              {{QStringLiteral("version"), *offer->version}})
                   : trayText(texts_, QStringLiteral("app.appupdate.available_generic"));
    }
    postNotice(QStringLiteral("update-check"), trayText(texts_, QStringLiteral("app.desktop.update.check")), text);
    co_return;
  }
  if (key.startsWith(u"call.")) {
    const call::PhoneState& phone = container_.read(call::phoneControllerProvider);
    // The key names no call, so the call is picked again by the rule that chose the tray's call
    // line.
    const call::CallInfo* c = callForTray(phone.calls);
    // Stands before the null check, so the call page opens even if the call has just ended.
    if (key == u"call.show") co_return openRoute(QStringLiteral("/call"));
    if (!c) co_return;
    // c points into the phone state, so its id and flags are read before the wait below.
    const QString id = c->id;
    auto& controller = container_.readNotifier(call::phoneControllerProvider);
    std::optional<QCoro::Task<void>> acting;
    if (key == u"call.answer")
      acting = controller.actions().answer(id);
    else if (key == u"call.decline")
      acting = controller.actions().decline(id);
    else if (key == u"call.hangup")
      acting = controller.actions().hangUp(id);
    else if (key == u"call.mute")
      acting = controller.actions().setMuted(id, !c->muted);
    else if (key == u"call.hold")
      acting = controller.actions().setHold(id, !c->held);
    // A failure is not caught here; it reaches orSaid in handleTrayAction, which logs it with the
    // key.
    if (acting) co_await std::move(*acting);
    co_return;
  }
  board_->choose(key);
}

QCoro::Task<void> DesktopShell::setStartAtLogin(bool on) {
  QPointer<DesktopShell> self(this);
  // A choice here also answers the first sign-in's question.
  QCoro::Task<void> marking = markStartAtLoginDecided();
  co_await std::move(marking);
  if (!self) co_return;
  // A refusal is just logged. The read that follows then brings the tray and the settings' switch
  // to the item's real value.
  QCoro::Task<void> setting = setLoginItem(on, QStringLiteral("[desktop] start at login not changed:"));
  co_await std::move(setting);
  if (!self) co_return;
  // What shows is what the login item says now, not what was asked.
  QCoro::Task<void> reading = self->readAutostart();
  co_await std::move(reading);
}

QCoro::Task<void> DesktopShell::setLoginItem(bool on, QString failureNote) {
  const QString channel = QString::fromLatin1(kLoginItemChannel);
  const QString method = QStringLiteral("launchAtStartupSetEnabled");
  const QVariantMap args{{QStringLiteral("setEnabledValue"), on}};
  QCoro::Task<bool> setting = orSaid(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<QVariant> sent = hub_.invoke(channel, method, args);
        (void)co_await std::move(sent);
      },
      failureNote);
  co_await std::move(setting);
}

QCoro::Task<void> DesktopShell::markStartAtLoginDecided() {
  // Both flags are set before the write, so a sign-in while it runs does not ask. Without a store
  // they are all there is, and the answer lasts for this run.
  decided_ = true;
  decidedRead_ = true;
  core::SecureStore* store = container_.read(core::updateStateStoreProvider);
  if (!store) co_return;
  const QString key = QString::fromLatin1(kAutostartDecidedKey);
  QCoro::Task<bool> writing =
      platform::stepOrNote([&] { return store->write(key, QStringLiteral("1")); }, "desktop.shell",
                           "the start-at-login answer was not stored; the flags say answered until the next start");
  co_await std::move(writing);
}

QCoro::Task<void> DesktopShell::askStartAtLogin() {
  QPointer<DesktopShell> self(this);
  // The stored answer is read once in a run. A failed read leaves decidedRead_ false, so the next
  // sign-in tries again.
  if (!decidedRead_) {
    core::SecureStore* store = container_.read(core::updateStateStoreProvider);
    if (!store) co_return;
    const QString key = QString::fromLatin1(kAutostartDecidedKey);
    QCoro::Task<platform::Outcome<std::optional<QString>>> reading =
        platform::outcomeOf([&] { return store->read(key); });
    const platform::Outcome<std::optional<QString>> value = co_await std::move(reading);
    if (!value) {
      platform::noteHandledFailure("desktop.shell", "the start-at-login answer was not read; no question this time",
                                   value.failure());
      co_return;  // no question this time
    }
    if (!self) co_return;
    // Only a stored "1" counts as answered; a missing entry or any other text compares unequal and
    // leads on to the question.
    decided_ = value.value() == QStringLiteral("1");
    decidedRead_ = true;
  }
  if (decided_) co_return;
  // An app-store build asks; any other build turns the login item on without a question.
  bool answer = true;
  if (container_.read(core::isStoreBuildProvider)) {
    // Without a view to ask over, nothing is remembered: the question comes at the next sign-in.
    QObject* context = platform::rootViewContext(container_);
    if (!context) co_return;
    const QVariantMap texts{
        {QStringLiteral("title"), trayText(texts_, QStringLiteral("app.desktop.autostart.ask_title"))},
        {QStringLiteral("body"), trayText(texts_, QStringLiteral("app.desktop.autostart.ask_body"))},
        {QStringLiteral("notNow"), trayText(texts_, QStringLiteral("app.desktop.autostart.not_now"))},
        {QStringLiteral("open"), trayText(texts_, QStringLiteral("app.desktop.tray.autostart"))}};
    QCoro::Task<std::optional<bool>> asking = showStartAtLoginDialog(context, texts);
    // A dialog that ends without an answer counts as a no.
    answer = (co_await std::move(asking)).value_or(false);
    if (!self) co_return;
  }
  // Reached for a no as well as a yes, so the question is not put again. It comes before the login
  // item is set, so a refusal there does not bring the question back either.
  QCoro::Task<void> marking = markStartAtLoginDecided();
  co_await std::move(marking);
  if (!self) co_return;
  // A no leaves the login item as it is and does not turn it off.
  if (answer) {
    QCoro::Task<void> enabling = setLoginItem(true, QStringLiteral("[desktop] start at login not enabled:"));
    co_await std::move(enabling);
    if (!self) co_return;
  }
  QCoro::Task<void> reading = self->readAutostart();
  co_await std::move(reading);
}

QCoro::Task<void> DesktopShell::readAutostart() {
  QPointer<DesktopShell> self(this);
  bool on = false;
  const QString channel = QString::fromLatin1(kLoginItemChannel);
  const QString method = QStringLiteral("launchAtStartupIsEnabled");
  try {
    QCoro::Task<QVariant> reading = hub_.invoke(channel, method);
    on = (co_await std::move(reading)).toBool();
  } catch (const platform::ChannelError&) {
    on = false;  // no login item here: off
  }
  if (!self) co_return;
  // Comes before the early return, so the provider gets the value even when the tray's own copy
  // already agrees.
  self->container_.readNotifier(startAtLoginProvider).setStateIfChanged(on);
  // The minute's read mostly finds no change; stopping here spares building the menu each time.
  if (self->autostart_ == on) co_return;
  self->autostart_ = on;
  self->refreshTray();
}

QCoro::Task<void> DesktopShell::quit() {
  if (quitting_) co_return;
  // Set before the first wait: a second click on quit returns above, and no refresh can start the
  // ticker again.
  quitting_ = true;
  ticker_.cancel();
  // Copied before the waits, so the last step does not need the shell's member.
  const std::function<void()> quitApp = hooks_.quitApp;
  // The line unregisters before the app goes; a phone that does not stop in time is left.
  QCoro::Task<bool> stopping = orSaid(
      [&] {
        auto& controller = container_.readNotifier(call::phoneControllerProvider);
        return platform::withTimeout(controller.stop(), kPhoneStopLimit, *timers_);
      },
      QStringLiteral("[desktop] phone not stopped before quit:"));
  co_await std::move(stopping);
  // Then the key store's writes still queued (the last choices) reach the disk.
  if (core::SecureStore* store = container_.read(core::updateStateStoreProvider)) {
    QCoro::Task<bool> flushing = orSaid(
        [&] {
          // The step is empty on purpose. It takes its turn behind the writes already queued, so
          // its end means that they are done. The time limit keeps a stuck store from holding up
          // the quit.
          return platform::withTimeout(
              store->serialize([](core::SecureStore::Entries&) -> QCoro::Task<void> { co_return; }), kPhoneStopLimit,
              *timers_);
        },
        QStringLiteral("[desktop] key store not flushed before quit:"));
    co_await std::move(flushing);
  }
  if (quitApp)
    quitApp();
  else
    QCoreApplication::quit();
}

}  // namespace tarn::desktop
