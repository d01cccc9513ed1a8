#pragma once
// Sign-in and onboarding links (velk://signin, velk://onboard) from arrival to the sign-in
// screen: the queue, the link handler, the onboarding exchange and the holders the sign-in
// screen shows (progress while an onboard link runs, the failure banner after one failed).
//
//   incomingLinksProvider ──add──> pendingOnboardingLinksProvider ──drain──> OnboardingLinkHandler
//        ──> OnboardingExchange.handleLink ──> outcome: invitation flag / failure holder / "/login"
//
// Every holder is kept for the life of the container. The handler listens to the queue and to
// the sign-in state without watching them, so it is built once; after its disposal a drain does
// nothing and a handleLink that resumes writes no holder and does not navigate.
// Onboarding exchange: POST /api/v1/auth/onboarding/exchange {"token","client"} on the link's
// server -> token reply + "login"; the user is then signed in (AuthController.completeOnboarding).
// An onboard link that arrives from outside (the desktop, a second instance, the command line)
// signs in only after the user confirms it on the sign-in screen, and a sign-in link sets the
// server only then: anyone can send such a link. The question needs the window's root view
// (app/platform/router/root_view.h); a link with no window to ask on is dropped as ignored.
// Threading: event loop only.

#include "app/auth/sign_in_records.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class Router;
}

namespace tarn::admin {

using auth::OnboardingFailure;
using types::OnboardingOutcome;

// ---- inputs (the entry point overrides them) ----

// Subscribes a listener to the links opened while the app runs; gives the unsubscribe step.
using LinkListener = std::function<void(const QUrl&)>;
using LinkSource = std::function<std::function<void()>(LinkListener)>;
extern const platform::Provider<LinkSource> incomingLinksProvider;  // default: no links
// The link the app was launched with, or none.
using LaunchLinkGetter = std::function<QCoro::Task<std::optional<QUrl>>()>;
extern const platform::Provider<LaunchLinkGetter> initialLinkGetterProvider;  // default: none
// The router the handler sends to "/login" (default: the app router).
extern const platform::Provider<platform::Router*> linkRouterProvider;
// The queue's repeat window reads the container's clock (core::clockProvider).
// The client string sent with the exchange ("TarnPhone/<version> (Linux)").
extern const platform::Provider<QString> onboardingClientProvider;

// ---- small routines ----

bool isOnboardingOrSignInLink(const QUrl& link);
bool isOnboardLink(const QUrl& link);
// The host of the URL in the "server" query parameter; empty when missing or unparsable.
QString linkServerHost(const QUrl& link);

// Sets a nullable holder to none (listeners hear of it only when it changed).
template <typename P>
void clearHolder(platform::ProviderContainer& c, const P& holder) {
  c.readNotifier(holder).setStateIfChanged(std::nullopt);
}
// Sets a boolean holder to true; returns true.
bool setFlagTrue(platform::ProviderContainer& c, const platform::StateProvider<bool>& flag);

// ---- holders ----

class PendingOnboardingLinks final : public platform::Notifier<QList<QUrl>> {
 public:
  PendingOnboardingLinks();
  QList<QUrl> build(platform::Ref& ref) override;
  // Drops links of other kinds and a link text queued less than 10 s before; else appends.
  void add(const QUrl& link);
  // Settles when the launch link has been looked at (at once before build).
  platform::Promise<void> launchLinkRead() const { return launchLinkRead_; }

 private:
  QHash<QString, qint64> queuedAt_;
  platform::Promise<void> launchLinkRead_;
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};
extern const platform::NotifierProvider<PendingOnboardingLinks> pendingOnboardingLinksProvider;

extern const platform::StateProvider<bool> invitationAppliedProvider;
extern const platform::StateProvider<std::optional<OnboardingFailure>> linkSignInFailureProvider;
extern const platform::StateProvider<std::optional<QString>> linkSignInServerProvider;

// A question the user must answer before the exchange goes on: its text key, which takes the
// host of the server the link signs in to as `server`.
struct OnboardingConfirmation {
  QString textKey;
  QString server;
  bool operator==(const OnboardingConfirmation&) const = default;
};

struct OnboardingExchangeState {
  bool busy = false;
  std::optional<QString> server;
  std::optional<OnboardingFailure> failure;
  std::optional<OnboardingConfirmation> confirmation;
  bool operator==(const OnboardingExchangeState&) const = default;
};

// Where the exchange may ask the user; none when no screen can.
using DialogContextGetter = std::function<QCoro::Task<QObject*>()>;

class OnboardingExchange final : public platform::Notifier<OnboardingExchangeState> {
 public:
  ~OnboardingExchange() override;
  OnboardingExchangeState build(platform::Ref& ref) override;
  // Runs the exchange for a link from outside. When it needs the user's word, the question waits
  // in the state until answerConfirmation(); with no screen to ask on (the context getter gives
  // none) it is dropped as ignored, a "no" gives declined, a "yes" runs the exchange confirmed.
  // An answer given while the context is still awaited counts. Never needsConfirmation.
  QCoro::Task<OnboardingOutcome> handleLink(QUrl link, DialogContextGetter context);
  // One exchange: ignored while busy or while a question waits, while the sign-in state is
  // unknown, while a user session is signed in and (onboard links) while the account list is
  // full; failed with the failure in the state (any error of the exchange, never a state left
  // busy). An onboard link that is not `confirmed` (the user asked for it in the app, or has
  // just confirmed it) stops before the server with needsConfirmation and the question in the state.
  QCoro::Task<OnboardingOutcome> exchange(QUrl link, bool confirmed = false);
  // The user's answer to the waiting question (it leaves the state at once); false when none
  // waits or it was answered already.
  bool answerConfirmation(bool confirmed);
  // A question was asked and its link has not finished with the answer yet.
  bool asking() const { return answer_.has_value(); }
  // The idle state; a question that waits is answered "no".
  void resetScanState();

 private:
  QCoro::Task<OnboardingOutcome> onboard(QUrl link, bool confirmed);
  OnboardingOutcome fail(OnboardingFailure failure);
  // Puts the question in the state, with a new answer to wait for.
  void ask(OnboardingConfirmation question);
  // From the moment the question is asked until its handleLink has taken the answer.
  std::optional<platform::Promise<bool>> answer_;
  quint64 question_ = 0;  // counts the questions asked
};
extern const platform::NotifierProvider<OnboardingExchange> onboardingExchangeProvider;

struct LinkSignInView {
  bool busy = false;
  std::optional<QString> server;
  std::optional<OnboardingFailure> failure;
  bool operator==(const LinkSignInView&) const = default;
};
extern const platform::Provider<LinkSignInView> linkSignInViewProvider;

class OnboardingLinkHandler {
 public:
  explicit OnboardingLinkHandler(platform::ProviderContainer& container);
  // Starts every queued link without waiting for it (nothing while disposed or unknown).
  void drain();
  QCoro::Task<void> handleLink(QUrl link);
  // The root view's context once the router shows a page (platform::waitForDialogContext);
  // none once the handler is disposed.
  QCoro::Task<QObject*> dialogContext(platform::Router* router);
  void scheduleDrain();
  void markDisposed() { *disposed_ = true; }
  bool isDisposed() const { return *disposed_; }

 private:
  platform::ProviderContainer& container_;
  std::shared_ptr<bool> disposed_ = std::make_shared<bool>(false);
  QHash<QString, qint64> handledAt_;
};
extern const platform::Provider<std::shared_ptr<OnboardingLinkHandler>> onboardingLinkHandlerProvider;

}  // namespace tarn::admin
