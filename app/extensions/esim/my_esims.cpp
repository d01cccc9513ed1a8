/*
 * Fetches the user's eSIMs, asks for install codes and switches data, and turns the server's words
 * into texts for the screens. Requests pass from the service to the API group, whose replies are
 * parsed into records. HTTP failures of the two actions come back as typed refusals, while other
 * exceptions pass through unchanged. The providers build the service from the current API client
 * and hold the loaded list, so invalidating the list provider is how a fresh load is requested.
 * The helpers at the end keep no state and give unknown server values a fallback.
 */
#include "app/extensions/esim/my_esims.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/record_io.h"
#include "app/types/enums/date_time.h"

#include <QtCore/QRegularExpression>

#include <cmath>

namespace tarn::extensions {

TARN_RECORD_DEFINE(MyEsimExtension)
TARN_RECORD_DEFINE(MyEsimInstall)
TARN_RECORD_DEFINE(MyEsimData)
TARN_RECORD_DEFINE(MyEsim)
TARN_RECORD_DEFINE(EsimInstallCode)
TARN_RECORD_DEFINE(MyEsimDataState)

namespace {

// Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2. The range checks must come
// before the cast, because converting a double that does not fit into qint64 is undefined
// behaviour.
qint64 wholeBytes(double v) {
  // NaN and both infinities count as zero, so an infinite value does not reach the limits below.
  if (!std::isfinite(v)) return 0;
  // Beyond what a signed 64-bit count holds: the largest count.
  if (v >= 9.2e18) return std::numeric_limits<qint64>::max();
  if (v <= -9.2e18) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(std::trunc(v));
}

// Without a response there is no code to read, and the refusal mappings turn that into failed.
std::optional<QString> codeOf(const platform::HttpException& e) {
  if (!e.response) return std::nullopt;
  return core::problemCode(*e.response);
}

}  // namespace

qint64 MyEsimData::remaining() const { return wholeBytes(remainingBytes); }
qint64 MyEsimData::total() const { return wholeBytes(totalBytes); }

// An absent cursor asks for the first page.
QCoro::Task<core::CursorPage<MyEsim>> MyEsimApi::listEsims(std::optional<QString> cursor) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/esims")),
                   {{QStringLiteral("cursor"), cursor}, {QStringLiteral("limit"), QString::number(kEsimPageSize)}}));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<MyEsim>::fromJson(objectOf(reply));
}

// Each call is a POST that asks the server for a code, so it should not be repeated just to read
// the code again; the caller keeps the result.
QCoro::Task<EsimInstallCode> MyEsimApi::installEsim(QString id) const {
  core::ApiPath path(QStringLiteral("me/esims"));
  path.id(id).seg(QStringLiteral("install"));
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("POST"), path));
  const platform::Response reply = co_await std::move(sending);
  co_return EsimInstallCode::fromJson(objectOf(reply));
}

QCoro::Task<MyEsimDataState> MyEsimApi::setEsimData(QString id, bool enabled) const {
  core::ApiPath path(QStringLiteral("me/esims"));
  path.id(id).seg(QStringLiteral("data"));
  QCoro::Task<platform::Response> sending = send(compose(
      QStringLiteral("POST"), path, {}, platform::RequestBody(QJsonObject{{QStringLiteral("enabled"), enabled}})));
  const platform::Response reply = co_await std::move(sending);
  co_return MyEsimDataState::fromJson(objectOf(reply));
}

// Pages are fetched one after another, because each request needs the cursor from the reply before
// it. Records are appended as they come, without removing repeated ids; the list screen does that.
QCoro::Task<QList<MyEsim>> MyEsimService::loadAll() const {
  QList<MyEsim> all;
  std::optional<QString> cursor;
  // The bound ends the loop even if the server keeps sending cursors. With 200 records a page, 50
  // pages make at most 10000 eSIMs, and anything beyond that is left out without an error.
  for (int page = 0; page < kEsimMaxPages; ++page) {
    QCoro::Task<core::CursorPage<MyEsim>> loading = api_->group<MyEsimApi>().listEsims(cursor);
    const core::CursorPage<MyEsim> got = co_await std::move(loading);
    all.append(got.items);
    // An empty cursor ends the list as an absent one does; sending it on could start again from
    // the first page.
    if (!got.nextCursor || got.nextCursor->isEmpty()) break;
    cursor = got.nextCursor;
  }
  co_return all;
}

QCoro::Task<EsimInstallCode> MyEsimService::requestInstallCode(QString id) const {
  std::optional<EsimInstallRefusal> refused;
  try {
    QCoro::Task<EsimInstallCode> asking = api_->group<MyEsimApi>().installEsim(id);
    EsimInstallCode code = co_await std::move(asking);
    co_return code;
  } catch (const platform::HttpException& e) {
    refused = esimInstallRefusalOfCode(codeOf(e));
  }
  // Reached only through the catch above, since success returns inside the try, so refused holds a
  // value here.
  throw EsimInstallError(*refused);
}

QCoro::Task<void> MyEsimService::setDataEnabled(QString id, bool enabled) const {
  std::optional<EsimDataRefusal> refused;
  try {
    QCoro::Task<MyEsimDataState> switching = api_->group<MyEsimApi>().setEsimData(id, enabled);
    // Success means that nothing was thrown; the returned data state is not used.
    co_await std::move(switching);
  } catch (const platform::HttpException& e) {
    refused = esimDataRefusalOfCode(codeOf(e));
  }
  if (refused) throw EsimDataError(*refused);
}

// Watches the API client, so a change of client builds a new service. Without a client the value
// is null, and users of this provider have to check for that.
const platform::Provider<std::shared_ptr<MyEsimService>> myEsimServiceProvider(
    QStringLiteral("myEsimServiceProvider"), [](platform::Ref& ref) -> std::shared_ptr<MyEsimService> {
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      if (!api) return nullptr;
      return std::make_shared<MyEsimService>(std::move(api));
    });

const platform::FutureProvider<QList<MyEsim>> myEsimsProvider(QStringLiteral("myEsimsProvider"),
                                                              [](platform::Ref& ref) -> QCoro::Task<QList<MyEsim>> {
                                                                std::shared_ptr<MyEsimService> service =
                                                                    ref.watch(myEsimServiceProvider);
                                                                // Throwing makes this a failure. An empty list would
                                                                // instead tell the screen that the user has no
                                                                // eSIMs.
                                                                if (!service) throw std::runtime_error("signed out");
                                                                QCoro::Task<QList<MyEsim>> loading = service->loadAll();
                                                                co_return co_await std::move(loading);
                                                              });

// False while the list has no data, after a failure and for an empty list, so it turns true only
// once at least one eSIM is known.
const platform::Provider<bool> hasEsimsProvider(QStringLiteral("hasEsimsProvider"), [](platform::Ref& ref) {
  const platform::AsyncValue<QList<MyEsim>> v = ref.watch(myEsimsProvider);
  return v.isData() && v.hasValue() && !v.value().isEmpty();
});

void reloadMyEsims(platform::ProviderContainer& container) { container.invalidate(myEsimsProvider); }

// Takes the first that is not blank: the trimmed label, the number, then the id. A label of spaces
// only is skipped, so with number 100 the name is 100.
QString esimDisplayName(const MyEsim& esim) {
  const QString label = esim.label.value_or(QString()).trimmed();
  if (!label.isEmpty()) return label;
  if (esim.number && !esim.number->isEmpty()) return *esim.number;
  return esim.id;
}

QString esimStateTextKey(const QString& state) {
  // The key is built from the server's word only for these four states. An unknown one would
  // otherwise produce a key that may have no text, so it reads as installed.
  if (state == u"ready_to_install" || state == u"installed" || state == u"active" || state == u"suspended")
    return QStringLiteral("app.myesim.state_") + state;
  return QStringLiteral("app.myesim.state_installed");
}

QString esimStateTone(const QString& state) {
  if (state == u"ready_to_install") return QStringLiteral("info");
  if (state == u"active") return QStringLiteral("success");
  if (state == u"suspended") return QStringLiteral("warning");
  return QStringLiteral("neutral");
}

// Every kind other than sponsored reads as company, including ones the app does not know.
QString esimKindTextKey(const QString& kind) {
  return kind == u"sponsored" ? QStringLiteral("app.myesim.kind_sponsored") : QStringLiteral("app.myesim.kind_company");
}

bool esimIsSponsored(const MyEsim& esim) { return esim.kind == u"sponsored"; }

// Uses decimal steps of 1000, not 1024. 1500 gives "1.5 KB", 2000 gives "2 KB", 123456789 gives
// "123 MB", and a negative count gives "0 B".
QString formatEsimBytes(qint64 bytes) {
  static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  double value = bytes < 0 ? 0.0 : static_cast<double>(bytes);
  int divisions = 0;
  // The limit of four divisions keeps the index inside kUnits, so very large counts stay in TB:
  // 5e15 bytes give "5000 TB".
  while (value >= 1000.0 && divisions < 4) {
    value /= 1000.0;
    ++divisions;
  }
  QString number;
  // Plain bytes and values from 100 up are shown whole; smaller ones get one decimal.
  if (divisions == 0 || value >= 100.0) {
    number = QString::number(static_cast<qint64>(std::round(value)));
  } else {
    number = QString::number(value, 'f', 1);
    // Turns "2.0" into "2" and leaves "2.5". QString::number() writes a point in every locale, so
    // the pattern matches.
    number.remove(QRegularExpression(QStringLiteral("\\.0$")));
  }
  return number + u' ' + QLatin1String(kUnits[divisions]);
}

// Shows the user's local time. Text that does not parse as a date is returned unchanged, so the
// screen still shows what the server sent.
QString formatEsimDate(const QString& iso) {
  const std::optional<QDateTime> at = types::parseDateTimeOrNull(iso);
  if (!at) return iso;
  return at->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Codes are matched exactly; a missing or unknown one becomes failed, so a new server code still
// gives the user a message.
EsimInstallRefusal esimInstallRefusalOfCode(const std::optional<QString>& code) {
  if (!code) return EsimInstallRefusal::failed;
  if (*code == u"VELK-MYESIM-ALREADY-ISSUED") return EsimInstallRefusal::alreadyIssued;
  if (*code == u"VELK-MYESIM-REVOKED") return EsimInstallRefusal::revoked;
  if (*code == u"VELK-MYESIM-EXPIRED") return EsimInstallRefusal::expired;
  if (*code == u"VELK-MYESIM-NO-PROFILE") return EsimInstallRefusal::noProfile;
  if (*code == u"VELK-MYESIM-RATE-LIMITED") return EsimInstallRefusal::rateLimited;
  if (*code == u"VELK-MYESIM-NOT-FOUND") return EsimInstallRefusal::notFound;
  return EsimInstallRefusal::failed;
}

EsimDataRefusal esimDataRefusalOfCode(const std::optional<QString>& code) {
  if (!code) return EsimDataRefusal::failed;
  if (*code == u"VELK-MYESIM-DATA-UNAVAILABLE") return EsimDataRefusal::unavailable;
  if (*code == u"VELK-MYESIM-DATA-RATE-LIMITED") return EsimDataRefusal::rateLimited;
  if (*code == u"VELK-MYESIM-NOT-FOUND") return EsimDataRefusal::notFound;
  return EsimDataRefusal::failed;
}

std::optional<EsimInstallRefusal> esimInstallRefusalOfRecord(const MyEsimInstall& install) {
  // A reason is ignored while install is available. Unavailable without a reason also gives no
  // refusal, which lets requestCode() ask the server.
  if (install.available || !install.reason) return std::nullopt;
  const QString& r = *install.reason;
  if (r == u"already_issued") return EsimInstallRefusal::alreadyIssued;
  if (r == u"revoked") return EsimInstallRefusal::revoked;
  if (r == u"expired") return EsimInstallRefusal::expired;
  if (r == u"no_profile") return EsimInstallRefusal::noProfile;
  // An unknown reason still counts as a refusal, so the page shows the general failure text and
  // requestCode() does not send a request.
  return EsimInstallRefusal::failed;
}

QString esimInstallRefusalTextKey(EsimInstallRefusal refusal) {
  switch (refusal) {
    case EsimInstallRefusal::alreadyIssued:
      return QStringLiteral("app.myesim.why_already_issued");
    case EsimInstallRefusal::revoked:
      return QStringLiteral("app.myesim.why_revoked");
    case EsimInstallRefusal::expired:
      return QStringLiteral("app.myesim.why_expired");
    case EsimInstallRefusal::noProfile:
      return QStringLiteral("app.myesim.why_no_profile");
    case EsimInstallRefusal::rateLimited:
      return QStringLiteral("app.myesim.why_rate_limited");
    case EsimInstallRefusal::notFound:
      return QStringLiteral("app.myesim.why_not_found");
    // Leaves the switch for the general text below. With no default label, a compiler can warn
    // when a new enum value is not handled here.
    case EsimInstallRefusal::failed:
      break;
  }
  return QStringLiteral("app.myesim.why_failed");
}

QString esimDataRefusalTextKey(EsimDataRefusal refusal) {
  switch (refusal) {
    case EsimDataRefusal::unavailable:
      return QStringLiteral("app.myesim.data_err_unavailable");
    case EsimDataRefusal::rateLimited:
      return QStringLiteral("app.myesim.data_err_rate_limited");
    case EsimDataRefusal::notFound:
      // Shares the text of the install refusal, since an eSIM that was not found reads the same
      // for both actions.
      return QStringLiteral("app.myesim.why_not_found");
    case EsimDataRefusal::failed:
      break;
  }
  return QStringLiteral("app.myesim.data_err_failed");
}

}  // namespace tarn::extensions
