// The readiness page: why this computer might not ring, with the phone line's card.
#include "app/notify/readiness/readiness_screen_state.h"
#include "app/platform/screens/screen_states.h"
#include "app/registry/feature_registry.h"

TARN_SCREEN_STATE(ReadinessScreen) { return new tarn::notify::ReadinessScreenState(); }

TARN_FEATURE(readiness) {
  r.addRoute({QStringLiteral("/readiness"), QStringLiteral("qrc:/Tarn/Notify/ReadinessPage.qml"), false});
  r.addTexts(
      QStringLiteral("en"),
      {
          {QStringLiteral("app.readiness.title"), QStringLiteral("Ready for calls?")},
          {QStringLiteral("app.readiness.desktop.note"),
           QStringLiteral("On a computer, calls ring while TarnPhone runs and its line is connected.")},
          {QStringLiteral("app.phone.line_problem.last_error"), QStringLiteral("Last error")},
          {QStringLiteral("app.phone.line_problem.server"), QStringLiteral("Server")},
          {QStringLiteral("app.phone.line_problem.transport"), QStringLiteral("Transport")},
          {QStringLiteral("app.phone.line_problem.last_attempt"), QStringLiteral("Last attempt")},
          {QStringLiteral("app.phone.line_problem.retry"), QStringLiteral("Try again")},
          {QStringLiteral("app.phone.line_problem.reenrol"), QStringLiteral("Sign in again")},
          {QStringLiteral("app.phone.setup_error.server"), QStringLiteral("The phone could not be set up")},
          {QStringLiteral("app.phone.setup_error.no_extension"), QStringLiteral("Your account has no extension yet")},
          {QStringLiteral("app.phone.setup_error.device_limit"),
           QStringLiteral("Your account has as many devices as it may have. Remove one you no longer use.")},
          {QStringLiteral("app.phone.setup_error.unreachable"), QStringLiteral("The server could not be reached")},
          {QStringLiteral("app.phone.setup_error.no_websocket"),
           QStringLiteral("The server offers no secure phone connection")},
          {QStringLiteral("app.phone.setup_error.device_revoked"),
           QStringLiteral("This computer was removed from your devices")},
          {QStringLiteral("app.phone.setup_error.credentials_invalid"),
           QStringLiteral("The phone's sign-in is no longer valid")},
          {QStringLiteral("app.phone.reg_error.server"), QStringLiteral("The phone server did not answer")},
          {QStringLiteral("app.phone.reg_error.credentials_rejected"),
           QStringLiteral("The phone server did not accept the sign-in")},
          {QStringLiteral("app.phone.reg_error.forbidden"), QStringLiteral("The phone server refused this line")},
          {QStringLiteral("app.phone.reg_error.not_found"), QStringLiteral("The phone server does not know this line")},
      });
}
