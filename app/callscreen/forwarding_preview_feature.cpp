// The forwarding page of the settings, which for now holds the call-flow explanation, and the
// explanation's English texts until the shipped catalogue has them.
#include "app/callscreen/forwarding_preview.h"
#include "app/platform/state/provider.h"
#include "app/registry/feature_registry.h"

// Registers the forwarding page with the app: the provider that is made fresh for another account,
// the route that opens the page, and the English texts the page and its explanation look up. The
// parts meet only through strings, that is the route's path, the page's resource address and the
// text keys, so a spelling changed on one side has to be changed on the other side too.
TARN_FEATURE(fwdpreview) {
  // Opened for another saved account, the page explains that account's call flow.
  r.run().addAccountScoped(
      [] { return std::vector<tarn::platform::Override>{tarn::call::ui::forwardingPreviewProvider.fresh()}; });
  // The page is named by a resource address that is resolved at run time, so the C++ build does
  // not notice when the page file is moved or renamed.
  r.addRoute(
      {QStringLiteral("/settings/forwarding"), QStringLiteral("qrc:/Tarn/Callscreen/ForwardingPage.qml"), false});
  // Being static, s can be used in the text lambda below without a capture.
  static constexpr auto s = [](const char* text) { return QString::fromUtf8(text); };
  r.texts().add(QStringLiteral("en"), [] {
    // The keys carry the full "app.fwdpreview." prefix. The target and when texts are fragments
    // without a capital or full stop, because they have to fit inside the step text: 201, "goes to
    // voicemail" and "when you are busy" give "201: goes to voicemail when you are busy". The
    // result texts are whole sentences. An escalation's afterSecs can be absent, and
    // no_answer_plain is the wording that needs no {secs}. Placeholder names must stay the same as
    // the argument names given by the code that fills them.
    return QHash<QString, QString>{
        {QStringLiteral("app.fwdpreview.title"), s("What happens to a call now")},
        {QStringLiteral("app.fwdpreview.caller.external"), s("Outside caller")},
        {QStringLiteral("app.fwdpreview.caller.internal"), s("Colleague")},
        {QStringLiteral("app.fwdpreview.assume.offline"), s("My phones are offline")},
        {QStringLiteral("app.fwdpreview.assume.in_call"), s("I am already on a call")},
        {QStringLiteral("app.fwdpreview.unsaved"), s("Unsaved changes are not included yet.")},
        {QStringLiteral("app.fwdpreview.failed"), s("The call flow could not be loaded.")},
        {QStringLiteral("app.fwdpreview.hint"), s("Pick who calls and your situation to see where the call goes.")},
        {QStringLiteral("app.fwdpreview.arrival"), s("When the call arrives")},
        {QStringLiteral("app.fwdpreview.while_ringing"), s("While it rings")},
        {QStringLiteral("app.fwdpreview.step"), s("{extension}: {target} {when}")},
        {QStringLiteral("app.fwdpreview.target.voicemail"), s("goes to voicemail")},
        {QStringLiteral("app.fwdpreview.target.extension"), s("rings extension {number}")},
        {QStringLiteral("app.fwdpreview.target.external"), s("is forwarded to {number}")},
        {QStringLiteral("app.fwdpreview.target.mobile"), s("rings your mobile {number}")},
        {QStringLiteral("app.fwdpreview.target.busy"), s("gets a busy signal")},
        {QStringLiteral("app.fwdpreview.when.always"), s("always")},
        {QStringLiteral("app.fwdpreview.when.busy"), s("when you are busy")},
        {QStringLiteral("app.fwdpreview.when.no_answer"), s("when you do not answer")},
        {QStringLiteral("app.fwdpreview.when.not_registered"), s("when your phones are offline")},
        {QStringLiteral("app.fwdpreview.result.ring"), s("It rings on extension {extension}.")},
        {QStringLiteral("app.fwdpreview.result.mobile_rings"), s("Your mobile {number} rings too after {secs} s.")},
        {QStringLiteral("app.fwdpreview.result.mobile_own_did"),
         s("Your mobile does not ring: the call came in on its own number.")},
        {QStringLiteral("app.fwdpreview.result.mobile_no"), s("Your mobile does not ring ({reason}).")},
        {QStringLiteral("app.fwdpreview.result.busy"), s("The caller hears a busy signal.")},
        {QStringLiteral("app.fwdpreview.result.unavailable"), s("The caller hears that you are unavailable.")},
        {QStringLiteral("app.fwdpreview.result.call_out"), s("It is forwarded to {number}.")},
        {QStringLiteral("app.fwdpreview.result.voicemail"), s("It goes to the voicemail of {extension}.")},
        {QStringLiteral("app.fwdpreview.result.refused"), s("It is refused ({reason}).")},
        {QStringLiteral("app.fwdpreview.result.unknown"), s("Where it goes is not known to this app.")},
        {QStringLiteral("app.fwdpreview.ringing.busy"), s("When you are busy: {outcome}")},
        {QStringLiteral("app.fwdpreview.ringing.no_answer"), s("After {secs} s without answer: {outcome}")},
        {QStringLiteral("app.fwdpreview.ringing.no_answer_plain"), s("Without answer: {outcome}")},
    };
  });
}
