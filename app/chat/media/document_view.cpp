/*
 * Runs the two jobs behind a document card: opening the file, and filling and serving its More
 * menu. An open passes through one gate, then a coroutine either downloads the bytes and decodes
 * them as text or saves the file to a folder, and ends in a state that QML reads. The menu is
 * published at once without Drive and again when the Google link has been read; a copy to Drive
 * reports through a toast. Each coroutine takes a lifetime guard before its first wait and checks
 * it before touching members again.
 */
#include "app/chat/media/document_view.h"

#include "app/chat/media/media_viewer.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/public/file_kind_of.h"
#include "app/chat/service/chat_media.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/core/offline/media_cache.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::chat::media {

// The limit is inclusive: 1,048,576 bytes of a text kind open in the app, 1,048,577 are saved to
// disk instead.
bool opensAsText(const QString& fileName, const QString& contentType, qint64 sizeBytes) {
  return sizeBytes <= kMaxInAppTextBytes && fileKindOf(fileName, contentType) == FileKind::text;
}

DocumentViewState::DocumentViewState(QObject* parent) : ViewModel(parent) {}

// Ends the guards, so a run still waiting returns on resuming instead of writing to a destroyed
// object.
DocumentViewState::~DocumentViewState() { lifetime_.end(); }

void DocumentViewState::open(const QString& attachmentId, const QString& fileName, const QString& contentType,
                             qint64 sizeBytes) {
  begin(attachmentId, fileName, sizeBytes, opensAsText(fileName, contentType, sizeBytes));
}

void DocumentViewState::openElsewhere(const QString& attachmentId, const QString& fileName, qint64 sizeBytes) {
  begin(attachmentId, fileName, sizeBytes, false);
}

// One run at a time: a second open is ignored while the first is loading. This also keeps
// fileName_ and the results belonging to the same file. After "text", "saved" or "failed" a new
// open is accepted and first clears the old results.
void DocumentViewState::begin(const QString& attachmentId, const QString& fileName, qint64 sizeBytes, bool asText) {
  if (state_ == u"loading" || attachmentId.isEmpty()) return;
  fileName_ = fileName;
  text_.clear();
  savedPath_.clear();
  state_ = QStringLiteral("loading");
  emit changed();
  platform::detach(run(attachmentId, sizeBytes, asText), QStringLiteral("chat document open"));
}

// The id is taken by value because the coroutine outlives the call that started it, and a
// reference could dangle after the first wait.
QCoro::Task<void> DocumentViewState::run(QString attachmentId, qint64 sizeBytes, bool asText) {
  platform::AliveGuard alive = lifetime_.guard();
  if (asText) {
    std::shared_ptr<core::MediaCache> cache = container().read(chatMediaCacheProvider);
    std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
    QCoro::Task<QByteArray> downloading = downloadChatFile(cache, service, attachmentId);
    const QByteArray bytes = co_await std::move(downloading);
    // Must stay ahead of every member access below, since the card can be destroyed during the
    // download.
    if (!alive) co_return;
    // The size the server gave is checked again on what came.
    if (bytes.isEmpty() || bytes.size() > kMaxInAppTextBytes) {
      state_ = QStringLiteral("failed");
    } else {
      text_ = QString::fromUtf8(bytes);
      state_ = QStringLiteral("text");
    }
    emit changed();
    co_return;
  }
  QCoro::Task<std::optional<QString>> saving =
      saveChatFile(container(), attachmentId, fileName_, sizeBytes, saveFolder_);
  const std::optional<QString> path = co_await std::move(saving);
  if (!alive) co_return;
  // No path means the save failed: savedPath_ stays empty and the state says so.
  savedPath_ = path.value_or(QString());
  state_ = path ? QStringLiteral("saved") : QStringLiteral("failed");
  emit changed();
}

namespace {

class DriveGroup : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QJsonObject> save(QString attachmentId) const {
    platform::RequestOptions request =
        compose(QStringLiteral("POST"),
                core::ApiPath(QStringLiteral("chat/attachments")).id(attachmentId).seg(QStringLiteral("drive")));
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return objectOf(reply);
  }
};

}  // namespace

// An empty `google` stands for a link not read yet or one that could not be read; both leave Drive
// out. With hideOpen set and no status the menu is just "with".
QStringList documentMenuEntries(bool hideOpen, std::optional<GoogleIntegrationStatus> google) {
  QStringList out;
  if (!hideOpen) out.append(QStringLiteral("open"));
  out.append(QStringLiteral("with"));
  if (google && google->available && google->connected && !google->needsReconnect && google->drive)
    out.append(QStringLiteral("drive"));
  return out;
}

DocumentMenuState::DocumentMenuState(QObject* parent) : ViewModel(parent) {}

DocumentMenuState::~DocumentMenuState() { lifetime_.end(); }

// hideOpen_ is set before the read starts because readGoogle compares its own copy with it when
// the answer comes.
void DocumentMenuState::load(bool hideOpen) {
  hideOpen_ = hideOpen;
  entries_ = documentMenuEntries(hideOpen, std::nullopt);
  emit changed();
  platform::detach(readGoogle(hideOpen), QStringLiteral("chat document menu"));
}

QCoro::Task<void> DocumentMenuState::readGoogle(bool hideOpen) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<GoogleChatService> google = container().read(googleChatServiceProvider);
  std::optional<GoogleIntegrationStatus> status;
  // outcomeOf turns a throw into a value, so a failed read is logged and the menu still gets
  // published. The lambda may capture by reference: `google` and `status` live in this coroutine's
  // frame, which waits for the attempt.
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<GoogleIntegrationStatus> reading = google->status();
    status = co_await std::move(reading);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    qWarning().noquote() << "[chat document] the Google link was not read:"
                         << qUtf8Printable(platform::describeError(ran.failure()));
  }
  // An answer for an earlier load with the other hideOpen is dropped. After load(true) and then
  // load(false), only the second read may publish, so "open" does not vanish again.
  if (!alive || hideOpen != hideOpen_) co_return;
  entries_ = documentMenuEntries(hideOpen, status);
  emit changed();
}

// A QCoro task runs at once up to its first wait, so saving_ is already true when this returns and
// a second click does nothing.
void DocumentMenuState::saveToDrive(const QString& attachmentId) {
  if (saving_ || attachmentId.isEmpty()) return;
  platform::detach(runSave(attachmentId), QStringLiteral("chat document to Drive"));
}

QCoro::Task<void> DocumentMenuState::runSave(QString attachmentId) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<core::ApiClient> client = container().read(core::apiClientProvider);
  DriveGroup* drive = &client->group<DriveGroup>();
  saving_ = true;
  emit changed();
  // Starts as the success text; the catch below replaces it.
  QString key = QStringLiteral("app.convo_doc.saved_drive");
  bool reconnect = false;
  try {
    QCoro::Task<QJsonObject> saving =
        core::runGoogleApiCall<QJsonObject>([drive, attachmentId] { return drive->save(attachmentId); });
    const QJsonObject link = co_await std::move(saving);
    // The reply names the copy; all three are required.
    for (const char* field : {"id", "link", "name"})
      if (!link.value(QLatin1String(field)).isString())
        throw core::GoogleIntegrationError(core::GoogleProblem::generic);
  } catch (const core::GoogleIntegrationError& e) {
    // Only a connect problem asks for a reconnection; the generic one leaves the menu as it is.
    reconnect = e.problem == core::GoogleProblem::connect;
    key = reconnect ? QStringLiteral("app.convo_doc.drive_reconnect") : QStringLiteral("app.convo_doc.drive_failed");
  }
  if (!alive) co_return;
  // Cleared before the toast, so whoever handles the toast already sees the menu as idle.
  saving_ = false;
  emit changed();
  emit toast(key);
  // The link is read again, so that Drive is not offered until it is connected once more.
  if (reconnect) platform::detach(readGoogle(hideOpen_), QStringLiteral("chat document menu"));
}

}  // namespace tarn::chat::media
