#include "app/recents/tray_feed.h"

#include "app/auth/auth_providers.h"
#include "app/auth/auth_state.h"
#include "app/call/phone/deferred_dialer.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/channels/channels.h"
#include "app/recents/dial_helpers.h"
#include "app/recents/recents_providers.h"
#include "app/recents/tray_summary.h"
#include "app/shell/app_shell.h"
#include "app/shell/links.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QPointer>

namespace tarn::recents {

namespace {

constexpr platform::Millis kReload{60000};
constexpr platform::Millis kRetryDelay{2000};
constexpr int kRetries = 5;

QString trayText(const QString& key, const QVariantMap& args) {
  const shell::AppShell* app = shell::AppShell::instance();
  return app ? app->text(key, 0, args) : key;
}

// The window comes forward (the host shows it, and un-minimises it).
void showWindow() {
  if (shell::AppShell* app = shell::AppShell::instance()) emit app->links().showWindowRequested();
}

}  // namespace

TrayFeed::TrayFeed(platform::ProviderContainer& container, platform::ChannelHub& hub)
    : container_(container), hub_(hub) {
  refreshSeen_ = container_.read(recentsRefreshCounterProvider);
  auth_ = container_.listen(
      auth::authStateProvider,
      [this](const auth::AuthState& state) {
        const bool user = auth::hasUserSession(state);
        if (user == user_) return;
        user_ = user;
        if (user_) reload();
        push();
      },
      platform::ListenOptions{true});
  summary_ = container_.listen(traySummaryProvider, [this](const TraySummary&) { push(); });
  // Another account: its own summary, loaded at once.
  epoch_ = container_.listen(core::accountEpochProvider, [this](int) { reload(); });
  refresh_ = container_.listen(recentsRefreshCounterProvider, [this](int n) {
    if (n == refreshSeen_) return;
    refreshSeen_ = n;
    reload();
  });
  timers_ = container_.read(core::timersProvider);
  tick_ = timers_->periodic(kReload, [this] {
    if (!trayUp_) push();
    reload();
  });
  QPointer<TrayFeed> self(this);
  hub_.setAppMethodHandler(QString::fromLatin1(kTrayChannel),
                           [self](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                             if (method != u"onTrayMenuItemClick")
                               throw platform::ChannelNotImplemented(QString::fromLatin1(kTrayChannel), method);
                             if (self) self->choose(args.toMap().value(QStringLiteral("key")).toString());
                             co_return QVariant();
                           });
}

TrayFeed::~TrayFeed() { hub_.setAppMethodHandler(QString::fromLatin1(kTrayChannel), {}); }

void TrayFeed::reload() {
  // Without a tray service nothing shows the summary: it is not read.
  if (!user_ || !trayUp_) return;
  platform::detach(container_.readNotifier(traySummaryProvider).load(), QStringLiteral("[desktop] tray data not read"));
}

void TrayFeed::push() {
  const QVariantList items = user_ ? traySummaryMenu(container_.read(traySummaryProvider), trayText) : QVariantList();
  if (items == shown_ || items == sending_) return;
  platform::detach(send(items), QStringLiteral("[desktop] tray menu"));
}

QCoro::Task<void> TrayFeed::send(QVariantList items) {
  QPointer<TrayFeed> self(this);
  sending_ = items;
  bool delivered = true;
  try {
    QCoro::Task<QVariant> setting = hub_.invoke(QString::fromLatin1(kTrayChannel), QStringLiteral("setContextMenu"),
                                                QVariantMap{{QStringLiteral("items"), items}});
    (void)co_await std::move(setting);
  } catch (const platform::ChannelError&) {
    delivered = false;  // no tray service yet: the next change is sent again
  }
  if (!self) co_return;
  const bool first = delivered && !self->trayUp_;
  if (delivered) self->trayUp_ = true;
  if (self->sending_ == items) {
    self->sending_.reset();
    if (delivered) self->shown_ = items;
  }
  if (first) {
    self->reload();  // the tray is there: its summary is read from now on
  } else if (!delivered && !self->trayUp_ && self->retries_ < kRetries) {
    // The host makes its tray once App's window is up: ask again shortly.
    ++self->retries_;
    self->retry_ = self->timers_->singleShot(kRetryDelay, [self] {
      if (self) self->push();
    });
  }
}

void TrayFeed::choose(const QString& key) {
  if (key.startsWith(u"recent.call:") || key.startsWith(u"fav.call:")) {
    const QString number = cleanTrayNumber(key.mid(key.indexOf(u':') + 1));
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
  if (shell::AppShell* app = shell::AppShell::instance())
    app->requestTab(QStringLiteral("calls"),
                    segment == types::CallsSegment::all ? QString() : types::memberName(segment));
}

const platform::Provider<std::shared_ptr<TrayFeed>> trayFeedProvider(
    QStringLiteral("trayFeedProvider"),
    [](platform::Ref& ref) { return std::make_shared<TrayFeed>(ref.container(), platform::ChannelHub::instance()); });

}  // namespace tarn::recents
