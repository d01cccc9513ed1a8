/*
 * Takes onboarding and sign-in links from the system through to a finished account or a prepared
 * sign-in form. Links from the link source and the launch link enter one queue, which the handler
 * empties once the sign-in state is known, passing each link to the exchange. The exchange checks
 * the link, puts a question on the screen, and runs a second pass over the same link after a yes.
 * Outcomes return to the handler, which updates the failure, server and invitation holders and
 * moves the router; the view is derived from the queue and those holders. Coroutines here outlive
 * their owners, so each looks at an alive or disposed flag after waiting.
 */
#include "app/auth/links/onboarding_links.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/auth/ui/external_sign_in.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/auth_api.h"
#include "app/core/http/client_chain.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/router/root_view.h"
#include "app/platform/router/router.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>

namespace tarn::admin {

using types::OnboardingFailureKind;

namespace {

// The shorter window guards the queue against the same link being delivered twice, for instance by
// the link source and as the launch link; the longer one guards handling and is lifted early when
// a link comes to nothing.
constexpr qint64 kQueueRepeatMs = 10'000;
constexpr qint64 kHandledRepeatMs = 60'000;

// Both repeat checks compare links by this text, so two links that differ in a single query value
// count as different links.
QString linkKey(const QUrl& link) { return link.toString(QUrl::FullyEncoded); }

// What the server's refusal means to the user; the code stays for support.
OnboardingFailure failureOfExchange(const auth::AuthException& e) {
  // An empty code becomes no code, so the failure doesn't carry an empty string as if the server
  // had sent one.
  const std::optional<QString> code = e.code.isEmpty() ? std::nullopt : std::optional<QString>(e.code);
  // Codes are tested before the status: a 404 that carries VELK-ONBOARDING-TOKEN-INVALID is
  // reported as tokenInvalid, and only a 404 without one of the codes above falls through to
  // notTarnServer.
  if (e.code == u"VELK-ONBOARDING-TOKEN-USED") return {OnboardingFailureKind::tokenUsedUp, code};
  if (e.code == u"VELK-ONBOARDING-TOKEN-EXPIRED" || e.code == u"VELK-ONBOARDING-TOKEN-INVALID")
    return {OnboardingFailureKind::tokenInvalid, code};
  if (e.code == u"VELK-NO-EXTENSION") return {OnboardingFailureKind::noExtension, code};
  if (e.code == u"VELK-ROUTE-NOT-FOUND" || e.status == 404 || e.status == 405)
    return {OnboardingFailureKind::notTarnServer, code};
  if (e.kind == auth::AuthFailureKind::rateLimited) return {OnboardingFailureKind::rateLimited, code};
  return {OnboardingFailureKind::server, code};
}

}  // namespace

// ---- inputs ----

const platform::Provider<LinkSource> incomingLinksProvider(QStringLiteral("incomingLinksProvider"), [](platform::Ref&) {
  // The default source never calls its listener and gives back an unsubscribe that does nothing,
  // so the queue can be built without a platform link source.
  return LinkSource([](LinkListener) { return std::function<void()>([] {}); });
});

const platform::Provider<LaunchLinkGetter> initialLinkGetterProvider(
    QStringLiteral("initialLinkGetterProvider"), [](platform::Ref&) {
      return LaunchLinkGetter([]() -> QCoro::Task<std::optional<QUrl>> { co_return std::nullopt; });
    });

const platform::Provider<platform::Router*> linkRouterProvider(QStringLiteral("linkRouterProvider"),
                                                               [](platform::Ref&) {
                                                                 return platform::Router::of(nullptr);
                                                               });

const platform::Provider<QString> onboardingClientProvider(QStringLiteral("onboardingClientProvider"),
                                                           [](platform::Ref&) {
                                                             return auth::clientString(
                                                                 QCoreApplication::applicationVersion());
                                                           });

// ---- small routines ----

bool isOnboardingOrSignInLink(const QUrl& link) {
  // Scheme and host are both compared in lower case. This is the gate of the queue: what it
  // refuses is dropped without a failure being shown.
  const QString host = link.host().toLower();
  return link.scheme().toLower() == u"velk" && (host == u"onboard" || host == u"signin");
}

bool isOnboardLink(const QUrl& link) { return isOnboardingOrSignInLink(link) && link.host().toLower() == u"onboard"; }

QString linkServerHost(const QUrl& link) {
  const QString server = QUrlQuery(link).queryItemValue(QStringLiteral("server"), QUrl::FullyDecoded);
  if (server.isEmpty()) return {};
  // A bare host ("pbx.example.com") is a server address too.
  const QUrl url =
      QUrl(server.contains(QLatin1String("://")) ? server : QStringLiteral("https://") + server, QUrl::StrictMode);
  return url.isValid() ? url.host() : QString();
}

bool setFlagTrue(platform::ProviderContainer& c, const platform::StateProvider<bool>& flag) {
  c.readNotifier(flag).setStateIfChanged(true);
  return true;
}

// ---- the queue ----

PendingOnboardingLinks::PendingOnboardingLinks() { launchLinkRead_.resolve(); }

// Runs again when the link source changes, and then starts with an empty queue. The queue times
// are kept in a member, so a link delivered again by the new source still falls under the repeat
// window.
QList<QUrl> PendingOnboardingLinks::build(platform::Ref& ref) {
  const LinkSource source = ref.watch(incomingLinksProvider);
  const auto alive = this->alive();
  // The source may still hold this listener when the notifier is gone, hence the alive check
  // before add().
  const std::function<void()> unsubscribe = source([this, alive](const QUrl& link) {
    if (alive) add(link);
  });
  ref.onDispose(unsubscribe);
  // A new read of the launch link; one of an earlier build no longer counts.
  const int generation = ++*generation_;
  launchLinkRead_ = platform::Promise<void>();
  // Everything the coroutine needs is passed as a parameter and so copied into its frame. Captures
  // would live in the closure, which ends with build() while the read is still waiting.
  auto read = [](PendingOnboardingLinks* self, platform::AliveGuard alive, std::shared_ptr<int> current, int generation,
                 LaunchLinkGetter getter, platform::Promise<void> done) -> QCoro::Task<void> {
    QCoro::Task<platform::Outcome<void>> reading = platform::outcomeOf([&]() -> QCoro::Task<void> {
      QCoro::Task<std::optional<QUrl>> asking = getter();
      const std::optional<QUrl> link = co_await std::move(asking);
      // The generation is shared, so it can be compared after a rebuild: if the first read is
      // waiting as number 1 and a rebuild raises the count to 2, the link of read 1 is dropped.
      if (link && alive && *current == generation) self->add(*link);
    });
    const platform::Outcome<void> got = co_await std::move(reading);
    // Resolved before the failure is thrown on, so whoever waits for the launch link read is
    // released whether it worked or not.
    done.resolve();
    if (!got) std::rethrow_exception(got.failure());  // the detached task logs it as "[link] launch link"
  };
  const LaunchLinkGetter getter = ref.read(initialLinkGetterProvider);
  auto task = read(this, alive, generation_, generation, getter, launchLinkRead_);
  platform::detach(std::move(task), QStringLiteral("[link] launch link"));
  return {};
}

void PendingOnboardingLinks::add(const QUrl& link) {
  if (!isOnboardingOrSignInLink(link)) return;
  const qint64 now = ref().read(core::clockProvider)->now().toMSecsSinceEpoch();
  const QString key = linkKey(link);
  // The time is that of the last copy accepted, and a dropped copy doesn't renew it. A link queued
  // at 0 ms is dropped at 9,999 ms and accepted again at 10,000 ms.
  if (const auto it = queuedAt_.constFind(key); it != queuedAt_.cend() && now - *it < kQueueRepeatMs) return;
  queuedAt_.insert(key, now);
  QList<QUrl> next = state();
  next.append(link);
  setState(std::move(next));
}

const platform::NotifierProvider<PendingOnboardingLinks> pendingOnboardingLinksProvider(
    QStringLiteral("pendingOnboardingLinksProvider"));

const platform::StateProvider<bool> invitationAppliedProvider(QStringLiteral("invitationAppliedProvider"),
                                                              [](platform::Ref&) { return false; });
const platform::StateProvider<std::optional<OnboardingFailure>> linkSignInFailureProvider(
    QStringLiteral("linkSignInFailureProvider"), [](platform::Ref&) { return std::optional<OnboardingFailure>(); });
const platform::StateProvider<std::optional<QString>> linkSignInServerProvider(
    QStringLiteral("linkSignInServerProvider"), [](platform::Ref&) { return std::optional<QString>(); });

// ---- the exchange ----

OnboardingExchange::~OnboardingExchange() {
  // A question nobody answered: its handleLink ends on a later turn and finds this gone.
  if (answer_ && QCoreApplication::instance())
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [answer = std::move(*answer_)]() mutable { answer.resolve(false); });
}

OnboardingExchangeState OnboardingExchange::build(platform::Ref&) { return {}; }

// First pass: exchange() without confirmation either ends the link or leaves a question in
// answer_. Second pass: after a yes, exchange() runs again with confirmed set and repeats its
// checks, since the sign-in state may have changed while the question waited.
QCoro::Task<OnboardingOutcome> OnboardingExchange::handleLink(QUrl link, DialogContextGetter context) {
  const auto alive = this->alive();
  const OnboardingOutcome outcome = co_await exchange(link);
  if (outcome != OnboardingOutcome::needsConfirmation) co_return outcome;
  if (!alive) co_return OnboardingOutcome::ignored;
  // The question is on the screen from now on: an answer given while the context is awaited
  // settles this promise and is read below. A reset meanwhile (resetScanState) voids it.
  const std::optional<platform::Promise<bool>> answer = answer_;
  // The number tells this question from a later one. Testing answer_ alone would not do, since
  // after a reset another link may have asked its own.
  const quint64 question = question_;
  const auto current = [this, question] { return answer_ && question_ == question; };
  QObject* where = answer && context ? co_await context() : nullptr;
  if (!alive) co_return OnboardingOutcome::ignored;
  if (!where) {
    qInfo().noquote() << "[link] onboarding link ignored: no screen to confirm it on";
    if (current()) resetScanState();
    co_return OnboardingOutcome::ignored;
  }
  const bool confirmed = co_await *answer;
  if (!alive) co_return OnboardingOutcome::ignored;
  // A yes counts only while its question is current. If the user confirms while the context is
  // awaited and a reset follows, the promise still holds true but the link ends as declined.
  if (!confirmed || !current()) {
    qInfo().noquote() << "[link] onboarding link declined";
    if (current()) resetScanState();
    co_return OnboardingOutcome::declined;
  }
  // An answered question stays in answer_, and exchange() turns away links for as long as it is
  // set, so it must be cleared before the second pass.
  resetScanState();
  co_return co_await exchange(link, true);
}

void OnboardingExchange::resetScanState() {
  setState(OnboardingExchangeState{});
  if (!answer_) return;
  platform::Promise<bool> answer = std::move(*answer_);
  // Cleared before the promise is resolved, because the waiting handleLink resumes inside
  // resolve(). It then finds its question no longer current and doesn't reset a second time.
  answer_.reset();
  answer.resolve(false);
}

// Returns false when no question is open or it already has its answer, so a second press changes
// nothing. The answer_ member is left set here: it keeps other links out until handleLink has read
// the answer.
bool OnboardingExchange::answerConfirmation(bool confirmed) {
  if (!answer_ || answer_->isSettled()) return false;
  // Resolving works on a copy, since the resumed link clears answer_ while resolve() is still
  // running.
  platform::Promise<bool> answer = *answer_;
  // Off the screen before the waiting link resumes (inline) and moves the state on.
  if (state().confirmation) {
    OnboardingExchangeState answered = state();
    answered.confirmation.reset();
    setState(std::move(answered));
  }
  return answer.resolve(confirmed);
}

void OnboardingExchange::ask(OnboardingConfirmation question) {
  // Promise and number are in place before the state is published, so a listener that answers at
  // once finds something to settle.
  answer_ = platform::Promise<bool>();
  ++question_;
  setState(OnboardingExchangeState{false, std::nullopt, std::nullopt, std::move(question)});
}

// Leaves the failure in the state, where the handler picks it up; the outcome itself only says
// that the link failed.
OnboardingOutcome OnboardingExchange::fail(OnboardingFailure failure) {
  qInfo().noquote() << "[link] onboarding failed:" << failure.toString();
  setState(OnboardingExchangeState{false, std::nullopt, std::move(failure), std::nullopt});
  return OnboardingOutcome::failed;
}

QCoro::Task<OnboardingOutcome> OnboardingExchange::exchange(QUrl link, bool confirmed) {
  // Three stages in which another link is under way: its exchange runs, its question is on the
  // screen, or its question has been answered but its handleLink has not gone on yet.
  if (state().busy || state().confirmation || answer_) co_return OnboardingOutcome::ignored;
  const auth::AuthState signIn = ref().read(auth::authStateProvider);
  // Until the stored session has been examined it isn't known whether an account is signed in, so
  // the link can't be judged.
  if (std::holds_alternative<auth::AuthUnknown>(signIn)) co_return OnboardingOutcome::ignored;
  // A link never replaces the signed-in account: the user signs out (or adds an account) first.
  if (auth::hasUserSession(signIn)) {
    qInfo().noquote() << "[link] link ignored while signed in";
    co_return OnboardingOutcome::ignored;
  }
  if (isOnboardLink(link)) co_return co_await onboard(link, confirmed);
  const std::optional<auth::SignInLink> invitation = auth::SignInLink::parse(link);
  if (!invitation) co_return fail({OnboardingFailureKind::badServer, std::nullopt});
  // Anyone can send the link: the user sees the server before the app uses it.
  if (!confirmed) {
    ask({QStringLiteral("app.linksignin.server_message"), QUrl(invitation->server).host()});
    co_return OnboardingOutcome::needsConfirmation;
  }
  // A sign-in link only sets the server address; no request is made here. The user still signs in
  // through the form, to which the handler moves the router.
  ref().read(core::accountServicesProvider)->setServerBaseUrl(invitation->server);
  setState(OnboardingExchangeState{});
  co_return OnboardingOutcome::signInInvited;
}

// Parses, checks for room and asks before any request is made. Only the confirmed pass exchanges
// the link's token for a login and tokens, which the auth controller then turns into a signed-in
// account.
QCoro::Task<OnboardingOutcome> OnboardingExchange::onboard(QUrl link, bool confirmed) {
  std::optional<auth::OnboardingLink> parsed;
  try {
    parsed = auth::OnboardingLink::parse(link);
  } catch (const auth::OnboardingLinkException& e) {
    co_return fail(auth::onboardingFailureOf(e.error));
  }
  const auth::OnboardingLink onboarding = *parsed;
  // A full list would lose the active account's slot to the link's account.
  if (!ref().read(core::accountServicesProvider)->accountList().canAdd()) {
    qInfo().noquote() << "[link] onboarding link ignored: no room for another account";
    co_return OnboardingOutcome::ignored;
  }
  if (!confirmed) {
    ask({QStringLiteral("app.linksignin.confirm_message"), QUrl(onboarding.server).host()});
    co_return OnboardingOutcome::needsConfirmation;
  }
  const auto alive = this->alive();
  // Set before the first wait, so a link that arrives during the request is turned away by
  // exchange(). Each path below that finds this object alive ends in a state with busy off again.
  setState(OnboardingExchangeState{true, QUrl(onboarding.server).host(), std::nullopt, std::nullopt});
  auth::AuthController* controller = ref().read(auth::authControllerProvider);
  const QString client = ref().read(onboardingClientProvider);
  // The handlers only record the failure. Publishing it touches this object, which has to wait for
  // the alive check after the try block.
  std::optional<OnboardingFailure> failure;
  try {
    const auth::AuthApi api(core::buildPlainClient(), onboarding.server);
    const QString token = onboarding.token.reveal();
    const auth::OnboardingReply reply = co_await api.exchangeOnboarding(token, client);
    // If the exchange went away during the request, the reply is dropped here and no account is
    // created from it.
    if (!alive) co_return OnboardingOutcome::ignored;
    const QString server = onboarding.server;
    const QString login = reply.login;
    const auth::TokenReply tokens = reply.reply;
    co_await controller->completeOnboarding(server, login, tokens);
  } catch (const auth::AuthException& e) {
    failure = failureOfExchange(e);
  } catch (const std::exception& e) {
    // Anything else (the key store timing out, say) must not leave the exchange busy.
    qInfo().noquote() << "[link] onboarding stopped:" << e.what();
    failure = OnboardingFailure{OnboardingFailureKind::server, std::nullopt};
  } catch (...) {
    platform::noteHandledFailure("auth.links", "the link was not confirmed; a server failure is shown");
    failure = OnboardingFailure{OnboardingFailureKind::server, std::nullopt};
  }
  if (!alive) co_return OnboardingOutcome::ignored;
  if (failure) co_return fail(*failure);
  setState(OnboardingExchangeState{});
  co_return OnboardingOutcome::deviceReady;
}

const platform::NotifierProvider<OnboardingExchange> onboardingExchangeProvider(
    QStringLiteral("onboardingExchangeProvider"));

// ---- the view ----

const platform::Provider<LinkSignInView> linkSignInViewProvider(
    QStringLiteral("linkSignInViewProvider"), [](platform::Ref& ref) {
      // A held server means a link is being handled; it wins over the queue. An onboarding link
      // still waiting in the queue already counts as busy, so the progress view can appear before
      // the handler gets to it. Queued sign-in links don't: a queue of one sign-in link alone
      // gives busy false.
      const std::optional<QString> held = ref.watch(linkSignInServerProvider);
      const QList<QUrl> queued = ref.watch(pendingOnboardingLinksProvider);
      const std::optional<OnboardingFailure> failure = ref.watch(linkSignInFailureProvider);
      const QUrl* firstOnboard = nullptr;
      for (const QUrl& link : queued)
        if (isOnboardLink(link)) {
          firstOnboard = &link;
          break;
        }
      if (!held && !firstOnboard) return LinkSignInView{false, std::nullopt, failure};
      const QString server = held ? *held : linkServerHost(*firstOnboard);
      // While busy the earlier failure is left out, so banner and progress view aren't both asked
      // for. A held but empty server still means busy, only without a name to show.
      return LinkSignInView{true, server.isEmpty() ? std::nullopt : std::optional<QString>(server), std::nullopt};
    });

// ---- the handler ----

OnboardingLinkHandler::OnboardingLinkHandler(platform::ProviderContainer& container) : container_(container) {}

// May be called any number of times for one change: a drain that finds the queue empty does
// nothing.
void OnboardingLinkHandler::scheduleDrain() {
  // After the change that triggered it, like a microtask.
  std::weak_ptr<bool> disposed = disposed_;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this, disposed] {
        // The flag is tested before this object is touched, as the call may run after the handler
        // is gone; the lock then fails and the drain is skipped.
        if (const auto d = disposed.lock(); d && !*d) drain();
      },
      Qt::QueuedConnection);
}

void OnboardingLinkHandler::drain() {
  if (*disposed_) return;
  // Links stay queued while the sign-in state is unknown; the listener on that state schedules
  // another drain when it is settled.
  if (std::holds_alternative<auth::AuthUnknown>(container_.read(auth::authStateProvider))) return;
  auto& queue = container_.readNotifier(pendingOnboardingLinksProvider);
  while (!*disposed_ && !queue.state().isEmpty()) {
    QList<QUrl> rest = queue.state();
    const QUrl link = rest.takeFirst();
    // The link leaves the queue before its handling starts, so a drain set off by the handling
    // can't take it twice. The loop reads the queue afresh each time and so also picks up links
    // added meanwhile.
    queue.setState(std::move(rest));
    // Not awaited: the next link is started while this one may still be waiting for its answer,
    // and exchange() then turns that next link away.
    platform::detach(handleLink(link), QStringLiteral("[link] onboarding link"));
  }
}

QCoro::Task<QObject*> OnboardingLinkHandler::dialogContext(platform::Router* router) {
  // A copy of the shared flag lives in the coroutine's frame, so it can be read even when the
  // handler no longer exists.
  const std::shared_ptr<bool> disposed = disposed_;
  if (*disposed) co_return nullptr;
  platform::TimerService& timers = *container_.read(core::timersProvider);
  // The disposal comes with the container's: the wait reads it no more after that.
  auto waiting = platform::waitForDialogContext(container_, router, timers, [disposed] { return *disposed; });
  co_return co_await std::move(waiting);
}

QCoro::Task<void> OnboardingLinkHandler::handleLink(QUrl link) {
  const std::shared_ptr<bool> disposed = disposed_;
  const QString key = linkKey(link);
  const qint64 now = container_.read(core::clockProvider)->now().toMSecsSinceEpoch();
  if (const auto it = handledAt_.constFind(key); it != handledAt_.cend() && now - *it < kHandledRepeatMs) co_return;
  // Recorded before the exchange starts, so the same link arriving while its own question waits is
  // dropped instead of being handled beside it.
  handledAt_.insert(key, now);
  platform::ProviderContainer& c = container_;
  platform::Router* router = c.read(linkRouterProvider);
  auto& exchange = c.readNotifier(onboardingExchangeProvider);
  clearHolder(c, linkSignInFailureProvider);
  // While another link's exchange runs or its question waits this one is turned away: the
  // other link's view stays.
  const bool ownsServer = isOnboardLink(link) && !exchange.state().busy && !exchange.asking();
  if (ownsServer) c.readNotifier(linkSignInServerProvider).setStateIfChanged(linkServerHost(link));
  DialogContextGetter context = [this, router]() { return dialogContext(router); };
  QCoro::Task<platform::Outcome<OnboardingOutcome>> exchanging =
      platform::outcomeOf([&] { return exchange.handleLink(link, context); });
  const platform::Outcome<OnboardingOutcome> exchanged = co_await std::move(exchanging);
  if (!exchanged) {
    // The holder has to be cleared on this path too, or the view would stay busy. After disposal
    // the container is left alone.
    if (!*disposed && ownsServer) clearHolder(c, linkSignInServerProvider);
    std::rethrow_exception(exchanged.failure());
  }
  const OnboardingOutcome outcome = exchanged.value();
  if (*disposed) co_return;
  if (ownsServer) clearHolder(c, linkSignInServerProvider);
  switch (outcome) {
    case OnboardingOutcome::signInInvited:
      setFlagTrue(c, invitationAppliedProvider);
      if (router) router->go(QStringLiteral("/login"));
      break;
    case OnboardingOutcome::failed:
      // Forgetting the link lets the user try it again without waiting out the 60 seconds. The
      // queue's own window still holds: a link queued at 0 s and failed at 3 s is dropped at 5 s
      // and handled again at 10 s.
      handledAt_.remove(key);
      if (const auto failure = exchange.state().failure) c.readNotifier(linkSignInFailureProvider).setState(failure);
      if (router) router->go(QStringLiteral("/login"));
      break;
    case OnboardingOutcome::declined:
    case OnboardingOutcome::ignored:
      handledAt_.remove(key);
      break;
    // Reached by deviceReady: the link's time is kept, so a repeat within the 60 seconds isn't
    // sent to the server again.
    default:
      break;
  }
}

const platform::Provider<std::shared_ptr<OnboardingLinkHandler>> onboardingLinkHandlerProvider(
    QStringLiteral("onboardingLinkHandlerProvider"), [](platform::Ref& ref) {
      auto handler = std::make_shared<OnboardingLinkHandler>(ref.container());
      // From here on queued drains return at once, and links still waiting end without touching
      // the container.
      ref.onDispose([h = handler.get()] { h->markDisposed(); });
      OnboardingLinkHandler* h = handler.get();
      ref.listen(pendingOnboardingLinksProvider, [h](const QList<QUrl>& links) {
        // Taking the last link out also changes the queue; the check keeps that from scheduling a
        // needless drain.
        if (!links.isEmpty()) h->scheduleDrain();
      });
      ref.listen(auth::authStateProvider, [h](const auth::AuthState& state) {
        if (!std::holds_alternative<auth::AuthUnknown>(state)) h->scheduleDrain();
      });
      // The listeners report changes, so links that were queued before the handler existed need
      // this first drain.
      h->scheduleDrain();
      return handler;
    });

}  // namespace tarn::admin
