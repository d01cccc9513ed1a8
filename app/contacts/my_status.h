#pragma once
// The user's own status: the status state the server keeps (GET /api/v1/me/status), the calls
// that change it, the failure every guarded call ends in, and the holder the screens read.
//
// Calls (all relative to the account's server, through its main client):
//   loadMyStatus          GET    /me/status                          guarded
//   patchMyStatus         PATCH  /me/status  {"status_id"} | {"temporary": {...}}   guarded
//   setPresenceMirror     PUT    /me/presence {"status", "status_id"?, "until"?}     not guarded
//   createStatus          POST   /me/statuses                        not guarded
//   updateStatus          PUT    /me/statuses/{id}, If-Match "v<version>"  not guarded
//   deleteStatus          DELETE /me/statuses/{id}, If-Match "v<version>"  not guarded
// A guarded call fails only with StatusError; the others with the client's HttpException.
// Wire enumerations are kept as their text: a text this build does not know is "unknown", and
// writing a record that holds one throws std::logic_error before anything is sent.
// Threading: event loop only.

#include "app/core/directory/status_records.h"
#include "app/core/records/record.h"
#include "app/platform/async/map_failures.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tarn::core {
class ApiClient;
}
namespace tarn::platform {
struct Response;
}

namespace tarn::contacts {

// The records live in core, where the console and the contact centre read them for other users.
using core::StatusDefinition;
using core::StatusExtension;
using core::StatusInForce;
using core::StatusLimits;
using core::StatusState;
using core::TemporaryStatus;

// Known wire texts of the status kinds, presence colours and clear-after values.
bool isKnownStatusKind(const QString& kind);        // available away dnd lunch business_trip custom
bool isKnownPresenceColour(const QString& colour);  // available away busy
bool isKnownClearAfter(const QString& value);       // 30m 1h 4h today week

enum class StatusErrorKind { forbidden, conflict, invalid, outdated, network };

class StatusError : public std::runtime_error {
 public:
  StatusError(StatusErrorKind kind, std::optional<QString> code);
  StatusErrorKind kind;
  std::optional<QString> code;
};

// Runs `action`; an HttpException becomes StatusError by its status (400/422 invalid, 403
// forbidden, 409/412 conflict, a server too old for the call outdated, anything else network),
// any other failure StatusError network. The server's "code" (else "error") text is kept.
template <typename T>
QCoro::Task<T> guardStatusCall(std::function<QCoro::Task<T>()> action);
[[noreturn]] void rethrowAsStatusError(std::exception_ptr error);
// The failure's code a StatusError keeps: the body's "code" text, else its "error" text.
std::optional<QString> statusErrorCode(const platform::Response& response);

// The status in force: the temporary status's id when there is one, else the current id.
QString inForceStatusId(const StatusState& state);
const StatusDefinition* inForceDefinition(const StatusState& state);
// "available", "away", "do_not_disturb", "lunch", "business_trip" (a custom status by its
// effective presence: busy is do not disturb, away is away, anything else available).
QString definitionPresence(const StatusDefinition& definition);
// "available", "dnd" or "busy": the quick chip a definition selects.
QString quickStatusKeyOf(const StatusDefinition& definition);
// The shown name: the kind's text key for a built-in kind, else "emoji name" or the name.
QString statusKindTextKey(const QString& kind);
QString statusLabel(const StatusDefinition& definition);

// Clear-after choices, in the order they are offered.
enum class ClearChoice { never, m30, h1, h4, today, week, custom };
QString clearChoiceName(ClearChoice choice);                 // "never", "m30", ...
std::optional<QString> clearChoiceWire(ClearChoice choice);  // none for never and custom
ClearChoice defaultClearChoice(const StatusDefinition& definition);
// When a choice ends the status (local time); none for never.
std::optional<QDateTime> untilForChoice(ClearChoice choice, const QDateTime& now, const QDateTime& custom);
// The temporary status's duration for an end time: whole seconds, at least 60.
qint64 temporaryDurationSecs(const QDateTime& until, const QDateTime& now);

// The status editor's checks: the first text key that fails, or "" (lengths in graphemes).
bool isValidStatusEmoji(const QString& text);
QString validateStatusForm(const QString& text, const QString& emoji);
int graphemeCount(const QString& text);

// The number as dialled: blanks, "(", ")", "." and "-" removed; none unless it is an optional
// "+" and 1 to 32 of 0-9, "*" and "#".
std::optional<QString> cleanDialNumber(const std::optional<QString>& text);

// The REST calls (see the top of this file).
QCoro::Task<StatusState> loadMyStatus(std::shared_ptr<core::ApiClient> api);
QCoro::Task<StatusState> patchMyStatus(std::shared_ptr<core::ApiClient> api, QJsonObject body);
QCoro::Task<StatusState> setStatusId(std::shared_ptr<core::ApiClient> api, QString id);
QCoro::Task<StatusState> setTemporaryStatus(std::shared_ptr<core::ApiClient> api, QString id, qint64 durationSecs);
// The body PUT /me/presence gets for a definition (none: nothing is sent for an unknown kind).
std::optional<QJsonObject> presenceMirrorBody(const StatusDefinition& definition,
                                              const std::optional<QDateTime>& until);
QCoro::Task<void> setPresenceMirror(std::shared_ptr<core::ApiClient> api, StatusDefinition definition,
                                    std::optional<QDateTime> until);
QCoro::Task<void> createStatus(std::shared_ptr<core::ApiClient> api, QString name, std::optional<QString> emoji,
                               std::optional<QString> presence, std::optional<QString> clearAfter);
// The update body: the definition's every key as read, with the four edited ones replaced.
QJsonObject statusUpdateBody(const StatusDefinition& definition, const QString& name,
                             const std::optional<QString>& emoji, const std::optional<QString>& presence,
                             const std::optional<QString>& clearAfter);
QCoro::Task<void> updateStatus(std::shared_ptr<core::ApiClient> api, StatusDefinition definition, QString name,
                               std::optional<QString> emoji, std::optional<QString> presence,
                               std::optional<QString> clearAfter);
QCoro::Task<void> deleteStatus(std::shared_ptr<core::ApiClient> api, StatusDefinition definition);
// "\"v<version>\"".
QString versionTag(int version);

// The user's status as the screens see it: loading, failed (with its kind) or loaded. Reloads on
// statusRefreshCounter and with the account's client; writers call reload() after a success.
struct MyStatusView {
  bool loading = true;
  std::optional<StatusErrorKind> error;
  std::optional<StatusState> value;
  bool operator==(const MyStatusView&) const = default;
};

class MyStatusNotifier final : public platform::Notifier<MyStatusView> {
 public:
  MyStatusView build(platform::Ref& ref) override;
  QCoro::Task<void> reload();
  std::shared_ptr<core::ApiClient> api() const { return api_; }

 private:
  std::shared_ptr<core::ApiClient> api_;
  int generation_ = 0;
};
extern const platform::NotifierProvider<MyStatusNotifier> myStatusProvider;
// The ring of the user's own avatar, from the status in force: "available", "away" (away,
// lunch, a business trip) or "dnd"; "" while there is none.
QString presenceRingOf(const MyStatusView& view);
extern const platform::Provider<QString> myPresenceProvider;

// What the desktop's tray asks of the status layer.
// The do-not-disturb definition is the first of kind "dnd".
bool isDndDefinition(const StatusDefinition& definition);
// 08:00 local time of the day after `now` (the calendar rolls months and years over).
QDateTime tomorrowAtEight(const QDateTime& now);
// Switches to `definition` as the tray does: for good without an end, else as a temporary
// status until `until` (at least 60 s from now); then reloads the status and mirrors the
// presence (best effort). Fails with StatusError.
QCoro::Task<void> setPresenceFromTray(platform::ProviderContainer& container, StatusDefinition definition,
                                      std::optional<QDateTime> until, QDateTime now);
// The first do-not-disturb status, as the status is loaded now; false, with nothing sent,
// before the status has loaded or when the user has none.
QCoro::Task<bool> setDndFromTray(platform::ProviderContainer& container, std::optional<QDateTime> until, QDateTime now);

// Switches to the definition with this id, as the status is loaded now (no load is waited
// for), then reloads the status and mirrors the presence (best effort); false, with nothing
// sent, before the status has loaded or when no definition has the id. Fails with StatusError.
QCoro::Task<bool> setStatusById(platform::ProviderContainer& container, QString id);

template <typename T>
QCoro::Task<T> guardStatusCall(std::function<QCoro::Task<T>()> action) {
  return platform::mapAllFailures<T>(std::move(action), &rethrowAsStatusError);
}

}  // namespace tarn::contacts
