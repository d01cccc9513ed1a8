/*
 * Lets a room's screen search Google Drive, pick one file and post it as a card. Session numbers
 * tie the steps together: open() takes a new one, close() sets 0, and the status and search
 * coroutines drop a result whose session is no longer current. Search replies must also match
 * query_. The rows are derived from files_ and selected_ by rebuild(), so it has to follow a
 * change of either.
 */
#include "app/chat/hub/drive_picker.h"

#include "app/chat/hub/google_connect.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/service/chat_api.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_send.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_failure.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QDebug>
#include <QtCore/QUrl>

namespace tarn::chat::hub {

namespace {

constexpr platform::Millis kSearchSettle{400};

}  // namespace

// A kind outside the list gets the key of a plain file, so an unfamiliar kind cannot produce an
// unexpected key: "zip" gives app.chat_google.kind_file.
QString driveKindKey(const QString& kind) {
  static const QStringList known{
      QStringLiteral("document"), QStringLiteral("spreadsheet"), QStringLiteral("presentation"),
      QStringLiteral("form"),     QStringLiteral("folder"),      QStringLiteral("pdf"),
      QStringLiteral("image"),    QStringLiteral("video"),       QStringLiteral("audio")};
  return QStringLiteral("app.chat_google.kind_") + (known.contains(kind) ? kind : QStringLiteral("file"));
}

QString driveAccessKey(const QString& access) {
  static const QStringList known{QStringLiteral("anyone"), QStringLiteral("domain"), QStringLiteral("people"),
                                 QStringLiteral("private")};
  return QStringLiteral("app.chat_google.access_") + (known.contains(access) ? access : QStringLiteral("unknown"));
}

QString googleProblemKey(types::GoogleProblem problem) {
  switch (problem) {
    case core::GoogleProblem::connect:
      return QStringLiteral("app.google_connect.not_connected");
    case core::GoogleProblem::off:
      return QStringLiteral("app.chat_google.off");
    case core::GoogleProblem::invalid:
      return QStringLiteral("app.chat_google.email_invalid");
    case core::GoogleProblem::generic:
      break;
  }
  return QStringLiteral("app.chat_google.failed");
}

// The host is compared whole, so a longer name that merely contains one of the two is refused, as
// is a link with user info or a scheme other than https.
bool isDriveLink(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != u"https" || !url.userInfo().isEmpty()) return false;
  const QString host = url.host().toLower();
  return host == u"drive.google.com" || host == u"docs.google.com";
}

QString driveLinkState(const std::optional<GoogleIntegrationStatus>& status) {
  // No status yet is kept apart from a known bad one: open() still searches when undecided.
  if (!status) return QStringLiteral("undecided");
  const bool usable = status->available && status->connected && status->drive && !status->needsReconnect;
  return usable ? QStringLiteral("usable") : QStringLiteral("unusable");
}

// The order counts: where the service or Drive is off, reconnecting would not help, so that is
// told first. A usable status also ends at not_connected, so the key has meaning only while
// driveLinkState gives unusable.
QString googleConnectHintKey(const GoogleIntegrationStatus& status) {
  if (!status.available || !status.drive) return QStringLiteral("app.google_connect.unavailable");
  if (status.needsReconnect) return QStringLiteral("app.google_connect.reconnect");
  return QStringLiteral("app.google_connect.not_connected");
}

// The texts go on the card as given, so the caller must pass finished words, not text keys.
ChatCard driveFileCard(const DriveFile& file, const DriveCardTexts& texts) {
  ChatCard card;
  card.title = file.name;
  card.titleUrl = file.link;
  card.text = texts.access;
  ChatCardField kind;
  kind.isInline = true;
  kind.value = texts.kind;
  card.fields = {kind};
  ChatCardButton button;
  button.label = texts.open;
  button.style = QStringLiteral("primary");
  button.url = file.link;
  card.buttons = {button};
  ChatCardFooter footer;
  footer.text = QStringLiteral("Google Drive");
  card.footer = footer;
  card.version = 1;
  return card;
}

DriveFilePickerState::DriveFilePickerState(QObject* parent)
    : RoomScreenPart(Follow::whenSet, parent),
      rows_(std::make_unique<platform::KeyedListModel<DriveFileRow>>(
          [](const DriveFileRow& r) { return r.id; },
          std::vector<platform::ListRole<DriveFileRow>>{platform::listRole("fileId", &DriveFileRow::id),
                                                        platform::listRole("name", &DriveFileRow::name),
                                                        platform::listRole("kindKey", &DriveFileRow::kindKey),
                                                        platform::listRole("selected", &DriveFileRow::selected)})) {}

void DriveFilePickerState::followScreen() {
  RoomScreenPart::followScreen();
  // While the picker is closed session_ is 0 and still matches when the reply comes, so the link
  // state can be known before the first open(). If open() comes in between, this reply is dropped
  // and open()'s own read takes its place.
  if (screen()) whenPlaced([this] { platform::detach(readStatus(session_), QStringLiteral("chat Drive status")); });
}

QString DriveFilePickerState::connectHintKey() const { return status_ ? googleConnectHintKey(*status_) : QString(); }

void DriveFilePickerState::setQuery(const QString& query) {
  if (query == query_) return;
  // Stored before the timer runs, so a reply for the older text is already stale while the pause
  // lasts.
  query_ = query;
  emit changed();
  if (session_ != 0)
    debounce_ = container().read(core::timersProvider)->singleShot(kSearchSettle, [this] { search(); });
}

void DriveFilePickerState::open() {
  // Numbers are not reused: the first open gives 1, close 0, the next open 2, so a late reply of
  // the first opening cannot fill the second.
  session_ = ++sessions_;
  debounce_.cancel();
  files_.clear();
  selected_.reset();
  problemKey_.clear();
  query_.clear();
  searched_ = false;
  sending_ = false;
  // One id per opening, so sending again after a failure carries the same client id.
  clientId_ = platform::newClientId();
  rebuild();
  platform::detach(readStatus(session_), QStringLiteral("chat Drive status"));
  // A link known to be unusable shows the connect hint; a search would only fail.
  if (linkState() != u"unusable") search();
}

void DriveFilePickerState::close() {
  debounce_.cancel();
  session_ = 0;
}

void DriveFilePickerState::select(const QString& fileId) {
  // The selection is frozen while a card is being sent.
  if (session_ == 0 || sending_) return;
  for (const DriveFile& f : files_) {
    if (f.id != fileId) continue;
    selected_ = f;
    rebuild();
    return;
  }
}

void DriveFilePickerState::send(const QString& openText, const QString& kindText, const QString& accessText) {
  if (session_ == 0 || !canSend()) return;
  // post() gets its own copy of the file, so a later search that resets selected_ does not touch
  // the card under way.
  platform::detach(post(session_, *selected_, DriveCardTexts{openText, kindText, accessText}),
                   QStringLiteral("chat Drive card"));
}

void DriveFilePickerState::rebuild() {
  QList<DriveFileRow> rows;
  for (const DriveFile& f : files_)
    rows.append({f.id, f.name, driveKindKey(f.kind), selected_ && selected_->id == f.id});
  try {
    rows_->setItems(rows);
  } catch (const platform::ListModelError&) {
    // A repeated id in the reply: the list stays as it was.
    qWarning().noquote() << "[chat google] a Drive reply repeats a file id";
  }
  emit changed();
}

void DriveFilePickerState::search() {
  if (session_ == 0) return;
  platform::detach(runSearch(session_, query_), QStringLiteral("chat Drive search"));
}

void DriveFilePickerState::recheck() {
  if (session_ == 0) return;
  // Cleared first so that the result of the last check is gone while the new one runs.
  stillNotConnected_ = false;
  emit changed();
  platform::detach(readStatus(session_, true), QStringLiteral("chat Google check"));
}

QCoro::Task<void> DriveFilePickerState::readStatus(int session, bool checking) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<std::optional<GoogleIntegrationStatus>> reading =
      readGoogleLink(container().read(googleChatServiceProvider));
  const std::optional<GoogleIntegrationStatus> status = co_await std::move(reading);
  if (!alive || session != session_) co_return;
  if (checking) stillNotConnected_ = stillNotLinked(status);
  // A read that brought nothing keeps the last known status.
  if (status) status_ = status;
  emit changed();
  // Linked meanwhile: the first search runs now.
  if (checking && linkState() == u"usable") search();
}

QCoro::Task<void> DriveFilePickerState::runSearch(int session, QString text) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<GoogleChatService> google = container().read(googleChatServiceProvider);
  std::optional<QList<DriveFile>> found;
  QString problem;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QList<DriveFile>> searching = google->driveFiles(text);
    found = co_await std::move(searching);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  // Known Google problems get their own text; another failure is logged and shown as the generic
  // one.
  if (const auto* e = platform::errorAs<core::GoogleIntegrationError>(ran.failure())) {
    problem = googleProblemKey(e->problem);
  } else if (!ran) {
    qWarning().noquote() << "[chat google] the Drive search failed:"
                         << qUtf8Printable(platform::describeError(ran.failure()));
    problem = googleProblemKey(core::GoogleProblem::generic);
  }
  // Besides the session, the text is compared: with "ab" under way and "abc" typed, the reply for
  // "ab" is dropped even before the next search starts.
  if (!alive || session != session_ || text != query_) co_return;
  if (!found) {
    // A failed search keeps the list and the selection.
    problemKey_ = problem;
    emit changed();
    co_return;
  }
  files_ = *found;
  problemKey_.clear();
  searched_ = true;
  // The old choice may not be in the new list. A pasted Drive link that finds exactly one file is
  // chosen at once; a name that finds one file still has to be picked.
  selected_.reset();
  if (files_.size() == 1 && isDriveLink(text)) selected_ = files_.first();
  rebuild();
}

QCoro::Task<void> DriveFilePickerState::post(int session, DriveFile file, DriveCardTexts texts) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  if (!room) co_return;
  // Unknown encryption counts as on: the card is refused until the room is known to be
  // unencrypted.
  if (room->e2eEnabled().value_or(true)) {
    problemKey_ = QStringLiteral("app.chat_x.e2e_attachments_off");
    emit changed();
    co_return;
  }
  SendMessageRequest request;
  request.body = QString();
  request.clientId = clientId_;
  request.card = driveFileCard(file, texts).toJson();
  sending_ = true;
  problemKey_.clear();
  emit changed();
  QCoro::Task<RoomSendOutcome> sending =
      sendRoomMessage(container(), room, std::move(request), QStringLiteral("the Drive card"));
  const RoomSendOutcome sent = co_await std::move(sending);
  if (!alive) co_return;
  sending_ = false;
  if (!sent.message) {
    problemKey_ = sent.refusal ? chatActionErrorKey(*sent.refusal) : googleProblemKey(core::GoogleProblem::generic);
    emit changed();
    co_return;
  }
  emit changed();
  // A picker closed or reopened during the send must not get the done() of the earlier opening.
  if (session == session_) emit done();
}

}  // namespace tarn::chat::hub
