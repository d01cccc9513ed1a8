// The calls hub's row actions: the party as a colleague, the row menu, issues, blocking, contacts and screening.
#include "app/recents/calls_hub_parts.h"
#include "app/recents/calls_hub_state.h"

#include "app/call/phone/call_services.h"
#include "app/call/public/call_features_service.h"
#include "app/call/public/captions.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/public/hub_sources.h"
#include "app/contacts/public/colleague_actions.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/favourites.h"
#include "app/core/directory/phonebook.h"
#include "app/core/history/company_names.h"
#include "app/core/history/dial_helpers.h"
#include "app/core/state/permission_state.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/router/router.h"
#include "app/recents/public/jira_issues.h"
#include "app/registry/feature_registry.h"
#include "app/registry/shell_services.h"
#include "app/voicemail/public/recordings.h"
#include "app/voicemail/public/voicemail_playback.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>

namespace tarn::recents {

using voicemail::VoicemailMessage;

// Gives the user id of the row's other party, found by extension. It is empty when the row is not
// on show, has no number or belongs to nobody in the map, and callers take empty as "not a
// colleague".
QString CallsHubState::colleagueOf(const QString& rowKey) const {
  if (!hub_) return {};
  const std::optional<CallRecord> r = hub_->recordOf(rowKey);
  if (!r) return {};
  const QString number = otherPartyNumber(*r, hub_->myExtension());
  return number.isEmpty() ? QString() : colleagueByExtension_.value(number);
}

// The counterpart of colleagueOf: the number of a party who is not a colleague. Internal calls and
// known extensions give an empty string, which stops the contact and text actions below before
// they do anything.
QString CallsHubState::outsideNumberOf(const QString& rowKey) const {
  if (!hub_) return {};
  const std::optional<CallRecord> r = hub_->recordOf(rowKey);
  if (!r || r->direction == u"internal") return {};
  const QString number = otherPartyNumber(*r, hub_->myExtension());
  return colleagueByExtension_.contains(number) ? QString() : number;
}

// Asks the personal book first and stops at the first hit, so a number held by both books opens
// the personal contact. The number is taken by value because the coroutine outlives the caller's
// string.
QCoro::Task<void> CallsHubState::findContactRoute(QString number) {
  QPointer<CallsHubState> self(this);
  const std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QString route;
  for (const contacts::ContactBook book : {contacts::ContactBook::personal, contacts::ContactBook::company}) {
    std::optional<contacts::BookContact> found;
    try {
      QCoro::Task<std::optional<contacts::BookContact>> finding = contacts::findByNumber(api, book, number);
      found = co_await std::move(finding);
    } catch (const std::exception&) {
      platform::noteHandledFailure("recents", "a book that cannot be read counts as holding no contact");
    }
    // Tested after each wait, before the members are touched: the state may have been destroyed
    // meanwhile.
    if (!self) co_return;
    if (found) {
      // The id is percent-encoded so that it stays one path segment: an id "a/b" becomes "a%2Fb".
      route = QStringLiteral("/contacts/") + contacts::bookName(book) + u'/' +
              QString::fromLatin1(QUrl::toPercentEncoding(found->id));
      contactIds_.insert(number, found->id);
      break;
    }
  }
  // An empty route is stored as well and means "looked up, none found", a failed read included.
  // Such a number is then not looked up again by lookUpContact or openRowMenu, which test for the
  // key and not for its value.
  contactRoutes_.insert(number, route);
  emit changed();
}

void CallsHubState::lookUpContact(const QString& rowKey) {
  const QString number = outsideNumberOf(rowKey);
  if (number.isEmpty() || contactRoutes_.contains(number)) return;
  platform::detach(findContactRoute(number), QStringLiteral("[recents] contact of a call"));
}

// The menu waits for the contact lookup because the answer decides between opening a contact and
// saving the number. A colleague or a number already looked up needs no wait.
void CallsHubState::openRowMenu(const QString& rowKey, qreal x, qreal y) {
  if (!hub_ || !hub_->recordOf(rowKey)) return;
  const QString number = outsideNumberOf(rowKey);
  QPointer<CallsHubState> self(this);
  // The values go in as parameters, which are copied into the coroutine's frame. Captures would
  // live in the lambda object, which is gone at the end of this statement while the task may still
  // wait.
  platform::detach(
      [](QPointer<CallsHubState> self, QString rowKey, QString number, qreal x, qreal y) -> QCoro::Task<void> {
        if (!number.isEmpty() && !self->contactRoutes_.contains(number)) {
          QCoro::Task<void> finding = self->findContactRoute(number);
          co_await std::move(finding);
        }
        // The screen went away meanwhile: no menu.
        if (self) emit self->rowMenu(rowKey, self->rowMenuOf(rowKey), x, y);
      }(self, rowKey, number, x, y),
      QStringLiteral("[recents] call menu"));
}

// Builds the choices from what is known now and starts no lookup. Example: an outside caller whose
// number is in a phone book gets open_contact, fav, block and delete, plus call and sms where
// their own conditions hold. Without a contact, save takes the place of open_contact and fav is
// left out.
QVariantList CallsHubState::rowMenuOf(const QString& rowKey) const {
  const std::optional<CallRecord> r = hub_ ? hub_->recordOf(rowKey) : std::nullopt;
  if (!r) return {};
  const QString number = otherPartyNumber(*r, hub_->myExtension());
  const QString colleague = number.isEmpty() ? QString() : colleagueByExtension_.value(number);
  const bool outside = !number.isEmpty() && r->direction != u"internal" && colleague.isEmpty();
  // Empty both before the lookup and after one that found nothing; either way the menu offers to
  // save.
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
  if (outside && smsNumbers_ && !smsSheet().isEmpty()) add(QStringLiteral("sms"), QStringLiteral("app.contacts.sms"));
  if (!route.isEmpty()) add(QStringLiteral("open_contact"), QStringLiteral("app.history.open_contact"));
  if (outside && route.isEmpty()) add(QStringLiteral("save"), QStringLiteral("app.nav.save_contact"));
  const QString contactId = route.isEmpty() ? QString() : contactIds_.value(number);
  // A star is kept by user id or contact id, so an outside number without a contact has nothing to
  // star.
  if (!colleague.isEmpty() || !contactId.isEmpty()) {
    const bool starred =
        colleague.isEmpty() ? favouriteContacts_.contains(contactId) : favouriteColleagues_.contains(colleague);
    add(QStringLiteral("fav"), starred ? QStringLiteral("app.nav.unfavourite") : QStringLiteral("app.nav.favourite"));
  }
  // Does not ask whether the party is a colleague: a colleague's number on a call that is not
  // internal can be blocked too.
  if (!number.isEmpty() && r->direction != u"internal")
    add(QStringLiteral("block"), QStringLiteral("app.blocklist.block_number"), true);
  add(QStringLiteral("delete"), QStringLiteral("app.history.delete"), true,
      QStringLiteral("calls-call-delete-") + r->id);
  return out;
}

// The choice carries only the row's key, and the actions below look the record up again, so a row
// that left the list while the menu was open gives them nothing to act on. An unknown value does
// nothing.
void CallsHubState::rowMenuChoose(const QString& rowKey, const QString& value) {
  if (value == u"call")
    callBack(rowKey);
  else if (value == u"message")
    messageParty(rowKey);
  else if (value == u"sms")
    textParty(rowKey);
  else if (value == u"open_contact")
    openContact(rowKey);
  else if (value == u"save")
    saveContact(rowKey);
  else if (value == u"fav")
    toggleFavourite(rowKey);
  else if (value == u"block")
    blockCaller(rowKey);
}

void CallsHubState::createCallJiraIssue(const QString& rowKey) {
  const std::optional<CallRecord> r = hub_ ? hub_->recordOf(rowKey) : std::nullopt;
  if (r && !r->isLocal()) createJiraIssue(QStringLiteral("call"), r->id);
}

void CallsHubState::createVoicemailJiraIssue(const QString& rowKey) {
  if (const VoicemailMessage* m = messageOf(rowKey)) createJiraIssue(QStringLiteral("voicemail"), m->id);
}

// The task holds the client itself, so the request goes on when the screen closes; only the notice
// with the issue key is then left out.
void CallsHubState::createJiraIssue(const QString& source, const QString& id) {
  if (id.isEmpty() || !jiraAvailable_) return;
  QPointer<CallsHubState> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString source, QString id,
         QPointer<CallsHubState> self) -> QCoro::Task<void> {
        QCoro::Task<JiraIssueResult> creating = api->group<JiraIssuesApi>().create(source, id);
        const JiraIssueResult result = co_await std::move(creating);
        if (self)
          emit self->noticeWith(jiraIssueTextKey(result), QVariantMap{{QStringLiteral("key"), result.issueKey}});
      }(container().read(core::apiClientProvider), source, id, self),
      QStringLiteral("[recents] jira issue"));
}

void CallsHubState::setDisposition(const QString& rowKey) {
  const std::optional<CallRecord> r = hub_ ? hub_->recordOf(rowKey) : std::nullopt;
  // Both times must be above zero: a caller who waited 30 s and hung up has no talk time, and a
  // call with no queue wait is not treated as a queue call. Without a registered sheet there is
  // nothing to open.
  if (!r || r->talkMs <= 0 || r->queueWaitMs <= 0 || dispositionSheet().isEmpty()) return;
  emit dispositionRequested(r->id);
}

QString CallsHubState::smsSheet() const { return shell::FeatureRegistry::instance().sheet(QStringLiteral("new-sms")); }

QString CallsHubState::dispositionSheet() const {
  return shell::FeatureRegistry::instance().sheet(QStringLiteral("call-disposition"));
}

void CallsHubState::blockCaller(const QString& rowKey) {
  const std::optional<CallRecord> r = hub_ ? hub_->recordOf(rowKey) : std::nullopt;
  if (!r || r->direction == u"internal") return;
  const QString number = otherPartyNumber(*r, hub_->myExtension());
  if (number.isEmpty()) return;
  // The form is filled before the signal, so the sheet finds this number and not an earlier draft
  // when it shows.
  blockForm_->begin(quickBlockDraft(number, types::BlockSource::history));
  emit blockRequested();
}

void CallsHubState::openContact(const QString& rowKey) {
  // Relies on an earlier lookup: until findContactRoute has stored a route for the number, nothing
  // opens.
  const QString route = contactRoutes_.value(outsideNumberOf(rowKey));
  if (shell::ShellServices* app = shell::shellServices(); app && !route.isEmpty()) app->router().push(route);
}

// Asks the books again through contactSaveStep instead of trusting contactRoutes_. Both outcomes
// end in a route to push; a contact that already exists adds a notice. Only an inbound call passes
// a name on, so after an outbound call the name is empty.
void CallsHubState::saveContact(const QString& rowKey) {
  const QString number = outsideNumberOf(rowKey);
  const std::optional<CallRecord> r = hub_ ? hub_->recordOf(rowKey) : std::nullopt;
  if (number.isEmpty() || !r) return;
  // The contact that holds the number opens; else the form of a new one, named after the caller.
  const QString name = r->direction == u"inbound" ? r->callerName : QString();
  QPointer<CallsHubState> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString name, QString number,
         QPointer<CallsHubState> self) -> QCoro::Task<void> {
        QCoro::Task<contacts::ContactSaveStep> finding = contacts::contactSaveStep(api, name, number);
        const contacts::ContactSaveStep step = co_await std::move(finding);
        if (!self) co_return;
        if (step.alreadySaved) emit self->notice(QStringLiteral("app.contacts.already"));
        if (shell::ShellServices* app = shell::shellServices()) app->router().push(step.route);
      }(container().read(core::apiClientProvider), name, number, self),
      QStringLiteral("[recents] save the caller"));
}

void CallsHubState::textParty(const QString& rowKey) {
  const QString number = outsideNumberOf(rowKey);
  // Repeats the menu's conditions, since they may have changed while the menu was open.
  if (!number.isEmpty() && smsNumbers_ && !smsSheet().isEmpty()) emit textRequested(number);
}

// Opening the room is a server request, so the chat shows only after it returns. A failure gives a
// notice and no navigation.
void CallsHubState::messageParty(const QString& rowKey) {
  const QString userId = colleagueOf(rowKey);
  if (userId.isEmpty()) return;
  QPointer<CallsHubState> self(this);
  platform::detach(
      [](std::shared_ptr<chat::ChatRoomsService> rooms, QString userId,
         QPointer<CallsHubState> self) -> QCoro::Task<void> {
        QString roomId;
        try {
          QCoro::Task<chat::ChatRoomDetail> opening = rooms->openDirectRoom(userId);
          roomId = (co_await std::move(opening)).room.id;
        } catch (const std::exception&) {
          platform::noteHandledFailure("recents", "the direct room was not opened; the hub says it failed");
          if (self) emit self->notice(QStringLiteral("app.hub.load_failed"));
          co_return;
        }
        // Read after the wait, because the shell may have gone while the room was being opened.
        shell::ShellServices* app = shell::shellServices();
        if (!self || !app || roomId.isEmpty()) co_return;
        app->router().push(QStringLiteral("/chat/") + QString::fromLatin1(QUrl::toPercentEncoding(roomId)));
      }(container().read(chat::roomServiceProvider), userId, self),
      QStringLiteral("[recents] message the party"));
}

// A colleague is toggled directly by user id. A contact needs the id that findContactRoute stored,
// so before a lookup, or after one that found nothing, this does nothing. The contact's toggle is
// awaited, and a result of false brings an error notice.
void CallsHubState::toggleFavourite(const QString& rowKey) {
  const QString userId = colleagueOf(rowKey);
  if (!userId.isEmpty()) {
    container().readNotifier(contacts::favouritesProvider).toggleColleague(userId);
    return;
  }
  const QString contactId = contactIds_.value(outsideNumberOf(rowKey));
  if (contactId.isEmpty()) return;
  QPointer<CallsHubState> self(this);
  platform::detach(
      [](contacts::FavouritesNotifier* favourites, QString contactId,
         QPointer<CallsHubState> self) -> QCoro::Task<void> {
        QCoro::Task<bool> toggling = favourites->toggleContact(contactId);
        const bool saved = co_await std::move(toggling);
        if (self && !saved) emit self->notice(QStringLiteral("app.contacts.err.generic"));
      }(&container().readNotifier(contacts::favouritesProvider), contactId, self),
      QStringLiteral("[recents] star the contact"));
}

// Shared by lookUpScreening and openScreening, so both accept the same rows. Inbound and internal
// calls pass.
std::optional<CallRecord> CallsHubState::screenableRecord(const QString& rowKey) const {
  if (!hub_) return std::nullopt;
  std::optional<CallRecord> r = hub_->recordOf(rowKey);
  // The assistant screens calls that reach the user; a device's own record has no server id.
  if (!r || r->isLocal() || r->direction == u"outbound") return std::nullopt;
  return r;
}

void CallsHubState::lookUpScreening(const QString& rowKey) {
  if (const std::optional<CallRecord> r = screenableRecord(rowKey)) askScreening(r->id);
}

// An id is in one of three states in screenings_: absent means not asked, an empty value means
// asked with nothing found so far, and a full one holds the result. Without a user session nothing
// is recorded, so a later call can still ask.
void CallsHubState::askScreening(const QString& callId) {
  if (callId.isEmpty() || !userSession_ || screenings_.contains(callId)) return;
  screenings_.insert(callId, std::nullopt);  // asked once; a failure keeps the link hidden
  QPointer<CallsHubState> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString callId, QPointer<CallsHubState> self) -> QCoro::Task<void> {
        QCoro::Task<std::optional<ScreenedCall>> finding = screenedCallOfCall(std::move(api), callId);
        const std::optional<ScreenedCall> found = co_await std::move(finding);
        // With nothing found the entry stays as it was, so there is no change to announce.
        if (!self || !found) co_return;
        self->screenings_.insert(callId, found);
        emit self->changed();
      }(container().read(core::apiClientProvider), callId, self),
      QStringLiteral("[recents] screened call"));
}

// Works like askScreening, with callTranscripts_ as the record of what was asked: the entry goes
// in before the request, so showing the same row again while it runs sends no second one.
void CallsHubState::lookUpTranscript(const QString& rowKey) {
  if (!hub_) return;
  const std::optional<CallRecord> r = hub_->recordOf(rowKey);
  // A device's own record has no server id, so no transcript.
  if (!r || r->isLocal() || r->id.isEmpty() || !userSession_ || callTranscripts_.contains(r->id)) return;
  callTranscripts_.insert(r->id, std::nullopt);  // asked once; a failure keeps the section hidden
  QPointer<CallsHubState> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString callId, QPointer<CallsHubState> self) -> QCoro::Task<void> {
        QCoro::Task<std::optional<voicemail::TranscriptRecord>> reading =
            api->group<voicemail::TranscriptsApi>().callTranscript(callId);
        const std::optional<voicemail::TranscriptRecord> found = co_await std::move(reading);
        if (!self || !found) co_return;
        self->callTranscripts_.insert(callId, found);
        emit self->changed();
      }(container().read(core::apiClientProvider), r->id, self),
      QStringLiteral("[recents] call transcript"));
}

// Takes the call id from a call row or, failing that, from the call a voice message names. It only
// reads screenings_: an id never asked, still waiting or without a result gives no route, and
// nothing is opened.
void CallsHubState::openScreening(const QString& rowKey) {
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
