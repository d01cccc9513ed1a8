/*
 * Models one user's complete status picture as nested records, with StatusState at the root. The
 * statuses are a list, and the chosen, effective and temporary ones are given as ids instead of
 * copies, so a reader looks an id up in that list to get its name or settings. Field lists
 * generate the members, and an optional type marks a value the server may leave without one.
 */
#pragma once
// A user's status state as the server keeps it (GET /api/v1/me/status, and GET
// /api/v1/users/{id}/status for another user): the statuses with their rules, the one chosen,
// the one in force and why, and a temporary status. Read strictly (DecodeError).

#include "app/core/records/record.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::core {

#define TARN_STATUS_EXTENSION(F) \
  F(QString, id, "id")           \
  F(QString, number, "number")
// Both parts are required once the record exists; a user without an extension has no record at all
// in StatusState.
struct StatusExtension {
  TARN_RECORD(StatusExtension, TARN_STATUS_EXTENSION)
  TARN_RECORD_JSON(StatusExtension)
};

#define TARN_STATUS_IN_FORCE(F)                          \
  F(std::optional<QString>, officeState, "office_state") \
  F(QString, source, "source")                           \
  F(QString, statusId, "status_id")                      \
  F(std::optional<QDateTime>, until, "until")
// This may name a different status from the chosen one, so display code should read statusId here
// for what applies now. Without until, no end time is given.
struct StatusInForce {
  TARN_RECORD(StatusInForce, TARN_STATUS_IN_FORCE)
  TARN_RECORD_JSON(StatusInForce)
};

#define TARN_STATUS_LIMITS(F)                                 \
  F(int, defaultRingTimeoutSecs, "default_ring_timeout_secs") \
  F(int, maxNameChars, "max_name_chars")                      \
  F(int, maxRingTimeoutSecs, "max_ring_timeout_secs")         \
  F(int, maxStatuses, "max_statuses")                         \
  F(int, minRingTimeoutSecs, "min_ring_timeout_secs")         \
  F(QStringList, targets, "targets")
// These bounds come with each reply and are not applied here; a form that edits statuses has to
// check names, counts and timeouts against them itself.
struct StatusLimits {
  TARN_RECORD(StatusLimits, TARN_STATUS_LIMITS)
  TARN_RECORD_JSON(StatusLimits)
};

#define TARN_TEMPORARY_STATUS(F)    \
  F(QString, statusId, "status_id") \
  F(QDateTime, until, "until")
// Unlike StatusInForce, until is required here, so a temporary status always has an end.
struct TemporaryStatus {
  TARN_RECORD(TemporaryStatus, TARN_TEMPORARY_STATUS)
  TARN_RECORD_JSON(TemporaryStatus)
};

// One of the user's statuses; the rules stay JSON, sent back as they came.
#define TARN_STATUS_DEFINITION(F)                                        \
  F(bool, acceptMultipleCalls, "accept_multiple_calls")                  \
  F(bool, alsoRingMobile, "also_ring_mobile")                            \
  F(std::optional<QString>, clearAfter, "clear_after")                   \
  F(bool, current, "current")                                            \
  F(QString, effectivePresence, "effective_presence")                    \
  F(QString, effectiveVoicemailGreeting, "effective_voicemail_greeting") \
  F(std::optional<QString>, emoji, "emoji")                              \
  F(QString, id, "id")                                                   \
  F(QString, kind, "kind")                                               \
  F(bool, mobileConfirm, "mobile_confirm")                               \
  F(int, mobileRingDelaySecs, "mobile_ring_delay_secs")                  \
  F(QString, name, "name")                                               \
  F(std::optional<QString>, presence, "presence")                        \
  F(std::optional<int>, ringTimeoutSecs, "ring_timeout_secs")            \
  F(QJsonArray, rules, "rules")                                          \
  F(int, version, "version")                                             \
  F(std::optional<QString>, voicemailGreeting, "voicemail_greeting")
// presence and voicemailGreeting may be unset, while their effective counterparts always hold a
// value, so show the effective ones and edit the plain ones. Likewise an unset ringTimeoutSecs is
// distinct from 0.
struct StatusDefinition {
  TARN_RECORD(StatusDefinition, TARN_STATUS_DEFINITION)
  TARN_RECORD_JSON(StatusDefinition)
};

#define TARN_STATUS_STATE(F)                                \
  F(QString, currentStatusId, "current_status_id")          \
  F(std::optional<StatusExtension>, extension, "extension") \
  F(StatusInForce, inForce, "in_force")                     \
  F(StatusLimits, limits, "limits")                         \
  F(std::optional<QString>, mobileNumber, "mobile_number")  \
  F(QList<StatusDefinition>, statuses, "statuses")          \
  F(std::optional<TemporaryStatus>, temporary, "temporary")
// extension, mobileNumber and temporary may be absent and need a test; inForce and limits are
// always there after a successful decode.
struct StatusState {
  TARN_RECORD(StatusState, TARN_STATUS_STATE)
  TARN_RECORD_JSON(StatusState)
};

}  // namespace tarn::core
