/*
 * Turns received message attachments into something the user sees or hears: text in the in-app
 * reader, a picture tile, a playing clip, or a file passed to the system. The public calls check
 * the message against the screen's timeline and then detach a coroutine that downloads the bytes
 * through the screen's repository. Each of those coroutines takes an alive guard first and tests
 * it after the wait, because the screen may have ended meanwhile. Opened files, shared media and
 * clips that will not play meet in shareBytes, which keeps runnable files and writes others into a
 * temporary folder that pictures use too. Busy flag and problem belong to the screen, so changes
 * to them are announced through its signal.
 */
#include "app/inbox/team/inbox_files_state.h"

#include "app/chat/public/file_kind_of.h"
#include "app/chat/public/file_kinds.h"
#include "app/chat/public/voice_recorder.h"
#include "app/inbox/team/inbox_composer.h"
#include "app/inbox/team/inbox_conversation_state.h"
#include "app/inbox/team/inbox_repository.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/portal/file_opener.h"
#include "app/platform/text/shown_text.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>

namespace tarn::inbox {

namespace {

// A missing name and an empty one are treated alike: message "42" without a name becomes
// "file-42".
QString fileNameOf(const InboxMessage& m) {
  const QString name = m.attachment ? m.attachment->fileName.value_or(QString()) : QString();
  return name.isEmpty() ? QStringLiteral("file-") + m.id : name;
}

}  // namespace

std::optional<QString> inAppDocumentText(const QString& name, const QString& contentType, const QByteArray& bytes) {
  // The limit is inclusive: 1048576 bytes still open in the reader, 1048577 do not.
  constexpr qsizetype kMaxBytes = 1024 * 1024;
  if (bytes.size() > kMaxBytes || chat::fileKindOf(name, contentType) != chat::FileKind::text) return std::nullopt;
  return QString::fromUtf8(bytes);  // malformed sequences become U+FFFD
}

// Any notice returned means the caller must not open the file, and that includes a failed keep,
// whose notice carries the name but no path. A script that was kept gives the key
// "app.inbox.kept.script"; a runnable kind not listed below ends in "name".
std::optional<KeptFileNotice> keepIfRunnable(const QString& name, const QByteArray& bytes) {
  using platform::portal::Runnable;
  const Runnable kind = platform::portal::runnableKind(name, bytes);
  if (kind == Runnable::none) return std::nullopt;
  const std::optional<QString> path = platform::portal::keepReceivedFile(name, bytes);
  if (!path) return KeptFileNotice{QStringLiteral("app.inbox.kept.failed"), {{QStringLiteral("name"), name}}};
  const QString what = kind == Runnable::linuxProgram     ? QStringLiteral("program")
                       : kind == Runnable::windowsProgram ? QStringLiteral("windows")
                       : kind == Runnable::script         ? QStringLiteral("script")
                       : kind == Runnable::desktopEntry   ? QStringLiteral("desktop")
                       : kind == Runnable::javaArchive    ? QStringLiteral("java")
                                                          : QStringLiteral("name");
  return KeptFileNotice{QStringLiteral("app.inbox.kept.") + what,
                        {{QStringLiteral("name"), name}, {QStringLiteral("path"), QDir::toNativeSeparators(*path)}}};
}

InboxFilesState::InboxFilesState(InboxConversationScreenState& screen) : screen_(screen) {
  // Clip changes are emitted on the screen's signal, and this link brings them back to the QML
  // bindings on activeClipId and clipLoading.
  connect(&screen, &InboxConversationScreenState::changed, this, &InboxFilesState::changed);
}

// Defined here because the header only forward-declares the player and the temporary folder, and
// unique_ptr needs the full types to delete them.
InboxFilesState::~InboxFilesState() = default;

void InboxFilesState::stop() {
  if (player_) player_->stop();
  // The picture URLs point into the folder that the next line deletes, so both go together.
  images_.clear();
  shareDir_.reset();
}

void InboxFilesState::openAttachment(const QString& messageId) {
  const InboxMessage* m = screen_.timeline()->message(messageId);
  if (!m || !m->attachment || screen_.busy()) return;
  platform::detach(runOpen(messageId), QStringLiteral("[inbox] open"));
}

// The id is taken by value so that the coroutine owns it across the wait; a reference could
// outlive the caller's string.
QCoro::Task<void> InboxFilesState::runOpen(QString messageId) {
  const platform::AliveGuard alive = screen_.shown().guard();
  screen_.beginWork();
  QCoro::Task<bool> opening = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<QByteArray> fetching = screen_.repository()->downloadMedia(screen_.conversationId(), messageId);
        const QByteArray bytes = co_await std::move(fetching);
        if (!alive) co_return;
        // Looked up again after the download instead of holding a pointer across it, since the
        // timeline can change meanwhile. If the message is gone, the bytes are still handed over
        // under a name made from its id.
        const InboxMessage* m = screen_.timeline()->message(messageId);
        const QString name = m ? fileNameOf(*m) : QStringLiteral("file-") + messageId;
        // A document: small text opens in the app, anything else goes to the system.
        const std::optional<QString> text =
            m && messageMediaOf(m->attachment) == MessageMedia::document
                ? inAppDocumentText(name, m->attachment->contentType.value_or(QString()), bytes)
                : std::nullopt;
        if (text)
          showDocument(name, *text);
        else
          shareBytes(name, bytes);
      },
      "inbox.team", "the document was not read; the screen shows the failure");
  const bool opened = co_await std::move(opening);
  if (!alive) co_return;
  if (!opened) screen_.setProblem(InboxProblem::generic);
  screen_.endWork(std::nullopt);
}

void InboxFilesState::closeDocument() {
  // An empty title is the mark for no open document, so closing twice emits nothing.
  if (documentTitle_.isEmpty()) return;
  documentTitle_.clear();
  documentText_.clear();
  documentPieces_.clear();
  emit documentChanged();
}

void InboxFilesState::showWholeBody(const QString& messageId) {
  const InboxMessage* m = screen_.timeline()->message(messageId);
  if (!m || m->body.isEmpty()) return;
  showDocument(screen_.header()->title(), m->body);
}

void InboxFilesState::showDocument(const QString& title, const QString& text) {
  documentTitle_ = title;
  documentText_ = text;
  // All three fields are set before the one signal, so a binding never reads a new title beside
  // old pieces.
  documentPieces_ = platform::text::piecesOf(documentText_);
  emit documentChanged();
}

void InboxFilesState::toggleClip(const QString& messageId) {
  const InboxMessage* m = screen_.timeline()->message(messageId);
  if (!m || !m->attachment || screen_.busy()) return;
  // A second tap on the active clip cancels it, even while it loads: with the id cleared, runClip
  // drops the bytes when they come. The id goes before the player stops, so the playingChanged
  // handler finds nothing left to clear.
  if (activeClipId_ == messageId) {
    activeClipId_.reset();
    clipLoading_ = false;
    if (player_) player_->stop();
    emit screen_.changed();
    return;
  }
  if (!player_) {
    player_ = std::make_unique<chat::VoicePlayer>();
    connect(player_.get(), &chat::VoicePlayer::playingChanged, this, [this] {
      // Playback that ends by itself clears the active clip here. While another clip loads, the
      // player may be silent although activeClipId_ already names the new one, so the loading flag
      // keeps that id from being wiped.
      if (!clipLoading_ && screen_.shown().isAlive() && activeClipId_ && player_->playing().isEmpty()) {
        activeClipId_.reset();
        emit screen_.changed();
      }
    });
  }
  activeClipId_ = messageId;
  clipLoading_ = true;
  screen_.setProblem(std::nullopt);
  emit screen_.changed();
  platform::detach(runClip(messageId), QStringLiteral("[inbox] clip"));
}

QCoro::Task<void> InboxFilesState::runClip(QString messageId) {
  const platform::AliveGuard alive = screen_.shown().guard();
  QCoro::Task<platform::Outcome<QByteArray>> fetching =
      platform::outcomeOf([&] { return screen_.repository()->downloadMedia(screen_.conversationId(), messageId); });
  const platform::Outcome<QByteArray> fetched = co_await std::move(fetching);
  if (!fetched) {
    platform::noteHandledFailure("inbox.team", "the clip was not read; the screen shows the failure",
                                 fetched.failure());
    // The failure is noted in any case, but shown only if this clip is still the wanted one;
    // otherwise it would reset the clip the user chose since.
    if (alive && activeClipId_ == messageId) {
      activeClipId_.reset();
      clipLoading_ = false;
      screen_.setProblem(InboxProblem::generic);
      emit screen_.changed();
    }
    co_return;
  }
  if (!alive || activeClipId_ != messageId) co_return;
  const QByteArray& bytes = fetched.value();
  const InboxMessage* m = screen_.timeline()->message(messageId);
  const QString mime = m && m->attachment ? audioMimeTypeOf(*m->attachment) : QStringLiteral("audio/mpeg");
  // The player gets the format as a file extension: "audio/ogg" gives "ogg", and a type not named
  // here falls back to "mp3".
  const QString ext = mime == u"audio/mp4"   ? QStringLiteral("m4a")
                      : mime == u"audio/ogg" ? QStringLiteral("ogg")
                      : mime == u"audio/wav" ? QStringLiteral("wav")
                                             : QStringLiteral("mp3");
  clipLoading_ = false;
  // The player exists here, because toggleClip creates it before it starts this coroutine. A clip
  // it refuses is no longer active and goes the way of an ordinary file, through shareBytes.
  if (!player_->play(messageId, bytes, ext)) {
    activeClipId_.reset();
    shareBytes(m ? fileNameOf(*m) : QStringLiteral("file-") + messageId, bytes);
  }
  emit screen_.changed();
}

// Failures reach the caller as exceptions, including the one for an absent repository; unlike
// runOpen, this neither marks the screen busy nor sets a problem. The local shared pointer keeps
// the repository alive during the download.
QCoro::Task<QByteArray> InboxFilesState::mediaBytes(QString messageId) const {
  std::shared_ptr<InboxRepository> repo = screen_.repository();
  if (!repo) throw InboxException(InboxProblem::generic);
  QCoro::Task<QByteArray> fetching = repo->downloadMedia(screen_.conversationId(), std::move(messageId));
  QByteArray bytes = co_await std::move(fetching);
  co_return bytes;
}

void InboxFilesState::shareMedia(const QString& messageId, const QByteArray& bytes, const QString& fallbackName) {
  const InboxMessage* m = screen_.timeline()->message(messageId);
  const QString name = m && m->attachment ? m->attachment->fileName.value_or(QString()) : QString();
  shareBytes(name.isEmpty() ? fallbackName : name, bytes);
  // shareBytes may have set a problem, which has no signal of its own.
  emit screen_.changed();
}

void InboxFilesState::openShared(const QUrl& file) const {
  if (!platform::portal::openWithDesktop(file.toLocalFile())) qInfo().noquote() << "[inbox] a file was not opened";
}

// Has three outcomes: a toast for a runnable file, fileShared with the written file's URL, or a
// problem the caller still has to announce. The runnable check comes first, so such a file is not
// written to the share folder.
void InboxFilesState::shareBytes(const QString& name, const QByteArray& bytes) {
  if (const std::optional<KeptFileNotice> kept = keepIfRunnable(name, bytes))
    emit screen_.toastWith(kept->key, kept->args);
  else if (const std::optional<QString> file = writePrivate(name, bytes))
    emit fileShared(QUrl::fromLocalFile(*file));
  else
    screen_.setProblem(InboxProblem::generic);
}

std::optional<QString> InboxFilesState::writePrivate(const QString& name, const QByteArray& bytes) {
  // A random name in the screen's own 0700 folder (never the server's name or id), kept only
  // while the screen is shown; the extension lets the system pick the program.
  if (!shareDir_) shareDir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velk-inbox-XXXXXX"));
  if (!shareDir_->isValid()) return std::nullopt;
  const QString ext = chat::media::fileExtension(name);
  // Matches one to eight lower-case letters or digits: "pdf" is appended as ".pdf", while "tar-gz"
  // leaves the file without an extension.
  static const QRegularExpression safeExt(QStringLiteral("^[a-z0-9]{1,8}$"));
  const QString file = shareDir_->filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                           (safeExt.match(ext).hasMatch() ? u'.' + ext : QString()));
  QFile out(file);
  // NewOnly refuses an existing file, and a short write counts as failure. The flush pushes Qt's
  // buffer out, so that a full disk shows up here and not after the path was handed on.
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size() || !out.flush())
    return std::nullopt;
  out.close();
  return file;
}

void InboxFilesState::loadImage(const QString& messageId) {
  const InboxMessage* m = screen_.timeline()->message(messageId);
  if (!m || !m->attachment || !screen_.shown().started() || imagesAsked_.contains(messageId)) return;
  // Marked before the download starts, so a tile that asks again while it runs, or after it
  // failed, starts no second one.
  imagesAsked_.insert(messageId);
  platform::detach(runImage(messageId), QStringLiteral("[inbox] image"));
}

QCoro::Task<void> InboxFilesState::runImage(QString messageId) {
  const platform::AliveGuard alive = screen_.shown().guard();
  QCoro::Task<bool> step = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<QByteArray> fetching = screen_.repository()->downloadMedia(screen_.conversationId(), messageId);
        const QByteArray bytes = co_await std::move(fetching);
        // Without this check a late picture would make writePrivate create the folder again after
        // stop() removed it.
        if (!alive) co_return;
        const InboxMessage* m = screen_.timeline()->message(messageId);
        if (const std::optional<QString> file = writePrivate(m ? fileNameOf(*m) : QStringLiteral("image.png"), bytes)) {
          images_.insert(messageId, QUrl::fromLocalFile(*file));
          emit imagesChanged();
        }
      },
      "inbox.team", "the picture was not read; the tile keeps its file line");
  // The result is not used: a failed picture is noted, sets no problem on the screen, and imageOf
  // keeps returning an empty URL.
  co_await std::move(step);
}

}  // namespace tarn::inbox
