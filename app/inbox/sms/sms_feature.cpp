// SMS threads in the messages hub, and the texts of the SMS screens.
#include "app/inbox/sms/sms_hub_source.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"

TARN_FEATURE(sms) {
  using namespace tarn;
  r.addSessionPart({QStringLiteral("sms.hub-source"),
                    50,
                    [](const shell::RunServices&) { return inbox::smsHubOverrides(); },
                    {}});
  r.addTexts(QStringLiteral("en"),
             {
                 {QStringLiteral("app.sms.err.forbidden"), QStringLiteral("You may not send text messages.")},
                 {QStringLiteral("app.sms.err.number"), QStringLiteral("That phone number is not valid.")},
                 {QStringLiteral("app.sms.err.from"), QStringLiteral("This line cannot send text messages.")},
                 {QStringLiteral("app.sms.err.body"), QStringLiteral("The message text was refused.")},
                 {QStringLiteral("app.sms.err.busy"), QStringLiteral("Too many messages. Try again in a moment.")},
                 {QStringLiteral("app.sms.err.generic"), QStringLiteral("The message was not sent. Try again.")},
                 {QStringLiteral("app.sms.counter"), QStringLiteral("{count} / {max}")},
                 {QStringLiteral("app.convo.sms_segments"), QStringLiteral("{count} SMS")},
             });
}
