// The flow-notifications page and its texts.
#include "app/core/offline/offline_cache.h"
#include "app/registry/feature_registry.h"

TARN_FEATURE(flowNotifications) {
  // Kept for offline reading with the messages.
  tarn::core::registerOfflineCacheGroup(tarn::types::OfflineSection::messages,
                                        {QStringLiteral("me/flow-notifications")});
  r.addRoute({QStringLiteral("/settings/flow-notifications"),
              QStringLiteral("qrc:/Tarn/Notify/FlowNotificationsScreen.qml"), false});
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{
        {QStringLiteral("app.flownotify.title"), QStringLiteral("Flow notifications")},
        {QStringLiteral("app.flownotify.load_failed"), QStringLiteral("The notifications could not be loaded.")},
        {QStringLiteral("app.flownotify.empty"), QStringLiteral("Nothing from your flows yet")},
        {QStringLiteral("app.flownotify.unread"), QStringLiteral("Unread")},
        {QStringLiteral("app.flownotify.closes"), QStringLiteral("Closes {when}")},
        {QStringLiteral("app.flownotify.comment"), QStringLiteral("Comment (optional)")},
        {QStringLiteral("app.flownotify.answered"), QStringLiteral("Answered: {answer}")},
        {QStringLiteral("app.flownotify.timed_out"), QStringLiteral("Timed out without an answer")},
        {QStringLiteral("app.flownotify.closed"), QStringLiteral("Closed")},
        {QStringLiteral("app.flownotify.answer_sent"), QStringLiteral("Answer sent")},
        {QStringLiteral("app.flownotify.answer_failed"), QStringLiteral("The answer could not be sent.")},
    };
  });
}
