/*
 * Keeps the tray's menu and badge in step with the recents summary and carries out the chosen
 * items. reload() starts a server read through the summary's notifier, while push() draws what the
 * provider holds at that moment; a finished load gets to the tray because the subscription to the
 * summary calls push(). Both look at user_, which the auth subscription maintains, so a signed-out
 * tray neither loads nor shows anything.
 */
#include "app/recents/tray_feed.h"

#include "app/call/phone/deferred_dialer.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/history/dial_helpers.h"
#include "app/core/history/recents_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/channels/channels.h"
#include "app/recents/tray_summary.h"
#include "app/registry/shell_services.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QPointer>

namespace tarn::recents {

namespace {

constexpr platform::Millis kReload{60000};

QString trayText(const QString& key, const QVariantMap& args) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key, 0, args) : key;
}

// The window comes forward (the host shows it, and un-minimises it).
void showWindow() {
  if (shell::ShellServices* app = shell::shellServices()) app->showWindow();
}

}  // namespace

TrayFeed::TrayFeed(platform::ProviderContainer& container, platform::ChannelHub& hub)
    : container_(container), hub_(hub) {
  timers_ = container_.read(core::timersProvider);
  // Once a tray took the menu, its summary is read from then on.
  menu_ = std::make_unique<platform::TrayMenuPart>(
      container_.read(platform::trayMenuBoardProvider), QString::fromLatin1(kTrayPart),
      platform::TrayPlace{platform::TrayGroup::work, 0}, [this](const QString& key) { choose(key); },
      [this] { reload(); });
  // The current count is taken as already seen, so a refresh asked for before this feed existed
  // does not cause a load.
  refreshSeen_ = container_.read(recentsRefreshCounterProvider);
  auth_ = container_.listen(
      auth::authStateProvider,
      [this](const auth::AuthState& state) {
        const bool user = auth::hasUserSession(state);
        // The auth state can change without a session starting or ending; such a change needs
        // neither a load nor a new menu.
        if (user == user_) return;
        user_ = user;
        if (user_) reload();
        push();
      },
      platform::ListenOptions{true});
  summary_ = container_.listen(trayRecentsProvider, [this](const TrayRecents&) { push(); });
  // Another account: its own summary, loaded at once.
  epoch_ = container_.listen(core::accountEpochProvider, [this](int) { reload(); });
  refresh_ = container_.listen(recentsRefreshCounterProvider, [this](int n) {
    // Only a count that differs from the last one seen is a new request.
    if (n == refreshSeen_) return;
    refreshSeen_ = n;
    reload();
  });
  tick_ = timers_->periodic(kReload, [this] {
    // Until a tray has taken the menu, each tick offers it again, and reload() returns at once.
    // Afterwards the tick only loads, and a changed summary does the pushing.
    if (!menu_->up()) push();
    reload();
  });
}

TrayFeed::~TrayFeed() = default;

void TrayFeed::reload() {
  // Without a tray service nothing shows the summary: it is not read.
  if (!user_ || !menu_->up()) return;
  platform::detach(container_.readNotifier(trayRecentsProvider).load(), QStringLiteral("[desktop] tray data not read"));
}

void TrayFeed::push() {
  const TrayRecents& summary = container_.read(trayRecentsProvider);
  // Signed out, the empty list and the zero badge replace what the last user saw, even if the
  // provider still holds a summary.
  menu_->show(user_ ? traySummaryMenu(summary, trayText) : QVariantList());
  // The tray icon's badge counts the missed calls.
  menu_->setBadge(user_ ? summary.missedCount : 0);
}

void TrayFeed::choose(const QString& key) {
  if (key.startsWith(u"recent.call:") || key.startsWith(u"fav.call:")) {
    // In "recent.call:204" the first colon is at index 11, so the number is the text from index
    // 12, "204". Cutting at the first colon leaves any later one in the number.
    const QString number = cleanTrayNumber(key.mid(key.indexOf(u':') + 1));
    // Returns before the window is raised, so an item with no usable number has no visible effect.
    if (number.isEmpty()) return;
    showWindow();
    const std::shared_ptr<call::DeferredDialer> dialer = container_.read(call::deferredDialerProvider);
    if (dialer) platform::detach(dialer->dialWhenReady(number), QStringLiteral("[desktop] tray dial"));
  } else if (key == u"recent.all") {
    openCalls(types::CallsSegment::all);
  } else if (key == u"count.missed") {
    openCalls(types::CallsSegment::missed);
  } else if (key == u"count.voicemail") {
    openCalls(types::CallsSegment::voicemail);
  }
}

void TrayFeed::openCalls(types::CallsSegment segment) {
  showWindow();
  // The calls list follows the segment, or starts on it when it is built for this request.
  container_.readNotifier(shownCallsSegmentProvider).setState(segment);
  // Comes after the segment is set, so a list built by this request finds it. The tab takes "all"
  // as an empty name and the other segments by their member name.
  if (shell::ShellServices* app = shell::shellServices())
    app->requestTab(QStringLiteral("calls"),
                    segment == types::CallsSegment::all ? QString() : types::memberName(segment));
}

const platform::Provider<std::shared_ptr<TrayFeed>> trayFeedProvider(
    QStringLiteral("trayFeedProvider"),
    [](platform::Ref& ref) { return std::make_shared<TrayFeed>(ref.container(), platform::ChannelHub::instance()); });

}  // namespace tarn::recents
