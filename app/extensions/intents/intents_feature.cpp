// The sentences the intent handler answers with.
#include "app/registry/feature_registry.h"

// Adds the English sentences that registeredIntentTexts looks up by key; a key missing here would
// be answered with the key itself. The words in braces must equal the argument names the callers
// pass: "name", "names", "count" and "summary". Renaming a key or placeholder therefore means
// changing the intent handler or the reply builders as well.
TARN_FEATURE(intents) {
  // Being static, it can be used in the lambda below without a capture.
  static constexpr auto s = [](const char* v) { return QString::fromUtf8(v); };
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{{s("app.siri.not_signed_in"), s("Sign in to the app first.")},
                                   {s("app.siri.failed"), s("That did not work.")},
                                   {s("app.siri.flows_not_allowed"), s("You may not run call flows.")},
                                   {s("app.siri.flow_not_manual"), s("{name} cannot be started by hand.")},
                                   {s("app.siri.flow_quota"), s("The call flows have run too often. Try later.")},
                                   {s("app.siri.flow_started"), s("{name} started.")},
                                   {s("app.siri.on_call_none"), s("Nobody is on a call.")},
                                   {s("app.siri.on_call_some"), s("On a call: {names}.")},
                                   {s("app.siri.on_call_more"), s("On a call: {names} and {count} more.")},
                                   {s("app.siri.screened_withheld"), s("A withheld number")},
                                   {s("app.siri.screened_last"), s("{name} called: {summary}")},
                                   {s("app.siri.screened_last_plain"), s("{name} called.")}};
  });
}
