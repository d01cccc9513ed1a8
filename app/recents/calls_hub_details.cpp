/*
 * Gathers what the detail pane shows of one call and fetches the two parts that need the server,
 * its screening and its transcript. detailOf builds a fresh snapshot on each call from the hub's
 * record, parties and actions and from the results held here. The lookups fill those results in
 * the background and emit changed when something is found, which is the cue to call detailOf
 * again. Each lookup stores an empty entry before its request starts, and that entry is what stops
 * a second request for the same call.
 */
#include "app/recents/calls_hub_details.h"
#include "app/recents/call_row_actions.h"
#include "app/recents/calls_hub_parts.h"
#include "app/recents/calls_hub_state.h"
#include "app/recents/calls_hub_voicemail.h"

#include "app/call/public/captions.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/history/dial_helpers.h"
#include "app/core/l10n/day_labels.h"
#include "app/core/l10n/locales.h"
#include "app/core/numbers/number_format.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/router/router.h"
#include "app/recents/public/jira_issues.h"
#include "app/registry/shell_services.h"
#include "app/voicemail/public/recordings.h"

#include <QtCore/QDate>
#include <QtCore/QVariantList>

namespace tarn::recents {

namespace {

// A call detail row's title: the day by calendar days, ", ", the time of day in the locale's clock.
QString whenOf(const CallRecord& r) {
  const QDate today = platform::systemClock().now().toLocalTime().date();
  return core::relativeDayLabel(r.startTime.toLocalTime().date(), today, textOf) + QStringLiteral(", ") +
         core::formatClockTime(r.startTime);
}

QString directionOf(const CallRecord& r) {
  if (r.isMissed()) return textOf(QStringLiteral("app.history.missed"));
  if (r.direction == u"outbound") return textOf(QStringLiteral("app.history.out"));
  if (r.direction == u"internal") return textOf(QStringLiteral("app.history.internal"));
  return textOf(QStringLiteral("app.history.in"));
}
}  // namespace

using voicemail::VoicemailMessage;

// The hub is also the QObject parent, so this object does not outlive it and hub_ stays valid
// while the event loop runs its slots.
CallsHubDetails::CallsHubDetails(CallsHubState& hub) : QObject(&hub), hub_(hub) {}

CallsHubDetails::~CallsHubDetails() = default;

void CallsHubDetails::followCaptions() {
  hub_.watch(call::captions::captionsControllerProvider,
             [this](const std::shared_ptr<call::captions::CaptionsController>& controller) {
               // The old controller is disconnected before it is replaced, so at most one
               // connection forwards changed. On the first run the handle is empty and
               // disconnecting it does nothing.
               disconnect(captionsChanged_);
               captions_ = controller;
               if (captions_)
                 captionsChanged_ = connect(captions_.get(), &call::captions::CaptionsController::changed, this,
                                            &CallsHubDetails::changed);
               // Sent for a null controller too, so a pane showing a caption transcript learns
               // that it is gone.
               emit changed();
             });
}

// Only reads screenings_ and callTranscripts_ and starts no lookup, so it can be called again on
// every changed without causing requests.
CallDetail CallsHubDetails::detailOf(const QString& rowKey) const {
  const CallsHub* calls = hub_.hub();
  if (!calls) return {};
  const std::optional<CallRecord> found = calls->recordOf(rowKey);
  if (!found) return {};
  const CallRecord& r = *found;
  const std::optional<QString> ext = calls->myExtension();
  const CallParties& parties = hub_.parties();
  const CallRowActions& actions = *hub_.actions();
  const QString number = otherPartyNumber(r, ext);
  CallDetail d;
  // Named as its row is, so the pane and the list agree.
  d.label = callPartyLabel(r, number, textOf(QStringLiteral("app.history.unknown")),
                           [&parties](const QString& n) { return parties.knownName(n); });
  d.number = number.isEmpty() ? QString() : formatPhoneNumber(number);
  d.numberKey = r.direction == u"internal" ? QStringLiteral("app.nav.extension") : QStringLiteral("app.nav.number");
  d.direction = directionOf(r);
  d.talkTime = r.talkMs > 0 ? formatTalkTime(r.talkMs) : QString();
  static const QStringList outcomes{QStringLiteral("answered"),  QStringLiteral("no_answer"),
                                    QStringLiteral("busy"),      QStringLiteral("failed"),
                                    QStringLiteral("cancelled"), QStringLiteral("rejected")};
  QString outcome;
  // An outcome needs a listed disposition and a call that was not missed. A blocked call then
  // shows the blocked text in place of its disposition's own: "rejected" gives
  // app.history.disp.rejected, or app.blocklist.result_blocked when blocked.
  if (outcomes.contains(r.disposition) && !r.isMissed())
    outcome = textOf(r.isBlocked() ? QStringLiteral("app.blocklist.result_blocked")
                                   : QStringLiteral("app.history.disp.") + r.disposition);
  d.outcome = outcome;
  d.when = whenOf(r);
  // Trimming makes a summary of blanks the same as none, so the pane has one empty case to test.
  d.summary = r.summary.value_or(QString()).trimmed();
  d.codec = r.codec.value_or(QString()).trimmed();
  QString grade;
  if (r.mos)
    grade = *r.mos >= 4.3 ? QStringLiteral("good") : *r.mos < 3.6 ? QStringLiteral("poor") : QStringLiteral("fair");
  d.mosGrade = grade;
  d.mos = r.mos ? QString::number(*r.mos, 'f', 1) : QString();
  d.oneWayAudio = r.oneWayAudio;
  // The same test that CallsHubDialing::callBack makes before it dials, so the pane offers a call
  // back exactly where a call's row would start one.
  d.canCallBack = callBackNumber(r, ext).has_value();
  const QString colleague = parties.colleagueByExtension.value(number);
  d.colleagueId = number.isEmpty() ? QString() : colleague;
  const bool outside = !number.isEmpty() && r.direction != u"internal" && colleague.isEmpty();
  // A text to an outside number, while the user has a line to send from.
  d.textNumber = outside && parties.smsNumbers && !actions.smsSheet().isEmpty() ? number : QString();
  const QString contactId = outside ? parties.contactIds.value(number) : QString();
  d.canFavourite = !colleague.isEmpty() || !contactId.isEmpty();
  // A colleague is looked up among the favourite colleagues and anyone else by contact id. The
  // empty id is ruled out first, so a number without a contact is never a favourite.
  d.favourite = colleague.isEmpty() ? !contactId.isEmpty() && parties.favouriteContacts.contains(contactId)
                                    : parties.favouriteColleagues.contains(colleague);
  const auto route = parties.contactRoutes.constFind(number);
  d.contactRoute = outside && route != parties.contactRoutes.cend() ? *route : QString();
  d.canSaveContact = outside && route != parties.contactRoutes.cend() && route->isEmpty();
  d.canBlock = !number.isEmpty() && r.direction != u"internal";
  d.canJira = actions.jiraAvailable() && !r.isLocal();
  d.canDisposition = r.talkMs > 0 && r.queueWaitMs > 0 && !actions.dispositionSheet().isEmpty();
  const std::optional<ScreenedCall> screening =
      screenableRecord(rowKey) ? screenings_.value(r.id) : std::optional<ScreenedCall>();
  d.screeningId = screening ? screening->id : QString();
  // Transcripts are kept by server id, so a local record is not looked up at all.
  const std::optional<voicemail::TranscriptRecord> transcript =
      r.isLocal() ? std::nullopt : callTranscripts_.value(r.id);
  if (transcript) {
    const auto text = [](const QString& key, const QVariantMap& args) {
      const shell::ShellServices* app = shell::shellServices();
      return app ? app->text(key, 0, args) : key;
    };
    const QVariantList lines = voicemail::transcriptSheet(transcript, text, core::currentCaptionLanguageTag())
                                   .value(QStringLiteral("lines"))
                                   .toList();
    QHash<QString, int> seen;
    for (const QVariant& v : lines) {
      const QVariantMap line = v.toMap();
      const QString control = line.value(QStringLiteral("key")).toString();
      // The first part is an id unique within this transcript, the key with its running count; the
      // second is the bare key, which may repeat.
      d.transcript.append({control + u'#' + QString::number(seen[control]++), control,
                           line.value(QStringLiteral("text")).toString(),
                           line.value(QStringLiteral("heading")).toBool()});
    }
  }
  d.screeningDetail =
      screening ? screenedLinkSubtitle(*screening, [](const QString& key) { return textOf(key); }) : QString();
  for (const CallRecord& other : calls->serverItems()) {
    // Tested before appending, so the list ends at eight: with twelve matching calls the last four
    // are left out.
    if (d.related.size() >= 8) break;
    if (other.id == r.id || number.isEmpty() || otherPartyNumber(other, ext) != number) continue;
    d.related.append(RelatedCall{other.id, whenOf(other), directionOf(other),
                                 other.talkMs > 0 ? formatTalkTime(other.talkMs) : QString()});
  }
  // Captions are matched by number and start time, so a call without a number has none.
  const std::optional<call::captions::RecentTranscript> captions =
      captions_ && !number.isEmpty() ? findCaptionTranscript(captions_->recentTranscripts(), number, r.startTime)
                                     : std::nullopt;
  d.captionTranscript = captions ? captions->callId : QString();
  // This host has no on-device language model, so it never offers to summarise a call itself.
  constexpr bool kOnDeviceSummaries = false;
  d.onDeviceSummary = offersOnDeviceCallSummary(r, captions.has_value(), kOnDeviceSummaries);
  return d;
}

// Lets internal calls through as well as incoming ones; only outbound and local records are turned
// away. lookUpScreening, openScreening and detailOf share it, so a link is not shown for a call
// that was never asked about.
std::optional<CallRecord> CallsHubDetails::screenableRecord(const QString& rowKey) const {
  const CallsHub* calls = hub_.hub();
  if (!calls) return std::nullopt;
  std::optional<CallRecord> r = calls->recordOf(rowKey);
  // The assistant screens calls that reach the user; a device's own record has no server id.
  if (!r || r->isLocal() || r->direction == u"outbound") return std::nullopt;
  return r;
}

void CallsHubDetails::lookUpScreening(const QString& rowKey) {
  if (const std::optional<CallRecord> r = screenableRecord(rowKey)) askScreening(r->id);
}

void CallsHubDetails::askScreening(const QString& callId) {
  // Without a session it returns before any entry is stored, so the same call can still be asked
  // about after a sign-in.
  if (callId.isEmpty() || !hub_.userSession() || screenings_.contains(callId)) return;
  screenings_.insert(callId, std::nullopt);  // asked once; a failure keeps the link hidden
  // The request may finish after this object is destroyed; the pointer then reads null and the
  // result is dropped.
  QPointer<CallsHubDetails> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString callId, QPointer<CallsHubDetails> self) -> QCoro::Task<void> {
        QCoro::Task<std::optional<ScreenedCall>> finding = screenedCallOfCall(std::move(api), callId);
        const std::optional<ScreenedCall> found = co_await std::move(finding);
        // self is tested after the wait, not before, since the object can go away in between. With
        // nothing found the empty entry stays and no signal is sent.
        if (!self || !found) co_return;
        self->screenings_.insert(callId, found);
        emit self->changed();
      }(hub_.container().read(core::apiClientProvider), callId, self),
      QStringLiteral("[recents] screened call"));
}

// Unlike a screening, a transcript is also asked for on outbound calls.
void CallsHubDetails::lookUpTranscript(const QString& rowKey) {
  const CallsHub* calls = hub_.hub();
  if (!calls) return;
  const std::optional<CallRecord> r = calls->recordOf(rowKey);
  // A device's own record has no server id, so no transcript.
  if (!r || r->isLocal() || r->id.isEmpty() || !hub_.userSession() || callTranscripts_.contains(r->id)) return;
  callTranscripts_.insert(r->id, std::nullopt);  // asked once; a failure keeps the section hidden
  QPointer<CallsHubDetails> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString callId, QPointer<CallsHubDetails> self) -> QCoro::Task<void> {
        // api stays a parameter of the coroutine, so the client lives until the answer is in.
        QCoro::Task<std::optional<voicemail::TranscriptRecord>> reading =
            api->group<voicemail::TranscriptsApi>().callTranscript(callId);
        const std::optional<voicemail::TranscriptRecord> found = co_await std::move(reading);
        if (!self || !found) co_return;
        self->callTranscripts_.insert(callId, found);
        emit self->changed();
      }(hub_.container().read(core::apiClientProvider), r->id, self),
      QStringLiteral("[recents] call transcript"));
}

// Opens only a screening already found: before the answer arrives, or when there is none, nothing
// happens. The key is tried as a call's row first and then as a voice message's.
void CallsHubDetails::openScreening(const QString& rowKey) {
  QString callId;
  if (const std::optional<CallRecord> r = screenableRecord(rowKey))
    callId = r->id;
  else if (const VoicemailMessage* m = hub_.voicemail()->messageOf(rowKey); m && m->callId)
    callId = *m->callId;
  const std::optional<ScreenedCall> screening = callId.isEmpty() ? std::nullopt : screenings_.value(callId);
  const QString route = screening ? screenedCallRoute(screening->id) : QString();
  if (shell::ShellServices* app = shell::shellServices(); app && !route.isEmpty()) app->router().push(route);
}

}  // namespace tarn::recents
