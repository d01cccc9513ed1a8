// Fuzzes the strict readers of the server's records of voicemail, the inbox, SMS/MMS,
// push-to-talk, the admin console and the assistant: the first byte picks the record, the rest
// is its JSON. A record reads or throws DecodeError, and one that reads writes and reads back to
// itself (the transcript, which the app never writes, only reads).
#include "app/admin/messaging/admin_messaging.h"
#include "app/admin/people/alerts/admin_alerts.h"
#include "app/admin/people/logs/admin_logs.h"
#include "app/admin/people/users/admin_users.h"
#include "app/ai/assistant/screened_records.h"
#include "app/ai/room/room_ai.h"
#include "app/core/records/record_io.h"
#include "app/inbox/sms/sms_records.h"
#include "app/inbox/team/inbox_records.h"
#include "app/ptt/ptt_records.h"
#include "app/voicemail/public/recordings.h"
#include "app/voicemail/public/voicemail.h"
#include "fuzz/fuzz_check.h"

#include <QtCore/QJsonDocument>

#include <array>
#include <utility>

// The readers of records whose files also hold coroutines (which this build does not assemble),
// made from the same declarations.
namespace tarn::admin {
TARN_RECORD_DEFINE(AuditEntry)
TARN_RECORD_DEFINE(SipEvent)
TARN_RECORD_DEFINE(SipHeader)
TARN_RECORD_DEFINE(SipTraceMessage)
TARN_RECORD_DEFINE(SystemAlert)
TARN_RECORD_DEFINE(FiringCounts)
TARN_RECORD_DEFINE(AlertKindSetting)
TARN_RECORD_DEFINE(AlertSubscription)
TARN_RECORD_DEFINE(SmsCap)
TARN_RECORD_DEFINE(SmsUsageRow)
TARN_RECORD_DEFINE(SmsUsageReport)
TARN_RECORD_DEFINE(SmsNumberRoute)
TARN_RECORD_DEFINE(SmsNumberListing)
TARN_RECORD_DEFINE(RoleRecord)
}  // namespace tarn::admin
namespace tarn::ai {
TARN_RECORD_DEFINE(TranscriptTurn)
TARN_RECORD_DEFINE(ScreeningDetail)
TARN_RECORD_DEFINE(AiText)
}  // namespace tarn::ai
namespace tarn::recents {
TARN_RECORD_DEFINE(ScreenedCall)
}  // namespace tarn::recents
namespace tarn::voicemail {
TARN_RECORD_DEFINE(RecordingParty)
TARN_RECORD_DEFINE(CallRecording)
TARN_RECORD_DEFINE(TranscriptHit)
}  // namespace tarn::voicemail

using namespace tarn;

namespace {

template <typename Record>
void readOnly(const QJsonObject& o, const char*) {
  try {
    (void)Record::fromJson(o);
  } catch (const core::DecodeError&) {
  }
}

using Reader = void (*)(const QJsonObject&, const char*);
#define TARN_FUZZ_RECORD(Type) std::pair<Reader, const char*>(&tarn::fuzz::roundTrip<Type>, #Type)
const std::array kReaders{
    TARN_FUZZ_RECORD(voicemail::VoicemailMessage),
    TARN_FUZZ_RECORD(voicemail::VoicemailBox),
    TARN_FUZZ_RECORD(voicemail::MailboxMember),
    TARN_FUZZ_RECORD(voicemail::Greeting),
    std::pair<Reader, const char*>(&readOnly<voicemail::TranscriptRecord>, "TranscriptRecord"),
    TARN_FUZZ_RECORD(voicemail::CallRecording),
    TARN_FUZZ_RECORD(voicemail::TranscriptHit),
    TARN_FUZZ_RECORD(inbox::InboxConversation),
    TARN_FUZZ_RECORD(inbox::InboxMessage),
    TARN_FUZZ_RECORD(inbox::InboxConversationPage),
    TARN_FUZZ_RECORD(inbox::InboxMessagePage),
    TARN_FUZZ_RECORD(inbox::QuickReplyList),
    TARN_FUZZ_RECORD(inbox::MessageTemplateList),
    TARN_FUZZ_RECORD(inbox::InboxMediaCapabilities),
    TARN_FUZZ_RECORD(inbox::InboxTyping),
    TARN_FUZZ_RECORD(inbox::SmsConversation),
    TARN_FUZZ_RECORD(inbox::SmsMessage),
    TARN_FUZZ_RECORD(inbox::SmsNumber),
    TARN_FUZZ_RECORD(inbox::SmsMediaList),
    TARN_FUZZ_RECORD(ptt::PttChannelRecord),
    TARN_FUZZ_RECORD(ptt::PttHistoryRecord),
    TARN_FUZZ_RECORD(ptt::PttMemberRecord),
    TARN_FUZZ_RECORD(ptt::PttChannelSettings),
    TARN_FUZZ_RECORD(ptt::PttFavourites),
    TARN_FUZZ_RECORD(admin::AuditEntry),
    TARN_FUZZ_RECORD(admin::SipEvent),
    TARN_FUZZ_RECORD(admin::SipTraceMessage),
    TARN_FUZZ_RECORD(admin::SystemAlert),
    TARN_FUZZ_RECORD(admin::AlertSubscription),
    TARN_FUZZ_RECORD(admin::SmsUsageReport),
    TARN_FUZZ_RECORD(admin::SmsNumberListing),
    TARN_FUZZ_RECORD(admin::RoleRecord),
    TARN_FUZZ_RECORD(ai::ScreeningDetail),
    TARN_FUZZ_RECORD(ai::AiText),
};
#undef TARN_FUZZ_RECORD

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const QJsonDocument doc = QJsonDocument::fromJson(tarn::fuzz::bytesOf(data + 1, size - 1));
  if (!doc.isObject()) return 0;
  const auto& [read, name] = kReaders[data[0] % kReaders.size()];
  read(doc.object(), name);
  return 0;
}
