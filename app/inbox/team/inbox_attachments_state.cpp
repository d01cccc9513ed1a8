/*
 * Sends picked or dropped files into a conversation one after another, in the order given.
 * attachUrls reads them into memory, attach checks the screen's state, and runAttach sorts out,
 * plans and uploads. A file that cannot be used travels on with empty bytes instead of vanishing,
 * so that runAttach can report it. Notes and progress are kept in members which the view reads
 * again on changed.
 */
#include "app/inbox/team/inbox_attachments_state.h"

#include "app/inbox/team/inbox_composer.h"
#include "app/inbox/team/inbox_conversation_state.h"
#include "app/inbox/team/inbox_repository.h"
#include "app/platform/async/detach.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>

namespace tarn::inbox {

InboxAttachmentsState::InboxAttachmentsState(InboxConversationScreenState& screen) : screen_(screen) {
  connect(&screen, &InboxConversationScreenState::changed, this, &InboxAttachmentsState::changed);
}

bool InboxAttachmentsState::canAttach() const { return canAttachMedia(mediaCaps_) && !screen_.busy(); }

void InboxAttachmentsState::attachUrls(const QList<QUrl>& urls, const QString& caption) {
  // Checked before files are read from disk; attach checks again because it can also be called
  // directly.
  if (screen_.busy()) return;
  QList<PickedFile> files;
  bool tooBig = false;
  for (const QUrl& url : urls) {
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    // A file over the limit is not read: it is left out like an empty one.
    if (path.isEmpty() || !info.isFile() || info.size() > kMediaMaxBytes) {
      tooBig = true;
      files.append({info.fileName(), {}});
      continue;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      files.append({info.fileName(), {}});
      continue;
    }
    // One byte more than the limit is read, so a file that grew after the size check still counts
    // as too large in runAttach instead of being sent cut off.
    files.append({info.fileName(), f.read(kMediaMaxBytes + 1)});
  }
  (void)tooBig;
  attach(std::move(files), caption);
}

void InboxAttachmentsState::attach(QList<PickedFile> files, const QString& caption) {
  if (screen_.busy() || !screen_.shown().started()) return;
  screen_.setProblem(std::nullopt);
  // An empty choice only clears the problem of an earlier attempt.
  if (files.isEmpty()) {
    emit screen_.changed();
    return;
  }
  platform::detach(runAttach(std::move(files), caption), QStringLiteral("[inbox] attach"));
}

QCoro::Task<void> InboxAttachmentsState::runAttach(QList<PickedFile> files, QString captionText) {
  const platform::AliveGuard alive = screen_.shown().guard();
  std::optional<InboxProblem> batch;
  QList<PickedFile> kept;
  for (PickedFile& f : files) {
    // An empty or oversized file sets the problem for the batch, but the others still go.
    if (f.bytes.isEmpty() || f.bytes.size() > kMediaMaxBytes)
      batch = InboxProblem::file;
    else
      kept.append(std::move(f));
  }
  struct Planned {
    PickedFile file;
    bool asLink = false;
  };
  QList<Planned> sendList;
  std::optional<QString> refusedKind;
  qint64 total = 0;
  for (PickedFile& f : kept) {
    total += f.bytes.size();
    const QString kind = mediaKindOfFileName(f.name);
    const InboxMediaPlan plan = mediaPlan(mediaCaps_, kind);
    if (plan == InboxMediaPlan::refuse) {
      // Only the first refused kind is kept, as the note has room for one.
      if (!refusedKind) refusedKind = kind;
      continue;
    }
    sendList.append({std::move(f), plan == InboxMediaPlan::link});
  }
  mediaNoteKey_.clear();
  mediaNoteKind_.clear();
  if (refusedKind) {
    mediaNoteKey_ = QStringLiteral("app.inbox_media.refused");
    // Photo, video and audio have their own texts; a refused file of another kind is named a
    // document.
    const QString k = *refusedKind == u"photo" || *refusedKind == u"video" || *refusedKind == u"audio"
                          ? *refusedKind
                          : QStringLiteral("document");
    mediaNoteKind_ = QStringLiteral("app.inbox_media.kind.") + k;
  }
  // This return comes before beginWork, so there is no work to end.
  if (sendList.isEmpty()) {
    screen_.setProblem(batch);
    emit screen_.changed();
    co_return;
  }
  qint64 sent = 0;
  bool anyLink = false;
  QString caption = captionText.trimmed();
  uploadProgress_ = 0;
  screen_.beginWork();
  // The caption is cleared after the first successful upload, so later files go without one.
  for (const Planned& p : sendList) {
    // A caption too long to go with the file is not sent, and it stays in the composer.
    const bool captionFits = !caption.isEmpty() && codePointCount(caption) <= kCaptionMax;
    const std::optional<QString> withFile = captionFits ? std::optional(caption) : std::nullopt;
    const qint64 before = sent;
    try {
      // The callback reports one file's bytes, and before adds the files already sent: with 100
      // sent, 50 done and a total of 400, progress is 150 / 400 = 0.375. It carries the guard
      // because it may be called after the screen has gone.
      platform::ProgressCallback progress = [this, alive, before, total](qint64 done, qint64) {
        if (!alive) return;
        uploadProgress_ = total < 1 ? 0.0 : std::clamp(double(before + done) / double(total), 0.0, 1.0);
        emit screen_.changed();
      };
      // Named first: no temporary of the call lives across the wait.
      QCoro::Task<InboxMessage> upload = screen_.repository()->uploadMedia(
          screen_.conversationId(), p.file.name, p.file.bytes, withFile, p.asLink, std::move(progress));
      const InboxMessage m = co_await std::move(upload);
      if (!alive) co_return;
      // The composer is emptied only once the upload has succeeded, so a failure leaves the user's
      // text in place.
      if (captionFits) {
        emit screen_.composer()->composerCleared();
        caption.clear();
      } else if (!caption.isEmpty()) {
        batch = InboxProblem::file;
        mediaNoteKey_ = QStringLiteral("app.inbox_media.caption_too_long");
        caption.clear();  // only the first file would have carried it
      }
      sent += p.file.bytes.size();
      anyLink = anyLink || p.asLink;
      uploadProgress_ = total < 1 ? 0.0 : std::clamp(double(sent) / double(total), 0.0, 1.0);
      screen_.timeline()->merge({m});
    } catch (...) {
      if (!alive) co_return;
      // The first failed upload ends the loop: files after it are not tried, and those before it
      // stay sent.
      batch = problemOf(std::current_exception());
      break;
    }
  }
  if (!alive) co_return;
  // Without a value, uploadProgress() returns -1, which tells no upload from one at 0.
  uploadProgress_.reset();
  screen_.setProblem(batch);
  // The note about links gives way to a refusal or caption note already set.
  if (anyLink && mediaNoteKey_.isEmpty()) mediaNoteKey_ = QStringLiteral("app.inbox_media.sent_as_link");
  screen_.endWork(std::nullopt);
  // Empty files were left out above, so sent is positive exactly when at least one upload
  // succeeded, even if a later one failed.
  if (sent > 0) screen_.refreshList();
}

}  // namespace tarn::inbox
