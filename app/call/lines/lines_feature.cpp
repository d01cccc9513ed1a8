// The caller-ID settings page and its entry in the settings.
#include "app/registry/feature_registry.h"

// Adds the page's route, its settings row and the English texts to the registry r.
TARN_FEATURE(callLines) {
  r.addRoute(
      {QStringLiteral("/settings/caller-ids"), QStringLiteral("qrc:/Tarn/Call/RememberedCallerIdsPage.qml"), false});
  // The row opens the page by path, so this path has to stay equal to the route's above; changing
  // one alone leaves the row pointing at a route not registered here.
  r.settingsRows().add({QStringLiteral("open-caller-ids"), QStringLiteral("app.clipref.title"),
                        QStringLiteral("/settings/caller-ids"), 60});
  // The texts come from a function that builds the table when called. Names in braces, such as
  // {number}, are placeholders and must keep their spelling, because callers pass values by that
  // name. The keys are shared with the code that looks them up, so rename both together.
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{{QStringLiteral("app.clipref.title"), QStringLiteral("Caller ID per number")},
                                   {QStringLiteral("app.clipref.settings_hint"),
                                    QStringLiteral("Numbers that always call out under a chosen caller ID")},
                                   {QStringLiteral("app.clipref.hint"),
                                    QStringLiteral("Calls to these numbers go out under the caller ID shown.")},
                                   {QStringLiteral("app.clipref.forget_all"), QStringLiteral("Forget all")},
                                   {QStringLiteral("app.clipref.forget"), QStringLiteral("Forget {number}")},
                                   {QStringLiteral("app.clipref.empty"), QStringLiteral("No caller IDs remembered")},
                                   {QStringLiteral("app.clipref.remember"), QStringLiteral("Always use for {number}")},
                                   {QStringLiteral("app.cli.title"), QStringLiteral("Call as")},
                                   {QStringLiteral("app.cli.calling_as"), QStringLiteral("Calling as {number}")},
                                   {QStringLiteral("app.cli.hidden"), QStringLiteral("Number hidden")},
                                   {QStringLiteral("app.cli.default"), QStringLiteral("default")},
                                   {QStringLiteral("app.cli.hide"), QStringLiteral("Hide my number")}};
  });
}
