/*
 * Talks to the voicemail REST routes and turns the replies into what the voicemail screens show.
 * The API methods build a request, wait for it and decode the reply; the free functions on top of
 * them join pages, pick the user's own mailbox, count new messages and choose texts and file
 * names. Failures differ by layer: the API methods let HTTP exceptions through, the paged fetches
 * and the transcript read give ApiFailure, and calls wrapped in runMailboxCall give MailboxError,
 * whose code the error-text functions read.
 */
#include "app/voicemail/public/voicemail.h"

#include "app/core/http/my_devices_api.h"
#include "app/core/numbers/number_format.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"
#include "app/types/enums/date_time.h"
#include "app/voicemail/record_fields.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <algorithm>

namespace tarn::voicemail {

namespace {

core::ApiPath messagePath(const QString& id) { return core::ApiPath(QStringLiteral("voicemail/messages")).id(id); }
core::ApiPath mailboxPath(const QString& id) { return core::ApiPath(QStringLiteral("voicemail/mailboxes")).id(id); }

}  // namespace

MailboxError MailboxError::from(const platform::HttpException& failure) {
  MailboxError e;
  // With no response there is no status to read: the code stays absent and both flags false, so
  // the text functions below fall back to their general failure text.
  if (!failure.response) return e;
  e.stale = failure.response->statusCode == 412;
  e.forbidden = failure.response->statusCode == 403;
  e.code = core::problemCode(*failure.response);
  return e;
}

// Goes by the server's code alone. Another exception type, a failure without a code and a code
// that is not in the table all give the same general text; the stale and forbidden flags are not
// read here.
QString pinErrorText(const std::exception_ptr& failure) {
  const auto* e = platform::errorAs<MailboxError>(failure);
  if (!e) return QStringLiteral("vm.settings.pin.failed");
  static const QHash<QString, QString> texts{
      {QStringLiteral("VELK-VM-PIN-WEAK"), QStringLiteral("vm.settings.pin.weak")},
      {QStringLiteral("VELK-VM-PIN-WRONG"), QStringLiteral("vm.settings.pin.wrong")},
      {QStringLiteral("VELK-VM-PIN-THROTTLED"), QStringLiteral("vm.settings.pin.throttled")},
      {QStringLiteral("VELK-VM-MAILBOX-LOCKED"), QStringLiteral("vm.settings.pin.locked")}};
  return texts.value(e->code.value_or(QString()), QStringLiteral("vm.settings.pin.failed"));
}

QString settingsErrorText(const std::exception_ptr& failure) {
  const auto* e = platform::errorAs<MailboxError>(failure);
  // Stale is tested before the code, so a 412 gives the stale text whatever code came with it.
  if (e && e->stale) return QStringLiteral("vm.settings.stale");
  if (e) {
    static const QHash<QString, QString> texts{
        {QStringLiteral("VELK-VM-SETTINGS-INVALID"), QStringLiteral("vm.settings.email.bad")},
        {QStringLiteral("VELK-VM-EMAIL-NO-ADDRESS"), QStringLiteral("vm.settings.email.no_address")},
        {QStringLiteral("VELK-VM-EMAIL-NOT-CONFIGURED"), QStringLiteral("vm.settings.email.not_configured")}};
    return texts.value(e->code.value_or(QString()), QStringLiteral("vm.settings.save_failed"));
  }
  return QStringLiteral("vm.settings.save_failed");
}

QCoro::Task<QList<VoicemailBox>> VoicemailApi::listMailboxes() const {
  QCoro::Task<core::CursorPage<VoicemailBox>> reading = listMailboxPage(std::nullopt);
  // Drops the page's cursor, so a caller cannot tell that more mailboxes exist; fetchMailboxes is
  // the one that follows cursors.
  co_return (co_await std::move(reading)).items;
}

QCoro::Task<core::CursorPage<VoicemailBox>> VoicemailApi::listMailboxPage(std::optional<QString> cursor) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("voicemail/mailboxes")),
              {{QStringLiteral("cursor"), std::move(cursor)}, {QStringLiteral("limit"), QStringLiteral("200")}});
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<VoicemailBox>::fromJson(objectOf(reply));
}

QCoro::Task<core::CursorPage<VoicemailBox>> VoicemailApi::listShared(std::optional<QString> cursor) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("voicemail/shared-mailboxes")),
              {{QStringLiteral("cursor"), std::move(cursor)}, {QStringLiteral("limit"), QStringLiteral("200")}});
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<VoicemailBox>::fromJson(objectOf(reply));
}

QCoro::Task<VoicemailMessage> VoicemailApi::claim(QString messageId) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), messagePath(messageId).seg(QStringLiteral("claim"))));
  const platform::Response reply = co_await std::move(sending);
  co_return VoicemailMessage::fromJson(objectOf(reply));
}

QCoro::Task<VoicemailMessage> VoicemailApi::release(QString messageId) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), messagePath(messageId).seg(QStringLiteral("release"))));
  const platform::Response reply = co_await std::move(sending);
  co_return VoicemailMessage::fromJson(objectOf(reply));
}

QCoro::Task<VoicemailBox> VoicemailApi::getMailbox(QString mailboxId) const {
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), mailboxPath(mailboxId)));
  const platform::Response reply = co_await std::move(sending);
  co_return VoicemailBox::fromJson(objectOf(reply));
}

// The version is the one the caller last read. If the mailbox has changed since, If-Match makes
// the server answer 412, which runMailboxCall reports as stale. The returned box carries the
// version to use for the next change.
QCoro::Task<VoicemailBox> VoicemailApi::patchMailbox(QString mailboxId, MailboxPatch patch, qint64 version) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("PATCH"), mailboxPath(mailboxId), {}, platform::RequestBody(patch.toJson()),
                   {{QStringLiteral("If-Match"), core::versionTag(version)}}));
  const platform::Response reply = co_await std::move(sending);
  co_return VoicemailBox::fromJson(objectOf(reply));
}

QCoro::Task<void> VoicemailApi::setPin(QString mailboxId, PinChangeRequest request) const {
  platform::RequestOptions options = compose(QStringLiteral("PUT"), mailboxPath(mailboxId).seg(QStringLiteral("pin")),
                                             {}, platform::RequestBody(request.toJson()));
  options.responseType = platform::ResponseType::bytes;  // any body is ignored
  QCoro::Task<platform::Response> sending = send(std::move(options));
  co_await std::move(sending);
}

QCoro::Task<VoicemailBox> VoicemailApi::createMailbox(MailboxCreateRequest request) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("voicemail/mailboxes")), {},
                   platform::RequestBody(request.toJson())));
  const platform::Response reply = co_await std::move(sending);
  co_return VoicemailBox::fromJson(objectOf(reply));
}

QCoro::Task<core::CursorPage<MailboxMember>> VoicemailApi::listMembers(QString mailboxId,
                                                                       std::optional<QString> cursor) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), mailboxPath(mailboxId).seg(QStringLiteral("members")),
                   {{QStringLiteral("cursor"), std::move(cursor)}, {QStringLiteral("limit"), QStringLiteral("200")}}));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<MailboxMember>::fromJson(objectOf(reply));
}

QCoro::Task<QList<Greeting>> VoicemailApi::listGreetings(QString mailboxId) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), mailboxPath(mailboxId).seg(QStringLiteral("greetings"))));
  const platform::Response reply = co_await std::move(sending);
  // Keeps only the items of the paged reply; a further cursor is not followed.
  co_return core::CursorPage<Greeting>::fromJson(objectOf(reply)).items;
}

QCoro::Task<QByteArray> VoicemailApi::getGreeting(QString mailboxId, QString kind) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), mailboxPath(mailboxId).seg(QStringLiteral("greetings")).id(kind));
  // The reply is audio and not JSON, so it is taken as raw bytes; the cap keeps one reply from
  // filling memory.
  request.responseType = platform::ResponseType::bytes;
  request.maxResponseBytes = kVoicemailAudioMaxBytes;
  QCoro::Task<platform::Response> sending = send(std::move(request));
  co_return (co_await std::move(sending)).bytes;
}

QCoro::Task<Greeting> VoicemailApi::putGreeting(QString mailboxId, QString kind, QByteArray wav) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("PUT"), mailboxPath(mailboxId).seg(QStringLiteral("greetings")).id(kind), {},
                   platform::RequestBody::bytes(wav)));
  const platform::Response reply = co_await std::move(sending);
  co_return Greeting::fromJson(objectOf(reply));
}

QCoro::Task<void> VoicemailApi::deleteGreeting(QString mailboxId, QString kind) const {
  platform::RequestOptions request =
      compose(QStringLiteral("DELETE"), mailboxPath(mailboxId).seg(QStringLiteral("greetings")).id(kind));
  // The body is not used, so it is taken as raw bytes and need not be JSON.
  request.responseType = platform::ResponseType::bytes;
  QCoro::Task<platform::Response> sending = send(std::move(request));
  co_await std::move(sending);
}

namespace {

// Pages of a cursor list until none is left, at most `rounds`; an empty cursor ends it too.
template <typename T>
QCoro::Task<QList<T>> allPages(std::function<QCoro::Task<core::CursorPage<T>>(std::optional<QString>)> read,
                               int rounds) {
  // Items keep the server's order. Duplicates are not removed, so an item sent on two pages
  // appears twice.
  QList<T> out;
  std::optional<QString> cursor;
  // The bound ends the loop even if the server keeps sending cursors. Reaching it is not an error:
  // the pages read so far are returned. A failure in a later round, by contrast, loses them all.
  for (int i = 0; i < rounds; ++i) {
    QCoro::Task<core::CursorPage<T>> reading = read(cursor);
    core::CursorPage<T> page = co_await std::move(reading);
    out.append(std::move(page.items));
    cursor = page.nextCursor;
    if (!cursor || cursor->isEmpty()) break;
  }
  co_return out;
}

}  // namespace

QCoro::Task<QList<VoicemailBox>> fetchMailboxes(std::shared_ptr<core::ApiClient> api) {
  const VoicemailApi& vm = api->group<VoicemailApi>();
  // The whole walk runs inside one runApiCall, so a failure on a later page is reported like one
  // on the first. With 100 rounds of 200 it gathers at most 20000 mailboxes, if the server keeps
  // to the limit.
  return core::runApiCall<QList<VoicemailBox>>([&vm]() {
    return allPages<VoicemailBox>([&vm](std::optional<QString> c) { return vm.listMailboxPage(std::move(c)); },
                                  kMailboxPagesMax);
  });
}

QCoro::Task<QList<VoicemailBox>> fetchSharedMailboxes(std::shared_ptr<core::ApiClient> api) {
  const VoicemailApi& vm = api->group<VoicemailApi>();
  return core::runApiCall<QList<VoicemailBox>>([&vm]() {
    return allPages<VoicemailBox>([&vm](std::optional<QString> c) { return vm.listShared(std::move(c)); }, 20);
  });
}

QCoro::Task<QList<MailboxMember>> fetchMailboxMembers(std::shared_ptr<core::ApiClient> api, QString mailboxId) {
  const VoicemailApi& vm = api->group<VoicemailApi>();
  // The id is captured by value, because this function is no coroutine and may have returned while
  // later pages are still being read; a reference to its parameter would dangle.
  return core::runApiCall<QList<MailboxMember>>([&vm, mailboxId]() {
    return allPages<MailboxMember>(
        [&vm, mailboxId](std::optional<QString> c) { return vm.listMembers(mailboxId, std::move(c)); }, 20);
  });
}

// Shared mailboxes come from their own list only. The full list is filtered down to the user's
// personal ones, so a shared mailbox that is in both is not shown twice.
QList<VoicemailBox> listedMailboxes(const QList<VoicemailBox>& all, const QList<VoicemailBox>& shared,
                                    const QString& userId) {
  const auto byNumber = [](const VoicemailBox& a, const VoicemailBox& b) {
    return a.extensionNumber < b.extensionNumber;  // code units: "100" before "99"
  };
  QList<VoicemailBox> own;
  for (const VoicemailBox& b : all)
    if (b.isPersonalOf(userId)) own.append(b);
  // Stable, so mailboxes with the same extension number stay in the server's order. Sorting the
  // two lists apart keeps the personal ones first whatever their numbers.
  std::stable_sort(own.begin(), own.end(), byNumber);
  QList<VoicemailBox> others = shared;
  std::stable_sort(others.begin(), others.end(), byNumber);
  return own + others;
}

QCoro::Task<QList<VoicemailBox>> loadListedMailboxes(std::shared_ptr<core::ApiClient> api, QString userId) {
  // A failure of this read goes to the caller; only the shared list below may be missing.
  QCoro::Task<QList<VoicemailBox>> listing = fetchMailboxes(api);
  const QList<VoicemailBox> all = co_await std::move(listing);
  QList<VoicemailBox> shared;
  try {
    QCoro::Task<QList<VoicemailBox>> sharing = fetchSharedMailboxes(api);
    shared = co_await std::move(sharing);
  } catch (const core::ApiFailure&) {
    shared.clear();  // the personal mailboxes still show
  }
  co_return listedMailboxes(all, shared, userId);
}

// Reads the same route as fetchTranscript, but keeps the whole record and reports transport
// failures as ApiFailure, where that method keeps just the status and the texts.
QCoro::Task<std::optional<TranscriptRecord>> fetchVoicemailTranscript(std::shared_ptr<core::ApiClient> api,
                                                                      QString messageId) {
  const VoicemailApi& vm = api->group<VoicemailApi>();
  std::optional<platform::Response> reply;
  std::optional<core::ApiFailure> failure;
  try {
    QCoro::Task<platform::Response> sending =
        vm.send(vm.compose(QStringLiteral("GET"), messagePath(messageId).seg(QStringLiteral("transcript"))));
    reply = co_await std::move(sending);
  } catch (const platform::HttpException& e) {
    // A failure with no response must not pass for a 404, or a lost connection would read as a
    // message that has no transcript yet.
    if (!e.response || e.response->statusCode != 404) failure = core::ApiFailure::from(e);
  }
  if (failure) throw *failure;
  if (!reply) co_return std::nullopt;  // none yet
  co_return TranscriptRecord::fromJson(core::RestGroup::objectOf(*reply));
}

// There are three outcomes: no record gives one line saying so, a done record gives the summary
// part and then the words, and another status gives one state line. Panel text and the offer of a
// summary are filled in only for a done record.
QVariantMap transcriptSheet(const std::optional<TranscriptRecord>& record, const TextLookup& text,
                            const QString& language) {
  QVariantList lines;
  QStringList panel;
  bool offerSummary = false;
  const auto line = [&lines](const QString& key, const QString& value, bool heading = false) {
    lines.append(QVariantMap{
        {QStringLiteral("key"), key}, {QStringLiteral("text"), value}, {QStringLiteral("heading"), heading}});
  };
  const auto speaker = [&text](const QString& who) {
    if (who == u"caller" || who == u"callee") return text(QStringLiteral("app.vm.speaker.") + who, {});
    return text(QStringLiteral("app.vm.speaker.speaker"), {});
  };
  if (!record) {
    line(QStringLiteral("transcript-none"), text(QStringLiteral("app.vm.transcript_none"), {}));
  } else if (record->status == u"done") {
    // A summary of blanks only counts as none, so no heading stands over an empty line.
    const bool hasSummary = record->summary && !record->summary->trimmed().isEmpty();
    if (hasSummary) {
      line(QStringLiteral("transcript-summary-heading"), text(QStringLiteral("app.vm.summary"), {}), true);
      line(QStringLiteral("transcript-summary"), *record->summary);
      // Action items are shown only together with a summary.
      if (!record->actionItems.isEmpty()) {
        line(QStringLiteral("transcript-items-heading"), text(QStringLiteral("app.vm.action_items"), {}), true);
        for (const ActionItem& item : record->actionItems) {
          QString owner = item.owner.value_or(QString());
          // Only the two known roles are translated. Another owner, such as a person's name, is
          // shown as sent; speaker() would turn it into the general label.
          if (owner == u"caller" || owner == u"callee") owner = speaker(owner);
          line(QStringLiteral("transcript-item"),
               QStringLiteral("\u2022 ") + item.text +
                   (owner.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(owner)));
        }
      }
      line(QStringLiteral("transcript-ai-notice"), text(QStringLiteral("app.vm.ai_notice"), {}));
    } else if (record->summaryStatus == u"pending") {
      line(QStringLiteral("transcript-summary-pending"), text(QStringLiteral("app.vm.summary_pending"), {}));
    }
    line(QStringLiteral("transcript-words"), text(QStringLiteral("app.vm.words"), {}), true);
    for (const TranscriptSegment& s : record->segments) {
      // Minutes are not split into hours, and seconds are padded to two digits: 65400 ms gives
      // 1:05 and 3725000 ms gives 62:05. Speaker and words go in with one arg call, so a %4 inside
      // the speaker's label is not replaced by the words.
      line(QStringLiteral("transcript-segment"), QStringLiteral("%1:%2  %3: %4")
                                                     .arg(s.startMs / 60000)
                                                     .arg((s.startMs / 1000) % 60, 2, 10, QLatin1Char('0'))
                                                     .arg(speaker(s.speaker), s.text));
      panel.append(speaker(s.speaker) + QStringLiteral(": ") + s.text);
    }
    // A pending summary blocks the offer, since the server's own may still arrive. With another
    // summary status and no summary text, the offer is made.
    offerSummary = !hasSummary && record->summaryStatus != u"pending";
  } else {
    // An unknown status falls through to pending, so a state this code does not know reads as
    // still running and not as a failure.
    const QString key = record->status == u"failed"    ? QStringLiteral("app.vm.transcript_failed")
                        : record->status == u"skipped" ? QStringLiteral("app.vm.transcript_skipped")
                                                       : QStringLiteral("app.vm.transcript_pending");
    line(QStringLiteral("transcript-state"), text(key, {}));
  }
  return {{QStringLiteral("title"), text(QStringLiteral("app.vm.transcript_title"), {})},
          {QStringLiteral("lines"), lines},
          {QStringLiteral("panelText"), panel.join(u'\n')},
          {QStringLiteral("offerSummary"), offerSummary},
          {QStringLiteral("language"), language}};
}

QCoro::Task<QString> currentUserId(std::shared_ptr<core::ApiClient> api) {
  const VoicemailApi& vm = api->group<VoicemailApi>();
  QCoro::Task<platform::Response> sending =
      vm.send(vm.compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me"))));
  const platform::Response reply = co_await std::move(sending);
  // A temporary object here lives to the end of the full expression, which is long enough for
  // Fields: it keeps only a reference, and text() returns a value of its own. A profile without
  // user_id throws DecodeError.
  co_return Fields(core::RestGroup::objectOf(reply), "MeProfile").text("user_id");
}

bool isGreetingWav(const QByteArray& bytes) {
  // Both bounds are inclusive: 45 and 5242880 bytes pass. Only the two tags are compared; bytes 4
  // to 7 and those after byte 11 are not looked at, so a match does not prove that the audio can
  // be played.
  return bytes.size() >= 45 && bytes.size() <= 5 * 1024 * 1024 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
}

QString safeFileName(const QString& name) {
  // Cuts at both kinds of slash on every platform: C:\tmp\a.wav gives a.wav. A name that ends in a
  // slash has an empty last piece and becomes "file".
  QString out = name.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
  for (QChar& c : out)
    if (c.unicode() < 0x20 || QStringView(u":*?\"<>|").contains(c)) c = u'_';
  out = out.trimmed();
  // Tested after trimming, since blanks around the dots would otherwise hide the two names that
  // stand for folders.
  if (out.isEmpty() || out == u"." || out == u"..") return QStringLiteral("file");
  constexpr int kMax = 120;
  if (out.size() <= kMax) return out;
  const qsizetype dot = out.lastIndexOf(u'.');
  // The dot counts toward the ten, so the longest extension kept is a dot and nine characters. A
  // dot at the very start does not begin an extension. A 130-character name ending in .wav keeps
  // its first 116 characters plus .wav, 120 in all.
  const QString extension = dot > 0 && out.size() - dot <= 10 ? out.mid(dot) : QString();
  return out.left(kMax - extension.size()) + extension;
}

QString voicemailExportName(const VoicemailMessage& m, const QString& extension) {
  QString number;
  // Keeps ASCII letters, digits and plus signs, so the number can stand in a file name: +1 (555)
  // 010-2000 gives +15550102000. The test against 128 drops letters and digits of other scripts.
  for (const QChar c : m.callerNumber)
    if ((c.isLetterOrNumber() && c.unicode() < 128) || c == u'+') number += c;
  if (number.isEmpty()) number = QStringLiteral("unknown");
  const QDateTime at = m.receivedAt.toUTC();
  // One arg call fills all four places, so text put into one place is not searched for the marker
  // of another. The extension goes in as given.
  return QStringLiteral("voicemail-%1-%2-%3.%4")
      .arg(number, at.toString(QStringLiteral("yyyyMMdd")), at.toString(QStringLiteral("HHmm")), extension);
}

QCoro::Task<QList<VoicemailMessage>> VoicemailApi::listMessages(QString mailboxId) const {
  // Neither folder nor cursor is given, so this is the first page across all folders, with no sign
  // of whether more follow.
  QCoro::Task<core::CursorPage<VoicemailMessage>> reading = listMessagePage(std::move(mailboxId), {}, {});
  co_return (co_await std::move(reading)).items;
}

QCoro::Task<core::CursorPage<VoicemailMessage>> VoicemailApi::listMessagePage(QString mailboxId,
                                                                              std::optional<QString> folder,
                                                                              std::optional<QString> cursor) const {
  const std::optional<QString> filter =
      folder ? std::optional<QString>(QStringLiteral("folder:eq:") + *folder) : std::nullopt;
  platform::RequestOptions request =
      compose(QStringLiteral("GET"),
              core::ApiPath(QStringLiteral("voicemail/mailboxes")).id(mailboxId).seg(QStringLiteral("messages")),
              {{QStringLiteral("cursor"), std::move(cursor)},
               {QStringLiteral("filter"), filter},
               {QStringLiteral("limit"), QStringLiteral("50")}});
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<VoicemailMessage>::fromJson(objectOf(reply));
}

QCoro::Task<VoicemailMessage> VoicemailApi::moveToFolder(QString messageId, QString folder) const {
  // The body holds only the folder, and no If-Match goes with it, so unlike patchMailbox the move
  // is not tied to a version the caller has read.
  platform::RequestOptions request = compose(QStringLiteral("PATCH"), messagePath(messageId), {},
                                             platform::RequestBody(QJsonObject{{QStringLiteral("folder"), folder}}));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return VoicemailMessage::fromJson(objectOf(reply));
}

QCoro::Task<void> VoicemailApi::deleteMessage(QString messageId) const {
  platform::RequestOptions request = compose(QStringLiteral("DELETE"), messagePath(messageId));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  co_await std::move(sending);
}

QCoro::Task<QByteArray> VoicemailApi::getAudio(QString messageId) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), messagePath(messageId).seg(QStringLiteral("audio")));
  // The same cap applies as for greetings. Only the bytes are returned, so a caller has to tell
  // the audio format from them.
  request.responseType = platform::ResponseType::bytes;
  request.maxResponseBytes = kVoicemailAudioMaxBytes;
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return reply.bytes;
}

QCoro::Task<std::optional<VoicemailTranscript>> VoicemailApi::fetchTranscript(QString messageId) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), messagePath(messageId).seg(QStringLiteral("transcript")));
  std::optional<platform::Response> reply;
  bool missing = false;
  try {
    QCoro::Task<platform::Response> sending = send(std::move(request));
    reply = co_await std::move(sending);
  } catch (const platform::HttpException& e) {
    // Only a 404 means no transcript yet. No response, or another status, goes on to the caller as
    // the same HttpException and not as an ApiFailure.
    if (!e.response || e.response->statusCode != 404) throw;
    missing = true;
  }
  if (missing) co_return std::nullopt;
  const QJsonObject o = objectOf(*reply);
  VoicemailTranscript t;
  // Read leniently: a missing or wrongly typed status, list or segment gives an empty value and no
  // error.
  t.status = o.value(QStringLiteral("status")).toString();
  for (const QJsonValue& s : o.value(QStringLiteral("segments")).toArray()) {
    const QString text = s.toObject().value(QStringLiteral("text")).toString();
    if (!text.isEmpty()) t.texts.append(text);
  }
  co_return t;
}

std::optional<QString> voicemailSnippet(const QStringList& texts) {
  QStringList kept;
  for (const QString& t : texts)
    if (const QString trimmed = t.trimmed(); !trimmed.isEmpty()) kept.append(trimmed);
  // simplified() also turns line breaks and tabs inside a text into single spaces, so the row
  // stays one line.
  const QString joined = kept.join(u' ').simplified();
  if (joined.isEmpty()) return std::nullopt;
  constexpr int kLength = 70;
  if (joined.size() <= kLength) return joined;
  QString cut = joined.left(kLength);
  // Cuts at a word's end when that keeps more than half: with the last space at index 62, the
  // result is 62 characters and the ellipsis. A space at index 35 or lower is ignored and the text
  // is cut at 70, so the line can reach 71 characters with the ellipsis.
  if (const qsizetype space = cut.lastIndexOf(u' '); space > 35) cut.truncate(space);
  return cut.trimmed() + QStringLiteral("\u2026");
}

QCoro::Task<OwnVoicemail> fetchOwnVoicemail(std::shared_ptr<core::ApiClient> api, QString userId) {
  const VoicemailApi& vm = api->group<VoicemailApi>();
  QCoro::Task<QList<VoicemailBox>> listing = vm.listMailboxes();
  const QList<VoicemailBox> boxes = co_await std::move(listing);
  // The first match wins when the user owns several. Only the first page of mailboxes is searched,
  // as listMailboxes reads no further.
  const auto own = std::find_if(boxes.cbegin(), boxes.cend(),
                                [&](const VoicemailBox& b) { return !b.shared && b.ownerUserId == userId; });
  OwnVoicemail out;
  // Having no mailbox is a normal result: mailboxId stays absent, which tells this case from an
  // empty mailbox.
  if (own == boxes.cend()) co_return out;
  out.mailboxId = own->id;
  // Each read keeps its failure so that all three end before one is thrown.
  using Read = platform::Outcome<core::CursorPage<VoicemailMessage>>;
  // The order matters twice: the messages are joined in it, and the count below takes the front
  // page as the "new" one.
  const QStringList folders{QStringLiteral("new"), QStringLiteral("old"), QStringLiteral("saved")};
  std::vector<QCoro::Task<Read>> reads;
  // A QCoro task starts when it is created, so the three requests are under way before the first
  // is waited for. The lambda copies the mailbox id and the folder, so it holds no reference to
  // either.
  for (const QString& folder : folders)
    reads.push_back(
        platform::outcomeOf([&vm, box = own->id, folder] { return vm.listMessagePage(box, folder, std::nullopt); }));
  std::vector<Read> pages;
  for (QCoro::Task<Read>& r : reads) pages.push_back(co_await std::move(r));
  // Checked before messages are added: one failed folder fails the whole read, and of several
  // failures the first in folder order is thrown.
  for (const Read& page : pages)
    if (!page) std::rethrow_exception(page.failure());
  for (const Read& page : pages) out.messages.append(page.value().items);
  // The mailbox's own count also covers messages beyond the first page, which the fallback cannot.
  // A 0 from the server is a real count and is used; only an absent one leads to the fallback.
  out.newCount = own->newMessages.value_or(int(pages.front().value().items.size()));
  co_return out;
}

// Mailboxes and their pages are read one after another, so this has at most one request out at a
// time. A failure ends the count without a partial number.
QCoro::Task<int> countNewVoicemails(std::shared_ptr<core::ApiClient> api) {
  const VoicemailApi& vm = api->group<VoicemailApi>();
  QCoro::Task<QList<VoicemailBox>> listing = vm.listMailboxes();
  const QList<VoicemailBox> boxes = co_await std::move(listing);
  int count = 0;
  for (const VoicemailBox& b : boxes) {
    if (b.shared || !b.enabled) continue;
    // Starts afresh for each mailbox, since a cursor belongs to the list it came from.
    std::optional<QString> cursor;
    // Four pages of 50 stop the count at 200 per mailbox, so 230 new messages count as 200.
    for (int page = 0; page < kNewVoicemailPagesPerBox; ++page) {
      QCoro::Task<core::CursorPage<VoicemailMessage>> reading = vm.listMessagePage(b.id, QStringLiteral("new"), cursor);
      const core::CursorPage<VoicemailMessage> got = co_await std::move(reading);
      count += int(got.items.size());
      cursor = got.nextCursor;
      if (!cursor) break;
    }
  }
  co_return count;
}

QString voicemailCallerName(const VoicemailMessage& m, const NameLookup& colleagueOf, const QString& unknown,
                            const NameLookup& names) {
  if (!m.callerName.trimmed().isEmpty()) return m.callerName.trimmed();
  // The lookups and the formatter below work on the number, so this test has to come before them.
  if (m.callerNumber.isEmpty()) return unknown;
  // Calling an empty std::function throws, so both lookups are tested first; names is empty by
  // default.
  if (colleagueOf) {
    const QString name = colleagueOf(m.callerNumber);
    if (!name.isEmpty()) return name;
  }
  if (names) {
    const QString name = names(m.callerNumber);
    if (!name.trimmed().isEmpty()) return name;
  }
  return recents::formatPhoneNumber(m.callerNumber);
}

// The choices are in menu order. The move to the folder the message is already in is left out: a
// new message with a number offers call, old, saved, transcript and delete, while one in an
// unknown folder offers all three moves.
QList<VoicemailChoice> voicemailMenuChoices(const VoicemailMessage& m) {
  QList<VoicemailChoice> out;
  if (!m.callerNumber.isEmpty())
    out.append({QStringLiteral("call"), QStringLiteral("app.history.call_back"), false, {}});
  if (m.folder != u"old")
    out.append(
        {QStringLiteral("old"), QStringLiteral("app.vm.mark_old"), false, QStringLiteral("calls-vm-listened-") + m.id});
  // The value is the folder name that moveToFolder sends. The key ends in the message id, so it
  // differs from row to row.
  if (m.folder != u"saved")
    out.append(
        {QStringLiteral("saved"), QStringLiteral("app.vm.save"), false, QStringLiteral("calls-vm-keep-") + m.id});
  if (m.folder != u"new") out.append({QStringLiteral("new"), QStringLiteral("app.vm.mark_new"), false, {}});
  out.append({QStringLiteral("transcript"), QStringLiteral("app.vm.transcript"), false, {}});
  out.append(
      {QStringLiteral("delete"), QStringLiteral("app.vm.delete"), true, QStringLiteral("calls-vm-delete-") + m.id});
  return out;
}

QCoro::Task<VoicemailBox> createOwnMailbox(std::shared_ptr<core::ApiClient> api) {
  // The order is fixed: the create call needs the extension id from the profile. Both calls run
  // through runMailboxCall, so a failed profile read also arrives as MailboxError.
  QCoro::Task<QJsonObject> reading =
      runMailboxCall<QJsonObject>([api] { return api->group<core::MyDevicesApi>().getSipProfile(); });
  const QJsonObject profile = co_await std::move(reading);
  MailboxCreateRequest request;
  // toString() gives an empty string for a missing or non-text extension_id, and the create call
  // is still made.
  request.extensionId = profile.value(QStringLiteral("extension_id")).toString();
  QCoro::Task<VoicemailBox> creating =
      runMailboxCall<VoicemailBox>([api, request] { return api->group<VoicemailApi>().createMailbox(request); });
  co_return co_await std::move(creating);
}

QString mailboxSetupErrorKey(const std::exception_ptr& failure) {
  const auto* e = platform::errorAs<MailboxError>(failure);
  // An absent code does not equal the text, so a failure without one takes the general key, as do
  // other exception types.
  if (e && e->code == QStringLiteral("VELK-VM-MAILBOX-EXISTS")) return QStringLiteral("vm.setup.exists");
  return QStringLiteral("vm.setup.failed");
}

QString mailboxSettingsLocation(const QString& mailboxId) {
  // The id is percent-encoded so that it stays one path segment: a/b becomes a%2Fb. The encoded
  // form is plain ASCII, so fromLatin1 loses nothing.
  return QStringLiteral("/voicemail/") + QString::fromLatin1(QUrl::toPercentEncoding(mailboxId)) +
         QStringLiteral("/settings");
}

}  // namespace tarn::voicemail
