/*
 * Carries out what can be done with one call row: its menu, contact lookup, starring, texting,
 * messaging, blocking, saving and issue creation. Methods take a row key and look the record up in
 * the hub again, so a row that has gone meanwhile leads to nothing. Contact lookups store their
 * result in the hub's shared parties data, which the menu and the later actions read. Server work
 * runs in detached coroutines that hold this object through a QPointer and check it after waiting,
 * because the screen may close in between.
 */
#include "app/recents/call_row_actions.h"
#include "app/recents/calls_hub_parts.h"
#include "app/recents/calls_hub_state.h"

#include "app/chat/public/chat_room_admin_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/contacts/public/colleague_actions.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/favourites.h"
#include "app/core/directory/phonebook.h"
#include "app/core/history/dial_helpers.h"
#include "app/core/history/recents_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/router/router.h"
#include "app/recents/public/jira_issues.h"
#include "app/registry/feature_registry.h"
#include "app/registry/shell_services.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tarn::recents {

// The hub is both the parent and the source of state, so hub_ stays valid for this object's life.
// The form gets a function rather than a client, so the client is read when it is needed.
CallRowActions::CallRowActions(CallsHubState& hub) : QObject(&hub), hub_(hub) {
  blockForm_ = new CallBlockForm([this] { return hub_.container().read(core::apiClientProvider); }, this);
  // A page that lists the blocks reads them again.
  connect(blockForm_, &CallBlockForm::saved, this, [this] { hub_.container().invalidate(callBlocksProvider); });
}

CallRowActions::~CallRowActions() = default;

void CallRowActions::followJira() {
  hub_.watch(jiraIssuesAvailableProvider, [this](bool available) {
    // Emits only on a real change; the flag also gates createJiraIssue().
    if (available == jiraAvailable_) return;
    jiraAvailable_ = available;
    emit changed();
  });
}

// Goes from row to record to the other party's number to a user id; a step that finds nothing
// gives "".
QString CallRowActions::colleagueOf(const QString& rowKey) const {
  const CallsHub* calls = hub_.hub();
  if (!calls) return {};
  const std::optional<CallRecord> r = calls->recordOf(rowKey);
  if (!r) return {};
  const QString number = otherPartyNumber(*r, calls->myExtension());
  return number.isEmpty() ? QString() : hub_.parties().colleagueByExtension.value(number);
}

QString CallRowActions::outsideNumberOf(const QString& rowKey) const {
  const CallsHub* calls = hub_.hub();
  if (!calls) return {};
  const std::optional<CallRecord> r = calls->recordOf(rowKey);
  if (!r || r->direction == u"internal") return {};
  const QString number = otherPartyNumber(*r, calls->myExtension());
  // A colleague's extension is not an outside number, even when the call's direction is not
  // internal. Callers take "" as having no outside party.
  return hub_.parties().colleagueByExtension.contains(number) ? QString() : number;
}

// Asks the personal book first and stops at the first hit, so a personal contact wins over a
// company one with the same number.
QCoro::Task<void> CallRowActions::findContactRoute(QString number) {
  QPointer<CallRowActions> self(this);
  const std::shared_ptr<core::ApiClient> api = hub_.container().read(core::apiClientProvider);
  QString route;
  for (const contacts::ContactBook book : {contacts::ContactBook::personal, contacts::ContactBook::company}) {
    QCoro::Task<std::optional<contacts::BookContact>> finding = platform::valueOr(
        [&] { return contacts::findByNumber(api, book, number); }, std::optional<contacts::BookContact>(), "recents",
        "a book that cannot be read counts as holding no contact");
    const std::optional<contacts::BookContact> found = co_await std::move(finding);
    // This object may be gone after the wait, so no member is touched before this check.
    if (!self) co_return;
    if (found) {
      // The id is percent-encoded to stay one path segment: "a b/c" becomes "a%20b%2Fc".
      route = QStringLiteral("/contacts/") + contacts::bookName(book) + u'/' +
              QString::fromLatin1(QUrl::toPercentEncoding(found->id));
      hub_.parties().contactIds.insert(number, found->id);
      break;
    }
  }
  // An empty route is stored too. It marks the number as looked up, so lookUpContact() and
  // openRowMenu() don't search the books again.
  hub_.parties().contactRoutes.insert(number, route);
  emit changed();
}

void CallRowActions::lookUpContact(const QString& rowKey) {
  const QString number = outsideNumberOf(rowKey);
  // Tests for presence, not for a non-empty route: a number known to have no contact is skipped as
  // well.
  if (number.isEmpty() || hub_.parties().contactRoutes.contains(number)) return;
  platform::detach(findContactRoute(number), QStringLiteral("[recents] contact of a call"));
}

// Finishes the contact lookup before the menu is built, since the route decides between opening a
// contact and saving a new one. A number already looked up gets its menu without waiting.
void CallRowActions::openRowMenu(const QString& rowKey, qreal x, qreal y) {
  if (!hub_.hub() || !hub_.hub()->recordOf(rowKey)) return;
  const QString number = outsideNumberOf(rowKey);
  QPointer<CallRowActions> self(this);
  platform::detach(
      [](QPointer<CallRowActions> self, QString rowKey, QString number, qreal x, qreal y) -> QCoro::Task<void> {
        // A QCoro task runs at once up to its first suspension, so self is still valid here; only
        // after the wait must it be checked.
        if (!number.isEmpty() && !self->hub_.parties().contactRoutes.contains(number)) {
          QCoro::Task<void> finding = self->findContactRoute(number);
          co_await std::move(finding);
        }
        // The screen went away meanwhile: no menu.
        if (self) emit self->rowMenu(rowKey, self->rowMenuOf(rowKey), x, y);
      }(self, rowKey, number, x, y),
      QStringLiteral("[recents] call menu"));
}

QVariantList CallRowActions::rowMenuOf(const QString& rowKey) const {
  const CallsHub* calls = hub_.hub();
  const std::optional<CallRecord> r = calls ? calls->recordOf(rowKey) : std::nullopt;
  // The row can disappear during the contact lookup; the menu is then empty.
  if (!r) return {};
  const CallParties& parties = hub_.parties();
  const QString number = otherPartyNumber(*r, calls->myExtension());
  const QString colleague = number.isEmpty() ? QString() : parties.colleagueByExtension.value(number);
  // The same rule as outsideNumberOf(), worked out here from the record already read.
  const bool outside = !number.isEmpty() && r->direction != u"internal" && colleague.isEmpty();
  const QString route = outside ? parties.contactRoutes.value(number) : QString();
  QVariantList out;
  // Labels are translated here, while the value stays a fixed word for rowMenuChoose() to compare.
  const auto add = [&out](const QString& value, const QString& labelKey, bool destructive = false,
                          const QString& key = {}) {
    out.append(QVariantMap{{QStringLiteral("value"), value},
                           {QStringLiteral("label"), textOf(labelKey)},
                           {QStringLiteral("destructive"), destructive},
                           {QStringLiteral("key"), key}});
  };
  if (callBackNumber(*r, calls->myExtension())) add(QStringLiteral("call"), QStringLiteral("app.history.call_back"));
  if (!colleague.isEmpty()) add(QStringLiteral("message"), QStringLiteral("app.nav.message"));
  if (outside && parties.smsNumbers && !smsSheet().isEmpty())
    add(QStringLiteral("sms"), QStringLiteral("app.contacts.sms"));
  if (!route.isEmpty()) add(QStringLiteral("open_contact"), QStringLiteral("app.history.open_contact"));
  // Shares its condition with the entry above in reverse, so a menu never offers both opening and
  // saving.
  if (outside && route.isEmpty()) add(QStringLiteral("save"), QStringLiteral("app.nav.save_contact"));
  const QString contactId = route.isEmpty() ? QString() : parties.contactIds.value(number);
  // A colleague is starred by user id, a contact by its book id. An outside number without a
  // contact has neither, so it gets the save entry but no star.
  if (!colleague.isEmpty() || !contactId.isEmpty()) {
    const bool starred = colleague.isEmpty() ? parties.favouriteContacts.contains(contactId)
                                             : parties.favouriteColleagues.contains(colleague);
    add(QStringLiteral("fav"), starred ? QStringLiteral("app.nav.unfavourite") : QStringLiteral("app.nav.favourite"));
  }
  // Wider than "outside": a colleague's number on a call that is not internal can be blocked too.
  // blockCaller() applies the same conditions.
  if (!number.isEmpty() && r->direction != u"internal")
    add(QStringLiteral("block"), QStringLiteral("app.blocklist.block_number"), true);
  // The key carries the record's id: record 42 gives "calls-call-delete-42".
  add(QStringLiteral("delete"), QStringLiteral("app.history.delete"), true,
      QStringLiteral("calls-call-delete-") + r->id);
  return out;
}

// The values must match those set in rowMenuOf(); an unknown one does nothing.
void CallRowActions::rowMenuChoose(const QString& rowKey, const QString& value) {
  if (value == u"call")
    hub_.dialing()->callBack(rowKey);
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

void CallRowActions::createCallJiraIssue(const QString& rowKey) {
  const std::optional<CallRecord> r = hub_.hub() ? hub_.hub()->recordOf(rowKey) : std::nullopt;
  // A local record is left out, so no issue is requested for its id.
  if (r && !r->isLocal()) createJiraIssue(QStringLiteral("call"), r->id);
}

void CallRowActions::createJiraIssue(const QString& source, const QString& id) {
  // Availability starts to count once followJira() has reported it; until the flag is true the
  // request is dropped here.
  if (id.isEmpty() || !jiraAvailable_) return;
  QPointer<CallRowActions> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString source, QString id,
         QPointer<CallRowActions> self) -> QCoro::Task<void> {
        QCoro::Task<JiraIssueResult> creating = api->group<JiraIssuesApi>().create(source, id);
        const JiraIssueResult result = co_await std::move(creating);
        // Success and failure share this path: the result picks the text, and the issue key fills
        // its "key" argument.
        if (self)
          emit self->hub_.noticeWith(jiraIssueTextKey(result), QVariantMap{{QStringLiteral("key"), result.issueKey}});
      }(hub_.container().read(core::apiClientProvider), source, id, self),
      QStringLiteral("[recents] jira issue"));
}

void CallRowActions::setDisposition(const QString& rowKey) {
  const std::optional<CallRecord> r = hub_.hub() ? hub_.hub()->recordOf(rowKey) : std::nullopt;
  // Needs both talk time and queue waiting time: a call with 30000 ms of talk and 0 ms in the
  // queue asks for nothing. Without a registered sheet there would be nothing to open.
  if (!r || r->talkMs <= 0 || r->queueWaitMs <= 0 || dispositionSheet().isEmpty()) return;
  emit dispositionRequested(r->id);
}

// Empty when no feature registered the sheet, which also takes the texting entry out of the menu.
QString CallRowActions::smsSheet() const { return shell::FeatureRegistry::instance().sheet(QStringLiteral("new-sms")); }

QString CallRowActions::dispositionSheet() const {
  return shell::FeatureRegistry::instance().sheet(QStringLiteral("call-disposition"));
}

void CallRowActions::blockCaller(const QString& rowKey) {
  const std::optional<CallRecord> r = hub_.hub() ? hub_.hub()->recordOf(rowKey) : std::nullopt;
  if (!r || r->direction == u"internal") return;
  // The hub can be used without a check here, since a record was just read from it.
  const QString number = otherPartyNumber(*r, hub_.hub()->myExtension());
  if (number.isEmpty()) return;
  blockNumber(number, types::BlockSource::history);
}

void CallRowActions::blockNumber(const QString& number, types::BlockSource source) {
  // The form is filled before the signal, so the sheet opens with the number already in it.
  blockForm_->begin(quickBlockDraft(number, source));
  emit blockRequested();
}

void CallRowActions::openContact(const QString& rowKey) {
  // A number not looked up yet also gives "", and then nothing opens.
  const QString route = hub_.parties().contactRoutes.value(outsideNumberOf(rowKey));
  if (shell::ShellServices* app = shell::shellServices(); app && !route.isEmpty()) app->router().push(route);
}

void CallRowActions::saveContact(const QString& rowKey) {
  const QString number = outsideNumberOf(rowKey);
  const std::optional<CallRecord> r = hub_.hub() ? hub_.hub()->recordOf(rowKey) : std::nullopt;
  if (number.isEmpty() || !r) return;
  // The contact that holds the number opens; else the form of a new one, named after the caller.
  const QString name = r->direction == u"inbound" ? r->callerName : QString();
  QPointer<CallRowActions> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString name, QString number,
         QPointer<CallRowActions> self) -> QCoro::Task<void> {
        QCoro::Task<contacts::ContactSaveStep> finding = contacts::contactSaveStep(api, name, number);
        const contacts::ContactSaveStep step = co_await std::move(finding);
        if (!self) co_return;
        // The notice comes in addition to the navigation: the step's route is opened in both
        // cases.
        if (step.alreadySaved) emit self->hub_.notice(QStringLiteral("app.contacts.already"));
        if (shell::ShellServices* app = shell::shellServices()) app->router().push(step.route);
      }(hub_.container().read(core::apiClientProvider), name, number, self),
      QStringLiteral("[recents] save the caller"));
}

void CallRowActions::textParty(const QString& rowKey) {
  const QString number = outsideNumberOf(rowKey);
  // Repeats the menu's conditions, since the numbers to text from may have changed after the menu
  // was built.
  if (!number.isEmpty() && hub_.parties().smsNumbers && !smsSheet().isEmpty()) emit textRequested(number);
}

void CallRowActions::messageParty(const QString& rowKey) {
  const QString userId = colleagueOf(rowKey);
  if (userId.isEmpty()) return;
  QPointer<CallRowActions> self(this);
  platform::detach(
      [](std::shared_ptr<chat::ChatRoomsService> rooms, QString userId,
         QPointer<CallRowActions> self) -> QCoro::Task<void> {
        // A failure to open the room becomes an empty optional, which is told apart below from a
        // room with an empty id: the first gives a notice, the second ends quietly.
        QCoro::Task<std::optional<QString>> opening = platform::valueOrNothing(
            [&]() -> QCoro::Task<QString> {
              QCoro::Task<chat::ChatRoomDetail> asking = rooms->admin().openDirectRoom(userId);
              co_return (co_await std::move(asking)).room.id;
            },
            "recents", "the direct room was not opened; the hub says it failed");
        const std::optional<QString> roomId = co_await std::move(opening);
        if (!roomId) {
          if (self) emit self->hub_.notice(QStringLiteral("app.hub.load_failed"));
          co_return;
        }
        // Read after the wait rather than before, so the router used is that of the shell as it is
        // now.
        shell::ShellServices* app = shell::shellServices();
        if (!self || !app || roomId->isEmpty()) co_return;
        app->router().push(QStringLiteral("/chat/") + QString::fromLatin1(QUrl::toPercentEncoding(*roomId)));
      }(hub_.container().read(chat::roomServiceProvider), userId, self),
      QStringLiteral("[recents] message the party"));
}

void CallRowActions::toggleFavourite(const QString& rowKey) {
  // The colleague comes first, as in the menu, so the star changed is the one the menu showed.
  const QString userId = colleagueOf(rowKey);
  if (!userId.isEmpty()) {
    hub_.container().readNotifier(contacts::favouritesProvider).toggleColleague(userId);
    return;
  }
  // Relies on an earlier lookup having stored the contact's id; without one nothing is toggled.
  const QString contactId = hub_.parties().contactIds.value(outsideNumberOf(rowKey));
  if (contactId.isEmpty()) return;
  QPointer<CallRowActions> self(this);
  platform::detach(
      [](contacts::FavouritesNotifier* favourites, QString contactId,
         QPointer<CallRowActions> self) -> QCoro::Task<void> {
        QCoro::Task<bool> toggling = favourites->toggleContact(contactId);
        const bool saved = co_await std::move(toggling);
        // Only a failure is announced.
        if (self && !saved) emit self->hub_.notice(QStringLiteral("app.contacts.err.generic"));
      }(&hub_.container().readNotifier(contacts::favouritesProvider), contactId, self),
      QStringLiteral("[recents] star the contact"));
}

// Returns whether text was really put on the clipboard, so the caller can hold back its
// confirmation for an unknown row or a call without a number.
bool CallRowActions::copyNumber(const QString& rowKey) const {
  const CallsHub* calls = hub_.hub();
  const std::optional<CallRecord> r = calls ? calls->recordOf(rowKey) : std::nullopt;
  const QString number = r ? otherPartyNumber(*r, calls->myExtension()) : QString();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (number.isEmpty() || !clipboard) return false;
  clipboard->setText(number);
  return true;
}

}  // namespace tarn::recents
