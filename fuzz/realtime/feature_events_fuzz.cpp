// Fuzzes what the features read from the realtime socket: each line is one text frame, handed
// as the events hub hands it to the presence, shared-voicemail, other-account and SMS readers and
// to the live screenings' fold (which carries its session over the lines). A reader takes only
// event frames, a presence change names its user, and a session keeps its lower-case id, its
// bounded turns and a sequence that never goes back.
#include "app/ai/public/screening_fold.h"
#include "app/core/directory/colleague_presence.h"
#include "app/core/realtime/event_frames.h"
#include "app/core/realtime/other_accounts_activity.h"
#include "app/core/realtime/shared_voicemail_stream.h"
#include "app/core/state/topic_activity.h"
#include "fuzz/fuzz_check.h"

using namespace tarn;
using tarn::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(1767225600000, Qt::UTC);
  std::optional<ai::LiveScreeningSession> session;
  for (const QString& frame : tarn::fuzz::textOf(data, size).split(u'\n')) {
    const std::optional<QJsonObject> object = core::parseFrameObject(frame);
    const bool event = object && object->value(QStringLiteral("op")) == QJsonValue(QStringLiteral("event"));
    const platform::WebSocketFrame ws = platform::WebSocketFrame::ofText(frame);
    if (core::decodeAccountActivityFrame(ws)) check(event, "other-account activity from a frame that is no event");
    if (types::parseSmsEventFrame(ws)) check(event, "an SMS change from a frame that is no event");
    if (const auto change = contacts::decodeConfigChanged(frame)) {
      check(event, "a directory change from a frame that is no event");
      if (const auto* p = std::get_if<contacts::PresenceChanged>(&*change)) check(!p->userId.isEmpty(), "no user");
    }
    if (!event) continue;
    (void)core::decodeSharedVoicemailChange(*object);
    if (const auto e = core::topicEventOf(*object, QStringLiteral("screening."))) {
      const std::optional<ai::LiveScreeningSession> before = session;
      session = ai::foldScreeningEvent(session, e->type, e->data, now);
      if (!session) continue;
      check(session->id == session->id.toLower() && session->turns.size() <= ai::kMaxScreeningTurns, "a session");
      if (before && before->id == session->id) check(session->seq >= before->seq, "a sequence that went back");
    }
  }
  return 0;
}
