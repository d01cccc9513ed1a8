// The texts of the in-window notices.
#include "app/registry/feature_registry.h"

// Registers the English texts for the keys that the notice builders use. Each name in braces must
// match an argument given there: app.inapp.burst_group with count 3 and room Garden reads "3 new
// messages in Garden".
TARN_FEATURE(in_app_notices) {
  r.texts().add("en", [] {
    return QHash<QString, QString>{
        {QStringLiteral("app.inapp.missed_call"), QStringLiteral("Missed call")},
        {QStringLiteral("app.inapp.missed_calls"), QStringLiteral("{count} missed calls")},
        {QStringLiteral("app.inapp.burst_group"), QStringLiteral("{count} new messages in {room}")},
        {QStringLiteral("app.inapp.burst_direct"), QStringLiteral("{count} new messages from {name}")},
        {QStringLiteral("app.inapp.group_line"), QStringLiteral("{name}: {text}")},
        {QStringLiteral("app.inapp.someone"), QStringLiteral("Someone")},
        {QStringLiteral("app.inapp.location"), QStringLiteral("Location")},
        {QStringLiteral("app.inapp.attachment"), QStringLiteral("Attachment")},
    };
  });
}
