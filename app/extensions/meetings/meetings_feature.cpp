// The meetings page with its settings entry and texts.
#include "app/registry/feature_registry.h"

// Ties a route, a settings row and a text table together through shared strings. The row finds its
// page and its title only by these literals, so a changed path or key has to change wherever it is
// used.
TARN_FEATURE(meetings) {
  // The path has to stay equal to the target of the settings row added next, or tapping that row
  // leads nowhere.
  r.addRoute({QStringLiteral("/settings/meetings"), QStringLiteral("qrc:/Tarn/Extensions/MeetingsPage.qml"), false});
  r.settingsRows().add({QStringLiteral("open-meetings"), QStringLiteral("app.meetings.title"),
                        QStringLiteral("/settings/meetings"), 130});
  // The table is built when the function is called. The meetings state emits "app.meetings.copied"
  // and "app.meetings.failed" as toast keys, so renaming either here means renaming it there too.
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{
        {QStringLiteral("app.meetings.title"), QStringLiteral("Meetings")},
        {QStringLiteral("app.meetings.load_failed"), QStringLiteral("Could not load your meetings.")},
        {QStringLiteral("app.meetings.retry"), QStringLiteral("Try again")},
        {QStringLiteral("app.pbxupdate.needed"), QStringLiteral("This needs a newer server.")},
        {QStringLiteral("app.meetings.no_provider"),
         QStringLiteral("Your company has no meeting integration yet. An administrator adds Google Meet, "
                        "Microsoft Teams or Zoom.")},
        {QStringLiteral("app.meetings.none"), QStringLiteral("No upcoming meetings.")},
        {QStringLiteral("app.meetings.minutes"), QStringLiteral("{n} min")},
        {QStringLiteral("app.meetings.dial_in"), QStringLiteral("Dial in: {number}, then {passcode}")},
        {QStringLiteral("app.meetings.join"), QStringLiteral("Join")},
        {QStringLiteral("app.meetings.copy"), QStringLiteral("Copy link")},
        {QStringLiteral("app.meetings.copied"), QStringLiteral("Link copied")},
        {QStringLiteral("app.meetings.now"), QStringLiteral("Meet now")},
        {QStringLiteral("app.meetings.now_title"), QStringLiteral("Meeting")},
        {QStringLiteral("app.meetings.failed"), QStringLiteral("The meeting could not be created.")}};
  });
}
