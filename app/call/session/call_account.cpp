// The phone's share of the account's life outside the run's container: removing an account
// here revokes its SIP device on its server, and the diagnostics page reads the device kept
// here and the account's SIP profile.
#include "app/auth/ui/connection_diagnosis.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/public/line_refresh_texts.h"
#include "app/call/public/sip_profile.h"
#include "app/call/public/sip_setup_failure.h"
#include "app/call/public/stored_sip_device.h"
#include "app/call/setup/account_context.h"
#include "app/core/accounts/account_services.h"
#include "app/core/http/my_devices_api.h"
#include "app/platform/http/interceptor.h"
#include "app/platform/state/view_model.h"
#include "app/registry/feature_registry.h"

#include <QtCore/QJsonObject>

namespace tarn::call {

namespace {

// Gives the feature registry one hook for account removal and one that fills the connection
// check's inputs with callbacks. Those callbacks run later and reduce the stored SIP device, the
// server's SIP profile and the phone controller's state to plain Diag records. Both coroutines
// take their arguments by value, and hold `keep` without reading it, so that what it owns lives
// until they finish.
QCoro::Task<std::optional<auth::DiagStoredDevice>> loadDiagDevice(std::shared_ptr<void> keep,
                                                                  core::AccountStore store) {
  QCoro::Task<std::optional<StoredSipDevice>> loading = loadSipDevice(store);
  const std::optional<StoredSipDevice> d = co_await std::move(loading);
  if (!d) co_return std::nullopt;
  // A device stored without a WebSocket URL is reported with an empty string, so the two cases
  // look alike from here on.
  co_return auth::DiagStoredDevice{d->deviceId, d->owner, d->sipUsername, d->wssUrl.value_or(QString())};
}

QCoro::Task<auth::DiagProfile> fetchDiagProfile(std::shared_ptr<void> keep, std::shared_ptr<platform::HttpClient> http,
                                                QString base) {
  // Lives in the coroutine's frame, so the client is still there when the request resumes.
  core::ApiClient api(std::move(http), std::move(base));
  std::optional<SipSetupFailure> failure;
  QJsonObject json;
  try {
    QCoro::Task<QJsonObject> fetching = api.group<core::MyDevicesApi>().getSipProfile();
    json = co_await std::move(fetching);
  } catch (const platform::HttpException& e) {
    failure = toSipSetupFailure(e);
  }
  // Only the kind goes on, as text and member name; the server's code is dropped. A 401 without a
  // known body code, for instance, arrives as sessionEnded.
  if (failure) throw auth::DiagFailure(auth::phoneSetupErrorText(failure->kind), types::memberName(failure->kind));
  // Outside the try block: a reply that lacks a required key leaves as core::DecodeError, not as a
  // DiagFailure.
  const SipProfile profile = SipProfile::fromJson(json);
  auth::DiagProfile out;
  // Revoked devices stay in the list; having a revocation date is what sets their flag.
  for (const SipProfileDevice& d : profile.devices)
    out.devices.append({d.id, d.revokedAt.has_value(), d.hasCredentials, d.sipUsername});
  out.wssUrl = profile.server.wssUrl;
  co_return out;
}

// The phone controller's state as the connection check reads it.
auth::DiagPhone diagPhoneOf(const PhoneState& phone) {
  auth::DiagPhone out;
  out.setupPhaseError = phone.phase == types::PhoneSetup::error;
  if (phone.setupFailure)
    out.setupFailure =
        auth::DiagFailure(auth::phoneSetupErrorText(phone.setupFailure), types::memberName(*phone.setupFailure));
  // There is no default branch, so a state added to the enum would leave the record's initial
  // registration value.
  switch (phone.registration.state) {
    case RegistrationState::registered:
      out.registration = auth::DiagRegistration::registered;
      break;
    case RegistrationState::registering:
      out.registration = auth::DiagRegistration::registering;
      break;
    case RegistrationState::failed:
      out.registration = auth::DiagRegistration::failed;
      break;
    case RegistrationState::unregistered:
      out.registration = auth::DiagRegistration::unregistered;
      break;
  }
  if (const std::optional<types::RegistrationError> e = phone.registration.error) {
    out.registrationErrorName = types::memberName(*e);
    out.registrationErrorKey = regErrorTextKey(e);
  }
  // Only what keeps the line from reaching the phone server at all; a registrar's refusal is told
  // more exactly by the registration error.
  using types::LineProblem;
  // The presence test must come first, as the comparisons dereference the optional; a true result
  // also covers the dereferences below.
  const bool outOfReach =
      phone.lineProblem &&
      (*phone.lineProblem == LineProblem::nameNotFound || *phone.lineProblem == LineProblem::connectionRefused ||
       *phone.lineProblem == LineProblem::certificateUntrusted || *phone.lineProblem == LineProblem::unreachable);
  // A registered line reports no problem, even if phone.lineProblem still holds, say, unreachable.
  if (outOfReach && phone.registration.state != RegistrationState::registered)
    out.lineProblem = auth::DiagFailure(lineProblemTextKey(*phone.lineProblem), types::memberName(*phone.lineProblem));
  return out;
}

void addDiagnosis(auth::DiagnosisInputs& in, core::AccountServices& services, const std::shared_ptr<void>& keep) {
  // The app's phone line, read when the check reaches its last step.
  in.phone = [] {
    // Looked up at each call, not captured; without a container the check gets a default
    // DiagPhone.
    platform::ProviderContainer* c = platform::ViewModel::defaultContainer();
    return c ? diagPhoneOf(c->read(phoneControllerProvider)) : auth::DiagPhone{};
  };
  in.loadDevice = [keep, store = services.accountStore()] { return loadDiagDevice(keep, store); };
  core::ApiClient api = services.apiClient();
  // Captures the HTTP client and base URL instead of the local `api`; each call builds its own
  // ApiClient from them.
  in.fetchSipProfile = [keep, http = api.httpClient(), base = api.baseUrl()] {
    return fetchDiagProfile(keep, http, base);
  };
}

}  // namespace

}  // namespace tarn::call

TARN_FEATURE(callAccount) {
  r.run().addAccountRemoval(&tarn::call::unregisterAccountSipDevice);
  r.run().addDiagnosisSource(&tarn::call::addDiagnosis);
}
