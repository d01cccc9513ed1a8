// The status strip of the home shell and the update sheet its update item opens.
#include "app/call/phone/phone_controller.h"
#include "app/contacts/public/status_schedule.h"
#include "app/core/offline/net_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/screens/screen_states.h"
#include "app/platform/state/provider.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"
#include "app/registry/shell_services.h"
#include "app/status/review_watcher.h"
#include "app/status/status_strip_state.h"

#include <QtCore/QPointer>

TARN_SCREEN_STATE(StatusStrip) {
  tarn::shell::ShellServices* shell = tarn::shell::shellServices();
  return new tarn::status::StatusStripState(shell ? QPointer(&shell->netState()) : nullptr);
}

namespace {

// Follows the phone's last ended call for the rating question (no question on this host).
class ReviewSession final : public tarn::shell::SessionPart {
 public:
  explicit ReviewSession(tarn::platform::ProviderContainer& c) : watcher_(tarn::status::reviewHooksFor(c)) {
    tarn::platform::detach(watcher_.noteFirstSeen(), QStringLiteral("[review] first start"));
    phone_ = c.listen(tarn::call::phoneControllerProvider, [this](const tarn::call::PhoneState* previous,
                                                                  const tarn::call::PhoneState& next) {
      const auto& ended = next.lastEndedCall;
      if (!ended || (previous && previous->lastEndedCall && previous->lastEndedCall->id == ended->id)) return;
      tarn::platform::detach(watcher_.onCallEndedForReview(*ended), QStringLiteral("[review] after a call"));
    });
  }

 private:
  tarn::status::ReviewWatcher watcher_;
  tarn::platform::Subscription phone_;
};

}  // namespace

TARN_FEATURE(statusStrip) {
  // After the phone's part (order 30), whose state it follows.
  r.run().addSessionPart({QStringLiteral("status.review"),
                          40,
                          {},
                          [](tarn::platform::ProviderContainer& c,
                             const tarn::shell::RunServices&) -> std::unique_ptr<tarn::shell::SessionPart> {
                            return std::make_unique<ReviewSession>(c);
                          }});
  // Under the version on the about page: the server's version and the manual update check.
  r.addSheet(QStringLiteral("about-update-check"), QStringLiteral("qrc:/Tarn/Status/AboutUpdateCheck.qml"));
  // Opened for another saved account, the forwarding page reads that account's office-hours link.
  r.run().addAccountScoped([] {
    return std::vector<tarn::platform::Override>{tarn::status::statusScheduleRepositoryProvider.fresh(),
                                                 tarn::status::statusScheduleProvider.fresh()};
  });
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{
        {QStringLiteral("app.me.line_problem"), QStringLiteral("Calls can't reach you")},
        {QStringLiteral("app.me.line_fix"), QStringLiteral("Fix")},
        {QStringLiteral("app.devices.limit_title"), QStringLiteral("Too many devices for your account")},
        {QStringLiteral("app.me.push_only"), QStringLiteral("Calls may not reach you while the app is closed")},
        {QStringLiteral("app.me.push_why"), QStringLiteral("Why?")},
        {QStringLiteral("app.office.offline_title"), QStringLiteral("The office is closed")},
        {QStringLiteral("app.office.offline_mobile"), QStringLiteral("calls ring your mobile")},
        {QStringLiteral("app.office.offline_app"), QStringLiteral("calls ring here")},
        {QStringLiteral("app.appupdate.available"), QStringLiteral("Version {version} is available")},
        {QStringLiteral("app.appupdate.available_generic"), QStringLiteral("An update is available")},
        {QStringLiteral("app.appupdate.update"), QStringLiteral("Update")},
        {QStringLiteral("app.appupdate.later"), QStringLiteral("Later")},
        {QStringLiteral("app.appupdate.whats_new"), QStringLiteral("What's new")},
        {QStringLiteral("app.appupdate.check"), QStringLiteral("Check for updates")},
        {QStringLiteral("app.appupdate.server"), QStringLiteral("Server {version}")},
        {QStringLiteral("app.appupdate.up_to_date"), QStringLiteral("You have the latest version.")},
        {QStringLiteral("app.appupdate.check_failed"),
         QStringLiteral("Updates could not be checked. Try again later.")},
        {QStringLiteral("app.appupdate.not_store_build"),
         QStringLiteral("No update is offered for this version. Updates of this build come from your administrator.")},
        {QStringLiteral("app.phone.line_problem.unreachable"), QStringLiteral("The phone server is not answering")},
        {QStringLiteral("app.phone.line_problem.refused"), QStringLiteral("The phone server refused this device")},
        {QStringLiteral("app.phone.line_problem.offline"), QStringLiteral("No network, so calls can't come in")},
        {QStringLiteral("app.phone.line_problem.name_not_found"),
         QStringLiteral("The phone server's name was not found")},
        {QStringLiteral("app.phone.line_problem.connection_refused"),
         QStringLiteral("The phone server refused the connection")},
        {QStringLiteral("app.phone.line_problem.certificate_untrusted"),
         QStringLiteral("The phone server's certificate is not trusted")},
        {QStringLiteral("app.phone.status.failed"), QStringLiteral("The phone could not connect")},
    };
  });
}
