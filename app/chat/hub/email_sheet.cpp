/*
 * Builds the e-mail form of one room message and mails it through GoogleChatService. begin()
 * copies the message, clears the form and starts a status read; send() hands copies of the fields
 * to post(), which ends in either a problem key or the sent signal. Both coroutines carry the
 * session number they were started with and drop their result when session_ has moved on, so a
 * reply for an earlier opening can't alter the current form. The Google status outlives a session,
 * because withEmail() needs it while the sheet is closed.
 */
#include "app/chat/hub/email_sheet.h"

#include "app/chat/hub/drive_picker.h"
#include "app/chat/hub/google_connect.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>

namespace tarn::chat::hub {

bool isEmailAddress(const QString& address) {
  static const QRegularExpression form(QStringLiteral("^[^\\s@<>,;\"()]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$"));
  return form.match(address).hasMatch();
}

// The limit counts both lists: 7 in To and 3 in Cc pass, 7 and 4 make 11 and fail. Cc may be
// empty, To may not.
bool emailFormValid(const QString& to, const QString& cc, const QString& subject) {
  const QList<QString> toList = emailAddressesIn(to);
  const QList<QString> ccList = emailAddressesIn(cc);
  if (toList.isEmpty() || toList.size() + ccList.size() > 10 || subject.trimmed().isEmpty()) return false;
  for (const QList<QString>* list : {&toList, &ccList})
    for (const QString& a : *list)
      if (!isEmailAddress(a)) return false;
  return true;
}

QString gmailLinkState(const std::optional<GoogleIntegrationStatus>& status) {
  if (!status) return QStringLiteral("undecided");
  const bool usable = status->available && status->connected && status->gmail && !status->needsReconnect;
  return usable ? QStringLiteral("usable") : QStringLiteral("unusable");
}

namespace {

// Returns a copy, so the caller's message stays as it was when the room's list changes later.
std::optional<ChatMessage> messageIn(const std::shared_ptr<ChatRoomState>& room, const QString& id) {
  if (!room) return std::nullopt;
  for (const ChatMessage& m : room->messages())
    if (m.id == id) return m;
  return std::nullopt;
}

}  // namespace

EmailSheetState::EmailSheetState(QObject* parent) : RoomScreenPart(Follow::whenSet, parent) {}

void EmailSheetState::followScreen() {
  RoomScreenPart::followScreen();
  // Read while the sheet is still closed (session 0), so that withEmail() can decide about the
  // action. If begin() runs before the reply, this reply is dropped and begin()'s own read takes
  // its place.
  if (screen()) whenPlaced([this] { platform::detach(readStatus(session_), QStringLiteral("chat Gmail status")); });
}

// True for a reply as well as for the message that has replies.
bool EmailSheetState::inThread() const {
  return message_ && (message_->thread.has_value() || message_->replyCount > 0);
}

void EmailSheetState::setThread(bool on) {
  if (on == thread_) return;
  thread_ = on;
  emit changed();
}

// The order matters: a server without Gmail comes first, since neither reconnecting nor connecting
// would help there. The last key is the fallback, so the hint has meaning only while linkState()
// is "unusable".
QString EmailSheetState::connectHintKey() const {
  if (!status_) return QString();
  if (!status_->available || !status_->gmail) return QStringLiteral("app.google_connect.gmail_unavailable");
  if (status_->needsReconnect) return QStringLiteral("app.google_connect.reconnect_gmail");
  return QStringLiteral("app.google_connect.not_connected_gmail");
}

void EmailSheetState::set(QString& field, const QString& v) {
  if (field == v) return;
  field = v;
  emit changed();
}

QStringList EmailSheetState::withEmail(const QStringList& actions, const QString& messageId) const {
  // A missing link or a needed reconnect doesn't hide the action; the sheet then opens with the
  // connect hint.
  if (!screen() || !status_ || !status_->available || !status_->gmail) return actions;
  const std::optional<ChatMessage> m = messageIn(screenRoom(), messageId);
  if (!m || !canEmailMessage(*m)) return actions;
  QStringList out = actions;
  out.append(QStringLiteral("email"));
  return out;
}

bool EmailSheetState::begin(const QString& messageId) {
  const std::optional<ChatMessage> m = messageIn(screenRoom(), messageId);
  // A refused message returns before anything is changed, so an open form keeps its session and
  // text.
  if (!m || !canEmailMessage(*m)) return false;
  session_ = ++sessions_;
  message_ = *m;
  to_.clear();
  cc_.clear();
  subject_.clear();
  note_.clear();
  problemKey_.clear();
  sending_ = false;
  // Must follow the assignment of message_, which inThread() reads. The thread switch starts on
  // for a message in a thread.
  thread_ = inThread();
  emit changed();
  platform::detach(readStatus(session_), QStringLiteral("chat Gmail status"));
  return true;
}

// Doesn't stop a mail already on its way; only its result is ignored.
void EmailSheetState::close() { session_ = 0; }

void EmailSheetState::send() {
  if (session_ == 0 || !canSend()) return;
  sending_ = true;
  problemKey_.clear();
  emit changed();
  // canSend() has checked that message_ is set. The values are copied, so edits made while the
  // mail is going out don't reach it.
  platform::detach(post(session_, *message_, MessageEmail{to_, cc_, subject_, note_, thread_}),
                   QStringLiteral("chat message e-mail"));
}

void EmailSheetState::recheck() {
  if (session_ == 0) return;
  stillNotConnected_ = false;
  emit changed();
  platform::detach(readStatus(session_, true), QStringLiteral("chat Google check"));
}

QCoro::Task<void> EmailSheetState::readStatus(int session, bool checking) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<std::optional<GoogleIntegrationStatus>> reading =
      readGoogleLink(container().read(googleChatServiceProvider));
  const std::optional<GoogleIntegrationStatus> status = co_await std::move(reading);
  if (!alive || session != session_) co_return;
  // Judged by this reading alone: a failed read counts as not linked, while status_ keeps the last
  // known value below.
  if (checking) stillNotConnected_ = stillNotLinked(status);
  if (status) status_ = status;
  emit changed();
}

QCoro::Task<void> EmailSheetState::post(int session, ChatMessage message, MessageEmail email) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<GoogleChatService> google = container().read(googleChatServiceProvider);
  // Set only when the call succeeds; the empty value is what marks a failure further down.
  std::optional<qint64> recipients;
  QString failure;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<qint64> mailing = google->emailMessage(std::move(message), std::move(email));
    recipients = co_await std::move(mailing);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (const auto* e = platform::errorAs<core::GoogleIntegrationError>(ran.failure())) {
    failure = googleProblemKey(e->problem);
  } else if (!ran) {
    qWarning().noquote() << "[chat google] the message was not e-mailed:"
                         << qUtf8Printable(platform::describeError(ran.failure()));
    failure = googleProblemKey(core::GoogleProblem::generic);
  }
  if (!alive || session != session_) co_return;
  sending_ = false;
  // The session and the fields stay, so the user can correct the form and send again.
  if (!recipients) {
    problemKey_ = failure;
    emit changed();
    co_return;
  }
  emit changed();
  emit sent(int(*recipients));
}

}  // namespace tarn::chat::hub
