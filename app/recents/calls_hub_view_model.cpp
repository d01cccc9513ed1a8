/*
 * Joins the calls list, the user's voicemail and the actions on their rows into one object for
 * QML. start() builds hub_, begins the reads and then watches the app's providers, whose callbacks
 * refill small caches keyed by number or id. Detail and menu maps are built afresh from those
 * caches, so a look-up answers by storing its result and emitting `changed`, after which QML can
 * ask again. Server work runs in detached coroutines that hold a QPointer to the screen, since it
 * may close while they wait. The voicemail and parked-call loads also carry a generation number,
 * so a late answer does not overwrite a newer one.
 */
#include "calls_hub_view_model.h"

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
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/directory/favourites.h"
#include "app/core/directory/phonebook.h"
#include "app/core/history/company_names.h"
#include "app/core/history/dial_helpers.h"
#include "app/core/history/recents_providers.h"
#include "app/core/l10n/day_labels.h"
#include "app/core/l10n/locales.h"
#include "app/core/numbers/number_format.h"
#include "app/core/state/permission_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/router/router.h"
#include "app/recents/favourite_contacts.h"
#include "app/recents/public/jira_issues.h"
#include "app/registry/feature_registry.h"
#include "app/registry/shell_services.h"
#include "app/types/enums/enum_traits.h"
#include "app/voicemail/public/recordings.h"
#include "app/voicemail/public/voicemail_playback.h"

#include <algorithm>

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tarn::recents {

using voicemail::fetchOwnVoicemail;
using voicemail::OwnVoicemail;
using voicemail::VoicemailApi;
using voicemail::VoicemailChoice;
using voicemail::VoicemailMessage;
using voicemail::VoicemailPlayback;
using voicemail::voicemailSnippet;
using voicemail::VoicemailTranscript;

namespace {
// Arguments are taken by value because the coroutine outlives the call that started it. An error
// that is no std::exception is not reported here and leaves the coroutine.
QCoro::Task<void> dialRow(std::shared_ptr<CallPlacer> placer, QString number, QPointer<CallsHubViewModel> vm,
                          std::function<void(QString)> report, bool video = false) {
  try {
    QCoro::Task<void> dialling = placer->dial(number, video);
    co_await std::move(dialling);
  } catch (const std::exception& e) {
    if (vm) report(QString::fromUtf8(e.what()));
  }
}
}  // namespace

// The voicemail model is made here and not in start(), so voicemail() and voicemailCount() work
// before the list exists. Its rows are told apart by their key, which is also what QML hands back
// to name a message.
CallsHubViewModel::CallsHubViewModel(QObject* parent)
    : ViewModel(parent),
      vm_(std::make_unique<platform::KeyedListModel<VoicemailRow>>(
          [](const VoicemailRow& r) { return r.key; },
          std::vector<platform::ListRole<VoicemailRow>>{
              {"rowKey", [](const VoicemailRow& r) { return QVariant(r.key); }},
              {"messageId", [](const VoicemailRow& r) { return QVariant(r.message.id); }},
              {"caller", [](const VoicemailRow& r) { return QVariant(r.caller); }},
              {"title", [](const VoicemailRow& r) { return QVariant(r.title); }},
              {"detail", [](const VoicemailRow& r) { return QVariant(r.subtitle); }},
              {"timeText", [](const VoicemailRow& r) { return QVariant(r.timeText); }},
              {"day", [](const VoicemailRow& r) { return QVariant(r.day); }},
              {"firstOfDay", [](const VoicemailRow& r) { return QVariant(r.firstOfDay); }},
              {"folder", [](const VoicemailRow& r) { return QVariant(r.message.folder); }},
              {"urgent", [](const VoicemailRow& r) { return QVariant(r.message.urgent); }}})) {
  // The form gets a function that reads the API client, not a client, so it is given the one
  // current at the time it asks.
  blockForm_ = new CallBlockForm([this] { return container().read(core::apiClientProvider); }, this);
  // A page that lists the blocks reads them again.
  connect(blockForm_, &CallBlockForm::saved, this, [this] { container().invalidate(callBlocksProvider); });
}
CallsHubViewModel::~CallsHubViewModel() = default;

QAbstractItemModel* CallsHubViewModel::rows() const { return hub_ ? &hub_->rows() : nullptr; }

QString CallsHubViewModel::segment() const { return hub_ ? types::memberName(hub_->segment()) : QStringLiteral("all"); }

void CallsHubViewModel::start(const QString& segment) {
  if (hub_) return;
  platform::ProviderContainer* c = &container();
  log_ = c->read(localCallLogProvider);
  hidden_ = c->read(hiddenCallsProvider);
  CallsHub::Sources sources;
  // Repository, account id and texts are passed as functions that read them when called, so a
  // later change is seen without building the list again.
  sources.repository = [c] { return c->read(callHistoryRepositoryProvider); };
  sources.localLog = log_.get();
  sources.hidden = hidden_.get();
  sources.activeAccountId = [c] { return c->read(core::activeAccountIdProvider); };
  sources.text = [](const QString& key) {
    const shell::ShellServices* app = shell::shellServices();
    return app ? app->text(key) : key;
  };
  // An unknown name falls back to the segment kept from before. The chosen one is stored before
  // the watch on the same provider begins, so that watch finds nothing to change.
  const CallsSegment initial = types::fromName<CallsSegment>(segment).value_or(c->read(shownCallsSegmentProvider));
  c->readNotifier(shownCallsSegmentProvider).setState(initial);
  hub_ = std::make_unique<CallsHub>(std::move(sources), initial);
  connect(hub_.get(), &CallsHub::changed, this, &CallsHubViewModel::changed);
  connect(hub_.get(), &CallsHub::changed, this, &CallsHubViewModel::requestCompanyNames);
  // QML takes the model on this signal, so hub_ must already be set.
  emit started();
  // Parked calls are passed over here unless userSession_ is set; the sign-in watch below reads
  // them when a session appears.
  refresh();
  watch(contacts::colleagueDirectoryProvider, [this](const contacts::ColleagueDirectoryState& d) {
    // The map is rebuilt whole, so an extension that left the directory stops standing for a
    // colleague. Should two entries share an extension, the later one is kept.
    colleagueByExtension_.clear();
    for (const contacts::DirectoryEntry& e : d.entries) colleagueByExtension_.insert(e.extension, e.userId);
    emit changed();
  });
  watch(contacts::favouritesProvider, [this](const contacts::FavouritesState& f) {
    favouriteColleagues_ = f.colleagues;
    emit changed();
  });
  watch(chat::hub::hubSmsNumbersAvailableProvider, [this](const std::optional<bool>& v) {
    smsNumbers_ = v.value_or(false);
    emit changed();
  });
  watch(favouriteContactIdsProvider, [this](const QSet<QString>& ids) {
    favouriteContacts_ = ids;
    emit changed();
  });
  // Parked calls are read for a signed-in user, and again at each refresh.
  try {
    watch(auth::authStateProvider, [this](const auth::AuthState& a) {
      const bool user = auth::hasUserSession(a);
      if (user == userSession_) return;
      userSession_ = user;
      if (user) {
        loadParked();
      } else if (!parked_.isEmpty()) {
        ++parkedGeneration_;
        parked_.clear();
        unparkDials_.clear();
        emit changed();
      }
    });
  } catch (const std::exception&) {
    userSession_ = false;  // a calls list without a sign-in state (a test's) has no parked calls
  }
  try {
    watch(types::permissionsProvider, [this](const types::PermissionState& p) {
      const bool selfRead = p.has(QStringLiteral("self:read"));
      if (selfRead != selfRead_) {
        selfRead_ = selfRead;
        // The unread count is watched from the first time the permission is seen. The flag keeps a
        // permission that is withdrawn and given again from adding a second watch.
        if (selfRead_ && !agentUnreadWatched_) {
          agentUnreadWatched_ = true;
          watch(agentMessagesUnreadProvider, [this](const std::optional<int>& n) {
            agentUnread_ = n.value_or(0);
            emit changed();
          });
        }
        emit changed();
      }
    });
    watch(jiraIssuesAvailableProvider, [this](bool available) {
      if (available == jiraAvailable_) return;
      jiraAvailable_ = available;
      emit changed();
    });
  } catch (const std::exception&) {
    jiraAvailable_ = false;  // a calls list without a sign-in state (a test's) offers no Jira issues
  }
  // A call's detail tells whether this device kept captions of it; they are kept as calls end.
  try {
    watch(call::captions::captionsControllerProvider,
          [this](const std::shared_ptr<call::captions::CaptionsController>& controller) {
            // The connection to the former controller goes first; otherwise a replaced controller
            // would still make this screen read everything again.
            disconnect(captionsChanged_);
            captions_ = controller;
            if (captions_)
              captionsChanged_ = connect(captions_.get(), &call::captions::CaptionsController::changed, this,
                                         &CallsHubViewModel::changed);
            emit changed();
          });
  } catch (const std::exception&) {
    captions_.reset();  // a calls list without a sign-in state (a test's) has no captions
  }
  // Rows are named after the user's contacts once the phone book is read.
  watch(callerNameIndexProvider, [this](const CallerNameIndex& index) {
    // An empty index matters only after a filled one, when the names it gave have to be removed.
    if (index.isEmpty() && !namedByBook_) return;
    namedByBook_ = !index.isEmpty();
    names_ = index;
    // A number no book held is looked up again: a contact may have been saved meanwhile.
    contactRoutes_.removeIf([](const auto& entry) { return entry.value().isEmpty(); });
    // An id goes with its route: contactIds_ keeps no number that contactRoutes_ has just dropped.
    contactIds_.removeIf([this](const auto& entry) { return !contactRoutes_.contains(entry.key()); });
    updateNameLookup();
    // Names are written into the message rows when these are built, so new names need new rows.
    if (vmLoaded_ && !vmFailed_) showVoicemailRows();
  });
  // A segment chosen elsewhere (the tray's counters) is followed.
  watch(shownCallsSegmentProvider, [this](const CallsSegment& s) {
    if (!hub_ || s == hub_->segment()) return;
    if (s == CallsSegment::voicemail) loadVoicemail();
    platform::detach(hub_->setFilter(s), QStringLiteral("[recents] segment"));
  });
  // A list shown when the tab comes into view has just loaded; later bumps read it again.
  refreshSeen_ = c->read(recentsRefreshCounterProvider);
  watch(recentsRefreshCounterProvider, [this](int n) {
    // If the counter stood at 7 when the list started, a report of 7 does nothing and 8 reads the
    // list again.
    if (n == refreshSeen_) return;
    refreshSeen_ = n;
    refresh();
  });
}

void CallsHubViewModel::scheduleRecentsRefresh() {
  platform::ProviderContainer* c = &container();
  auto& counter = c->readNotifier(recentsRefreshCounterProvider);
  counter.setState(counter.state() + 1);
}

void CallsHubViewModel::setSegment(const QString& segment) {
  const std::optional<CallsSegment> s = types::fromName<CallsSegment>(segment);
  if (!hub_ || !s) return;
  if (*s == CallsSegment::voicemail) loadVoicemail();
  // The list changes first, so that the kept segment's watcher finds it done.
  platform::detach(hub_->setFilter(*s), QStringLiteral("[recents] segment"));
  container().readNotifier(shownCallsSegmentProvider).setState(*s);
}

void CallsHubViewModel::refresh() {
  // The three reads run side by side: a history that fails does not hold back the voicemail or the
  // parked calls.
  if (hub_) platform::detach(hub_->refresh(), QStringLiteral("[recents] history"));
  // The voicemail is read in every segment: its segment shows how many messages are new.
  if (hub_) loadVoicemail();
  if (hub_) loadParked();
}

void CallsHubViewModel::loadParked() {
  if (!userSession_) return;
  // Each load takes the next number and compares it on return. If load 3 is still waiting when
  // load 4 starts, the answer to 3 finds 4 in parkedGeneration_ and is dropped, in whichever order
  // the two arrive.
  const int generation = ++parkedGeneration_;
  QPointer<CallsHubViewModel> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, int generation, QPointer<CallsHubViewModel> self) -> QCoro::Task<void> {
        std::optional<call::ParkSlots> read;
        try {
          QCoro::Task<call::ParkSlots> reading = call::fetchParkSlots(api);
          read = co_await std::move(reading);
        } catch (const std::exception& e) {
          qInfo().noquote() << "[recents] parked calls not read:" << e.what();
        }
        if (!self || generation != self->parkedGeneration_) co_return;
        // A failed read shows no banner rather than an old one.
        QVariantList parked;
        QHash<int, QString> dials;
        if (read)
          for (const call::ParkSlot& slot : read->orbitSlots) {
            // An orbit without a call is skipped, which also makes the calls.first() below valid.
            if (slot.calls.isEmpty()) continue;
            const int orbit = static_cast<int>(slot.orbit);
            parked.append(
                QVariantMap{{QStringLiteral("orbit"), orbit}, {QStringLiteral("parker"), slot.calls.first().parker}});
            dials.insert(orbit, slot.unparkDial);
          }
        if (parked == self->parked_) co_return;
        self->parked_ = parked;
        self->unparkDials_ = dials;
        emit self->changed();
      }(container().read(core::apiClientProvider), generation, self),
      QStringLiteral("[recents] parked calls"));
}

void CallsHubViewModel::pickUpParked(int orbit) {
  // An orbit that is not in the map gives an empty code, which the pattern refuses, so nothing is
  // dialled. " *8512 " passes once trimmed; "*85 12" fails on its inner space, and a code of 17
  // characters on its length.
  const QString code = unparkDials_.value(orbit).trimmed();
  // The code comes from the server: only digits, "*" and "#" are dialled.
  static const QRegularExpression dialCode(QStringLiteral("^[0-9*#]{1,16}$"));
  if (dialCode.match(code).hasMatch()) dial(code);
}

void CallsHubViewModel::loadMore() {
  if (hub_) platform::detach(hub_->loadMore(), QStringLiteral("[recents] older calls"));
}

void CallsHubViewModel::setSearchText(const QString& text) {
  if (!hub_) return;
  hub_->setSearchText(text);
  // Both flags are needed. A failed load takes the messages out of the list but leaves vmMessages_
  // as it was, so rebuilding the rows after a failure would put the old messages back.
  if (vmLoaded_ && !vmFailed_) {
    showVoicemailRows();
    emit changed();
  }
}

void CallsHubViewModel::toggleSearch() {
  if (!hub_) return;
  // showVoicemailRows() applies the text only while the field is visible, so hiding the field has
  // to rebuild the rows to bring the narrowed-out messages back.
  hub_->setSearchVisible(!hub_->searchVisible());
  if (vmLoaded_ && !vmFailed_) {
    showVoicemailRows();
    emit changed();
  }
}

// True means that a number passed the check and dialling was begun, not that the call was made; a
// later failure arrives in dialError_ with `changed`. A message is called back by voice even when
// `video` is set.
bool CallsHubViewModel::callBack(const QString& rowKey, bool video) {
  if (!hub_) return false;
  if (rowKey.startsWith(u"vm:")) {
    // A message's caller from the server: only a number that passes the check is dialled.
    const VoicemailMessage* m = messageOf(rowKey);
    // m is null when the key is not among the shown messages, for example because the search hides
    // it; that counts as having no number.
    const std::optional<QString> target = m ? dialableTarget(m->callerNumber) : std::nullopt;
    if (target) dial(*target);
    return target.has_value();
  }
  const std::optional<CallRecord> record = hub_->recordOf(rowKey);
  const std::optional<QString> number = record ? callBackNumber(*record, hub_->myExtension()) : std::nullopt;
  if (!number) return false;  // a recorded number that fails the check is never dialled
  // The last call's error is cleared before the new attempt, and the emit below lets QML drop it
  // without waiting for the outcome.
  dialError_.clear();
  QPointer<CallsHubViewModel> self(this);
  platform::detach(dialRow(
                       container().read(callPlacerProvider), *number, self,
                       [self](QString error) {
                         if (!self) return;
                         self->dialError_ = error;
                         emit self->changed();
                       },
                       video),
                   QStringLiteral("[recents] call back"));
  emit changed();
  return true;
}

namespace {
QString textOf(const QString& key) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key) : key;
}

QString textWith(const QString& key, const QVariantMap& args) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key, 0, args) : key;
}

// A call detail row's title: the day by calendar days, ", ", the time of day in the locale's clock.
QString whenOf(const CallRecord& r) {
  // Both days are taken in local time, so the day changes at the user's midnight: a call stored as
  // 23:30 UTC belongs to the next day for a user two hours ahead.
  const QDate today = platform::systemClock().now().toLocalTime().date();
  return core::relativeDayLabel(r.startTime.toLocalTime().date(), today, textOf) + QStringLiteral(", ") +
         core::formatClockTime(r.startTime);
}

QString directionOf(const CallRecord& r) {
  // Missed is tested before the direction, so a missed internal call reads as missed. A direction
  // other than outbound or internal, an unknown one included, reads as incoming.
  if (r.isMissed()) return textOf(QStringLiteral("app.history.missed"));
  if (r.direction == u"outbound") return textOf(QStringLiteral("app.history.out"));
  if (r.direction == u"internal") return textOf(QStringLiteral("app.history.internal"));
  return textOf(QStringLiteral("app.history.in"));
}
}  // namespace

// Answers from what is in memory and starts no request. The entries that need the server (contact,
// screening, transcript) stay empty until a look-up such as lookUpContact(), lookUpScreening() or
// lookUpTranscript() has stored an answer; QML then reads the map again on `changed`. A key
// without a record gives an empty map.
QVariantMap CallsHubViewModel::detailOf(const QString& rowKey) const {
  if (!hub_) return {};
  const std::optional<CallRecord> found = hub_->recordOf(rowKey);
  if (!found) return {};
  const CallRecord& r = *found;
  const std::optional<QString> ext = hub_->myExtension();
  const QString number = otherPartyNumber(r, ext);
  QVariantMap d;
  const CallerNameIndex names = names_;
  d.insert(QStringLiteral("label"),
           callPartyLabel(r, number, textOf(QStringLiteral("app.history.unknown")),
                          [&names](const QString& n) { return lookupNameByNumber(names, n); }));
  d.insert(QStringLiteral("number"), number.isEmpty() ? QString() : formatPhoneNumber(number));
  d.insert(QStringLiteral("numberKey"),
           r.direction == u"internal" ? QStringLiteral("app.nav.extension") : QStringLiteral("app.nav.number"));
  d.insert(QStringLiteral("direction"), directionOf(r));
  d.insert(QStringLiteral("talkTime"), r.talkMs > 0 ? formatTalkTime(r.talkMs) : QString());
  // Only a listed disposition is turned into a text key: "busy" gives "app.history.disp.busy". An
  // unlisted one leaves the outcome empty, and so does a missed call, which `direction` already
  // tells. A blocked call gets its own text in place of its disposition's.
  static const QStringList outcomes{QStringLiteral("answered"),  QStringLiteral("no_answer"),
                                    QStringLiteral("busy"),      QStringLiteral("failed"),
                                    QStringLiteral("cancelled"), QStringLiteral("rejected")};
  QString outcome;
  if (outcomes.contains(r.disposition) && !r.isMissed())
    outcome = textOf(r.isBlocked() ? QStringLiteral("app.blocklist.result_blocked")
                                   : QStringLiteral("app.history.disp.") + r.disposition);
  d.insert(QStringLiteral("outcome"), outcome);
  d.insert(QStringLiteral("when"), whenOf(r));
  d.insert(QStringLiteral("summary"), r.summary.value_or(QString()).trimmed());
  d.insert(QStringLiteral("codec"), r.codec.value_or(QString()).trimmed());
  QString grade;
  // The grade uses the exact score while the shown figure is rounded to one decimal: 4.3 is good,
  // 3.6 is fair, 3.5 is poor, and 4.28 is shown as 4.3 yet graded fair. Without a score both stay
  // empty.
  if (r.mos)
    grade = *r.mos >= 4.3 ? QStringLiteral("good") : *r.mos < 3.6 ? QStringLiteral("poor") : QStringLiteral("fair");
  d.insert(QStringLiteral("mosGrade"), grade);
  d.insert(QStringLiteral("mos"), r.mos ? QString::number(*r.mos, 'f', 1) : QString());
  d.insert(QStringLiteral("oneWayAudio"), r.oneWayAudio);
  d.insert(QStringLiteral("canCallBack"), callBackNumber(r, ext).has_value());
  const QString colleague = colleagueByExtension_.value(number);
  d.insert(QStringLiteral("colleagueId"), number.isEmpty() ? QString() : colleague);
  const bool outside = !number.isEmpty() && r.direction != u"internal" && colleague.isEmpty();
  // A text to an outside number, while the user has a line to send from.
  d.insert(QStringLiteral("textNumber"), outside && smsNumbers_ && !smsSheet().isEmpty() ? number : QString());
  const QString contactId = outside ? contactIds_.value(number) : QString();
  d.insert(QStringLiteral("canFavourite"), !colleague.isEmpty() || !contactId.isEmpty());
  // A colleague's star goes before a contact's, the same order as in toggleFavourite(), so the
  // star shown is the one that a toggle changes.
  d.insert(QStringLiteral("favourite"), colleague.isEmpty()
                                            ? !contactId.isEmpty() && favouriteContacts_.contains(contactId)
                                            : favouriteColleagues_.contains(colleague));
  // The map has three states for a number: no entry means not searched yet, an empty route means
  // searched without finding a contact, and a filled one leads to the contact. Saving is offered
  // in the second state only, so it does not appear while the search is still running.
  const auto route = contactRoutes_.constFind(number);
  d.insert(QStringLiteral("contactRoute"), outside && route != contactRoutes_.cend() ? *route : QString());
  d.insert(QStringLiteral("canSaveContact"), outside && route != contactRoutes_.cend() && route->isEmpty());
  d.insert(QStringLiteral("canBlock"), !number.isEmpty() && r.direction != u"internal");
  d.insert(QStringLiteral("canJira"), jiraAvailable_ && !r.isLocal());
  // setDisposition() tests the same conditions, so the two must be changed together: time talked,
  // time waited in a queue, and a sheet to open.
  d.insert(QStringLiteral("canDisposition"), r.talkMs > 0 && r.queueWaitMs > 0 && !dispositionSheet().isEmpty());
  // value() gives nullopt both for a call not asked about and for one that was asked about without
  // a result, so the link is hidden in either case.
  const std::optional<ScreenedCall> screening =
      screenableRecord(rowKey) ? screenings_.value(r.id) : std::optional<ScreenedCall>();
  d.insert(QStringLiteral("screeningId"), screening ? screening->id : QString());
  const std::optional<voicemail::TranscriptRecord> transcript =
      r.isLocal() ? std::nullopt : callTranscripts_.value(r.id);
  QVariantList transcriptLines;
  if (transcript) {
    const auto text = [](const QString& key, const QVariantMap& args) {
      const shell::ShellServices* app = shell::shellServices();
      return app ? app->text(key, 0, args) : key;
    };
    transcriptLines = voicemail::transcriptSheet(transcript, text, core::currentCaptionLanguageTag())
                          .value(QStringLiteral("lines"))
                          .toList();
  }
  d.insert(QStringLiteral("transcript"), transcriptLines);
  d.insert(QStringLiteral("screeningDetail"),
           screening ? screenedLinkSubtitle(*screening, [](const QString& key) { return textOf(key); }) : QString());
  QVariantList related;
  for (const CallRecord& other : hub_->serverItems()) {
    // Takes the first eight matches in the order of serverItems(), leaving out the call itself.
    // Without a number nothing matches, so calls from unknown parties are not taken for one
    // another.
    if (related.size() >= 8) break;
    if (other.id == r.id || number.isEmpty() || otherPartyNumber(other, ext) != number) continue;
    related.append(
        QVariantMap{{QStringLiteral("when"), whenOf(other)},
                    {QStringLiteral("direction"), directionOf(other)},
                    {QStringLiteral("talkTime"), other.talkMs > 0 ? formatTalkTime(other.talkMs) : QString()}});
  }
  d.insert(QStringLiteral("related"), related);
  // Captions are sought by number and start time, not by the record's id, so a call without a
  // number has none.
  const std::optional<call::captions::RecentTranscript> captions =
      captions_ && !number.isEmpty() ? findCaptionTranscript(captions_->recentTranscripts(), number, r.startTime)
                                     : std::nullopt;
  d.insert(QStringLiteral("captionTranscript"), captions ? captions->callId : QString());
  // This host has no on-device language model, so it never offers to summarise a call itself.
  constexpr bool kOnDeviceSummaries = false;
  d.insert(QStringLiteral("onDeviceSummary"), offersOnDeviceCallSummary(r, captions.has_value(), kOnDeviceSummaries));
  return d;
}

QString CallsHubViewModel::firstRowKey() const {
  return hub_ && hub_->rows().size() > 0 ? hub_->rows().at(0).key : QString();
}

QString CallsHubViewModel::rowKeyAt(int index) const {
  return hub_ && index >= 0 && index < hub_->rows().size() ? hub_->rows().at(index).key : QString();
}

bool CallsHubViewModel::copyNumber(const QString& rowKey) const {
  // The number goes to the clipboard as recorded, not formatted as in the detail. False tells that
  // nothing was copied, for want of a record, a number or a clipboard.
  const std::optional<CallRecord> r = hub_ ? hub_->recordOf(rowKey) : std::nullopt;
  const QString number = r ? otherPartyNumber(*r, hub_->myExtension()) : QString();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (number.isEmpty() || !clipboard) return false;
  clipboard->setText(number);
  return true;
}

QString CallsHubViewModel::dayLabel(const QString& isoDate) const {
  const QDate day = QDate::fromString(isoDate, Qt::ISODate);
  const QDate today = core::nowFor(*this).date();
  const shell::ShellServices* app = shell::shellServices();
  const auto text = [app](const char* key) {
    return app ? app->text(QString::fromLatin1(key)) : QString::fromLatin1(key);
  };
  // Older days are written out, with the year only when it is not the current one. The year is
  // compared last, so on New Year's Day the day before is still called yesterday.
  if (day == today) return text("app.history.today");
  if (day == today.addDays(-1)) return text("app.history.yesterday");
  return QLocale().toString(day,
                            day.year() == today.year() ? QStringLiteral("ddd d MMM") : QStringLiteral("d MMM yyyy"));
}

void CallsHubViewModel::hide(const QString& rowKey) {
  if (hub_) hub_->hide(rowKey);
}

void CallsHubViewModel::hapticTick() {
  const std::shared_ptr<call::Haptics> haptics = container().read(call::hapticsProvider);
  if (haptics && haptics->impact) haptics->impact();
}

void CallsHubViewModel::undoHide(const QString& rowKey) {
  if (hub_) hub_->unhide(rowKey);
}

// --- voicemail

QAbstractItemModel* CallsHubViewModel::voicemail() const { return vm_.get(); }
int CallsHubViewModel::voicemailCount() const { return vm_->size(); }

// Comes from the last load that succeeded, so neither a search nor a failed load alters it, while
// voicemailCount() follows the rows shown.
int CallsHubViewModel::voicemailNewCount() const { return vmNewCount_; }

namespace {
// The row's line: length, urgency, then the transcript's first words when there are any.
QString voicemailMeta(const VoicemailMessage& m, const std::optional<QString>& snippet) {
  // The parts are joined at the end, so a message that is not urgent and has no snippet shows its
  // length alone, without a stray separator.
  QStringList parts{formatTalkTime(m.durationMs)};
  if (m.urgent) parts << textOf(QStringLiteral("app.vm.urgent"));
  if (snippet) parts << textWith(QStringLiteral("app.callslist.snippet"), {{QStringLiteral("text"), *snippet}});
  return parts.join(QStringLiteral(" \u00B7 "));
}
}  // namespace

// Loads in three steps: the user's id, the messages fetched with it, then the colleagues who name
// them. The shown rows and counts are not touched until all three are in, so the old ones stay in
// place meanwhile.
void CallsHubViewModel::loadVoicemail() {
  platform::ProviderContainer* c = &container();
  const quint64 generation = ++vmGeneration_;
  QPointer<CallsHubViewModel> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, std::shared_ptr<CallHistoryRepository> repo,
         QPointer<CallsHubViewModel> self, quint64 generation, platform::ProviderContainer* c) -> QCoro::Task<void> {
        OwnVoicemail own;
        bool failed = false;
        try {
          QCoro::Task<QString> asking = repo->currentUserId();
          const QString userId = co_await std::move(asking);
          QCoro::Task<OwnVoicemail> fetching = fetchOwnVoicemail(api, userId);
          own = co_await std::move(fetching);
        } catch (const std::exception&) {
          failed = true;
        }
        // The rows go newest first, whatever folder a message is in.
        std::stable_sort(
            own.messages.begin(), own.messages.end(),
            [](const VoicemailMessage& a, const VoicemailMessage& b) { return a.receivedAt > b.receivedAt; });
        // Stands before `c` is used: that is a plain pointer to the screen's container, so it is
        // not followed once the screen has gone.
        if (!self || generation != self->vmGeneration_) co_return;
        // Colleagues name the messages from their extensions (empty when they cannot be read).
        QCoro::Task<QList<DialColleague>> naming = c->future(dialerColleaguesProvider);
        const QList<DialColleague> team = co_await std::move(naming);
        // A screen that went away, or a newer load, drops this one.
        if (!self || generation != self->vmGeneration_) co_return;
        // vmLoaded_ turns true after a failure as well, so code that wants the messages tests both
        // flags. A failed load keeps the messages, count and team of the last good one.
        self->vmFailed_ = failed;
        self->vmLoaded_ = true;
        if (!failed) {
          // The members are set before the three calls that read them: updateNameLookup() needs
          // vmTeam_, requestCompanyNames() needs vmMessages_, and showVoicemailRows() needs both.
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
void CallsHubViewModel::updateNameLookup() {
  if (!hub_) return;
  if (names_.isEmpty() && vmTeam_.isEmpty()) {
    hub_->setNameLookup({});
    return;
  }
  // The lookup holds copies, so the list goes on with the old names and team until this method is
  // called again. If two colleagues have the same number, the first in the team's order gives the
  // name.
  hub_->setNameLookup([index = names_, team = vmTeam_](const QString& number) {
    const QString fromBooks = index.isEmpty() ? QString() : lookupNameByNumber(index, number);
    if (!fromBooks.isEmpty()) return fromBooks;
    for (const DialColleague& d : team)
      if (d.number == number) return d.name;
    return QString();
  });
}

// Builds two row lists in one pass over vmMessages_: the voicemail segment's model, narrowed by
// the search here, and the full set handed to hub_. It is called again when names, snippets, the
// search or the messages change, since the rows hold finished texts.
void CallsHubViewModel::showVoicemailRows() {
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
    // The prefix keeps a message's key apart from a call's, and callBack() chooses its path by it.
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
    // hubRow is already in hubRows at this point, so skipping here leaves the message out of the
    // voicemail segment alone.
    if (!query.isEmpty() && !rowMatchesSearch(hubRow, query)) continue;
    VoicemailRow row{hubRow.key, m, sender, hubRow.title, hubRow.detail, hubRow.timeText, hubRow.day};
    // Compared with the last row kept, not with the last message: if the search hides a day's
    // first message, the next one shown for that day carries the heading.
    row.firstOfDay = rows.isEmpty() || rows.back().day != row.day;
    rows.append(std::move(row));
  }
  vm_->setItems(std::move(rows));
  if (hub_) hub_->setVoicemails(vmMessages_, std::move(hubRows));
  // askSnippets() leads back into this method when a snippet arrives. By then the ids are in
  // snippets_, so the inner call finds nothing to ask for and the loop ends.
  askSnippets();
}

void CallsHubViewModel::askSnippets() {
  QStringList ids;
  for (const VoicemailMessage& m : vmMessages_)
    if (!snippets_.contains(m.id)) {
      // The empty entry is stored before the request, so rows rebuilt during the fetch do not ask
      // again. It also stays when the fetch fails or the transcript is not done, so a message is
      // not asked about a second time.
      snippets_.insert(m.id, std::nullopt);
      ids.append(m.id);
    }
  if (ids.isEmpty()) return;
  QPointer<CallsHubViewModel> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QStringList ids, QPointer<CallsHubViewModel> self) -> QCoro::Task<void> {
        // Transcripts are fetched one after the other, which keeps a long mailbox to one request
        // at a time. The rows are rebuilt as each snippet comes in, so the lines fill in from the
        // newest message down.
        for (const QString& id : ids) {
          std::optional<VoicemailTranscript> t;
          try {
            QCoro::Task<std::optional<VoicemailTranscript>> fetching = api->group<VoicemailApi>().fetchTranscript(id);
            t = co_await std::move(fetching);
          } catch (const std::exception&) {
            // No line for this message; the row shows without it.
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

void CallsHubViewModel::requestCompanyNames() {
  if (!hub_) return;
  const std::optional<QString> ext = hub_->myExtension();
  QStringList numbers;
  QSet<QString> seen;
  const auto consider = [&](const QString& number) {
    // A number is marked as seen before its name is looked up, so a party with ten calls costs one
    // search of the index. Colleagues' extensions are left out because the directory already names
    // them.
    if (number.isEmpty() || seen.contains(number) || colleagueByExtension_.contains(number)) return;
    seen.insert(number);
    if (lookupNameByNumber(names_, number).isEmpty()) numbers.append(number);
  };
  for (const CallRecord& r : hub_->serverItems()) consider(otherPartyNumber(r, ext));
  for (const VoicemailMessage& m : vmMessages_)
    if (m.callerName.trimmed().isEmpty()) consider(m.callerNumber);
  if (!numbers.isEmpty()) container().readNotifier(companyNameLookupProvider).request(numbers);
}

const VoicemailMessage* CallsHubViewModel::messageOf(const QString& rowKey) const {
  // The pointer leads into the model's row and must not be used after the rows are rebuilt, so
  // code that goes on in a coroutine copies the message first. A message hidden by the search is
  // not found.
  const int i = vm_->indexOf(rowKey);
  return i < 0 ? nullptr : &vm_->at(i).message;
}

QVariantMap CallsHubViewModel::voicemailDetailOf(const QString& rowKey) const {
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
  QVariantMap d;
  d.insert(QStringLiteral("id"), m.id);
  d.insert(QStringLiteral("title"), row.caller);
  d.insert(QStringLiteral("subtitle"), row.subtitle);
  d.insert(QStringLiteral("number"), m.callerNumber.isEmpty() ? QString() : formatPhoneNumber(m.callerNumber));
  d.insert(QStringLiteral("canCallBack"), dialableTarget(m.callerNumber).has_value());
  d.insert(QStringLiteral("canJira"), jiraAvailable_);
  d.insert(QStringLiteral("duration"), formatTalkTime(m.durationMs));
  d.insert(QStringLiteral("choices"), choices);
  // The entry is made when an answer has arrived, an empty one included, so QML can tell a message
  // without text from one whose transcript has not come.
  d.insert(QStringLiteral("transcriptAsked"), transcripts_.contains(m.id));
  d.insert(QStringLiteral("transcript"), transcripts_.value(m.id).join(u'\n'));
  // One player serves all messages, so its state counts only for the message it holds; another
  // message shows as stopped at position 0.
  const bool held = playback_ && playback_->messageId() == m.id;
  d.insert(QStringLiteral("playing"), held && playback_->playing());
  d.insert(QStringLiteral("position"), held ? playback_->positionMs() : 0);
  d.insert(QStringLiteral("playDuration"), held && playback_->durationMs() ? *playback_->durationMs() : m.durationMs);
  d.insert(QStringLiteral("playError"), playErrorId_ == m.id ? playError_ : QString());
  // The screening appears together with the transcript and not before, even if the same call's own
  // detail has already brought it into memory.
  const std::optional<ScreenedCall> screening =
      transcripts_.contains(m.id) && m.callId ? screenings_.value(*m.callId) : std::optional<ScreenedCall>();
  d.insert(QStringLiteral("screeningId"), screening ? screening->id : QString());
  d.insert(QStringLiteral("screeningDetail"),
           screening ? screenedLinkSubtitle(*screening, [](const QString& key) { return textOf(key); }) : QString());
  return d;
}

VoicemailPlayback& CallsHubViewModel::playback() {
  // Made at the first play, so a list that is only read has no player. Code that merely asks about
  // playback tests playback_ for null instead of calling this.
  if (!playback_) {
    platform::ProviderContainer* c = &container();
    // The audio comes through the account's client read at each play, so a new sign-in is used.
    playback_ = std::make_unique<VoicemailPlayback>([c](QString id) -> QCoro::Task<QByteArray> {
      std::shared_ptr<core::ApiClient> api = c->read(core::apiClientProvider);
      QCoro::Task<QByteArray> fetching = api->group<VoicemailApi>().getAudio(id);
      co_return co_await std::move(fetching);
    });
    connect(playback_.get(), &VoicemailPlayback::changed, this, &CallsHubViewModel::voicemailPlaybackChanged);
    connect(playback_.get(), &VoicemailPlayback::finished, this, [this](const QString& id) {
      // failedId() tells a message that failed from one that ended well; for the latter no error
      // is kept.
      if (playback_->failedId() != id) return;
      playErrorId_ = id;
      playError_ = textOf(QStringLiteral("app.playback.err_player"));
      emit voicemailPlaybackChanged();
    });
  }
  return *playback_;
}

QString CallsHubViewModel::playingMessageId() const {
  return playback_ && playback_->playing() ? playback_->messageId() : QString();
}

void CallsHubViewModel::voicemailToggle(const QString& rowKey, bool fromRow) {
  const VoicemailMessage* found = messageOf(rowKey);
  if (!found) return;
  // Copied, because the rows, and `found` with them, may be rebuilt while the playback starts.
  const VoicemailMessage m = *found;
  if (playErrorId_ == m.id) {
    playErrorId_.clear();
    emit voicemailPlaybackChanged();
  }
  QPointer<CallsHubViewModel> self(this);
  // A QCoro task begins to run when it is made, so the player reacts here and the coroutine below
  // waits for the outcome.
  QCoro::Task<bool> toggling = playback().toggle(m.id);
  platform::detach(
      [](QCoro::Task<bool> toggling, VoicemailMessage m, std::shared_ptr<core::ApiClient> api,
         QPointer<CallsHubViewModel> self, bool fromRow) -> QCoro::Task<void> {
        bool started = false;
        std::exception_ptr error;
        try {
          started = co_await std::move(toggling);
        } catch (...) {
          // Keeps an error of whatever type, since playbackErrorText() takes the exception pointer
          // itself; when it has no text for it, a general one is shown.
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
          // The detail reads the error from its map. A play begun from the row sends the text as a
          // signal as well.
          if (fromRow) emit self->voicemailPlayFailed(self->playError_);
          co_return;
        }
        // m is the message as it was when toggled. Only one that was in "new" is moved, so
        // replaying an "old" or "saved" message leaves its folder alone.
        if (!started || m.folder != u"new") co_return;
        // Heard: a failed move shows nothing, the list keeps the message as new.
        try {
          QCoro::Task<VoicemailMessage> moving = api->group<VoicemailApi>().moveToFolder(m.id, QStringLiteral("old"));
          co_await std::move(moving);
        } catch (const std::exception&) {
          co_return;
        }
        if (!self) co_return;
        // The container is told of the move before the mailbox is read again; the reload then
        // brings the message's folder and the count of new ones from the server.
        noteVoicemailMoved(self->container());
        self->loadVoicemail();
      }(std::move(toggling), m, container().read(core::apiClientProvider), self, fromRow),
      QStringLiteral("[recents] voicemail play"));
}

void CallsHubViewModel::voicemailSeek(const QString& rowKey, qint64 ms) {
  const VoicemailMessage* found = messageOf(rowKey);
  if (found && playback_) playback_->seek(found->id, ms);
}

void CallsHubViewModel::voicemailStop(const QString& rowKey) {
  const VoicemailMessage* found = messageOf(rowKey);
  // Stops playback only if the player holds this very message, so leaving one message does not cut
  // off another.
  if (found && playback_ && playback_->messageId() == found->id) playback_->stop();
}

void CallsHubViewModel::dial(const QString& number) {
  dialError_.clear();
  QPointer<CallsHubViewModel> self(this);
  platform::detach(dialRow(container().read(callPlacerProvider), number, self,
                           [self](QString error) {
                             if (!self) return;
                             self->dialError_ = error;
                             emit self->changed();
                           }),
                   QStringLiteral("[recents] voicemail call back"));
}

// True means that a move or a delete was sent off, before its outcome is known. "call", "block",
// "transcript" and unknown values give false, even where they did something, as they leave the
// message where it is.
bool CallsHubViewModel::voicemailAction(const QString& rowKey, const QString& value) {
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
  QPointer<CallsHubViewModel> self(this);
  if (value == u"transcript") {
    platform::detach(
        [](std::shared_ptr<core::ApiClient> api, QString id, QPointer<CallsHubViewModel> self) -> QCoro::Task<void> {
          std::optional<VoicemailTranscript> t;
          try {
            QCoro::Task<std::optional<VoicemailTranscript>> fetching = api->group<VoicemailApi>().fetchTranscript(id);
            t = co_await std::move(fetching);
          } catch (const std::exception&) {
            // No entry is made after a failure, so `transcriptAsked` stays false and the
            // transcript can be asked for again.
            if (self) emit self->notice(QStringLiteral("app.hub.load_failed"));
            co_return;
          }
          if (!self) co_return;
          // A message without a transcript is stored as an empty list, which still marks it as
          // answered.
          self->transcripts_.insert(id, t ? t->texts : QStringList());
          emit self->changed();
        }(api, m.id, self),
        QStringLiteral("[recents] voicemail transcript"));
    // The transcript shows with the assistant's screening of the message's call.
    if (m.callId) askScreening(*m.callId);
    return false;
  }
  // Apart from "delete", the value is sent to the server as a folder's name, so anything outside
  // these four stops here.
  if (value != u"old" && value != u"new" && value != u"saved" && value != u"delete") return false;
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString id, QString value,
         QPointer<CallsHubViewModel> self) -> QCoro::Task<void> {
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
          ok = false;
        }
        if (!self) co_return;
        if (!ok) emit self->notice(QStringLiteral("app.hub.load_failed"));
        if (ok && value == u"delete") emit self->notice(QStringLiteral("app.vm.deleted"));
        if (ok) noteVoicemailMoved(self->container());
        // Reloaded after a failure too, so that the rows show what the server holds and not what
        // was attempted.
        self->loadVoicemail();
      }(api, m.id, value, self),
      QStringLiteral("[recents] voicemail action"));
  return true;
}

// --- the party as a colleague

QString CallsHubViewModel::colleagueOf(const QString& rowKey) const {
  if (!hub_) return {};
  const std::optional<CallRecord> r = hub_->recordOf(rowKey);
  if (!r) return {};
  const QString number = otherPartyNumber(*r, hub_->myExtension());
  return number.isEmpty() ? QString() : colleagueByExtension_.value(number);
}

// Gives the number only for a party outside the company: an internal call, a colleague's
// extension, a missing record and a missing number all come out empty. Contact search, saving and
// contact stars rest on this, so they leave colleagues alone.
QString CallsHubViewModel::outsideNumberOf(const QString& rowKey) const {
  if (!hub_) return {};
  const std::optional<CallRecord> r = hub_->recordOf(rowKey);
  if (!r || r->direction == u"internal") return {};
  const QString number = otherPartyNumber(*r, hub_->myExtension());
  return colleagueByExtension_.contains(number) ? QString() : number;
}

// This coroutine uses its own members, so it tests `self` after each wait before going on. No wait
// follows the last test, which therefore still holds for the insert and the signal at the end.
QCoro::Task<void> CallsHubViewModel::findContactRoute(QString number) {
  QPointer<CallsHubViewModel> self(this);
  const std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QString route;
  // The personal book is asked first and the search stops at the first hit, so a number held by
  // both books opens the personal contact.
  for (const contacts::ContactBook book : {contacts::ContactBook::personal, contacts::ContactBook::company}) {
    std::optional<contacts::BookContact> found;
    try {
      QCoro::Task<std::optional<contacts::BookContact>> finding = contacts::findByNumber(api, book, number);
      found = co_await std::move(finding);
    } catch (const std::exception&) {
      // A book that cannot be read counts as holding no contact.
    }
    if (!self) co_return;
    if (found) {
      // The id is percent-encoded so that a character such as "/" cannot split the route: "a/b"
      // becomes "a%2Fb".
      route = QStringLiteral("/contacts/") + contacts::bookName(book) + u'/' +
              QString::fromLatin1(QUrl::toPercentEncoding(found->id));
      contactIds_.insert(number, found->id);
      break;
    }
  }
  // An empty route is stored too: it records a finished search without a contact, which is what
  // lets saving be offered. Such an entry lasts until the phone book's watch drops it.
  contactRoutes_.insert(number, route);
  emit changed();
}

void CallsHubViewModel::lookUpContact(const QString& rowKey) {
  const QString number = outsideNumberOf(rowKey);
  if (number.isEmpty() || contactRoutes_.contains(number)) return;
  platform::detach(findContactRoute(number), QStringLiteral("[recents] contact of a call"));
}

// The menu waits for the contact search, because rowMenuOf() chooses between "open_contact" and
// "save" by its result. For a number searched before, the menu comes without a wait.
void CallsHubViewModel::openRowMenu(const QString& rowKey, qreal x, qreal y) {
  if (!hub_ || !hub_->recordOf(rowKey)) return;
  const QString number = outsideNumberOf(rowKey);
  QPointer<CallsHubViewModel> self(this);
  platform::detach(
      [](QPointer<CallsHubViewModel> self, QString rowKey, QString number, qreal x, qreal y) -> QCoro::Task<void> {
        // A QCoro coroutine runs up to its first wait before the call returns, so `self` needs no
        // test yet.
        if (!number.isEmpty() && !self->contactRoutes_.contains(number)) {
          QCoro::Task<void> finding = self->findContactRoute(number);
          co_await std::move(finding);
        }
        // The screen went away meanwhile: no menu.
        if (self) emit self->rowMenu(rowKey, self->rowMenuOf(rowKey), x, y);
      }(self, rowKey, number, x, y),
      QStringLiteral("[recents] call menu"));
}

QVariantList CallsHubViewModel::rowMenuOf(const QString& rowKey) const {
  const std::optional<CallRecord> r = hub_ ? hub_->recordOf(rowKey) : std::nullopt;
  if (!r) return {};
  const QString number = otherPartyNumber(*r, hub_->myExtension());
  const QString colleague = number.isEmpty() ? QString() : colleagueByExtension_.value(number);
  const bool outside = !number.isEmpty() && r->direction != u"internal" && colleague.isEmpty();
  // An empty route is read as having no contact, though a number not yet searched would look the
  // same; openRowMenu() therefore has the search done first.
  const QString route = outside ? contactRoutes_.value(number) : QString();
  QVariantList out;
  const auto add = [&out](const QString& value, const QString& labelKey, bool destructive = false,
                          const QString& key = {}) {
    out.append(QVariantMap{{QStringLiteral("value"), value},
                           {QStringLiteral("label"), textOf(labelKey)},
                           {QStringLiteral("destructive"), destructive},
                           {QStringLiteral("key"), key}});
  };
  if (callBackNumber(*r, hub_->myExtension())) add(QStringLiteral("call"), QStringLiteral("app.history.call_back"));
  if (!colleague.isEmpty()) add(QStringLiteral("message"), QStringLiteral("app.nav.message"));
  if (!route.isEmpty()) add(QStringLiteral("open_contact"), QStringLiteral("app.history.open_contact"));
  if (outside && route.isEmpty()) add(QStringLiteral("save"), QStringLiteral("app.nav.save_contact"));
  const QString contactId = route.isEmpty() ? QString() : contactIds_.value(number);
  if (!colleague.isEmpty() || !contactId.isEmpty()) {
    const bool starred =
        colleague.isEmpty() ? favouriteContacts_.contains(contactId) : favouriteColleagues_.contains(colleague);
    add(QStringLiteral("fav"), starred ? QStringLiteral("app.nav.unfavourite") : QStringLiteral("app.nav.favourite"));
  }
  if (!number.isEmpty() && r->direction != u"internal")
    add(QStringLiteral("block"), QStringLiteral("app.blocklist.block_number"), true);
  add(QStringLiteral("delete"), QStringLiteral("app.history.delete"), true,
      QStringLiteral("calls-call-delete-") + r->id);
  return out;
}

// The row's key is passed on, not its record, so each action looks the call up afresh and does
// nothing if the row went away while the menu was open.
void CallsHubViewModel::rowMenuChoose(const QString& rowKey, const QString& value) {
  if (value == u"call")
    callBack(rowKey);
  else if (value == u"message")
    messageParty(rowKey);
  else if (value == u"open_contact")
    openContact(rowKey);
  else if (value == u"save")
    saveContact(rowKey);
  else if (value == u"fav")
    toggleFavourite(rowKey);
  else if (value == u"block")
    blockCaller(rowKey);
}

void CallsHubViewModel::createCallJiraIssue(const QString& rowKey) {
  const std::optional<CallRecord> r = hub_ ? hub_->recordOf(rowKey) : std::nullopt;
  if (r && !r->isLocal()) createJiraIssue(QStringLiteral("call"), r->id);
}

void CallsHubViewModel::createVoicemailJiraIssue(const QString& rowKey) {
  if (const VoicemailMessage* m = messageOf(rowKey)) createJiraIssue(QStringLiteral("voicemail"), m->id);
}

void CallsHubViewModel::createJiraIssue(const QString& source, const QString& id) {
  if (id.isEmpty() || !jiraAvailable_) return;
  QPointer<CallsHubViewModel> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString source, QString id,
         QPointer<CallsHubViewModel> self) -> QCoro::Task<void> {
        QCoro::Task<JiraIssueResult> creating = api->group<JiraIssuesApi>().create(source, id);
        const JiraIssueResult result = co_await std::move(creating);
        if (self)
          emit self->noticeWith(jiraIssueTextKey(result), QVariantMap{{QStringLiteral("key"), result.issueKey}});
      }(container().read(core::apiClientProvider), source, id, self),
      QStringLiteral("[recents] jira issue"));
}

void CallsHubViewModel::setDisposition(const QString& rowKey) {
  const std::optional<CallRecord> r = hub_ ? hub_->recordOf(rowKey) : std::nullopt;
  // These are the conditions of canDisposition, tested again because the method can be called for
  // a row whose detail was not read or has changed since.
  if (!r || r->talkMs <= 0 || r->queueWaitMs <= 0 || dispositionSheet().isEmpty()) return;
  emit dispositionRequested(r->id);
}

QString CallsHubViewModel::smsSheet() const {
  // An empty answer means that no sheet of that name is offered; detailOf() then gives no number
  // to text.
  return shell::FeatureRegistry::instance().sheet(QStringLiteral("new-sms"));
}

QString CallsHubViewModel::dispositionSheet() const {
  return shell::FeatureRegistry::instance().sheet(QStringLiteral("call-disposition"));
}

void CallsHubViewModel::blockCaller(const QString& rowKey) {
  const std::optional<CallRecord> r = hub_ ? hub_->recordOf(rowKey) : std::nullopt;
  if (!r || r->direction == u"internal") return;
  const QString number = otherPartyNumber(*r, hub_->myExtension());
  if (number.isEmpty()) return;
  blockForm_->begin(quickBlockDraft(number, types::BlockSource::history));
  emit blockRequested();
}

void CallsHubViewModel::openContact(const QString& rowKey) {
  const QString route = contactRoutes_.value(outsideNumberOf(rowKey));
  if (shell::ShellServices* app = shell::shellServices(); app && !route.isEmpty()) app->router().push(route);
}

void CallsHubViewModel::saveContact(const QString& rowKey) {
  const QString number = outsideNumberOf(rowKey);
  const std::optional<CallRecord> r = hub_ ? hub_->recordOf(rowKey) : std::nullopt;
  // The record is needed for the name: callerName names the other party on an inbound call, so for
  // other calls the name is passed on empty.
  if (number.isEmpty() || !r) return;
  // The contact that holds the number opens; else the form of a new one, named after the caller.
  const QString name = r->direction == u"inbound" ? r->callerName : QString();
  QPointer<CallsHubViewModel> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString name, QString number,
         QPointer<CallsHubViewModel> self) -> QCoro::Task<void> {
        QCoro::Task<contacts::ContactSaveStep> finding = contacts::contactSaveStep(api, name, number);
        const contacts::ContactSaveStep step = co_await std::move(finding);
        if (!self) co_return;
        // The notice only explains why a saved contact opens instead of a new form; step.route is
        // followed in both cases.
        if (step.alreadySaved) emit self->notice(QStringLiteral("app.contacts.already"));
        if (shell::ShellServices* app = shell::shellServices()) app->router().push(step.route);
      }(container().read(core::apiClientProvider), name, number, self),
      QStringLiteral("[recents] save the caller"));
}

void CallsHubViewModel::messageParty(const QString& rowKey) {
  const QString userId = colleagueOf(rowKey);
  if (userId.isEmpty()) return;
  QPointer<CallsHubViewModel> self(this);
  platform::detach(
      [](std::shared_ptr<chat::ChatRoomsService> rooms, QString userId,
         QPointer<CallsHubViewModel> self) -> QCoro::Task<void> {
        QString roomId;
        try {
          QCoro::Task<chat::ChatRoomDetail> opening = rooms->openDirectRoom(userId);
          roomId = (co_await std::move(opening)).room.id;
        } catch (const std::exception&) {
          if (self) emit self->notice(QStringLiteral("app.hub.load_failed"));
          co_return;
        }
        shell::ShellServices* app = shell::shellServices();
        // The room may have been opened on the server by now, but without the screen, the shell or
        // a room id there is no page to go to.
        if (!self || !app || roomId.isEmpty()) co_return;
        app->router().push(QStringLiteral("/chat/") + QString::fromLatin1(QUrl::toPercentEncoding(roomId)));
      }(container().read(chat::roomServiceProvider), userId, self),
      QStringLiteral("[recents] message the party"));
}

void CallsHubViewModel::toggleFavourite(const QString& rowKey) {
  // Colleagues are tried first. Their star is toggled directly, while a contact's goes through a
  // task whose false answer becomes a notice.
  const QString userId = colleagueOf(rowKey);
  if (!userId.isEmpty()) {
    container().readNotifier(contacts::favouritesProvider).toggleColleague(userId);
    return;
  }
  // The id is known only after lookUpContact() or openRowMenu() has found the contact; until then
  // there is nothing to star and the call does nothing.
  const QString contactId = contactIds_.value(outsideNumberOf(rowKey));
  if (contactId.isEmpty()) return;
  QPointer<CallsHubViewModel> self(this);
  platform::detach(
      [](contacts::FavouritesNotifier* favourites, QString contactId,
         QPointer<CallsHubViewModel> self) -> QCoro::Task<void> {
        QCoro::Task<bool> toggling = favourites->toggleContact(contactId);
        const bool saved = co_await std::move(toggling);
        if (self && !saved) emit self->notice(QStringLiteral("app.contacts.err.generic"));
      }(&container().readNotifier(contacts::favouritesProvider), contactId, self),
      QStringLiteral("[recents] star the contact"));
}

}  // namespace tarn::recents

namespace tarn::recents {

// Shared by the look-up, the detail and openScreening(), so the link is shown and opened for the
// same calls that are asked about.
std::optional<CallRecord> CallsHubViewModel::screenableRecord(const QString& rowKey) const {
  if (!hub_) return std::nullopt;
  std::optional<CallRecord> r = hub_->recordOf(rowKey);
  // The assistant screens calls that reach the user; a device's own record has no server id.
  if (!r || r->isLocal() || r->direction == u"outbound") return std::nullopt;
  return r;
}

void CallsHubViewModel::lookUpScreening(const QString& rowKey) {
  if (const std::optional<CallRecord> r = screenableRecord(rowKey)) askScreening(r->id);
}

void CallsHubViewModel::askScreening(const QString& callId) {
  // The session is tested before the entry is made, so a call looked at while signed out can still
  // be asked about after signing in.
  if (callId.isEmpty() || !userSession_ || screenings_.contains(callId)) return;
  screenings_.insert(callId, std::nullopt);  // asked once; a failure keeps the link hidden
  QPointer<CallsHubViewModel> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString callId, QPointer<CallsHubViewModel> self) -> QCoro::Task<void> {
        QCoro::Task<std::optional<ScreenedCall>> finding = screenedCallOfCall(std::move(api), callId);
        const std::optional<ScreenedCall> found = co_await std::move(finding);
        if (!self || !found) co_return;
        self->screenings_.insert(callId, found);
        emit self->changed();
      }(container().read(core::apiClientProvider), callId, self),
      QStringLiteral("[recents] screened call"));
}

void CallsHubViewModel::lookUpTranscript(const QString& rowKey) {
  if (!hub_) return;
  const std::optional<CallRecord> r = hub_->recordOf(rowKey);
  // A device's own record has no server id, so no transcript.
  if (!r || r->isLocal() || r->id.isEmpty() || !userSession_ || callTranscripts_.contains(r->id)) return;
  callTranscripts_.insert(r->id, std::nullopt);  // asked once; a failure keeps the section hidden
  QPointer<CallsHubViewModel> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString callId, QPointer<CallsHubViewModel> self) -> QCoro::Task<void> {
        QCoro::Task<std::optional<voicemail::TranscriptRecord>> reading =
            api->group<voicemail::TranscriptsApi>().callTranscript(callId);
        const std::optional<voicemail::TranscriptRecord> found = co_await std::move(reading);
        if (!self || !found) co_return;
        // Takes the place of the empty entry. The record is kept whole and detailOf() makes its
        // lines at each read, so they follow the caption language set at that moment.
        self->callTranscripts_.insert(callId, found);
        emit self->changed();
      }(container().read(core::apiClientProvider), r->id, self),
      QStringLiteral("[recents] call transcript"));
}

// Serves both kinds of row: a call gives its own id, a message the id of the call it belongs to.
// Screenings are stored under the call's id, so both can find the same entry. Nothing is fetched
// here; without a stored screening no page opens.
void CallsHubViewModel::openScreening(const QString& rowKey) {
  QString callId;
  if (const std::optional<CallRecord> r = screenableRecord(rowKey))
    callId = r->id;
  else if (const VoicemailMessage* m = messageOf(rowKey); m && m->callId)
    callId = *m->callId;
  const std::optional<ScreenedCall> screening = callId.isEmpty() ? std::nullopt : screenings_.value(callId);
  const QString route = screening ? screenedCallRoute(screening->id) : QString();
  if (shell::ShellServices* app = shell::shellServices(); app && !route.isEmpty()) app->router().push(route);
}

}  // namespace tarn::recents
