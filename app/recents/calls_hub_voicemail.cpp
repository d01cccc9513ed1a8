// The calls hub's voicemail rows: names, snippets, playing and their actions.
#include "app/recents/calls_hub_parts.h"
#include "app/recents/calls_hub_state.h"

#include "app/call/phone/call_placer.h"
#include "app/call/phone/call_services.h"
#include "app/call/public/audio_playback.h"
#include "app/call/public/call_features_service.h"
#include "app/call/public/captions.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/public/hub_sources.h"
#include "app/contacts/public/colleague_actions.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/directory/favourites.h"
#include "app/core/directory/phonebook.h"
#include "app/core/history/company_names.h"
#include "app/core/history/dial_helpers.h"
#include "app/core/history/recents_providers.h"
#include "app/core/numbers/number_format.h"
#include "app/core/state/permission_state.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/router/router.h"
#include "app/registry/feature_registry.h"
#include "app/registry/shell_services.h"
#include "app/types/enums/enum_traits.h"
#include "app/voicemail/public/recordings.h"
#include "app/voicemail/public/voicemail_playback.h"

#include <algorithm>

#include <QtCore/QDate>
#include <QtCore/QPointer>
#include <QtCore/QSet>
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

QAbstractItemModel* CallsHubState::voicemail() const { return vm_.get(); }
int CallsHubState::voicemailCount() const { return vm_->size(); }

int CallsHubState::voicemailNewCount() const { return vmNewCount_; }

namespace {
// The row's line: length, urgency, then the transcript's first words when there are any.
QString voicemailMeta(const VoicemailMessage& m, const std::optional<QString>& snippet) {
  QStringList parts{formatTalkTime(m.durationMs)};
  if (m.urgent) parts << textOf(QStringLiteral("app.vm.urgent"));
  if (snippet) parts << textWith(QStringLiteral("app.callslist.snippet"), {{QStringLiteral("text"), *snippet}});
  return parts.join(QStringLiteral(" \u00B7 "));
}
}  // namespace

void CallsHubState::loadVoicemail() {
  platform::ProviderContainer* c = &container();
  const quint64 generation = ++vmGeneration_;
  QPointer<CallsHubState> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, std::shared_ptr<CallHistoryRepository> repo,
         QPointer<CallsHubState> self, quint64 generation, platform::ProviderContainer* c) -> QCoro::Task<void> {
        OwnVoicemail own;
        bool failed = false;
        try {
          QCoro::Task<QString> asking = repo->currentUserId();
          const QString userId = co_await std::move(asking);
          QCoro::Task<OwnVoicemail> fetching = fetchOwnVoicemail(api, userId);
          own = co_await std::move(fetching);
        } catch (const std::exception&) {
          platform::noteHandledFailure("recents", "no user: the voicemail rows show as failed");
          failed = true;
        }
        // The rows go newest first, whatever folder a message is in.
        std::stable_sort(
            own.messages.begin(), own.messages.end(),
            [](const VoicemailMessage& a, const VoicemailMessage& b) { return a.receivedAt > b.receivedAt; });
        if (!self || generation != self->vmGeneration_) co_return;
        // Colleagues name the messages from their extensions (empty when they cannot be read).
        QCoro::Task<QList<DialColleague>> naming = c->future(dialerColleaguesProvider);
        const QList<DialColleague> team = co_await std::move(naming);
        // A screen that went away, or a newer load, drops this one.
        if (!self || generation != self->vmGeneration_) co_return;
        self->vmFailed_ = failed;
        self->vmLoaded_ = true;
        if (!failed) {
          self->vmMessages_ = std::move(own.messages);
          self->vmNewCount_ = own.newCount;
          self->vmMailboxId_ = own.mailboxId.value_or(QString());
          self->vmTeam_ = team;
          self->updateNameLookup();
          self->showVoicemailRows();
          self->requestCompanyNames();
        } else if (self->hub_) {
          // Unread messages leave "all"; their calls show as calls again.
          self->hub_->setVoicemails({}, {});
        }
        emit self->changed();
      }(c->read(core::apiClientProvider), c->read(callHistoryRepositoryProvider), self, generation, c),
      QStringLiteral("[recents] voicemail"));
}

// Calls are named after the user's books first, then after the colleague whose extension it is
// (as the call screen names them).
void CallsHubState::updateNameLookup() {
  if (!hub_) return;
  if (names_.isEmpty() && vmTeam_.isEmpty()) {
    hub_->setNameLookup({});
    return;
  }
  hub_->setNameLookup(
      [index = names_, team = vmTeam_](const QString& number) { return knownName(index, team, number); });
}

QString CallsHubState::knownName(const CallerNameIndex& books, const QList<DialColleague>& team,
                                 const QString& number) {
  const QString fromBooks = books.isEmpty() ? QString() : lookupNameByNumber(books, number);
  if (!fromBooks.isEmpty()) return fromBooks;
  for (const DialColleague& d : team)
    if (d.number == number) return d.name;
  return QString();
}

void CallsHubState::showVoicemailRows() {
  const auto colleagueOf = [this](const QString& number) {
    for (const DialColleague& d : vmTeam_)
      if (d.number == number) return d.name;
    return QString();
  };
  const CallerNameIndex& names = names_;
  const NameLookup books = [&names](const QString& number) { return lookupNameByNumber(names, number); };
  // The search, while shown, narrows the messages as it narrows the calls.
  const QString query = hub_ && hub_->searchVisible() ? hub_->searchText().trimmed().toLower() : QString();
  QList<VoicemailRow> rows;
  // Every message also as a row of "all", which searches and places them among the calls.
  QList<HubRow> hubRows;
  hubRows.reserve(vmMessages_.size());
  for (const VoicemailMessage& m : vmMessages_) {
    const QString sender = voicemailCallerName(m, colleagueOf, textOf(QStringLiteral("app.history.unknown")), books);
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
    hubRow.detail = voicemailMeta(m, snippets_.value(m.id));
    hubRow.folder = m.folder;
    hubRow.timeText = local.time().toString(QStringLiteral("HH:mm"));
    hubRow.day = local.date().toString(Qt::ISODate);
    hubRow.start = m.receivedAt;
    hubRow.canCallBack = dialableTarget(m.callerNumber).has_value();
    if (!query.isEmpty() && !rowMatchesSearch(hubRow, query)) continue;
    VoicemailRow row{hubRow.key, m, sender, hubRow.title, hubRow.detail, hubRow.timeText, hubRow.day};
    row.firstOfDay = rows.isEmpty() || rows.back().day != row.day;
    rows.append(std::move(row));
  }
  vm_->setItems(std::move(rows));
  if (hub_) hub_->setVoicemails(vmMessages_, std::move(hubRows));
  askSnippets();
}

void CallsHubState::askSnippets() {
  QStringList ids;
  for (const VoicemailMessage& m : vmMessages_)
    if (!snippets_.contains(m.id)) {
      snippets_.insert(m.id, std::nullopt);
      ids.append(m.id);
    }
  if (ids.isEmpty()) return;
  QPointer<CallsHubState> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QStringList ids, QPointer<CallsHubState> self) -> QCoro::Task<void> {
        for (const QString& id : ids) {
          std::optional<VoicemailTranscript> t;
          try {
            QCoro::Task<std::optional<VoicemailTranscript>> fetching = api->group<VoicemailApi>().fetchTranscript(id);
            t = co_await std::move(fetching);
          } catch (const std::exception&) {
            platform::noteHandledFailure("recents", "the voicemail row shows without its transcript line");
          }
          if (!self) co_return;
          if (!t || t->status != u"done") continue;
          const std::optional<QString> snippet = voicemailSnippet(t->texts);
          if (!snippet) continue;
          self->snippets_.insert(id, snippet);
          self->showVoicemailRows();
        }
      }(container().read(core::apiClientProvider), ids, self),
      QStringLiteral("[recents] voicemail snippets"));
}

void CallsHubState::requestCompanyNames() {
  if (!hub_) return;
  const std::optional<QString> ext = hub_->myExtension();
  QStringList numbers;
  QSet<QString> seen;
  const auto consider = [&](const QString& number) {
    if (number.isEmpty() || seen.contains(number) || colleagueByExtension_.contains(number)) return;
    seen.insert(number);
    if (lookupNameByNumber(names_, number).isEmpty()) numbers.append(number);
  };
  for (const CallRecord& r : hub_->serverItems()) consider(otherPartyNumber(r, ext));
  for (const VoicemailMessage& m : vmMessages_)
    if (m.callerName.trimmed().isEmpty()) consider(m.callerNumber);
  if (!numbers.isEmpty()) container().readNotifier(companyNameLookupProvider).request(numbers);
}

const VoicemailMessage* CallsHubState::messageOf(const QString& rowKey) const {
  const int i = vm_->indexOf(rowKey);
  return i < 0 ? nullptr : &vm_->at(i).message;
}

VoicemailDetail CallsHubState::voicemailDetailOf(const QString& rowKey) const {
  const int i = vm_->indexOf(rowKey);
  if (i < 0) return {};
  const VoicemailRow& row = vm_->at(i);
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
  d.canJira = jiraAvailable_;
  d.duration = formatTalkTime(m.durationMs);
  d.choices = choices;
  d.transcriptAsked = transcripts_.contains(m.id);
  d.transcript = transcripts_.value(m.id).join(u'\n');
  const bool held = playback_ && playback_->messageId() == m.id;
  d.playing = held && playback_->playing();
  d.position = held ? playback_->positionMs() : 0;
  d.playDuration = held && playback_->durationMs() ? *playback_->durationMs() : m.durationMs;
  d.playError = playErrorId_ == m.id ? playError_ : QString();
  const std::optional<ScreenedCall> screening =
      transcripts_.contains(m.id) && m.callId ? screenings_.value(*m.callId) : std::optional<ScreenedCall>();
  d.screeningId = screening ? screening->id : QString();
  d.screeningDetail =
      screening ? screenedLinkSubtitle(*screening, [](const QString& key) { return textOf(key); }) : QString();
  return d;
}

VoicemailPlayback& CallsHubState::playback() {
  if (!playback_) {
    platform::ProviderContainer* c = &container();
    // The audio comes through the account's client read at each play, so a new sign-in is used.
    playback_ = std::make_unique<VoicemailPlayback>(
        [c](QString id) -> QCoro::Task<QByteArray> {
          std::shared_ptr<core::ApiClient> api = c->read(core::apiClientProvider);
          QCoro::Task<QByteArray> fetching = api->group<VoicemailApi>().getAudio(id);
          co_return co_await std::move(fetching);
        },
        voicemail::sharedPlayerOf(this));
    connect(playback_.get(), &VoicemailPlayback::changed, this, &CallsHubState::voicemailPlaybackChanged);
    connect(playback_.get(), &VoicemailPlayback::finished, this, [this](const QString& id) {
      if (playback_->failedId() != id) return;
      playErrorId_ = id;
      playError_ = textOf(QStringLiteral("app.playback.err_player"));
      emit voicemailPlaybackChanged();
    });
  }
  return *playback_;
}

QString CallsHubState::playingMessageId() const {
  return playback_ && playback_->playing() ? playback_->messageId() : QString();
}

void CallsHubState::voicemailToggle(const QString& rowKey, bool fromRow) {
  const VoicemailMessage* found = messageOf(rowKey);
  if (!found) return;
  const VoicemailMessage m = *found;
  if (playErrorId_ == m.id) {
    playErrorId_.clear();
    emit voicemailPlaybackChanged();
  }
  QPointer<CallsHubState> self(this);
  QCoro::Task<bool> toggling = playback().toggle(m.id);
  platform::detach(
      [](QCoro::Task<bool> toggling, VoicemailMessage m, std::shared_ptr<core::ApiClient> api,
         QPointer<CallsHubState> self, bool fromRow) -> QCoro::Task<void> {
        bool started = false;
        std::exception_ptr error;
        try {
          started = co_await std::move(toggling);
        } catch (...) {
          error = std::current_exception();
        }
        if (!self) co_return;
        if (error) {
          const call::PlaybackText text = [](const QString& key, const QVariantMap& args) {
            const shell::ShellServices* app = shell::shellServices();
            return app ? app->text(key, 0, args) : key;
          };
          self->playErrorId_ = m.id;
          self->playError_ =
              call::playbackErrorText(text, error).value_or(textOf(QStringLiteral("app.vm.play_failed")));
          emit self->voicemailPlaybackChanged();
          if (fromRow) emit self->voicemailPlayFailed(self->playError_);
          co_return;
        }
        if (!started || m.folder != u"new") co_return;
        // Heard: a failed move shows nothing, the list keeps the message as new.
        try {
          QCoro::Task<VoicemailMessage> moving = api->group<VoicemailApi>().moveToFolder(m.id, QStringLiteral("old"));
          co_await std::move(moving);
        } catch (const std::exception&) {
          platform::noteHandledFailure("recents", "the played message was not moved to old");
          co_return;
        }
        if (!self) co_return;
        noteVoicemailMoved(self->container());
        self->loadVoicemail();
      }(std::move(toggling), m, container().read(core::apiClientProvider), self, fromRow),
      QStringLiteral("[recents] voicemail play"));
}

void CallsHubState::voicemailSeek(const QString& rowKey, qint64 ms) {
  const VoicemailMessage* found = messageOf(rowKey);
  if (found && playback_) playback_->seek(found->id, ms);
}

void CallsHubState::voicemailStop(const QString& rowKey) {
  const VoicemailMessage* found = messageOf(rowKey);
  if (found && playback_ && playback_->messageId() == found->id) playback_->stop();
}

void CallsHubState::dial(const QString& number) {
  dialError_.clear();
  QPointer<CallsHubState> self(this);
  platform::detach(dialRow(container().read(callPlacerProvider), number, self,
                           [self](QString error) {
                             if (!self) return;
                             self->dialError_ = error;
                             emit self->changed();
                           }),
                   QStringLiteral("[recents] voicemail call back"));
}

bool CallsHubState::voicemailAction(const QString& rowKey, const QString& value) {
  const VoicemailMessage* found = messageOf(rowKey);
  if (!found) return false;
  const VoicemailMessage m = *found;
  if (value == u"call") {
    // The caller's number comes from the server: only one that passes the check is dialled.
    if (const std::optional<QString> n = dialableTarget(m.callerNumber)) dial(*n);
    return false;
  }
  if (value == u"block") {
    if (m.callerNumber.trimmed().isEmpty()) return false;
    blockForm_->begin(quickBlockDraft(m.callerNumber, types::BlockSource::voicemail));
    emit blockRequested();
    return false;
  }
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QPointer<CallsHubState> self(this);
  if (value == u"transcript") {
    platform::detach(
        [](std::shared_ptr<core::ApiClient> api, QString id, QPointer<CallsHubState> self) -> QCoro::Task<void> {
          std::optional<VoicemailTranscript> t;
          try {
            QCoro::Task<std::optional<VoicemailTranscript>> fetching = api->group<VoicemailApi>().fetchTranscript(id);
            t = co_await std::move(fetching);
          } catch (const std::exception&) {
            platform::noteHandledFailure("recents", "the transcript was not read; the hub says it failed");
            if (self) emit self->notice(QStringLiteral("app.hub.load_failed"));
            co_return;
          }
          if (!self) co_return;
          self->transcripts_.insert(id, t ? t->texts : QStringList());
          emit self->changed();
        }(api, m.id, self),
        QStringLiteral("[recents] voicemail transcript"));
    // The transcript shows with the assistant's screening of the message's call.
    if (m.callId) askScreening(*m.callId);
    return false;
  }
  if (value != u"old" && value != u"new" && value != u"saved" && value != u"delete") return false;
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString id, QString value,
         QPointer<CallsHubState> self) -> QCoro::Task<void> {
        bool ok = true;
        try {
          if (value == u"delete") {
            QCoro::Task<void> deleting = api->group<VoicemailApi>().deleteMessage(id);
            co_await std::move(deleting);
          } else {
            QCoro::Task<VoicemailMessage> moving = api->group<VoicemailApi>().moveToFolder(id, value);
            co_await std::move(moving);
          }
        } catch (const std::exception&) {
          platform::noteHandledFailure("recents", "the voicemail action failed");
          ok = false;
        }
        if (!self) co_return;
        if (!ok) emit self->notice(QStringLiteral("app.hub.load_failed"));
        if (ok && value == u"delete") emit self->notice(QStringLiteral("app.vm.deleted"));
        if (ok) noteVoicemailMoved(self->container());
        self->loadVoicemail();
      }(api, m.id, value, self),
      QStringLiteral("[recents] voicemail action"));
  return true;
}

}  // namespace tarn::recents
