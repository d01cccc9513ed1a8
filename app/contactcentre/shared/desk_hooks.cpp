/*
 * Holds small hooks for notices, hand-off calls, widget syncs and token lists. The sync runner
 * carries the state: running_ admits one loop at a time, and rerunWanted_ tells that loop to go
 * round again.
 */
#include "app/contactcentre/shared/desk_hooks.h"

#include "app/platform/async/outcome.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QDebug>

namespace tarn::contactcentre {

bool isFlowNotice(const std::optional<QString>& tag) {
  return tag && (tag->startsWith(QLatin1String("flow-notice-")) || tag->startsWith(QLatin1String("flow-approval-")));
}

QCoro::Task<void> sendHandoff(platform::ChannelHub& hub, QString method, std::optional<QVariantMap> arguments) {
  try {
    QCoro::Task<QVariant> calling =
        hub.invoke(QString::fromLatin1(kHandoffChannel), method, arguments ? QVariant(*arguments) : QVariant());
    (void)co_await std::move(calling);
  } catch (const std::exception& e) {
    // No handler (the desktop has no hand-off) or the host failed: the caller goes on as before.
    qDebug().noquote() << "[handoff]" << method << "not sent:" << e.what();
  }
}

QCoro::Task<void> WidgetSyncRunner::schedule() {
  if (running_) {
    rerunWanted_ = true;
    co_return;
  }
  running_ = true;
  do {
    // Cleared before the sync, so a request made during it is kept. Three requests during one sync
    // set the flag once and cause one more pass.
    rerunWanted_ = false;
    auto attempt = platform::outcomeOf([this] { return syncOnce_(); });
    const platform::Outcome<void> synced = co_await std::move(attempt);
    if (!synced) {
      // Without this reset, later calls would only set the flag and no sync would start again.
      running_ = false;  // rerunWanted keeps its value
      std::rethrow_exception(synced.failure());
    }
  } while (rerunWanted_);
  running_ = false;
}

QStringList widgetTokensToRevoke(const std::optional<QString>& stored, const std::optional<QString>& bridge) {
  QStringList out;
  // Equal tokens give one entry; missing or empty ones give none.
  for (const std::optional<QString>& t : {stored, bridge})
    if (t && !t->isEmpty() && !out.contains(*t)) out.append(*t);
  return out;
}

const platform::Provider<std::shared_ptr<WidgetSyncRunner>> widgetSyncProvider(
    QStringLiteral("widgetSyncProvider"), [](platform::Ref&) { return std::shared_ptr<WidgetSyncRunner>(); });

}  // namespace tarn::contactcentre
