/*
 * Carries out what a user can do with a colleague: call, chat, leave a voicemail, copy the number
 * or save it as a contact. The public methods check their input at once and return silently when
 * it is unusable; work that has to wait goes to a detached coroutine. Outcomes come back as
 * signals: a text key to show, a room to open or a route to go to. A coroutine that uses the
 * object after waiting holds its own copy of alive_ and tests it first. start() has to run for
 * chatAvailable_ and meId_ to follow their providers.
 */
#include "app/contacts/public/colleague_actions.h"

#include "app/call/phone/call_placer.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/public/chat_room_admin_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/phonebook.h"
#include "app/core/history/call_record.h"
#include "app/core/history/dial_helpers.h"
#include "app/core/history/recents_providers.h"
#include "app/core/http/api_client.h"
#include "app/core/state/me_profile_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tarn::contacts {
namespace {

// The placer is taken by value, so the frame keeps it alive until dialling ends, even if the
// object that started the call is gone.
QCoro::Task<void> dialOn(std::shared_ptr<recents::CallPlacer> placer, QString number, bool video) {
  QCoro::Task<void> dialling = placer->dial(std::move(number), video);
  co_await std::move(dialling);
}

}  // namespace

// Percent-encoding leaves only ASCII, so fromLatin1 loses nothing. A phone of "+49 30" becomes
// "%2B49%2030" and cannot be read as a space or a further parameter.
QString newContactRoute(const QString& name, const QString& number) {
  const auto [first, last] = recents::splitPersonName(name);
  const auto encoded = [](const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
  // The three values go in with a single arg() call. Chained calls would search the text already
  // filled in, and an encoded space, "%20", would be taken for a place marker.
  return QStringLiteral("/contacts/personal/new?first=%1&last=%2&phone=%3")
      .arg(encoded(first), encoded(last), encoded(number));
}

// Decides where saving leads: to the page of the personal contact that has the number, or to a new
// contact form filled in with name and number.
QCoro::Task<ContactSaveStep> contactSaveStep(std::shared_ptr<core::ApiClient> api, QString name, QString number) {
  // The lambda refers to api and number in this frame, which lasts until the await below is done.
  // It moves api out, so api must not be used after this.
  QCoro::Task<std::optional<BookContact>> finding = platform::valueOr(
      [&] { return findByNumber(std::move(api), ContactBook::personal, number); }, std::optional<BookContact>(),
      "contacts", "not found as far as anyone can tell: a new contact is offered");
  const std::optional<BookContact> found = co_await std::move(finding);
  if (!found) co_return ContactSaveStep{newContactRoute(name, number), false};
  co_return ContactSaveStep{
      QStringLiteral("/contacts/personal/") + QString::fromLatin1(QUrl::toPercentEncoding(found->id)), true};
}

// Code "55" and extension " 204 " give "55*204"; "20a", an empty extension or one of 17 digits
// gives nullopt. Only the extension is checked, the code is taken as it is.
std::optional<QString> leaveVoicemailNumber(const QString& code, const QString& extension) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,16}$"));
  const QString ext = extension.trimmed();
  if (!digits.match(ext).hasMatch()) return std::nullopt;
  return code + u'*' + ext;
}

ColleagueActions::ColleagueActions(QObject* parent) : ViewModel(parent) {}

// Waiting coroutines share this flag and see false when they resume, which tells them that the
// members are gone.
ColleagueActions::~ColleagueActions() { *alive_ = false; }

void ColleagueActions::start() {
  // A second call must not add the watches again.
  if (started_) return;
  started_ = true;
  watch(chat::chatAllowedProvider, [this](bool allowed) {
    if (allowed == chatAvailable_) return;
    chatAvailable_ = allowed;
    emit changed();
  });
  watch(types::meProfileProvider, [this](const std::optional<core::MeProfile>& me) {
    // No profile counts as an empty id, so losing the profile clears meId_ and is announced like
    // any other change.
    const QString id = me ? me->userId : QString();
    if (id == meId_) return;
    meId_ = id;
    emit changed();
  });
}

void ColleagueActions::call(const QString& number, bool video) {
  const std::optional<QString> target = recents::dialableTarget(number.trimmed());
  if (!target) return;
  platform::detach(dialOn(container().read(recents::callPlacerProvider), *target, video),
                   QStringLiteral("[contacts] colleague call"));
}

void ColleagueActions::message(const QString& userId) {
  if (userId.isEmpty() || !chatAvailable_) return;
  platform::detach(openRoom(userId), QStringLiteral("[contacts] colleague chat"));
}

// userId is taken by value because the caller's reference ends when message() returns, while this
// coroutine is still waiting.
QCoro::Task<void> ColleagueActions::openRoom(QString userId) {
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<QString> opening = platform::valueOr(
      [&]() -> QCoro::Task<QString> {
        // The local shared_ptr keeps the service alive while the server is asked.
        std::shared_ptr<chat::ChatRoomsService> rooms = container().read(chat::roomServiceProvider);
        QCoro::Task<chat::ChatRoomDetail> asking = rooms->admin().openDirectRoom(userId);
        co_return (co_await std::move(asking)).room.id;
      },
      QString(), "contacts", "the colleague's room was not opened");
  const QString roomId = co_await std::move(opening);
  // Nothing of this object may be touched between the await and this test. A failure arrives as an
  // empty room id, so each request that finds the object alive ends in exactly one signal.
  if (!*alive) co_return;
  if (roomId.isEmpty())
    emit notice(QStringLiteral("app.team.message_failed"));
  else
    emit roomOpened(roomId);
}

void ColleagueActions::leaveVoicemail(const QString& extension) {
  // The empty code makes this a test of the extension alone, so a bad one is dropped before the
  // real code is read. depositVoicemail builds the number again with that code.
  if (!leaveVoicemailNumber(QString(), extension)) return;
  platform::detach(depositVoicemail(extension), QStringLiteral("[contacts] colleague voicemail"));
}

QCoro::Task<void> ColleagueActions::depositVoicemail(QString extension) {
  const std::shared_ptr<bool> alive = alive_;
  // The code falls back to the built-in one on any failure.
  QCoro::Task<QString> reading = container().future(recents::voicemailLeaveCodeProvider);
  const QString code = co_await std::move(reading);
  if (!*alive) co_return;
  const std::optional<QString> number = leaveVoicemailNumber(code, extension);
  if (!number) co_return;
  // The container is used here, so the alive test has to come first. Nothing of the object is
  // needed once dialling has started, hence no second test.
  QCoro::Task<void> dialling = dialOn(container().read(recents::callPlacerProvider), *number, false);
  co_await std::move(dialling);
}

void ColleagueActions::copyNumber(const QString& number) {
  const QString text = number.trimmed();
  if (text.isEmpty()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
  emit notice(QStringLiteral("app.history.number_copied"));
}

void ColleagueActions::saveToContacts(const QString& name, const QString& number) {
  if (number.trimmed().isEmpty()) return;
  platform::detach(findOrAdd(name, number.trimmed()), QStringLiteral("[contacts] colleague to contacts"));
}

QCoro::Task<void> ColleagueActions::findOrAdd(QString name, QString number) {
  const std::shared_ptr<bool> alive = alive_;
  // The api client is read before the first suspension, while the object is certain to exist.
  QCoro::Task<ContactSaveStep> finding = contactSaveStep(container().read(core::apiClientProvider), name, number);
  const ContactSaveStep step = co_await std::move(finding);
  if (!*alive) co_return;
  // An existing contact is announced as well as opened; a new one only opens the form.
  if (step.alreadySaved) emit notice(QStringLiteral("app.contacts.already"));
  emit routeRequested(step.route);
}

}  // namespace tarn::contacts
