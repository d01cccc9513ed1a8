/*
 * Declares each record as a field list macro that takes another macro F, and hands that list to
 * TARN_RECORD inside the struct. One entry gives the C++ type, the member name, the wire key and,
 * where needed, a default, so a field is added or changed in one place. Small records come before
 * the ones that hold them by value, such as CampaignWindow before DialerCampaign. The lists run in
 * alphabetical order of the wire key.
 */
#pragma once
// The server's outbound campaigns as the supervisor reads them: dialer campaigns with their live
// figures, and message campaigns with their counters. Strict readers (a missing required key or a
// value of the wrong kind fails the whole reply), writers with their keys in alphabetical order.
// A mode or machine action this client does not know keeps its wire text and is written back
// unchanged; `counts` of a dialer campaign is any JSON value, kept as it came. Integers are
// WholeNumber: any JSON number, its fraction dropped when used, the value as read kept.
// Threading: values only.

#include "app/contactcentre/agent/whole_number.h"
#include "app/core/records/record.h"
#include "app/types/enums/server_model_enums.h"
#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::contactcentre {

using CampaignModeValue = types::WireEnum<types::CampaignMode>;
using CampaignMachineActionValue = types::WireEnum<types::CampaignMachineAction>;

// Each line but the last ends in a backslash, which joins the list into one logical line. A //
// comment inside it would swallow all the entries after it, so notes on fields belong above the
// macro.
#define TARN_CAMPAIGN_RETRY_DELAYS(F)               \
  F(std::optional<WholeNumber>, busy, "busy")       \
  F(std::optional<WholeNumber>, failed, "failed")   \
  F(std::optional<WholeNumber>, machine, "machine") \
  F(std::optional<WholeNumber>, noAnswer, "no_answer")
// Every delay may be absent on its own, and an absent one stays distinct from 0. The object itself
// is required in DialerCampaign: "retry_delays": {} can be read, a missing "retry_delays" cannot.
struct CampaignRetryDelays {
  TARN_RECORD(CampaignRetryDelays, TARN_CAMPAIGN_RETRY_DELAYS)
  TARN_RECORD_JSON(CampaignRetryDelays)
};

#define TARN_CAMPAIGN_BLASTER(F)                                \
  F(std::optional<QString>, agentKey, "agent_key")              \
  F(std::optional<QString>, messageKind, "message_kind")        \
  F(std::optional<QString>, messageLocale, "message_locale")    \
  F(std::optional<QString>, messageMediaId, "message_media_id") \
  F(std::optional<QString>, messageText, "message_text")        \
  F(std::optional<QString>, optoutKey, "optout_key")            \
  F(std::optional<bool>, voicemailDrop, "voicemail_drop")
// All members are optional, voicemailDrop included, so code that uses it has three cases to
// handle: true, false and not given.
struct CampaignBlaster {
  TARN_RECORD(CampaignBlaster, TARN_CAMPAIGN_BLASTER)
  TARN_RECORD_JSON(CampaignBlaster)
};

// end_min stands before start_min because the order follows the keys and not the course of a day.
// The list states only that the three are required numbers; it sets no range and no order between
// start and end.
#define TARN_CAMPAIGN_WINDOW(F)     \
  F(WholeNumber, day, "day")        \
  F(WholeNumber, endMin, "end_min") \
  F(WholeNumber, startMin, "start_min")
struct CampaignWindow {
  TARN_RECORD(CampaignWindow, TARN_CAMPAIGN_WINDOW)
  TARN_RECORD_JSON(CampaignWindow)
};

// `counts` is any JSON value: absent stays absent, null stays null.
#define TARN_DIALER_CAMPAIGN(F)                                     \
  F(bool, amdEnabled, "amd_enabled")                                \
  F(CampaignBlaster, blaster, "blaster")                            \
  F(QString, callerExtensionId, "caller_extension_id")              \
  F(std::optional<QString>, callerId, "caller_id")                  \
  F(WholeNumber, contactWindowEndMin, "contact_window_end_min")     \
  F(WholeNumber, contactWindowStartMin, "contact_window_start_min") \
  F(QJsonValue, counts, "counts", QJsonValue::Undefined)            \
  F(QDateTime, createdAt, "created_at")                             \
  F(std::optional<QDateTime>, endAt, "end_at")                      \
  F(std::optional<QDateTime>, finishedAt, "finished_at")            \
  F(QString, id, "id")                                              \
  F(std::optional<QString>, lastError, "last_error")                \
  F(CampaignMachineActionValue, machineAction, "machine_action")    \
  F(double, maxAbandonPct, "max_abandon_pct")                       \
  F(WholeNumber, maxAttempts, "max_attempts")                       \
  F(WholeNumber, maxChannels, "max_channels")                       \
  F(CampaignModeValue, mode, "mode")                                \
  F(QString, name, "name")                                          \
  F(double, pacingRatio, "pacing_ratio")                            \
  F(std::optional<QDateTime>, pausedAt, "paused_at")                \
  F(QString, queueId, "queue_id")                                   \
  F(bool, requireConsent, "require_consent")                        \
  F(WholeNumber, reserveSc, "reserve_sc")                           \
  F(WholeNumber, retryDelayS, "retry_delay_s")                      \
  F(CampaignRetryDelays, retryDelays, "retry_delays")               \
  F(WholeNumber, ringTimeoutS, "ring_timeout_s")                    \
  F(std::optional<QString>, scheduleId, "schedule_id")              \
  F(std::optional<QDateTime>, startAt, "start_at")                  \
  F(std::optional<QDateTime>, startedAt, "started_at")              \
  F(QString, status, "status")                                      \
  F(QString, timezone, "timezone")                                  \
  F(QDateTime, updatedAt, "updated_at")                             \
  F(WholeNumber, version, "version")                                \
  F(QList<CampaignWindow>, windows, "windows")
// Eight fields are optional, and `counts` may be absent too; any other missing key fails the read.
// `mode` and `machineAction` are wire enums, while `status` is plain text, so a comparison with a
// status must use the server's exact spelling. `windows` is a required list, separate from the
// single contactWindowStartMin and contactWindowEndMin pair.
struct DialerCampaign {
  // `counts` has an explicit Undefined default because a default-built QJsonValue is null, and an
  // absent key could then not be told from a null one. maxAbandonPct and pacingRatio are doubles
  // because their fractions matter: as a WholeNumber, a ratio of 1.5 would be used as 1.
  TARN_RECORD(DialerCampaign, TARN_DIALER_CAMPAIGN)
  TARN_RECORD_JSON(DialerCampaign)
};

// `limit` is text among numbers and must not be used in arithmetic. `max` and `effective_max` are
// separate values from the server; neither is worked out from the other here.
#define TARN_CAMPAIGN_CHANNELS(F)               \
  F(WholeNumber, active, "active")              \
  F(WholeNumber, effectiveMax, "effective_max") \
  F(QString, limit, "limit")                    \
  F(WholeNumber, max, "max")                    \
  F(WholeNumber, reserveSc, "reserve_sc")       \
  F(WholeNumber, trunkActive, "trunk_active")
struct CampaignChannels {
  TARN_RECORD(CampaignChannels, TARN_CAMPAIGN_CHANNELS)
  TARN_RECORD_JSON(CampaignChannels)
};

#define TARN_CAMPAIGN_PACING(F)                            \
  F(double, abandonRate, "abandon_rate")                   \
  F(std::optional<WholeNumber>, agentsBusy, "agents_busy") \
  F(std::optional<WholeNumber>, agentsIdle, "agents_idle") \
  F(double, ratio, "ratio")
// The two agent figures may be absent, which differs from 0: a screen should not show "0 idle"
// when the server gave no figure. The rate and the ratio are required and keep their fractions.
struct CampaignPacing {
  TARN_RECORD(CampaignPacing, TARN_CAMPAIGN_PACING)
  TARN_RECORD_JSON(CampaignPacing)
};

// `contacts` and `outcomes` are raw JSON values, so their shape is not checked on reading, and
// code that uses them must test the kind first. Their Undefined default keeps an absent key apart
// from null.
#define TARN_CAMPAIGN_PROGRESS(F)                            \
  F(QJsonValue, contacts, "contacts", QJsonValue::Undefined) \
  F(WholeNumber, dialled, "dialled")                         \
  F(QJsonValue, outcomes, "outcomes", QJsonValue::Undefined) \
  F(WholeNumber, remaining, "remaining")                     \
  F(WholeNumber, total, "total")
// `remaining` and `total` are read as sent. Nothing here derives one from the other or from
// `dialled`, so they need not add up.
struct CampaignProgress {
  TARN_RECORD(CampaignProgress, TARN_CAMPAIGN_PROGRESS)
  TARN_RECORD_JSON(CampaignProgress)
};

#define TARN_CAMPAIGN_SERIES_POINT(F)  \
  F(WholeNumber, answered, "answered") \
  F(WholeNumber, at, "at")             \
  F(WholeNumber, calls, "calls")
// `at` is a number here, unlike the `at` of CampaignLiveStats, which is a QDateTime; the two
// cannot be compared without a conversion.
struct CampaignSeriesPoint {
  TARN_RECORD(CampaignSeriesPoint, TARN_CAMPAIGN_SERIES_POINT)
  TARN_RECORD_JSON(CampaignSeriesPoint)
};

// callId, name and since may be absent, so a row of live calls cannot rely on callId as its key;
// contactId and number are required.
#define TARN_CAMPAIGN_LIVE_CALL(F)             \
  F(WholeNumber, attempt, "attempt")           \
  F(std::optional<QString>, callId, "call_id") \
  F(QString, contactId, "contact_id")          \
  F(std::optional<QString>, name, "name")      \
  F(QString, number, "number")                 \
  F(std::optional<QDateTime>, since, "since")  \
  F(QString, state, "state")
struct CampaignLiveCall {
  TARN_RECORD(CampaignLiveCall, TARN_CAMPAIGN_LIVE_CALL)
  TARN_RECORD_JSON(CampaignLiveCall)
};

// `dialing` is text and not a flag, so testing it for being non-empty says nothing about its
// meaning. `mode` is plain text here, while DialerCampaign reads its mode as a wire enum;
// comparing the two needs the wire text.
#define TARN_CAMPAIGN_LIVE_STATS(F)                      \
  F(double, acdS, "acd_s")                               \
  F(double, asr, "asr")                                  \
  F(QDateTime, at, "at")                                 \
  F(QList<CampaignLiveCall>, calls, "calls")             \
  F(WholeNumber, callsPerMinute, "calls_per_minute")     \
  F(QString, campaignId, "campaign_id")                  \
  F(CampaignChannels, channels, "channels")              \
  F(QString, dialing, "dialing")                         \
  F(std::optional<QString>, lastError, "last_error")     \
  F(QString, mode, "mode")                               \
  F(std::optional<QDateTime>, nextWindow, "next_window") \
  F(CampaignPacing, pacing, "pacing")                    \
  F(CampaignProgress, progress, "progress")              \
  F(QList<CampaignSeriesPoint>, series, "series")        \
  F(QString, status, "status")
// One snapshot with its parts nested by value, so a single bad entry in `calls` or `series` fails
// the whole snapshot. An empty array is fine for both, but a missing key is not. Only lastError
// and nextWindow may be absent.
struct CampaignLiveStats {
  TARN_RECORD(CampaignLiveStats, TARN_CAMPAIGN_LIVE_STATS)
  TARN_RECORD_JSON(CampaignLiveStats)
};

#define TARN_MESSAGE_CAMPAIGN_COUNTS(F)     \
  F(WholeNumber, costMicros, "cost_micros") \
  F(WholeNumber, delivered, "delivered")    \
  F(WholeNumber, failed, "failed")          \
  F(WholeNumber, optedOut, "opted_out")     \
  F(WholeNumber, pending, "pending")        \
  F(WholeNumber, read, "read")              \
  F(WholeNumber, replied, "replied")        \
  F(WholeNumber, sent, "sent")              \
  F(WholeNumber, skipped, "skipped")        \
  F(WholeNumber, total, "total")
// All ten counters are required, and a counter of zero must be sent as 0. `total` is the server's
// own number and not a sum made here. The record has no currency for costMicros; MessageCampaign,
// which holds it, carries the `currency` field.
struct MessageCampaignCounts {
  TARN_RECORD(MessageCampaignCounts, TARN_MESSAGE_CAMPAIGN_COUNTS)
  TARN_RECORD_JSON(MessageCampaignCounts)
};

#define TARN_MESSAGE_STEP_TEMPLATE(F)                  \
  F(std::optional<QString>, headerText, "header_text") \
  F(QString, language, "language")                     \
  F(QString, name, "name")                             \
  F(std::optional<QStringList>, params, "params")
// `params` may be absent, which differs from an empty list; both have to be handled before an
// entry is taken by index.
struct MessageStepTemplate {
  TARN_RECORD(MessageStepTemplate, TARN_MESSAGE_STEP_TEMPLATE)
  TARN_RECORD_JSON(MessageStepTemplate)
};

// `translations` is a map of texts: every value must be text.
#define TARN_MESSAGE_CAMPAIGN_STEP(F)                                   \
  F(std::optional<QString>, body, "body")                               \
  F(QString, channel, "channel")                                        \
  F(std::optional<WholeNumber>, fallbackAfterMin, "fallback_after_min") \
  F(std::optional<QString>, from, "from")                               \
  F(std::optional<QString>, html, "html")                               \
  F(std::optional<QStringList>, mediaUrls, "media_urls")                \
  F(std::optional<QString>, subject, "subject")                         \
  F(std::optional<MessageStepTemplate>, template_, "template")          \
  F(std::optional<QJsonObject>, translations, "translations")
// Only `channel` is required, so {"channel": "sms"} is a complete step, and nothing in the list
// ties body, html or template to a channel. The member is called template_ because `template` is a
// C++ keyword; the wire key has no underscore. fromJson and toJson are written out in
// campaign_records.cpp, so a change to `translations` has to be made there too.
struct MessageCampaignStep {
  TARN_RECORD(MessageCampaignStep, TARN_MESSAGE_CAMPAIGN_STEP)
  TARN_RECORD_JSON(MessageCampaignStep)
};

#define TARN_MESSAGE_CAMPAIGN(F)                                    \
  F(QStringList, audienceIds, "audience_ids")                       \
  F(MessageCampaignCounts, counts, "counts")                        \
  F(QDateTime, createdAt, "created_at")                             \
  F(QString, currency, "currency")                                  \
  F(WholeNumber, daysMask, "days_mask")                             \
  F(std::optional<QDateTime>, finishedAt, "finished_at")            \
  F(QString, id, "id")                                              \
  F(WholeNumber, maxRetries, "max_retries")                         \
  F(QString, name, "name")                                          \
  F(QString, purpose, "purpose")                                    \
  F(WholeNumber, ratePerMin, "rate_per_min")                        \
  F(WholeNumber, retryDelayS, "retry_delay_s")                      \
  F(std::optional<QDateTime>, scheduledAt, "scheduled_at")          \
  F(WholeNumber, smsSegmentPriceMicros, "sms_segment_price_micros") \
  F(std::optional<QDateTime>, startedAt, "started_at")              \
  F(QString, status, "status")                                      \
  F(QList<MessageCampaignStep>, steps, "steps")                     \
  F(QString, timezone, "timezone")                                  \
  F(QDateTime, updatedAt, "updated_at")                             \
  F(WholeNumber, version, "version")                                \
  F(WholeNumber, windowEndMin, "window_end_min")                    \
  F(WholeNumber, windowStartMin, "window_start_min")
// finishedAt, scheduledAt and startedAt may be absent; all other keys are required, `steps` and
// `audience_ids` included. `daysMask` stays one number and is not split into days here. A step
// that cannot be read fails the whole campaign, so no campaign is shown with part of its steps.
struct MessageCampaign {
  TARN_RECORD(MessageCampaign, TARN_MESSAGE_CAMPAIGN)
  TARN_RECORD_JSON(MessageCampaign)
};

}  // namespace tarn::contactcentre
