#pragma once
// The user's video meetings from the services an administrator connected to the server (Google
// Meet, Microsoft Teams, Zoom):
//   listMeetingProviders  GET  meetings/providers -> {providers: [MeetingProvider]}
//   listMyMeetings        GET  me/meetings        -> {items: [Meeting]}
//   createMeeting         POST me/meetings  NewMeeting (all six keys, none as null) -> Meeting
// loadMeetingsOverview asks for both lists at once; a server too old for either (404 without a
// code or with VELK-ROUTE-NOT-FOUND, 405, 501) gives empty lists marked unsupported, any other
// failure is thrown.

#include "app/core/http/api_client.h"
#include "app/core/records/record.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::extensions {

using MeetingTexts = QList<QString>;

#define TARN_MEETING_DIAL_IN(F)  \
  F(QString, country, "country") \
  F(QString, number, "number")
struct MeetingDialIn {
  TARN_RECORD(MeetingDialIn, TARN_MEETING_DIAL_IN)
  TARN_RECORD_JSON(MeetingDialIn)
};
using MeetingDialIns = QList<MeetingDialIn>;

#define TARN_MEETING(F)                           \
  F(MeetingTexts, attendees, "attendees")         \
  F(MeetingDialIns, dialIn, "dial_in")            \
  F(QString, id, "id")                            \
  F(QString, joinUrl, "join_url")                 \
  F(QString, meetingId, "meeting_id")             \
  F(qint64, minutes, "minutes")                   \
  F(std::optional<QString>, passcode, "passcode") \
  F(QString, provider, "provider")                \
  F(QString, startsAt, "starts_at")               \
  F(QString, title, "title")
struct Meeting {
  TARN_RECORD(Meeting, TARN_MEETING)
  TARN_RECORD_JSON(Meeting)
};

#define TARN_MEETING_PROVIDER(F)      \
  F(QString, installId, "install_id") \
  F(QString, label, "label")          \
  F(QString, provider, "provider")
struct MeetingProvider {
  TARN_RECORD(MeetingProvider, TARN_MEETING_PROVIDER)
  TARN_RECORD_JSON(MeetingProvider)
};

struct MeetingsOverview {
  QList<MeetingProvider> providers;
  QList<Meeting> meetings;
  bool unsupported = false;
  bool operator==(const MeetingsOverview&) const = default;
};

class MeetingsApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QList<MeetingProvider>> listMeetingProviders() const;
  QCoro::Task<QList<Meeting>> listMyMeetings() const;
  // A meeting that starts now: no attendees, 30 minutes, the given topic.
  QCoro::Task<Meeting> createMeetingNow(QString topic) const;
};

QCoro::Task<MeetingsOverview> loadMeetingsOverview(std::shared_ptr<core::ApiClient> api);

// "Google Meet", "Microsoft Teams", "Zoom"; any other name as it comes.
QString meetingProviderLabel(const QString& provider);
// The start in local time, the locale's date and time of day; none when it is not a date-time.
std::optional<QString> meetingStartText(const Meeting& meeting, const QLocale& locale);
// The join address when it is an https one; none otherwise.
std::optional<QString> meetingJoinUrl(const Meeting& meeting);

}  // namespace tarn::extensions
