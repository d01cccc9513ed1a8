// The calls hub's detail pane of a call and the rows' keys, days and hiding.
#include "app/recents/calls_hub_parts.h"
#include "app/recents/calls_hub_state.h"

#include "app/call/phone/call_services.h"
#include "app/call/public/audio_playback.h"
#include "app/call/public/captions.h"
#include "app/chat/public/hub_sources.h"
#include "app/contacts/public/colleague_actions.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/history/dial_helpers.h"
#include "app/core/l10n/day_labels.h"
#include "app/core/l10n/locales.h"
#include "app/core/numbers/number_format.h"
#include "app/core/state/permission_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/router/router.h"
#include "app/recents/public/jira_issues.h"
#include "app/registry/feature_registry.h"
#include "app/registry/shell_services.h"
#include "app/types/enums/enum_traits.h"
#include "app/voicemail/public/recordings.h"
#include "app/voicemail/public/voicemail_playback.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtCore/QVariantList>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tarn::recents {

namespace {

// A call detail row's title: the day by calendar days, ", ", the time of day in the locale's clock.
QString whenOf(const CallRecord& r) {
  // Both days are taken in local time, so the label follows the user's calendar: at UTC+2 a call
  // started at 23:30 UTC on Monday belongs to Tuesday, as it was 01:30 there.
  const QDate today = platform::systemClock().now().toLocalTime().date();
  return core::relativeDayLabel(r.startTime.toLocalTime().date(), today, textOf) + QStringLiteral(", ") +
         core::formatClockTime(r.startTime);
}

// The missed test comes first, so a missed call reads as missed whatever its direction. A
// direction other than outbound or internal, an empty one too, falls through to incoming.
QString directionOf(const CallRecord& r) {
  if (r.isMissed()) return textOf(QStringLiteral("app.history.missed"));
  if (r.direction == u"outbound") return textOf(QStringLiteral("app.history.out"));
  if (r.direction == u"internal") return textOf(QStringLiteral("app.history.internal"));
  return textOf(QStringLiteral("app.history.in"));
}
}  // namespace

// Puts the pane's fields together from the call's record and the lookups this object already
// holds. Without a hub, or for a key that has no record, the result is a default CallDetail, so
// callers need no check beforehand.
CallDetail CallsHubState::detailOf(const QString& rowKey) const {
  if (!hub_) return {};
  const std::optional<CallRecord> found = hub_->recordOf(rowKey);
  if (!found) return {};
  // Refers into the local optional, so it stays valid until the return.
  const CallRecord& r = *found;
  const std::optional<QString> ext = hub_->myExtension();
  const QString number = otherPartyNumber(r, ext);
  CallDetail d;
  // Named as its row is, so the pane and the list agree.
  d.label = callPartyLabel(r, number, textOf(QStringLiteral("app.history.unknown")),
                           [this](const QString& n) { return knownName(names_, vmTeam_, n); });
  d.number = number.isEmpty() ? QString() : formatPhoneNumber(number);
  // This is a text key, not translated text as direction and outcome are.
  d.numberKey = r.direction == u"internal" ? QStringLiteral("app.nav.extension") : QStringLiteral("app.nav.number");
  d.direction = directionOf(r);
  d.talkTime = r.talkMs > 0 ? formatTalkTime(r.talkMs) : QString();
  static const QStringList outcomes{QStringLiteral("answered"),  QStringLiteral("no_answer"),
                                    QStringLiteral("busy"),      QStringLiteral("failed"),
                                    QStringLiteral("cancelled"), QStringLiteral("rejected")};
  QString outcome;
  // The disposition becomes part of a text key, so only the listed values get that far; an
  // unlisted one leaves the outcome empty instead of showing a raw key. A missed call gets none,
  // since its direction already says so.
  if (outcomes.contains(r.disposition) && !r.isMissed())
    outcome = textOf(r.isBlocked() ? QStringLiteral("app.blocklist.result_blocked")
                                   : QStringLiteral("app.history.disp.") + r.disposition);
  d.outcome = outcome;
  d.when = whenOf(r);
  d.summary = r.summary.value_or(QString()).trimmed();
  d.codec = r.codec.value_or(QString()).trimmed();
  QString grade;
  // The grade comes from the unrounded score and both limits belong to the better side: 4.3 is
  // good, 3.6 is fair, 3.5 is poor. Without a score the grade and the number both stay empty.
  if (r.mos)
    grade = *r.mos >= 4.3 ? QStringLiteral("good") : *r.mos < 3.6 ? QStringLiteral("poor") : QStringLiteral("fair");
  d.mosGrade = grade;
  d.mos = r.mos ? QString::number(*r.mos, 'f', 1) : QString();
  d.oneWayAudio = r.oneWayAudio;
  d.canCallBack = callBackNumber(r, ext).has_value();
  const QString colleague = colleagueByExtension_.value(number);
  d.colleagueId = number.isEmpty() ? QString() : colleague;
  // Outside means a known number, not an internal call and not a colleague's extension. The text,
  // contact and favourite fields below rest on it, so a colleague is never also treated as a
  // contact.
  const bool outside = !number.isEmpty() && r.direction != u"internal" && colleague.isEmpty();
  // A text to an outside number, while the user has a line to send from.
  d.textNumber = outside && smsNumbers_ && !smsSheet().isEmpty() ? number : QString();
  const QString contactId = outside ? contactIds_.value(number) : QString();
  d.canFavourite = !colleague.isEmpty() || !contactId.isEmpty();
  d.favourite = colleague.isEmpty() ? !contactId.isEmpty() && favouriteContacts_.contains(contactId)
                                    : favouriteColleagues_.contains(colleague);
  // Three cases: no entry for the number offers neither a link nor saving, an entry with an empty
  // route offers saving, and an entry with a route links to the contact.
  const auto route = contactRoutes_.constFind(number);
  d.contactRoute = outside && route != contactRoutes_.cend() ? *route : QString();
  d.canSaveContact = outside && route != contactRoutes_.cend() && route->isEmpty();
  d.canBlock = !number.isEmpty() && r.direction != u"internal";
  d.canJira = jiraAvailable_ && !r.isLocal();
  // Needs both talk time and time spent waiting in a queue, so a queued call that was never talked
  // on is not offered a disposition.
  d.canDisposition = r.talkMs > 0 && r.queueWaitMs > 0 && !dispositionSheet().isEmpty();
  // A missing entry and an entry without a result both come out as none, so the link shows only
  // once a screening is known.
  const std::optional<ScreenedCall> screening =
      screenableRecord(rowKey) ? screenings_.value(r.id) : std::optional<ScreenedCall>();
  d.screeningId = screening ? screening->id : QString();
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
    // Counts how often each key has come up, so that lines sharing a key still get distinct ids:
    // two lines keyed "a" become "a#0" and "a#1".
    QHash<QString, int> seen;
    for (const QVariant& v : lines) {
      const QVariantMap line = v.toMap();
      const QString control = line.value(QStringLiteral("key")).toString();
      d.transcript.append({control + u'#' + QString::number(seen[control]++), control,
                           line.value(QStringLiteral("text")).toString(),
                           line.value(QStringLiteral("heading")).toBool()});
    }
  }
  d.screeningDetail =
      screening ? screenedLinkSubtitle(*screening, [](const QString& key) { return textOf(key); }) : QString();
  // Takes the first eight other calls with the same number, in the order of serverItems. With no
  // number nothing is related; otherwise calls without a number would all match one another.
  for (const CallRecord& other : hub_->serverItems()) {
    if (d.related.size() >= 8) break;
    if (other.id == r.id || number.isEmpty() || otherPartyNumber(other, ext) != number) continue;
    d.related.append(RelatedCall{other.id, whenOf(other), directionOf(other),
                                 other.talkMs > 0 ? formatTalkTime(other.talkMs) : QString()});
  }
  const std::optional<call::captions::RecentTranscript> captions =
      captions_ && !number.isEmpty() ? findCaptionTranscript(captions_->recentTranscripts(), number, r.startTime)
                                     : std::nullopt;
  d.captionTranscript = captions ? captions->callId : QString();
  // This host has no on-device language model, so it never offers to summarise a call itself.
  constexpr bool kOnDeviceSummaries = false;
  d.onDeviceSummary = offersOnDeviceCallSummary(r, captions.has_value(), kOnDeviceSummaries);
  return d;
}

QString CallsHubState::firstRowKey() const {
  return hub_ && hub_->rows().size() > 0 ? hub_->rows().at(0).key : QString();
}

// An index out of range, negative ones included, gives an empty key instead of reading past the
// rows.
QString CallsHubState::rowKeyAt(int index) const {
  return hub_ && index >= 0 && index < hub_->rows().size() ? hub_->rows().at(index).key : QString();
}

// Copies the number as recorded, not the formatted one the pane shows. True only when something
// was put on the clipboard, so a caller can confirm the copy.
bool CallsHubState::copyNumber(const QString& rowKey) const {
  const std::optional<CallRecord> r = hub_ ? hub_->recordOf(rowKey) : std::nullopt;
  const QString number = r ? otherPartyNumber(*r, hub_->myExtension()) : QString();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (number.isEmpty() || !clipboard) return false;
  clipboard->setText(number);
  return true;
}

QString CallsHubState::dayLabel(const QString& isoDate) const {
  const QDate day = QDate::fromString(isoDate, Qt::ISODate);
  const QDate today = core::nowFor(*this).date();
  const shell::ShellServices* app = shell::shellServices();
  const auto text = [app](const char* key) {
    // Without shell services the key itself stands in for the text.
    return app ? app->text(QString::fromLatin1(key)) : QString::fromLatin1(key);
  };
  if (day == today) return text("app.history.today");
  if (day == today.addDays(-1)) return text("app.history.yesterday");
  // The year shows only when it differs from today's: on 3 March 2025, 2025-02-10 gives "Mon 10
  // Feb" and 2024-12-31 gives "31 Dec 2024". On 1 January the day before still reads as yesterday,
  // because that test runs first.
  return QLocale().toString(day,
                            day.year() == today.year() ? QStringLiteral("ddd d MMM") : QStringLiteral("d MMM yyyy"));
}

void CallsHubState::hide(const QString& rowKey) {
  if (hub_) hub_->hide(rowKey);
}

void CallsHubState::hapticTick() {
  // Both the provider's object and its impact function may be unset; then the tick is skipped.
  const std::shared_ptr<call::Haptics> haptics = container().read(call::hapticsProvider);
  if (haptics && haptics->impact) haptics->impact();
}

// Takes the same row key that was given to hide.
void CallsHubState::undoHide(const QString& rowKey) {
  if (hub_) hub_->unhide(rowKey);
}

}  // namespace tarn::recents
