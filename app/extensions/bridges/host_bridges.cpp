/*
 * Reads the watch's replies into a status or a send outcome, and prepares the link and the widget
 * texts that go out. The status provider asks through readWatchStatus, which decodes with
 * watchStatusOf; watchUnavailableDetail then words the first condition that is not met. The
 * service providers at the end yield null pointers, so their readers must test for null before
 * use.
 */
#include "app/extensions/bridges/host_bridges.h"

#include "app/platform/channels/channels.h"

#include <QtCore/QVariantMap>

namespace tarn::extensions {

namespace {

// The type is tested first because QVariant would also convert a nonzero number or a text such as
// "yes" to true.
bool isTrue(const QVariant& v) { return v.typeId() == QMetaType::Bool && v.toBool(); }

}  // namespace

WatchStatus watchStatusOf(const QVariant& reply) {
  // A reply that is no map converts to an empty one, so all three flags come out false.
  const QVariantMap m = reply.toMap();
  return {isTrue(m.value(QStringLiteral("supported"))), isTrue(m.value(QStringLiteral("paired"))),
          isTrue(m.value(QStringLiteral("installed")))};
}

QCoro::Task<WatchStatus> readWatchStatus(platform::ChannelHub& hub) {
  QVariant reply;
  try {
    QCoro::Task<QVariant> asking = hub.invoke(QString::fromLatin1(kWatchChannel), QStringLiteral("status"));
    reply = co_await std::move(asking);
  } catch (const platform::ChannelNotImplemented&) {
    // Only a missing channel reads as no watch. Any other failure passes on to the awaiter, unlike
    // in the focus reads, which absorb it.
    co_return WatchStatus{};
  }
  co_return watchStatusOf(reply);
}

const platform::FutureProvider<WatchStatus> watchStatusProvider(QStringLiteral("watchStatusProvider"),
                                                                [](platform::Ref&) -> QCoro::Task<WatchStatus> {
                                                                  QCoro::Task<WatchStatus> reading =
                                                                      readWatchStatus(platform::ChannelHub::instance());
                                                                  WatchStatus status = co_await std::move(reading);
                                                                  co_return status;
                                                                });

// The order matters, as each condition rests on the one before: supported but neither paired nor
// installed reports the missing pairing alone.
std::optional<QString> watchUnavailableDetail(const WatchStatus& s) {
  if (!s.supported) return QStringLiteral("WatchConnectivity unavailable");
  if (!s.paired) return QStringLiteral("no Apple Watch paired with this iPhone");
  if (!s.installed) return QStringLiteral("TarnPhone is not installed on the watch");
  return std::nullopt;
}

WatchSendOutcome watchSendOutcomeOf(const QVariant& reply) {
  // The bare boolean carries no detail, so the outcome's detail is empty.
  if (isTrue(reply)) return {WatchPairResult::sent, QString(), true};
  if (reply.typeId() == QMetaType::QVariantMap) {
    const QVariantMap m = reply.toMap();
    const QString detail = m.value(QStringLiteral("detail")).toString();
    if (isTrue(m.value(QStringLiteral("ok")))) return {WatchPairResult::sent, detail, true};
    const QString step = m.value(QStringLiteral("step")).toString();
    // These two steps mean there is no watch app to send to; any other step, or none, is a failed
    // sending. Step "installed" with detail "x" gives noWatch and "sending to the watch
    // (installed): x".
    const bool noWatch = step == u"paired" || step == u"installed";
    return {noWatch ? WatchPairResult::noWatch : WatchPairResult::sendFailed,
            QStringLiteral("sending to the watch (") + step + QStringLiteral("): ") + detail, false};
  }
  // Reached by false, null and every other kind of reply.
  return {WatchPairResult::sendFailed, QStringLiteral("sending to the watch: refused"), false};
}

std::optional<QVariantMap> watchSendArguments(const QString& onboardingLink) {
  // The prefix must match exactly, case and question mark included.
  if (!onboardingLink.startsWith(QLatin1String("velk://onboard?"))) return std::nullopt;
  return QVariantMap{{QStringLiteral("link"), onboardingLink}};
}

// Counts UTF-16 units: a text of 70 keeps its first 64.
QString cutWidgetText(const QString& text) { return text.size() > 64 ? text.left(64) : text; }

std::optional<QString> sanitizeWidgetText(const std::optional<QString>& text) {
  QString out = text.value_or(QString());
  // Controls are replaced, not removed, so "Ann", a line break and "Lee" stay two words. Trimming
  // follows, so a text of controls alone ends as none, and the cut comes last, so leading blanks
  // use up none of the 64.
  for (QChar& c : out)
    if (c.unicode() <= 0x1F || c.unicode() == 0x7F) c = u' ';
  out = out.trimmed();
  if (out.isEmpty()) return std::nullopt;
  return cutWidgetText(out);
}

const platform::Provider<std::shared_ptr<WatchLink>> watchLinkProvider(QStringLiteral("watchLinkProvider"),
                                                                       [](platform::Ref&) {
                                                                         return std::shared_ptr<WatchLink>();
                                                                       });
const platform::Provider<std::shared_ptr<WidgetSync>> widgetSyncServiceProvider(
    QStringLiteral("widgetSyncServiceProvider"), [](platform::Ref&) { return std::shared_ptr<WidgetSync>(); });
const platform::Provider<std::shared_ptr<CarScreenService>> carScreenServiceProvider(
    QStringLiteral("carScreenServiceProvider"), [](platform::Ref&) { return std::shared_ptr<CarScreenService>(); });
const platform::Provider<std::shared_ptr<NativeCallBridge>> nativeCallBridgeProvider(
    QStringLiteral("nativeCallBridgeProvider"), [](platform::Ref&) { return std::shared_ptr<NativeCallBridge>(); });

}  // namespace tarn::extensions
