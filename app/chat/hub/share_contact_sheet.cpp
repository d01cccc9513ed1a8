/*
 * Drives the sheet that shares a contact: it lists colleagues or device contacts, narrows them by
 * a query and posts the chosen one to the screen's room. start follows the colleagues and checks
 * address-book access; once access is granted, there or through allowDeviceContacts, takeAccess
 * goes on to loadDevice. Changes to the mode, the query or the people end in rebuild, which makes
 * the rows anew. share finds the person again by row key, and post sends the card. Coroutines
 * check an alive guard after waiting, before they touch members.
 */
#include "app/chat/hub/share_contact_sheet.h"

#include "app/chat/hub/colleagues_except_me.h"
#include "app/chat/hub/share_contact.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/service/chat_api.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_send.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QJsonObject>

namespace tarn::chat::hub {

ShareContactSheetState::ShareContactSheetState(QObject* parent)
    : RoomScreenPart(Follow::whenSet, parent),
      rows_(std::make_unique<platform::KeyedListModel<ShareContactRow>>(
          [](const ShareContactRow& r) { return r.key; },
          std::vector<platform::ListRole<ShareContactRow>>{platform::listRole("rowKey", &ShareContactRow::key),
                                                           platform::listRole("name", &ShareContactRow::name),
                                                           platform::listRole("detail", &ShareContactRow::subtitle)})) {
}

void ShareContactSheetState::setPhoneMode(bool on) {
  // Setting the same value again neither rebuilds the rows nor emits changed.
  if (on == phoneMode_) return;
  phoneMode_ = on;
  rebuild();
}

void ShareContactSheetState::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  rebuild();
}

void ShareContactSheetState::start() {
  // A second start would follow the colleagues twice and run the access check again.
  if (started_) return;
  started_ = true;
  followColleaguesExceptMe(*this, [this](const ColleaguesExceptMe& c) {
    colleagues_ = c.people;
    loaded_ = c.loaded;
    failed_ = c.failed;
    rebuild();
  });
  platform::detach(checkAccess(), QStringLiteral("share sheet address book"));
}

// Reads the current access without asking the user for it. No source, a source that is not
// supported and a failed status call all end as unsupported.
QCoro::Task<void> ShareContactSheetState::checkAccess() {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<contacts::DeviceContactsSource> source =
      container().read(contacts::deviceContactsSourceProvider);
  contacts::DeviceContactsAccess access = contacts::DeviceContactsAccess::unsupported;
  if (source && source->supported()) {
    QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
      QCoro::Task<contacts::DeviceContactsAccess> asking = source->accessStatus();
      access = co_await std::move(asking);
    });
    const platform::Outcome<void> ran = co_await std::move(attempt);
    if (!ran) {
      platform::noteHandledFailure("chat.hub", "device contacts count as unsupported", ran.failure());
      access = contacts::DeviceContactsAccess::unsupported;
    }
  }
  // The sheet may have been destroyed while the source was answering. The guard is taken at the
  // top, before any wait, while the object still exists.
  if (!alive) co_return;
  QCoro::Task<void> taking = takeAccess(access, source);
  co_await std::move(taking);
}

void ShareContactSheetState::allowDeviceContacts() {
  // A request goes out in the "notAsked" state alone; once access is granted, denied or
  // unsupported, this does nothing.
  if (access_ != u"notAsked") return;
  platform::detach(requestAccess(), QStringLiteral("share sheet address book"));
}

QCoro::Task<void> ShareContactSheetState::requestAccess() {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<contacts::DeviceContactsSource> source =
      container().read(contacts::deviceContactsSourceProvider);
  if (!source) co_return;
  // A request that fails counts as denied, whereas a failed check in checkAccess counts as
  // unsupported.
  contacts::DeviceContactsAccess access = contacts::DeviceContactsAccess::denied;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<contacts::DeviceContactsAccess> asking = source->requestContactsAccess();
    access = co_await std::move(asking);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.hub", "access to device contacts counts as denied", ran.failure());
    access = contacts::DeviceContactsAccess::denied;
  }
  if (!alive) co_return;
  QCoro::Task<void> taking = takeAccess(access, source);
  co_await std::move(taking);
}

QCoro::Task<void> ShareContactSheetState::takeAccess(contacts::DeviceContactsAccess access,
                                                     std::shared_ptr<contacts::DeviceContactsSource> source) {
  access_ = contacts::deviceAccessName(access);
  // Emitted before the contacts are read, so the view can show the new access while the listing is
  // still running.
  emit changed();
  if (access != contacts::DeviceContactsAccess::granted) co_return;
  QCoro::Task<void> loading = loadDevice(std::move(source));
  co_await std::move(loading);
}

// The listing ends in one of three ways. Contacts found are stored; a missing address-book service
// turns the sheet back to colleagues and shows a toast; any other failure is noted and gives an
// empty list, with access_ left as granted.
QCoro::Task<void> ShareContactSheetState::loadDevice(std::shared_ptr<contacts::DeviceContactsSource> source) {
  platform::AliveGuard alive = lifetime_.guard();
  QList<contacts::BookContact> found;
  bool missing = false;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QList<contacts::BookContact>> listing = source->listContacts();
    found = co_await std::move(listing);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (platform::errorAs<platform::AddressBookUnavailable>(ran.failure())) {
    missing = true;
  } else if (!ran) {
    platform::noteHandledFailure("chat.hub", "no device contacts listed", ran.failure());
    found.clear();
  }
  if (!alive) co_return;
  if (missing) {
    // No address-book service on this computer after all: colleagues only, and the reason.
    access_ = contacts::deviceAccessName(contacts::DeviceContactsAccess::unsupported);
    phoneMode_ = false;
    emit toast(QStringLiteral("app.chat_share.no_book"));
  }
  // A listing that found nothing or failed is stored as an empty list, which differs from
  // deviceContacts_ having no value.
  deviceContacts_ = found;
  rebuild();
}

// Clears the query alone. The mode, the people and the client id kept for a retry all stay.
void ShareContactSheetState::reset() {
  if (query_.isEmpty()) return;
  query_.clear();
  rebuild();
}

void ShareContactSheetState::rebuild() {
  QList<ShareContactRow> rows;
  if (!phoneMode_) {
    for (const contacts::DirectoryEntry& c : shareableColleagues(colleagues_, query_))
      rows.append({QStringLiteral("user-") + c.userId, c.name, c.extension});
  } else {
    for (const contacts::BookContact& c :
         shareableDeviceContacts(deviceContacts_.value_or(QList<contacts::BookContact>()), query_)) {
      // The optional holds a value here because shareableDeviceContacts has already left out
      // entries that make no card. The row's second line is the phone, or the e-mail when there is
      // none.
      const ChatCardContact card = *deviceContactCard(c);
      rows.append({QStringLiteral("phone-") + c.id, card.name, card.phone.value_or(card.email.value_or(QString()))});
    }
  }
  try {
    rows_->setItems(rows);
  } catch (const platform::ListModelError&) {
    // A repeated id in the directory: the list stays as it was.
  }
  // Emitted even when the list refused the rows, because callers change the mode, the query or the
  // loaded and failed flags just before and count on this signal to announce it.
  emit changed();
}

// Searches the full lists and not the filtered rows, so a key still resolves if the query has
// changed since. The prefixes keep a colleague with id 7 ("user-7") apart from a device contact
// with id 7 ("phone-7").
void ShareContactSheetState::share(const QString& key) {
  if (busy_) return;
  for (const contacts::DirectoryEntry& c : colleagues_) {
    if (QStringLiteral("user-") + c.userId != key) continue;
    platform::detach(post(colleagueContactCard(c)), QStringLiteral("chat contact card"));
    return;
  }
  for (const contacts::BookContact& c : deviceContacts_.value_or(QList<contacts::BookContact>())) {
    if (QStringLiteral("phone-") + c.id != key) continue;
    if (const std::optional<ChatCardContact> card = deviceContactCard(c))
      platform::detach(post(*card), QStringLiteral("chat contact card"));
    return;
  }
}

QCoro::Task<void> ShareContactSheetState::post(ChatCardContact card) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  if (!room) co_return;
  // A card would reach the server in the clear: not into an encrypted room (or one not known).
  if (room->e2eEnabled().value_or(true)) {
    emit toast(QStringLiteral("app.chat_x.e2e_attachments_off"));
    co_return;
  }
  const QString key = contactCardKey(card);
  // The client id is kept for as long as the same card is tried. If sending Ann fails, trying Ann
  // again reuses the id; choosing Bob makes a new one, and going back to Ann makes another, since
  // one key is remembered.
  if (key != clientKey_) {
    clientKey_ = key;
    clientId_ = platform::newClientId();
  }
  SendMessageRequest request;
  request.body = QString();
  request.clientId = clientId_;
  // A whole card (its empty lists and version 1): the card reader, the room's included, needs them.
  ChatCard whole;
  whole.contact = card;
  whole.version = 1;
  request.card = whole.toJson();
  // Set before the first await. A QCoro task starts running as soon as it is called, so busy_ is
  // already true when share returns and a second tap stops at its check.
  busy_ = true;
  emit changed();
  QCoro::Task<RoomSendOutcome> sending =
      sendRoomMessage(container(), room, std::move(request), QStringLiteral("the contact card"));
  const RoomSendOutcome sent = co_await std::move(sending);
  if (!alive) co_return;
  // Cleared before the outcome is looked at, so a refused card can be tried again.
  busy_ = false;
  emit changed();
  // clientKey_ is left in place on this path, so a retry of the card carries the same client id.
  // Without a stated refusal, a default ChatError picks the text.
  if (!sent.message) {
    emit toast(chatActionErrorKey(sent.refusal.value_or(ChatError{})));
    co_return;
  }
  // Forgetting the key after success gives the next share of the same person a new client id, and
  // so a message of its own.
  clientKey_.clear();
  container().readNotifier(chatRoomsProvider).refreshHead();
  emit done();
}

}  // namespace tarn::chat::hub
