// The storage page of the settings: the app's caches and their clear.
#include "app/registry/feature_registry.h"

// Nothing here touches the queue: the feature registers a settings page, the row that opens it and
// its words.
TARN_FEATURE(outbox) {
  // The settings row below opens this same path, so the two strings must change together.
  r.addRoute({QStringLiteral("/settings/storage"), QStringLiteral("qrc:/Tarn/Core/CacheSettingsPage.qml"), false});
  // The title is a text key, looked up in the table below, not the words themselves.
  r.settingsRows().add(
      {QStringLiteral("open-storage"), QStringLiteral("app.storage.title"), QStringLiteral("/settings/storage"), 130});
  // The table is built when the function is called. Three of the texts carry {size}, which must be
  // filled in before they are shown; a translation has to keep that mark.
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{
        {QStringLiteral("app.storage.title"), QStringLiteral("Storage")},
        {QStringLiteral("app.storage.hint"),
         QStringLiteral("Pictures, files and voice notes the app has fetched are kept so they open at once, "
                        "and the pages you have seen so they can be read offline. Clearing them frees the "
                        "space; they are fetched again when needed. Messages waiting to be sent and drafts "
                        "stay.")},
        {QStringLiteral("app.storage.size"), QStringLiteral("Cached now: {size}")},
        {QStringLiteral("app.storage.clear"), QStringLiteral("Clear caches")},
        {QStringLiteral("app.storage.confirm_title"), QStringLiteral("Clear the caches?")},
        {QStringLiteral("app.storage.confirm_body"),
         QStringLiteral("{size} of fetched media and pages kept for offline reading will be deleted from this "
                        "device.")},
        {QStringLiteral("app.storage.cancel"), QStringLiteral("Cancel")},
        {QStringLiteral("app.storage.freed"), QStringLiteral("Cleared. {size} freed.")}};
  });
}
