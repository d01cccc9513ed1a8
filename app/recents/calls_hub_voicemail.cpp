/*
 * Loads the user's voice messages, turns them into list rows, and runs playback and the row menu's
 * choices against the server. A load fills the message list, and showRows derives both the
 * voicemail rows and the rows handed to the calls list from it, so a new name, snippet or search
 * rebuilds rows without fetching messages again. Requests run as detached coroutines that hold a
 * QPointer to this object and test it after waiting, before touching its state. A successful move
 * or delete ends in a fresh load, so the rows follow the server and are not edited in place.
 */
#include "app/recents/calls_hub_voicemail.h"
#include "app/recents/call_row_actions.h"
#include "app/recents/calls_hub_details.h"
#include "app/recents/calls_hub_parts.h"
#include "app/recents/calls_hub_state.h"

#include "app/call/phone/call_services.h"
#include "app/call/public/audio_playback.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/history/dial_helpers.h"
#include "app/core/history/recents_providers.h"
#include "app/core/numbers/number_format.h"
#include "app/core/state/permission_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/registry/shell_services.h"
#include "app/voicemail/public/recordings.h"
#include "app/voicemail/public/voicemail_playback.h"

#include <algorithm>

#include <QtCore/QDate>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>

namespace tarn::recents {

using voicemail::fetchOwnVoicemail;
using voicemail::OwnVoicemail;
using voicemail::VoicemailApi;
using voicemail::VoicemailChoice;
using voicemail::VoicemailMessage;
using voicemail::VoicemailPlayback;
using voicemail::voicemailSnippet;
using voicemail::VoicemailTranscript;

// The hub is the QObject parent and so deletes this object, which is why running coroutines hold a
// QPointer and not a plain this. The model finds rows by their "vm:" key. The role names are what
// the views bind to, and they need not match the field: "detail" reads Row::subtitle.
CallsHubVoicemail::CallsHubVoicemail(CallsHubState& hub)
    : QObject(&hub),
      hub_(hub),
      rows_(std::make_unique<platform::KeyedListModel<Row>>(
          [](const Row& r) { return r.key; },
          std::vector<platform::ListRole<Row>>{{"rowKey", [](const Row& r) { return QVariant(r.key); }},
                                               {"messageId", [](const Row& r) { return QVariant(r.message.id); }},
                                               {"caller", [](const Row& r) { return QVariant(r.caller); }},
                                               {"title", [](const Row& r) { return QVariant(r.title); }},
                                               {"detail", [](const Row& r) { return QVariant(r.subtitle); }},
                                               {"timeText", [](const Row& r) { return QVariant(r.timeText); }},
                                               {"day", [](const Row& r) { return QVariant(r.day); }},
                                               {"firstOfDay", [](const Row& r) { return QVariant(r.firstOfDay); }},
                                               {"folder", [](const Row& r) { return QVariant(r.message.folder); }},
                                               {"urgent", [](const Row& r) { return QVariant(r.message.urgent); }}})) {}

// Defaulted here and not in the header, because the header only forward-declares VoicemailPlayback
// and unique_ptr needs the complete type to delete it.
CallsHubVoicemail::~CallsHubVoicemail() = default;

QAbstractItemModel* CallsHubVoicemail::rows() const { return rows_.get(); }
// Counts the rows on show, after the search has narrowed them: with five messages loaded and two
// matching, this is 2 while messages() still holds five.
int CallsHubVoicemail::count() const { return rows_->size(); }

// Tracks one permission and, from the first time it is granted, the unread count behind it. Other
// permission changes leave selfRead_ as it was and return early, so they emit nothing.
void CallsHubVoicemail::followAgentMessages() {
  hub_.watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    const bool selfRead = p.has(QStringLiteral("self:read"));
    if (selfRead == selfRead_) return;
    selfRead_ = selfRead;
    // The inner watch is added once and stays. If the right is granted, withdrawn and granted
    // again, the flag keeps the second grant from adding another watch that would emit changed
    // twice per count.
    if (selfRead_ && !agentUnreadWatched_) {
      agentUnreadWatched_ = true;
      hub_.watch(agentMessagesUnreadProvider, [this](const std::optional<int>& n) {
        agentUnread_ = n.value_or(0);
        emit changed();
      });
    }
    emit changed();
  });
}

namespace {
// The row's line: length, urgency, then the transcript's first words when there are any.
QString voicemailMeta(const VoicemailMessage& m, const std::optional<QString>& snippet) {
  // The length is always the first part, so the line is never empty. An urgent message without a
  // snippet has two parts and one separator; a plain one has no separator.
  QStringList parts{formatTalkTime(m.durationMs)};
  if (m.urgent) parts << textOf(QStringLiteral("app.vm.urgent"));
  if (snippet) parts << textWith(QStringLiteral("app.callslist.snippet"), {{QStringLiteral("text"), *snippet}});
  return parts.join(QStringLiteral(" \u00B7 "));
}
}  // namespace

void CallsHubVoicemail::load() {
  platform::ProviderContainer* c = &hub_.container();
  // Each load takes the next number and compares it after its waits. If load 1 is still waiting
  // when load 2 starts, generation_ is 2, so load 1 finds 1 != 2 and drops its result even if it
  // answers last.
  const quint64 generation = ++generation_;
  QPointer<CallsHubVoicemail> self(this);
  // The coroutine lambda captures nothing and takes all it needs as parameters. Parameters are
  // kept in the coroutine's frame, while captures would live in the temporary lambda object, which
  // is gone after the first suspension. The other detached lambdas here follow the same rule.
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, std::shared_ptr<CallHistoryRepository> repo,
         QPointer<CallsHubVoicemail> self, quint64 generation, platform::ProviderContainer* c) -> QCoro::Task<void> {
        OwnVoicemail own;
        QCoro::Task<bool> reading = platform::stepOrNote(
            [&]() -> QCoro::Task<void> {
              QCoro::Task<QString> asking = repo->currentUserId();
              const QString userId = co_await std::move(asking);
              QCoro::Task<OwnVoicemail> fetching = fetchOwnVoicemail(api, userId);
              // The only write to own, and the last step: when either request fails, own stays
              // empty and the sort below has nothing to do.
              own = co_await std::move(fetching);
            },
            "recents", "no user: the voicemail rows show as failed");
        const bool failed = !co_await std::move(reading);
        // The rows go newest first, whatever folder a message is in.
        std::stable_sort(
            own.messages.begin(), own.messages.end(),
            [](const VoicemailMessage& a, const VoicemailMessage& b) { return a.receivedAt > b.receivedAt; });
        // Tested before the next wait as well as after it, because c is a raw pointer that this
        // coroutine does not keep alive.
        if (!self || generation != self->generation_) co_return;
        // Colleagues name the messages from their extensions (empty when they cannot be read).
        QCoro::Task<QList<DialColleague>> naming = c->future(dialerColleaguesProvider);
        const QList<DialColleague> team = co_await std::move(naming);
        // A screen that went away, or a newer load, drops this one.
        if (!self || generation != self->generation_) co_return;
        // A failed load sets only the two flags: messages_, newCount_ and mailboxId_ keep the
        // values of the last good load.
        self->failed_ = failed;
        self->loaded_ = true;
        if (!failed) {
          self->messages_ = std::move(own.messages);
          self->newCount_ = own.newCount;
          self->mailboxId_ = own.mailboxId.value_or(QString());
          // The order matters: showRows reads the team and the name lookup through the hub's
          // parties, so both must be fresh before it runs, or the rows would carry the old names.
          self->hub_.parties().team = team;
          self->hub_.updateNameLookup();
          self->showRows();
          self->hub_.requestCompanyNames();
        } else if (CallsHub* calls = self->hub_.hub()) {
          // Unread messages leave "all"; their calls show as calls again.
          calls->setVoicemails({}, {});
        }
        emit self->changed();
      }(c->read(core::apiClientProvider), c->read(callHistoryRepositoryProvider), self, generation, c),
      QStringLiteral("[recents] voicemail"));
}

// Builds two lists from messages_ in one pass: rows_ with the messages that match the search, and
// hubRows with every message. It relies on messages_ being sorted newest first, and makes no
// request for the messages themselves.
void CallsHubVoicemail::showRows() {
  const CallParties& parties = hub_.parties();
  const auto colleagueOf = [&parties](const QString& number) { return parties.teamName(number); };
  const NameLookup books = [&parties](const QString& number) { return lookupNameByNumber(parties.names, number); };
  // The hub may have no calls list. Then there is no search to apply and nobody to hand the hub
  // rows to, but the voicemail rows are still built.
  CallsHub* calls = hub_.hub();
  // The search, while shown, narrows the messages as it narrows the calls.
  const QString query = calls && calls->searchVisible() ? calls->searchText().trimmed().toLower() : QString();
  QList<Row> rows;
  // Every message also as a row of "all", which searches and places them among the calls.
  QList<HubRow> hubRows;
  hubRows.reserve(messages_.size());
  for (const VoicemailMessage& m : messages_) {
    const QString sender = voicemailCallerName(m, colleagueOf, textOf(QStringLiteral("app.history.unknown")), books);
    // Day and time are taken after conversion to local time, so a message received at 23:30 UTC is
    // shown at 01:30 on the next day where the clock is two hours ahead. The start field keeps the
    // unconverted moment.
    const QDateTime local = m.receivedAt.toLocalTime();
    HubRow& hubRow = hubRows.emplace_back();
    hubRow.key = QStringLiteral("vm:") + m.id;
    hubRow.rowType = QStringLiteral("voicemail");
    hubRow.messageId = m.id;
    hubRow.label = sender;
    hubRow.number = m.callerNumber;
    hubRow.shownNumber = m.callerNumber.isEmpty() ? QString() : formatPhoneNumber(m.callerNumber);
    hubRow.kind = QStringLiteral("voicemail");
    hubRow.title = textWith(QStringLiteral("app.callslist.vm_from"), {{QStringLiteral("name"), sender}});
    // A message whose snippet has not come yet, or has none, gives nullopt here, and the line is
    // built without it.
    hubRow.detail = voicemailMeta(m, snippets_.value(m.id));
    hubRow.folder = m.folder;
    hubRow.timeText = local.time().toString(QStringLiteral("HH:mm"));
    hubRow.day = local.date().toString(Qt::ISODate);
    hubRow.start = m.receivedAt;
    hubRow.canCallBack = dialableTarget(m.callerNumber).has_value();
    // The test comes after the hub row is complete, since it matches against that row's fields.
    // Skipping here leaves the message out of the voicemail rows only; its hub row is already in
    // the list.
    if (!query.isEmpty() && !rowMatchesSearch(hubRow, query)) continue;
    Row row{hubRow.key, m, sender, hubRow.title, hubRow.detail, hubRow.timeText, hubRow.day};
    // Compared with the last row kept, not with the previous message. If a day's first message is
    // filtered out, its second one becomes the first of the day and no day loses its heading.
    row.firstOfDay = rows.isEmpty() || rows.back().day != row.day;
    rows.append(std::move(row));
  }
  rows_->setItems(std::move(rows));
  if (calls) calls->setVoicemails(messages_, std::move(hubRows));
  // Comes back to showRows later for each snippet found. This ends because askSnippets asks only
  // for ids it has not marked yet.
  askSnippets();
}

// Before the first load, or after a failed one, there is nothing to narrow. The next good load
// reads the search text itself in showRows.
void CallsHubVoicemail::searchChanged() {
  if (!loaded_ || failed_) return;
  showRows();
  emit changed();
}

// Fetches the missing transcripts one after another and rebuilds the rows after each one that
// yields a snippet, so the lines appear as they come.
void CallsHubVoicemail::askSnippets() {
  QStringList ids;
  for (const VoicemailMessage& m : messages_)
    if (!snippets_.contains(m.id)) {
      // The empty entry marks the id as asked for before the request starts. Without it, the
      // showRows call below would ask again for all ids still waiting.
      snippets_.insert(m.id, std::nullopt);
      ids.append(m.id);
    }
  if (ids.isEmpty()) return;
  QPointer<CallsHubVoicemail> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QStringList ids, QPointer<CallsHubVoicemail> self) -> QCoro::Task<void> {
        for (const QString& id : ids) {
          QCoro::Task<std::optional<VoicemailTranscript>> fetching = platform::valueOr(
              [&] { return api->group<VoicemailApi>().fetchTranscript(id); }, std::optional<VoicemailTranscript>(),
              "recents", "the voicemail row shows without its transcript line");
          const std::optional<VoicemailTranscript> t = co_await std::move(fetching);
          if (!self) co_return;
          // A failed request or an unfinished transcript skips just this message and the loop goes
          // on. The id keeps its empty entry, so later rebuilds do not ask for it again.
          if (!t || t->status != u"done") continue;
          const std::optional<QString> snippet = voicemailSnippet(t->texts);
          if (!snippet) continue;
          self->snippets_.insert(id, snippet);
          self->showRows();
        }
      }(hub_.container().read(core::apiClientProvider), ids, self),
      QStringLiteral("[recents] voicemail snippets"));
}

// The pointer leads into the model's own row and is good only until the rows are next replaced. A
// caller that emits signals or waits must copy the message first, as toggle and action do.
const VoicemailMessage* CallsHubVoicemail::messageOf(const QString& rowKey) const {
  const int i = rows_->indexOf(rowKey);
  return i < 0 ? nullptr : &rows_->at(i).message;
}

// Gathers the pane's values at the moment of the call, from the row, the transcripts and the
// player. It is const and reads playback_ directly, so opening a pane does not create a player.
VoicemailDetail CallsHubVoicemail::detailOf(const QString& rowKey) const {
  const int i = rows_->indexOf(rowKey);
  if (i < 0) return {};
  const Row& row = rows_->at(i);
  const VoicemailMessage& m = row.message;
  QVariantList choices;
  for (const VoicemailChoice& ch : voicemailMenuChoices(m))
    choices.append(QVariantMap{{QStringLiteral("value"), ch.value},
                               {QStringLiteral("label"), textOf(ch.labelKey)},
                               {QStringLiteral("destructive"), ch.destructive},
                               {QStringLiteral("key"), ch.key}});
  VoicemailDetail d;
  d.id = m.id;
  d.title = row.caller;
  d.subtitle = row.subtitle;
  d.number = m.callerNumber.isEmpty() ? QString() : formatPhoneNumber(m.callerNumber);
  d.canCallBack = dialableTarget(m.callerNumber).has_value();
  d.canJira = hub_.actions()->jiraAvailable();
  d.duration = formatTalkTime(m.durationMs);
  d.choices = choices;
  // Asked is judged by the key and not the text: a message whose transcript came back empty has an
  // entry with no texts, so this is true while the transcript is "".
  d.transcriptAsked = transcripts_.contains(m.id);
  d.transcript = transcripts_.value(m.id).join(u'\n');
  // True only when a player exists and holds this message, so the player's values are never shown
  // for another row. The lines below also rely on it as their null check.
  const bool held = playback_ && playback_->messageId() == m.id;
  d.playing = held && playback_->playing();
  d.position = held ? playback_->positionMs() : 0;
  d.playDuration = held && playback_->durationMs() ? *playback_->durationMs() : m.durationMs;
  d.playError = playErrorId_ == m.id ? playError_ : QString();
  // The screening is looked up only after a transcript has been stored for this message, and only
  // when the message belongs to a call.
  const std::optional<ScreenedCall> screening =
      transcripts_.contains(m.id) && m.callId ? hub_.details()->screeningOf(*m.callId) : std::optional<ScreenedCall>();
  d.screeningId = screening ? screening->id : QString();
  d.screeningDetail =
      screening ? screenedLinkSubtitle(*screening, [](const QString& key) { return textOf(key); }) : QString();
  return d;
}

// Creates the player on first use and returns the same one afterwards. Code that must not create
// it tests playback_ instead.
VoicemailPlayback& CallsHubVoicemail::playback() {
  if (!playback_) {
    platform::ProviderContainer* c = &hub_.container();
    // The audio comes through the account's client read at each play, so a new sign-in is used.
    playback_ = std::make_unique<VoicemailPlayback>(
        [c](QString id) -> QCoro::Task<QByteArray> {
          std::shared_ptr<core::ApiClient> api = c->read(core::apiClientProvider);
          QCoro::Task<QByteArray> fetching = api->group<VoicemailApi>().getAudio(id);
          co_return co_await std::move(fetching);
        },
        voicemail::sharedPlayerOf(&hub_));
    connect(playback_.get(), &VoicemailPlayback::changed, this, &CallsHubVoicemail::playbackChanged);
    // Finished also comes for a normal end. Only when the player names this id as failed is the
    // error text stored and shown.
    connect(playback_.get(), &VoicemailPlayback::finished, this, [this](const QString& id) {
      if (playback_->failedId() != id) return;
      playErrorId_ = id;
      playError_ = textOf(QStringLiteral("app.playback.err_player"));
      emit playbackChanged();
    });
  }
  return *playback_;
}

QString CallsHubVoicemail::playingMessageId() const {
  return playback_ && playback_->playing() ? playback_->messageId() : QString();
}

// Starts the toggle at once, then waits for its result in a detached coroutine, which either
// records the error for this message or, once a new message has played, moves it to "old" and
// reloads.
void CallsHubVoicemail::toggle(const QString& rowKey, bool fromRow) {
  const VoicemailMessage* found = messageOf(rowKey);
  if (!found) return;
  // A copy, since the emit and the wait below can outlast the row that found points to.
  const VoicemailMessage m = *found;
  // A new attempt clears this message's old error before its result is known. An error kept for
  // another message stays.
  if (playErrorId_ == m.id) {
    playErrorId_.clear();
    emit playbackChanged();
  }
  QPointer<CallsHubVoicemail> self(this);
  QCoro::Task<bool> toggling = playback().toggle(m.id);
  platform::detach(
      [](QCoro::Task<bool> toggling, VoicemailMessage m, std::shared_ptr<core::ApiClient> api,
         QPointer<CallsHubVoicemail> self, bool fromRow) -> QCoro::Task<void> {
        QCoro::Task<platform::Outcome<bool>> playing = platform::outcomeOf(std::move(toggling));
        const platform::Outcome<bool> played = co_await std::move(playing);
        const std::exception_ptr& error = played.failure();
        if (!self) co_return;
        if (error) {
          const call::PlaybackText text = [](const QString& key, const QVariantMap& args) {
            const shell::ShellServices* app = shell::shellServices();
            return app ? app->text(key, 0, args) : key;
          };
          self->playErrorId_ = m.id;
          // Errors that playbackErrorText has no wording for fall back to the general text, so a
          // failure always sets some message.
          self->playError_ =
              call::playbackErrorText(text, error).value_or(textOf(QStringLiteral("app.vm.play_failed")));
          emit self->playbackChanged();
          if (fromRow) emit self->playFailed(self->playError_);
          co_return;
        }
        // Only a true result for a message still in "new" goes on to the move. Replaying one from
        // "old" or "saved" ends here without a request or a reload.
        if (!played.value() || m.folder != u"new") co_return;
        // Heard: a failed move shows nothing, the list keeps the message as new.
        QCoro::Task<bool> moving =
            platform::stepOrNote([&] { return api->group<VoicemailApi>().moveToFolder(m.id, QStringLiteral("old")); },
                                 "recents", "the played message was not moved to old");
        if (!co_await std::move(moving) || !self) co_return;
        noteVoicemailMoved(self->hub_.container());
        self->load();
      }(std::move(toggling), m, hub_.container().read(core::apiClientProvider), self, fromRow),
      QStringLiteral("[recents] voicemail play"));
}

// Does nothing when no player has been created yet: seeking alone never makes one.
void CallsHubVoicemail::seek(const QString& rowKey, qint64 ms) {
  const VoicemailMessage* found = messageOf(rowKey);
  if (found && playback_) playback_->seek(found->id, ms);
}

void CallsHubVoicemail::stop(const QString& rowKey) {
  const VoicemailMessage* found = messageOf(rowKey);
  if (found && playback_ && playback_->messageId() == found->id) playback_->stop();
}

// Handles "call", "block" and "transcript" first, which leave the pane open and return false. What
// remains must be one of three folders or a delete; any other value returns false without a
// request.
bool CallsHubVoicemail::action(const QString& rowKey, const QString& value) {
  const VoicemailMessage* found = messageOf(rowKey);
  if (!found) return false;
  // Copied because the work below emits, calls into the hub and starts requests, any of which may
  // lead to new rows.
  const VoicemailMessage m = *found;
  if (value == u"call") {
    // The caller's number comes from the server: only one that passes the check is dialled.
    if (const std::optional<QString> n = dialableTarget(m.callerNumber)) hub_.dialing()->dial(*n);
    return false;
  }
  if (value == u"block") {
    if (m.callerNumber.trimmed().isEmpty()) return false;
    hub_.actions()->blockNumber(m.callerNumber, types::BlockSource::voicemail);
    return false;
  }
  std::shared_ptr<core::ApiClient> api = hub_.container().read(core::apiClientProvider);
  QPointer<CallsHubVoicemail> self(this);
  if (value == u"transcript") {
    platform::detach(
        [](std::shared_ptr<core::ApiClient> api, QString id, QPointer<CallsHubVoicemail> self) -> QCoro::Task<void> {
          QCoro::Task<std::optional<std::optional<VoicemailTranscript>>> fetching =
              platform::valueOrNothing([&] { return api->group<VoicemailApi>().fetchTranscript(id); }, "recents",
                                       "the transcript was not read; the hub says it failed");
          const std::optional<std::optional<VoicemailTranscript>> t = co_await std::move(fetching);
          // The outer optional tells whether the request worked, the inner one whether there is a
          // transcript. An empty outer value gives the notice and stores nothing; an empty inner
          // one is stored as an empty list, which marks the transcript as asked for.
          if (!t) {
            if (self) emit self->hub_.notice(QStringLiteral("app.hub.load_failed"));
            co_return;
          }
          if (!self) co_return;
          self->transcripts_.insert(id, *t ? (*t)->texts : QStringList());
          emit self->changed();
        }(api, m.id, self),
        QStringLiteral("[recents] voicemail transcript"));
    // The transcript shows with the assistant's screening of the message's call.
    if (m.callId) hub_.details()->askScreening(*m.callId);
    return false;
  }
  if (value != u"old" && value != u"new" && value != u"saved" && value != u"delete") return false;
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString id, QString value,
         QPointer<CallsHubVoicemail> self) -> QCoro::Task<void> {
        // The inner lambda may capture by reference because this same coroutine awaits it: api, id
        // and value stay in its frame until the step is done.
        QCoro::Task<bool> acting = platform::stepOrNote(
            [&]() -> QCoro::Task<void> {
              if (value == u"delete") {
                QCoro::Task<void> deleting = api->group<VoicemailApi>().deleteMessage(id);
                co_await std::move(deleting);
              } else {
                QCoro::Task<VoicemailMessage> moving = api->group<VoicemailApi>().moveToFolder(id, value);
                co_await std::move(moving);
              }
            },
            "recents", "the voicemail action failed");
        const bool ok = co_await std::move(acting);
        if (!self) co_return;
        if (!ok) emit self->hub_.notice(QStringLiteral("app.hub.load_failed"));
        if (ok && value == u"delete") emit self->hub_.notice(QStringLiteral("app.vm.deleted"));
        if (ok) noteVoicemailMoved(self->hub_.container());
        // Runs after a failure too, so the rows show what the server holds whatever the action
        // did.
        self->load();
      }(api, m.id, value, self),
      QStringLiteral("[recents] voicemail action"));
  // Returned before the request has an answer, so the pane closes at once. A later failure is
  // therefore told through the hub's notice and not through this value.
  return true;
}

void CallsHubVoicemail::createJiraIssue(const QString& rowKey) {
  // An unknown row key creates nothing. The pointer is used at once, with no wait in between, so
  // no copy is taken here.
  if (const VoicemailMessage* m = messageOf(rowKey))
    hub_.actions()->createJiraIssue(QStringLiteral("voicemail"), m->id);
}

}  // namespace tarn::recents
