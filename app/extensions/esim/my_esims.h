#pragma once
// The eSIMs the company issued to the user:
//   listEsims           GET  me/esims?cursor=&limit=200  -> CursorPage<MyEsim>
//   installEsim         POST me/esims/{id}/install       -> EsimInstallCode (one-time; never cached)
//   setEsimData         POST me/esims/{id}/data {enabled} -> MyEsimDataState
// MyEsimService maps refused requests to EsimInstallError / EsimDataError. The install code lives
// only in the screen that fetched it: its text form prints "<redacted>" and nothing logs it.
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"
#include "app/extensions/esim/esim_errors.h"
#include "app/extensions/public/esims.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/text_form.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::extensions {

#define TARN_MY_ESIM_EXTENSION(F) \
  F(QString, id, "id")            \
  F(QString, number, "number")
struct MyEsimExtension {
  TARN_RECORD(MyEsimExtension, TARN_MY_ESIM_EXTENSION)
  TARN_RECORD_JSON(MyEsimExtension)
};

#define TARN_MY_ESIM_INSTALL(F)                        \
  F(bool, available, "available")                      \
  F(std::optional<QString>, claimUntil, "claim_until") \
  F(std::optional<QString>, issuedAt, "issued_at")     \
  F(std::optional<QString>, reason, "reason")
struct MyEsimInstall {
  TARN_RECORD(MyEsimInstall, TARN_MY_ESIM_INSTALL)
  TARN_RECORD_JSON(MyEsimInstall)
};

// Byte counts come as JSON numbers; a fraction is dropped when read.
#define TARN_MY_ESIM_DATA(F)                         \
  F(bool, dataEnabled, "data_enabled")               \
  F(std::optional<QString>, expiresAt, "expires_at") \
  F(double, remainingBytes, "remaining_bytes")       \
  F(double, totalBytes, "total_bytes")
struct MyEsimData {
  TARN_RECORD(MyEsimData, TARN_MY_ESIM_DATA)
  TARN_RECORD_JSON(MyEsimData)
  qint64 remaining() const;
  qint64 total() const;
};

#define TARN_MY_ESIM(F)                                         \
  F(QStringList, countries, "countries")                        \
  F(std::optional<MyEsimData>, data, "data")                    \
  F(MyEsimExtension, extension, "extension")                    \
  F(QString, id, "id")                                          \
  F(MyEsimInstall, install, "install")                          \
  F(QString, kind, "kind")                                      \
  F(std::optional<QString>, label, "label")                     \
  F(std::optional<QString>, lastSeenAt, "last_seen_at")         \
  F(std::optional<QString>, lastSeenSource, "last_seen_source") \
  F(std::optional<QString>, number, "number")                   \
  F(QString, state, "state")
struct MyEsim {
  TARN_RECORD(MyEsim, TARN_MY_ESIM)
  TARN_RECORD_JSON(MyEsim)
};

#define TARN_ESIM_INSTALL_CODE(F)                         \
  F(types::SecretText, activationCode, "activation_code") \
  F(QString, id, "id")                                    \
  F(QString, issuedAt, "issued_at")                       \
  F(types::SecretText, matchingId, "matching_id")         \
  F(types::SecretText, qrPayload, "qr_payload")           \
  F(QString, smdpAddress, "smdp_address")
struct EsimInstallCode {
  TARN_RECORD(EsimInstallCode, TARN_ESIM_INSTALL_CODE)
  TARN_RECORD_JSON(EsimInstallCode)
};

#define TARN_MY_ESIM_DATA_STATE(F)     \
  F(bool, dataEnabled, "data_enabled") \
  F(QString, id, "id")
struct MyEsimDataState {
  TARN_RECORD(MyEsimDataState, TARN_MY_ESIM_DATA_STATE)
  TARN_RECORD_JSON(MyEsimDataState)
};

class MyEsimApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<core::CursorPage<MyEsim>> listEsims(std::optional<QString> cursor) const;
  QCoro::Task<EsimInstallCode> installEsim(QString id) const;
  QCoro::Task<MyEsimDataState> setEsimData(QString id, bool enabled) const;
};

inline constexpr int kEsimPageSize = 200;
inline constexpr int kEsimMaxPages = 50;

class MyEsimService {
 public:
  explicit MyEsimService(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  // Every page in the server's order, at most kEsimMaxPages of them; any failing page fails all.
  QCoro::Task<QList<MyEsim>> loadAll() const;
  QCoro::Task<EsimInstallCode> requestInstallCode(QString id) const;  // throws EsimInstallError
  QCoro::Task<void> setDataEnabled(QString id, bool enabled) const;   // throws EsimDataError

 private:
  std::shared_ptr<core::ApiClient> api_;
};

extern const platform::Provider<std::shared_ptr<MyEsimService>> myEsimServiceProvider;
extern const platform::FutureProvider<QList<MyEsim>> myEsimsProvider;

// Pure helpers of the screens.
QString esimDisplayName(const MyEsim& esim);
QString esimStateTextKey(const QString& state);
QString esimStateTone(const QString& state);  // "info", "success", "warning" or "neutral"
QString esimKindTextKey(const QString& kind);
bool esimIsSponsored(const MyEsim& esim);
QString formatEsimBytes(qint64 bytes);
QString formatEsimDate(const QString& iso);
EsimInstallRefusal esimInstallRefusalOfCode(const std::optional<QString>& code);
EsimDataRefusal esimDataRefusalOfCode(const std::optional<QString>& code);
// The refusal known before any request, from the record's install state.
std::optional<EsimInstallRefusal> esimInstallRefusalOfRecord(const MyEsimInstall& install);
QString esimInstallRefusalTextKey(EsimInstallRefusal refusal);
QString esimDataRefusalTextKey(EsimDataRefusal refusal);

}  // namespace tarn::extensions
