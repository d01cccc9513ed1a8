// The user's eSIM pages, their settings entry (listed while the user has eSIMs) and texts.
#include "app/extensions/esim/my_esims.h"
#include "app/platform/async/subscription.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"

namespace tarn::extensions {
namespace {

// Loads the user's eSIMs once signed in, so the settings entry knows whether to show.
class EsimsPart final : public shell::SessionPart {
 public:
  // Keeps a reference only, so the container must outlive this part.
  explicit EsimsPart(platform::ProviderContainer& c) : c_(c) {}
  void signedIn(const QString&) override { follow(); }
  // A switch of account subscribes afresh, just as a sign-in does, so the subscription from the
  // previous account is not carried over.
  void accountSwitched(const QString&) override { follow(); }
  // Assigning an empty subscription gives up the listener, so this part holds nothing while nobody
  // is signed in.
  void signedOut() override { held_ = {}; }

 private:
  void follow() {
    // Drops the old listener before the new one is made. With the second assignment alone, listen
    // would run first and both listeners would exist for a moment, so the provider would never be
    // without this part's listener between two accounts.
    held_ = {};
    // The callback is empty because the value is not used here: listening is what keeps
    // hasEsimsProvider in use, and the settings entry reads the value for itself.
    held_ = c_.listen(hasEsimsProvider, [](bool) {});
  }
  platform::ProviderContainer& c_;
  // Holds at most one subscription, and none before the first sign-in or after a sign-out.
  platform::Subscription held_;
};

}  // namespace
}  // namespace tarn::extensions

// Stands outside the namespaces, hence the full names below. It only registers: the lambdas for
// visibility, session part and texts are handed over to be called later, so they capture nothing
// from this body.
TARN_FEATURE(esims) {
  // The settings entry below opens this page by the same path, so the two strings must change
  // together.
  r.addRoute({QStringLiteral("/settings/esims"), QStringLiteral("qrc:/Tarn/Extensions/MyEsimListScreen.qml"), false});
  r.addRoute(
      {QStringLiteral("/settings/esims/:id"), QStringLiteral("qrc:/Tarn/Extensions/MyEsimDetailScreen.qml"), false});
  // The second text is a catalogue key, not a title; its English wording is in the table below and
  // has to stay there under the same key.
  tarn::shell::SettingsEntry entry{QStringLiteral("open-my-esims"), QStringLiteral("app.myesim.title"),
                                   QStringLiteral("/settings/esims"), 120};
  // Asks the container it is given on each call instead of remembering an answer, so the row can
  // come and go with the user's eSIMs. It must be set before the entry is moved into the rows.
  entry.shownWhen = [](tarn::platform::ProviderContainer& c) { return c.read(tarn::extensions::hasEsimsProvider); };
  r.settingsRows().add(std::move(entry));
  // Hands over a factory rather than a part, so an EsimsPart exists only once the factory is
  // called with a container. The return type is spelled out because the lambda would otherwise
  // return a pointer to EsimsPart instead of the base type.
  r.run().addSessionPart({QStringLiteral("esims.presence"),
                          80,
                          {},
                          [](tarn::platform::ProviderContainer& c,
                             const tarn::shell::RunServices&) -> std::unique_ptr<tarn::shell::SessionPart> {
                            return std::make_unique<tarn::extensions::EsimsPart>(c);
                          }});
  // Static, so the nested lambda below can use it without a capture. It decodes as UTF-8, so a
  // text may hold characters beyond ASCII.
  static constexpr auto s = [](const char* v) { return QString::fromUtf8(v); };
  // The table is built when this function is called, not at registration. Names in braces, such as
  // {left}, {total} and {date}, are plain text here: nothing in this function fills them in, so
  // they must keep their spelling when a text is reworded.
  r.texts().add(QStringLiteral("en"), [] {
    // The order of the rows has no meaning in a hash. A key listed twice would keep its last text
    // without any error, so check for an existing key before adding one.
    return QHash<QString, QString>{
        {s("app.myesim.title"), s("My eSIMs")},
        {s("app.myesim.settings_hint"), s("Install codes and mobile data of your company eSIMs")},
        {s("app.myesim.err_load"), s("Your eSIMs could not be loaded.")},
        {s("app.myesim.lead"),
         s("The eSIMs your company issued to you. Install one by scanning its code on the phone that "
           "is to carry it.")},
        {s("app.myesim.empty_title"), s("No eSIMs")},
        {s("app.myesim.empty"), s("Your company has not issued you an eSIM yet.")},
        {s("app.myesim.support"), s("Questions about an eSIM? Ask your administrator.")},
        {s("app.myesim.state_ready_to_install"), s("Ready to install")},
        {s("app.myesim.state_installed"), s("Installed")},
        {s("app.myesim.state_active"), s("Active")},
        {s("app.myesim.state_suspended"), s("Suspended")},
        {s("app.myesim.kind_sponsored"), s("Sponsored eSIM")},
        {s("app.myesim.kind_company"), s("Company eSIM")},
        {s("app.myesim.data_left"), s("{left} of {total} left")},
        {s("app.myesim.data_off"), s("Mobile data off")},
        {s("app.myesim.last_seen_never"), s("Not seen on the network yet")},
        {s("app.myesim.last_seen_registrar"), s("Seen on the network {date}")},
        {s("app.myesim.number"), s("Number")},
        {s("app.myesim.extension"), s("Extension")},
        {s("app.myesim.iccid"), s("ICCID")},
        {s("app.myesim.last_seen"), s("Last seen")},
        {s("app.myesim.countries"), s("Countries")},
        {s("app.myesim.data"), s("Mobile data")},
        {s("app.myesim.data_until"), s("Valid until {date}")},
        {s("app.myesim.data_switch_hint"), s("Switch mobile data of this eSIM on or off.")},
        {s("app.myesim.data_switch_off"), s("Turn mobile data off")},
        {s("app.myesim.data_switch_on"), s("Turn mobile data on")},
        {s("app.myesim.data_switched_on"), s("Mobile data is on.")},
        {s("app.myesim.data_switched_off"), s("Mobile data is off.")},
        {s("app.myesim.get_code_hint"),
         s("Get the install code, then scan it with the phone that is to carry the eSIM.")},
        {s("app.myesim.claim_until"), s("The code can be fetched until {date}.")},
        {s("app.myesim.get_code"), s("Get install code")},
        {s("app.myesim.steps_title"), s("How to install")},
        {s("app.myesim.step_1"), s("On the phone, open the mobile network settings and add an eSIM.")},
        {s("app.myesim.step_2"), s("Scan the QR code, or enter the activation code by hand.")},
        {s("app.myesim.step_3"), s("Keep the phone online until the eSIM is active.")},
        {s("app.myesim.once_warning"), s("This code works once")},
        {s("app.myesim.no_install_here"), s("Do not install the eSIM on this computer: scan the code with the phone.")},
        {s("app.myesim.qr_hint"), s("Scan with the phone's camera.")},
        {s("app.myesim.code_title"), s("Activation code")},
        {s("app.myesim.copy"), s("Copy the activation code")},
        {s("app.myesim.copied"), s("Activation code copied.")},
        {s("app.myesim.smdp"), s("SM-DP+ address")},
        {s("app.myesim.matching_id"), s("Matching ID")},
        {s("app.myesim.code_hint"), s("Keep this code to yourself: whoever scans it gets the eSIM.")},
        {s("app.myesim.why_already_issued"), s("The install code of this eSIM was already issued.")},
        {s("app.myesim.why_revoked"), s("This eSIM was revoked.")},
        {s("app.myesim.why_expired"), s("The install code of this eSIM has expired.")},
        {s("app.myesim.why_no_profile"), s("This eSIM has no profile to install yet.")},
        {s("app.myesim.why_rate_limited"), s("Too many requests. Try again later.")},
        {s("app.myesim.why_not_found"), s("This eSIM no longer exists.")},
        {s("app.myesim.why_failed"), s("The install code could not be fetched.")},
        {s("app.myesim.data_err_unavailable"), s("Mobile data cannot be switched for this eSIM.")},
        {s("app.myesim.data_err_rate_limited"), s("Too many switches. Try again later.")},
        {s("app.myesim.data_err_failed"), s("Mobile data could not be switched.")}};
  });
}
