/*
 * Declares the server's JSON records as macro lists, one F(type, member, key) per field, which
 * each struct hands to TARN_RECORD. A field is therefore added or changed in its list, not in the
 * struct. A record that holds others must come after them: ParkedCall, ParkSlot and ParkSlots
 * follow in turn, and DoorPhone precedes its page.
 */
#pragma once
// The server's records of the call features: recording, call lookup, conferences, pulling a
// call, park orbits, recording links, the user's live calls and devices, and door phones.

#include "app/core/records/record.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::call {

// The quoted key is the name in the JSON and must match the server's; the member name is free to
// differ. The state stays plain text, which isRecordingOn judges.
#define TARN_RECORDING_STATE(F)                          \
  F(QString, callId, "call_id")                          \
  F(bool, declined, "declined")                          \
  F(std::optional<QString>, recordingId, "recording_id") \
  F(QString, state, "state")                             \
  F(std::optional<QString>, trigger, "trigger")
struct RecordingState {
  TARN_RECORD(RecordingState, TARN_RECORDING_STATE)
  TARN_RECORD_JSON(RecordingState)
};
// "recording", "starting" and "paused" record; "paused" is paused as well.
bool isRecordingOn(const QString& state);

#define TARN_CALL_LOOKUP(F) F(QString, callId, "call_id")
struct CallLookup {
  TARN_RECORD(CallLookup, TARN_CALL_LOOKUP)
  TARN_RECORD_JSON(CallLookup)
};

#define TARN_CONFERENCE_REF(F) F(QString, conferenceId, "conference_id")
struct ConferenceRef {
  TARN_RECORD(ConferenceRef, TARN_CONFERENCE_REF)
  TARN_RECORD_JSON(ConferenceRef)
};

#define TARN_PULL_RESULT(F)     \
  F(QString, callId, "call_id") \
  F(QString, status, "status")
struct PullResult {
  TARN_RECORD(PullResult, TARN_PULL_RESULT)
  TARN_RECORD_JSON(PullResult)
};

// The wait is a double, so a fraction such as 12.5 seconds is kept.
#define TARN_PARKED_CALL(F)    \
  F(QString, parker, "parker") \
  F(double, waitingSecs, "waiting_secs")
struct ParkedCall {
  TARN_RECORD(ParkedCall, TARN_PARKED_CALL)
  TARN_RECORD_JSON(ParkedCall)
};

// The orbit is a double here, while CallFeaturesService::park and ParkDialPlan take an int, so it
// has to be converted between them. The dial codes come with each slot; for comparison, the
// default ParkDialPlan builds *03 to park on orbit 3 and *13 to fetch the call back.
#define TARN_PARK_SLOT(F)              \
  F(QList<ParkedCall>, calls, "calls") \
  F(double, orbit, "orbit")            \
  F(QString, parkDial, "park_dial")    \
  F(QString, unparkDial, "unpark_dial")
struct ParkSlot {
  TARN_RECORD(ParkSlot, TARN_PARK_SLOT)
  TARN_RECORD_JSON(ParkSlot)
};

// The member is orbitSlots although the key is "slots", because Qt defines slots as a macro unless
// its keywords are turned off, and a member of that name would vanish.
#define TARN_PARK_SLOTS(F)                        \
  F(std::optional<QString>, fallback, "fallback") \
  F(QList<ParkSlot>, orbitSlots, "slots")         \
  F(double, timeoutSecs, "timeout_secs")
struct ParkSlots {
  TARN_RECORD(ParkSlots, TARN_PARK_SLOTS)
  TARN_RECORD_JSON(ParkSlots)
};

// The url comes with an end time, so a link is not something to keep for later use.
#define TARN_RECORDING_LINK(F)          \
  F(QDateTime, expiresAt, "expires_at") \
  F(QString, kind, "kind")              \
  F(QString, url, "url")
struct RecordingLink {
  TARN_RECORD(RecordingLink, TARN_RECORDING_LINK)
  TARN_RECORD_JSON(RecordingLink)
};

// answered_at_ms is read as any number: a fraction must not reject the whole list.
#define TARN_LIVE_CALL_ON_DEVICE(F)                        \
  F(std::optional<double>, answeredAtMs, "answered_at_ms") \
  F(QString, callId, "call_id")                            \
  F(std::optional<QString>, deviceId, "device_id")         \
  F(std::optional<QString>, deviceName, "device_name")     \
  F(QString, direction, "direction")                       \
  F(bool, movable, "movable")                              \
  F(std::optional<QString>, notMovable, "not_movable")     \
  F(std::optional<QString>, otherName, "other_name")       \
  F(std::optional<QString>, otherNumber, "other_number")   \
  F(QString, state, "state")
// A double holds whole numbers exactly up to 2^53, far above today's epoch milliseconds, so
// cutting the fraction loses no whole millisecond: 1700000000123.7 becomes 1700000000123.
struct LiveCallOnDevice {
  TARN_RECORD(LiveCallOnDevice, TARN_LIVE_CALL_ON_DEVICE)
  TARN_RECORD_JSON(LiveCallOnDevice)
  // The answer time in whole milliseconds since the epoch (the fraction cut).
  std::optional<qint64> answeredAtWholeMs() const;
};

#define TARN_MY_DEVICE(F) \
  F(QString, id, "id")    \
  F(QString, name, "name")
struct MyDevice {
  TARN_RECORD(MyDevice, TARN_MY_DEVICE)
  TARN_RECORD_JSON(MyDevice)
};

// One reply serves both handover questions: handoverOfferOf looks for a call to take here, and
// moveTargets lists the devices a call can go to.
#define TARN_MY_LIVE_CALLS(F)                \
  F(QList<LiveCallOnDevice>, calls, "calls") \
  F(QList<MyDevice>, devices, "devices")
struct MyLiveCalls {
  TARN_RECORD(MyLiveCalls, TARN_MY_LIVE_CALLS)
  TARN_RECORD_JSON(MyLiveCalls)
};

#define TARN_DOOR_PHONE(F)                          \
  F(bool, canOpen, "can_open")                      \
  F(std::optional<QString>, extension, "extension") \
  F(bool, hasSnapshot, "has_snapshot")              \
  F(QString, id, "id")                              \
  F(QString, name, "name")
struct DoorPhone {
  TARN_RECORD(DoorPhone, TARN_DOOR_PHONE)
  TARN_RECORD_JSON(DoorPhone)
};

// One page of a longer list; without a value in nextCursor there is nothing to ask a further page
// with.
#define TARN_DOOR_PHONE_PAGE(F)       \
  F(QList<DoorPhone>, items, "items") \
  F(std::optional<QString>, nextCursor, "next_cursor")
struct DoorPhonePage {
  TARN_RECORD(DoorPhonePage, TARN_DOOR_PHONE_PAGE)
  TARN_RECORD_JSON(DoorPhonePage)
};

}  // namespace tarn::call
