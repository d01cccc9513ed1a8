// The English texts of the sheet of calls on the user's other devices, until the shipped
// catalogue has them.
#include "app/registry/feature_registry.h"

// Registers the English texts for the sheet of calls on other devices. The sheet's state object
// looks up several of them by these exact keys, for its note and for a device without a name, so a
// renamed key has to be changed there as well.
TARN_FEATURE(otherdevicescalls) {
  // Static, so the lambda below can use it without a capture.
  static constexpr auto s = [](const char* text) { return QString::fromUtf8(text); };
  r.texts().add(QStringLiteral("en"), [] {
    // None of these texts has a placeholder.
    return QHash<QString, QString>{
        {QStringLiteral("app.handover.others_open"), s("Your calls elsewhere")},
        {QStringLiteral("app.handover.others_title"), s("Calls on your other devices")},
        {QStringLiteral("app.handover.others_none"), s("No call of yours runs on another device.")},
        {QStringLiteral("app.handover.others_failed"), s("Your other devices' calls could not be loaded.")},
        {QStringLiteral("app.handover.others_retry"), s("Try again")},
        {QStringLiteral("app.handover.others_close"), s("Close")},
        {QStringLiteral("app.handover.others_unnamed"), s("Another device")},
        {QStringLiteral("app.handover.others_not_movable"), s("This call cannot move")},
        {QStringLiteral("app.handover.others_ringing_here"), s("The call rings here now.")},
        {QStringLiteral("app.handover.others_here_unavailable"), s("This device cannot take the call now.")},
    };
  });
}
