/*
 * Keeps the map of live screenings, feeds it from the event stream and sends the user's commands.
 * An event passes through onEvent and the fold into a new map; a new session may then open its
 * page, a changed one reaches the host surface through markDirty and pushDirty, and an ended one
 * goes to onEnded and leaves the map after kKeepEnded. sendCommand records a claim when the user
 * takes a call, and onCalls answers the matching call when it rings. A rebuild starts with an
 * empty map, so late callbacks and replies are checked before they touch state.
 */
#include "app/ai/public/screening_sessions.h"

#include "app/ai/assistant/assistant_api.h"
#include "app/ai/public/assistant_controller.h"
#include "app/ai/screening/screening_surface.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/history/screened_calls.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"
#include "app/platform/http/http_types.h"
#include "app/platform/router/router.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/registry/shell_services.h"

#include <QtCore/QDebug>

namespace tarn::ai {
namespace {

// Byte 38 gives 38 % 36 = 2, the letter c. Bytes from 252 to 255 are skipped, so a round may fall
// short and the loop then draws more.
QString randomAlnum(int count) {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  QString out;
  while (out.size() < count) {
    for (char b : platform::RandomSource::secure().bytes(count * 2)) {
      const auto v = static_cast<unsigned char>(b);
      if (v >= 252) continue;  // 252 = 7 * 36: keeps every character equally likely
      out.append(QLatin1Char(kAlphabet[v % 36]));
      if (out.size() == count) break;
    }
  }
  return out;
}

bool isNotFound(const std::exception_ptr& failure) { return platform::httpStatusOf(failure) == 404; }

}  // namespace

// The shell is looked up on each call, so these texts may be built before it exists. A key counts
// as missing when the shell returns the key itself, and without a shell the key stands in for its
// text.
SurfaceTexts surfaceTexts() {
  SurfaceTexts texts;
  texts.has = [](const QString& key) {
    const shell::ShellServices* shell = shell::shellServices();
    return shell && shell->text(key) != key;
  };
  texts.text = [](const QString& key, const QVariantMap& args) {
    const shell::ShellServices* shell = shell::shellServices();
    return shell ? shell->text(key, 0, args) : key;
  };
  return texts;
}

ScreeningHost defaultScreeningHost() {
  ScreeningHost host;
  host.inForeground = [] { return platform::AppLifecycleHub::instance().current() == platform::AppLifecycle::resumed; };
  host.openRoute = [](const QString& location) {
    if (shell::ShellServices* shell = shell::shellServices()) shell->router().push(location);
  };
  return host;
}

const platform::Provider<ScreeningHost> screeningHostProvider(QStringLiteral("screeningHostProvider"),
                                                              [](platform::Ref&) { return defaultScreeningHost(); });

const platform::StateProvider<int> screenedCallsRevision(QStringLiteral("screenedCallsRevision"),
                                                         [](platform::Ref&) { return 0; });

const platform::NotifierProvider<ScreeningSessions> screeningSessionsProvider(
    QStringLiteral("screeningSessionsProvider"));

// Runs again when a watched value changes: the signed-in flag, the repository, the host or the
// event hub. The members are reset before anything is subscribed, so no event meets claims or
// queued ids of the previous build.
ScreeningMap ScreeningSessions::build(platform::Ref& ref) {
  container_ = &ref.container();
  clock_ = ref.read(core::clockProvider);
  timers_ = ref.read(core::timersProvider);
  // A rebuild (sign-in change) starts empty: the old subscription and timers go with the old build.
  removals_ = std::make_shared<std::map<QString, platform::Timer>>();
  claims_.clear();
  answered_.clear();
  opened_.clear();
  queue_.clear();
  lastPush_.reset();
  pushTimer_.cancel();
  calls_.clear();
  auto removals = removals_;
  // Holds the map of this build, not the member, because removals_ may already point to the next
  // build's map. pushTimer_ is a member and may be touched only while the object lives.
  ref.onDispose([this, removals, alive = this->alive()] {
    removals->clear();
    if (alive) pushTimer_.cancel();
  });
  const bool user = ref.watch(platform::select(auth::authStateProvider, auth::hasUserSession));
  if (!user) {
    // With no repository, sendCommand answers failed without posting.
    repo_ = nullptr;
    return {};
  }
  repo_ = ref.watch(assistantRepositoryProvider);
  host_ = ref.watch(screeningHostProvider);
  if (std::shared_ptr<core::EventHub> hub = ref.watch(core::eventHubProvider)) {
    const platform::AliveGuard alive = this->alive();
    ref.keep(core::openTopicEventStream(*hub, QStringLiteral("screening"), QStringLiteral("screening."),
                                        [this, alive](const core::StreamItem<core::TopicEvent>& item) {
                                          if (!alive) return;
                                          if (const auto* e = std::get_if<core::TopicEvent>(&item))
                                            onEvent(e->type, e->data);
                                        }));
  }
  if (host_.listenCalls) {
    const platform::AliveGuard alive = this->alive();
    ref.keep(host_.listenCalls([this, alive](const QList<call::CallInfo>& calls) {
      if (alive) onCalls(calls);
    }));
  }
  return {};
}

void ScreeningSessions::onEvent(const QString& type, const QJsonObject& data) {
  const std::optional<QString> id = screeningSessionKey(data.value(QStringLiteral("session_id")).toString());
  if (!id) {
    qInfo().noquote() << "[assistant] screening event without a session id dropped:" << type.left(64);
    return;
  }
  const ScreeningMap& map = state();
  const std::optional<LiveScreeningSession> before =
      map.contains(*id) ? std::optional<LiveScreeningSession>(map.value(*id)) : std::nullopt;
  const std::optional<LiveScreeningSession> after = foldScreeningEvent(before, type, data, clock_->now());
  if (!after || after == before) {
    // A repeat, an older event, or one with a field of the wrong kind: nothing changes.
    qDebug().noquote() << "[assistant] screening event left its session as it was:" << type.left(64);
    return;
  }
  ScreeningMap next = map;
  next.insert(*id, *after);
  // Stored before openIfIdle runs, so the page it opens finds the session.
  setState(std::move(next));
  if (!before) openIfIdle(*id);
  // True only on the change to ended, so onEnded runs once. Later changes to an ended session go
  // on to markDirty, and pushDirty leaves them out.
  if (after->ended() && (!before || !before->ended())) {
    onEnded(*after);
    return;
  }
  markDirty(*id);
}

// The id is recorded before the tests, so a session first seen in the background or during a call
// is not opened later either. An unset inForeground hook counts as foreground.
void ScreeningSessions::openIfIdle(const QString& id) {
  if (opened_.contains(id)) return;
  opened_.insert(id);
  if (host_.inForeground && !host_.inForeground()) return;
  if (call::anyCallLive(calls_)) return;
  if (host_.openRoute) host_.openRoute(liveScreeningRoute(id));
}

// Expects the ended session to be in the map already. Its id leaves the queue first, so a pending
// push has nothing left to show for it after end().
void ScreeningSessions::onEnded(const LiveScreeningSession& session) {
  queue_.removeAll(session.id);
  if (std::shared_ptr<ScreeningSurfaceBridge> bridge =
          container_ ? container_->read(screeningSurfaceBridgeProvider) : nullptr) {
    const SurfaceTexts texts = surfaceTexts();
    bridge->end(screeningSnapshot(session, texts), screeningLabels(texts));
  }
  if (container_) {
    // The figures and the history follow the end of a screening.
    if (container_->exists(assistantControllerProvider))
      platform::detach(container_->readNotifier(assistantControllerProvider).reload(),
                       QStringLiteral("[assistant] reload after a screening"));
    auto& revision = container_->readNotifier(screenedCallsRevision);
    revision.setState(revision.state() + 1);
  }
  removeLater(session.id);
}

// Drops the session once kKeepEnded has passed, so a page can still show the end until then; a
// second call replaces the timer. The timers live in the very map their callbacks look at, so a
// callback holds it weakly to avoid a cycle.
void ScreeningSessions::removeLater(const QString& id) {
  std::shared_ptr<std::map<QString, platform::Timer>> removals = removals_;
  const platform::AliveGuard alive = this->alive();
  removals->erase(id);
  std::weak_ptr<std::map<QString, platform::Timer>> weak = removals;
  removals->insert_or_assign(id, timers_->singleShot(kKeepEnded, [this, alive, weak, id] {
    auto held = weak.lock();
    // A different map means a rebuild came in between and this timer belongs to the old one.
    if (!alive || !held || held != removals_) return;
    // Moved out so that erasing the entry does not destroy the running timer while the captured id
    // is still needed.
    platform::Timer done = std::move(held->at(id));
    held->erase(id);
    ScreeningMap next = state();
    if (next.remove(id) > 0) setState(std::move(next));
  }));
}

// Ends a session without an event, for a command that was answered with 404. One that is unknown
// or already ended is left alone, so onEnded does not run twice.
void ScreeningSessions::markEnded(const QString& id) {
  const ScreeningMap& map = state();
  if (!map.contains(id) || map.value(id).ended()) return;
  LiveScreeningSession s = map.value(id);
  s.phase = ScreeningPhase::ended;
  s.decided = true;
  s.endedAt = clock_->now();
  s.question.reset();
  ScreeningMap next = map;
  next.insert(id, s);
  setState(std::move(next));
  onEnded(s);
}

// Limits the surface to one push per kSurfaceGap. The first change goes out at once, and later
// ones wait in the queue for a single timer. If the gap were 1000 ms and the last push 300 ms ago,
// the timer would run for 700 ms.
void ScreeningSessions::markDirty(const QString& id) {
  if (!queue_.contains(id)) queue_.append(id);
  const platform::Millis now = clock_->monotonic();
  if (!lastPush_ || now - *lastPush_ >= kSurfaceGap) {
    pushDirty();
    return;
  }
  if (pushTimer_.isActive()) return;
  const platform::AliveGuard alive = this->alive();
  pushTimer_ = timers_->singleShot(kSurfaceGap - (now - *lastPush_), [this, alive] {
    if (alive) pushDirty();
  });
}

void ScreeningSessions::pushDirty() {
  const QStringList ids = std::exchange(queue_, {});
  // The desktop has no host surface: the queue only empties.
  std::shared_ptr<ScreeningSurfaceBridge> bridge =
      container_ ? container_->read(screeningSurfaceBridgeProvider) : nullptr;
  // Returns before lastPush_ is set, so a round that showed nothing does not delay the next
  // change.
  if (!bridge || ids.isEmpty()) return;
  lastPush_ = clock_->monotonic();
  ++pushes_;
  const SurfaceTexts texts = surfaceTexts();
  const QVariantMap labels = screeningLabels(texts);
  for (const QString& id : ids)
    if (state().contains(id) && !state().value(id).ended())
      bridge->show(screeningSnapshot(state().value(id), texts), labels);
}

// Answers an incoming call that belongs to a screening the user took. A claim is a deadline kept
// by session id, and expired ones are removed first, so a call that comes too late is not answered
// here.
void ScreeningSessions::onCalls(const QList<call::CallInfo>& calls) {
  calls_ = calls;
  const QDateTime now = clock_->now();
  for (auto it = claims_.begin(); it != claims_.end();) {
    if (it.value() < now)
      it = claims_.erase(it);
    else
      ++it;
  }
  for (const call::CallInfo& c : calls) {
    if (!c.screenedId || c.direction != types::CallDirection::incoming || c.state != types::CallState::incoming)
      continue;
    const QString id = c.screenedId->toLower();
    // A claim serves one call, and the answered call id is remembered because the same call can
    // appear in the next list too.
    if (!claims_.contains(id) || answered_.contains(c.id)) continue;
    if (host_.ownLine && !host_.ownLine(c.id)) continue;
    answered_.insert(c.id);
    claims_.remove(id);
    qInfo().noquote() << "[call] answering the screened call the user took";
    if (host_.answer) platform::detach(host_.answer(c.id), QStringLiteral("[call] answer a screened call"));
  }
}

QString ScreeningSessions::newCommandId() const { return QStringLiteral("app-") + randomAlnum(10); }

QCoro::Task<ScreeningCommandOutcome> ScreeningSessions::sendCommand(QString sessionId, QString cmd,
                                                                    ScreeningCommandFields fields) {
  const std::optional<QString> id = screeningSessionKey(sessionId);
  if (!id || !repo_) co_return ScreeningCommandOutcome::failed;
  const bool claims = cmd == u"take" || (cmd == u"answer" && fields.answerId == QStringLiteral("ring_me"));
  // Set before the command is posted, because the call may ring before the reply arrives. A failed
  // or ignored command takes the claim back.
  if (claims) claims_.insert(*id, clock_->now().addMSecs(kClaim.count()));
  ScreeningCommand command{fields.answerId,
                           cmd,
                           fields.cmdId.value_or(newCommandId()),
                           QStringLiteral("macos"),
                           fields.extension,
                           fields.how,
                           fields.mode,
                           fields.questionId,
                           fields.text};
  const platform::AliveGuard alive = this->alive();
  // Kept as a copy: a rebuild may replace repo_ during the wait, and the comparison after it then
  // shows the change.
  std::shared_ptr<AssistantRepository> repo = repo_;
  QCoro::Task<platform::Outcome<ScreeningCommandResult>> posting =
      platform::outcomeOf([&] { return repo->postCommand(*id, command); });
  platform::Outcome<ScreeningCommandResult> result = co_await std::move(posting);
  const std::exception_ptr failure = result.failure();
  if (!alive || repo != repo_) co_return failure ? ScreeningCommandOutcome::failed : ScreeningCommandOutcome::done;
  if (failure) {
    if (claims) claims_.remove(*id);
    if (isNotFound(failure)) {
      // The session is gone on the other side, so it is ended here without waiting for an event.
      markEnded(*id);
      co_return ScreeningCommandOutcome::ended;
    }
    co_return ScreeningCommandOutcome::failed;
  }
  if (result->ignored()) {
    if (claims) claims_.remove(*id);
    // A reason other than these two, or none at all, is told as decided.
    if (result->reason == QStringLiteral("ended")) co_return ScreeningCommandOutcome::ended;
    if (result->reason == QStringLiteral("filtered")) co_return ScreeningCommandOutcome::filtered;
    co_return ScreeningCommandOutcome::decided;
  }
  // Shows an accepted command at once instead of waiting for its event. If the map has no such
  // session, nothing is updated and the command still counts as done.
  if (state().contains(*id)) {
    LiveScreeningSession s = state().value(*id);
    const bool decides =
        cmd == u"take" || cmd == u"reject" || cmd == u"forward" || (cmd == u"answer" && fields.answerId);
    const QString said = fields.text.value_or(QString()).trimmed();
    if (decides) {
      s.decided = true;
    } else if (cmd == u"say" && !said.isEmpty()) {
      s.turns.append(ScreeningTurn{ScreeningSpeaker::owner, said, false});
    }
    if (decides || (cmd == u"say" && !said.isEmpty())) {
      ScreeningMap next = state();
      next.insert(*id, s);
      setState(std::move(next));
      if (decides) markDirty(*id);
    }
  }
  co_return ScreeningCommandOutcome::done;
}

// A command that is done has no toast, except say.
std::optional<QString> screeningToastKey(const QString& cmd, ScreeningCommandOutcome outcome) {
  switch (outcome) {
    case ScreeningCommandOutcome::failed:
      return QStringLiteral("cmd_failed");
    case ScreeningCommandOutcome::filtered:
      return QStringLiteral("cmd_filtered");
    case ScreeningCommandOutcome::ended:
      return QStringLiteral("cmd_ended");
    case ScreeningCommandOutcome::decided:
      return QStringLiteral("cmd_decided");
    case ScreeningCommandOutcome::done:
      if (cmd == u"say") return QStringLiteral("cmd_said");
      return std::nullopt;
  }
  return std::nullopt;
}

// Returns true only when the command was done. An unknown action, or a reply that is blank or over
// 300 code points, sends nothing and gives false.
QCoro::Task<bool> handleScreeningNotificationAction(platform::ProviderContainer& container,
                                                    ScreeningNotificationAction a,
                                                    std::function<void(const QString& location)> openRoute) {
  const std::optional<QString> id = screeningSessionKey(a.sessionId);
  if (!id) co_return false;
  ScreeningCommandFields fields;
  // Derived from the reply, so the same reply delivered again carries the same command id instead
  // of a new random one.
  if (a.replyId) fields.cmdId = QStringLiteral("notif-") + *a.replyId;
  QString cmd;
  if (a.action == u"take") {
    // Opened before the command is sent, so the page is up while it runs; this is why take is left
    // out when a failed command opens the call's route below.
    if (openRoute) openRoute(liveScreeningRoute(*id));
    cmd = QStringLiteral("take");
  } else if (a.action == u"voicemail" || a.action == u"block") {
    cmd = QStringLiteral("reject");
    fields.how = a.action;
  } else if (a.action == u"reply") {
    const QString text = a.text.value_or(QString()).trimmed();
    if (text.isEmpty() || text.toUcs4().size() > 300) co_return false;
    cmd = QStringLiteral("say");
    fields.mode = QStringLiteral("natural");
    fields.text = text;
  } else {
    co_return false;
  }
  ScreeningSessions& sessions = container.readNotifier(screeningSessionsProvider);
  QCoro::Task<ScreeningCommandOutcome> sending = sessions.sendCommand(*id, cmd, fields);
  const ScreeningCommandOutcome outcome = co_await std::move(sending);
  if (outcome != ScreeningCommandOutcome::done && outcome != ScreeningCommandOutcome::decided && cmd != u"take" &&
      openRoute)
    openRoute(recents::screenedCallRoute(*id));
  co_return outcome == ScreeningCommandOutcome::done;
}

}  // namespace tarn::ai
