/*
 * Runs one share from intake to departure: a pending share is taken, sent to the picked targets,
 * and cleared so that the screen can leave or show the next one. runSend() sets the flags that
 * lock the message, the picks and the share; sendAll() then works as a detached coroutine, one
 * delivery at a time, and forwards the uploaded messages to the remaining targets in a single
 * call. The outcomes it stores drive the failure text, the retry rule, the tile marks and the
 * route. On the way out finishIntake() runs before takeWaitingShare(), which looks at what is
 * still pending.
 */
#include "app/chat/hub/share_sheet_state.h"

#include "app/chat/public/chat_collab_service.h"
#include "app/chat/public/collab_replies.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/channels/channels.h"
#include "app/registry/shell_services.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>

namespace tarn::chat::hub {

namespace {

// Larger files are not read into memory; they are named as too large.
constexpr qint64 kShareReadMax = 100LL * 1024 * 1024;

// True when the only thing wrong with the earlier try is an incomplete set of files: the text went
// through and the target itself did not fail. Such a target is delivered to directly again,
// together with its earlier outcome, and does not wait for a forward.
bool resumable(const std::optional<ShareOutcome>& o) {
  return o && !o->failed && !o->cancelled && !o->forwardFailed && o->selection && !o->selection->complete() &&
         !o->selection->textFailed;
}

}  // namespace

QString routeAfterShare(const QList<ShareOutcome>& outcomes) {
  QStringList rooms;
  for (const ShareOutcome& o : outcomes)
    if (o.roomId) rooms.append(*o.roomId);
  // One outcome with a room and one without still opens that room; two rooms, or none, lead home.
  return rooms.size() == 1 ? QStringLiteral("/chat/") + rooms.first() : QStringLiteral("/home");
}

// The parts are QObject children of the sheet, so the raw pointers need no delete. They are built
// before the sheet's other members exist, so their constructors may keep the reference but must
// not read the sheet's state.
ShareSheetState::ShareSheetState(QObject* parent)
    : platform::ViewModel(parent), preview_(new SharePreview(*this)), targets_(new ShareTargets(*this)) {
  connect(this, &ShareSheetState::changed, preview_, &SharePreview::redraw);
  connect(this, &ShareSheetState::changed, targets_, &ShareTargets::redraw);
}

// A send may still be suspended here; the flag tells it to stop when it resumes. The subscriptions
// go while the members their callbacks use are still there, including those ShareTargets set up
// through the sheet.
ShareSheetState::~ShareSheetState() {
  *alive_ = false;
  releaseSubscriptions();
}

QString ShareSheetState::text(const QString& key, const QVariantMap& args) const {
  if (shell::ShellServices* s = shell::shellServices()) return s->text(key, 0, args);
  return key;
}

void ShareSheetState::start() {
  if (started_) return;
  // Set before anything else runs, because ShareTargets::rebuild() does nothing until the sheet
  // counts as started.
  started_ = true;
  watch(shell::pendingShareProvider, [this](const std::optional<shell::IncomingShare>& share) {
    // A new share replaces the one shown until a send begins; clearing it leaves the screen as is.
    if (share && !attempted_ && (!incoming_ || incoming_->serial != share->serial)) takeShare(share);
  });
  targets_->start();
}

void ShareSheetState::takeShare(const std::optional<shell::IncomingShare>& share) {
  // Stored first, since the preview reads it back in rebuild(). The targets are reset before their
  // rebuild so that the suggested room is known by then. Both rebuilds emit changed, so nothing is
  // emitted here.
  incoming_ = share;
  targets_->reset(share ? share->room : std::nullopt);
  message_ = share && share->text ? share->text->trimmed() : QString();
  preview_->rebuild();
  targets_->rebuild();
}

void ShareSheetState::setMessage(const QString& m) {
  // The message is frozen from the first send on, so a retry carries the same text as the targets
  // already reached.
  if (m == message_ || attempted_ || sending_) return;
  message_ = m;
  emit changed();
}

bool ShareSheetState::anyFailed() const {
  return std::any_of(outcomes_.begin(), outcomes_.end(), [](const ShareOutcome& o) { return !o.success(); });
}

bool ShareSheetState::canRetry() const {
  return !sending_ && std::any_of(outcomes_.begin(), outcomes_.end(), [](const ShareOutcome& o) {
    // A target whose only problem is a file too large gains nothing from a second try.
    if (o.success()) return false;
    // With failed = {2} and tooLarge = {1} a retry is offered for file 2; with only tooLarge = {1}
    // it is not.
    return o.failed || o.forwardFailed || !o.selection || o.selection->textFailed || !o.selection->failed.isEmpty();
  });
}

bool ShareSheetState::canSend() const {
  if (!incoming_ || targets_->pickedCount() == 0 || sending_ || attempted_) return false;
  // A share whose files are all unreadable can still go out if the message holds more than blanks.
  return preview_->anyReadable() || !message_.trimmed().isEmpty();
}

QString ShareSheetState::failureText() const {
  if (!anyFailed()) return {};
  QStringList lines;
  QStringList failedNames;
  int notSent = 0;
  QSet<int> tooLarge;
  for (const ShareOutcome& o : outcomes_) {
    if (!o.success()) failedNames.append(targets_->nameOf(o.target.key));
    if (o.selection) {
      // Counted per target, while the files too large are collected in a set: a file that failed
      // for two targets adds 2 here, but an oversized one is named once.
      notSent += int(o.selection->failed.size()) + (o.selection->textFailed ? 1 : 0);
      tooLarge.unite(o.selection->tooLarge);
    }
  }
  if (!failedNames.isEmpty())
    lines.append(text(QStringLiteral("app.msg3s.failed_to"),
                      {{QStringLiteral("names"), failedNames.join(QStringLiteral(", "))}}));
  if (notSent > 0) lines.append(text(QStringLiteral("app.msg3s.not_sent"), {{QStringLiteral("count"), notSent}}));
  QList<int> large = tooLarge.values();
  std::sort(large.begin(), large.end());
  for (int i : large)
    if (incoming_ && i < incoming_->files.size())
      lines.append(
          text(QStringLiteral("app.msg3s.too_large"), {{QStringLiteral("name"), incoming_->files.at(i).name}}));
  return lines.join(u'\n');
}

void ShareSheetState::runSend(bool retryFailedOnly) {
  if (!incoming_ || targets_->pickedCount() == 0 || sending_) return;
  if (!retryFailedOnly && attempted_) return;
  if (retryFailedOnly && !canRetry()) return;
  // Both flags are set before the coroutine starts, so a second call returns early. canRetry() is
  // false while sending, which is why it is asked above this line.
  sending_ = true;
  attempted_ = true;
  emit changed();
  platform::detach(sendAll(retryFailedOnly), QStringLiteral("[share] send"));
}

QCoro::Task<void> ShareSheetState::sendAll(bool retryFailedOnly) {
  // This copy of the flag outlives the sheet. After each co_await it is checked before a member is
  // touched; until then only locals are used.
  std::shared_ptr<bool> alive = alive_;
  auto delivery = std::make_shared<ShareDelivery>(ShareDelivery::from(container()));
  std::shared_ptr<ChatCollabService> collab = container().read(collabServiceProvider);
  const shell::IncomingShare share = *incoming_;
  // The files are read now, once; what cannot be read is named and left out.
  SharedPayload payload;
  const QString trimmed = message_.trimmed();
  if (!trimmed.isEmpty()) payload.text = trimmed;
  QSet<int> tooBig;
  bool hasFiles = false;
  for (int i = 0; i < share.files.size(); ++i) {
    const shell::IncomingFile& f = share.files.at(i);
    SharedFile file{f.name, {}, false};
    QFile in(f.path);
    const QFileInfo info(f.path);
    // A file of exactly 104857600 bytes is still read; one byte more makes it too large.
    if (info.isFile() && info.size() > kShareReadMax) {
      tooBig.insert(i);
    } else if (info.isFile() && in.open(QIODevice::ReadOnly)) {
      file.bytes = in.readAll();
      // readAll() returns what it got even when reading breaks off, so the error state decides
      // whether the file counts.
      file.readable = in.error() == QFileDevice::NoError;
    }
    hasFiles = hasFiles || file.readable;
    // Files left out are appended too, without being readable, so that an index in the payload is
    // the same index in share.files and in the preview's tiles.
    payload.files.append(file);
  }
  QHash<QString, ShareOutcome> previous;
  if (retryFailedOnly)
    for (const ShareOutcome& o : outcomes_) previous.insert(o.target.key, o);
  const QList<ShareTarget> recipients = targets_->picked();
  QList<ShareTarget> toSend;
  // A first send has no previous outcomes and takes every recipient; a retry skips those that
  // succeeded.
  for (const ShareTarget& t : recipients)
    if (!previous.contains(t.key) || !previous.value(t.key).success()) toSend.append(t);
  progressDone_ = 0;
  progressTotal_ = int(toSend.size());
  emit changed();

  QHash<QString, ShareOutcome> results;
  QList<QString> collected;
  QString uploader;
  QList<ShareTarget> waiting;
  for (const ShareTarget& t : toSend) {
    const std::optional<ShareOutcome> prev =
        previous.contains(t.key) ? std::optional<ShareOutcome>(previous.value(t.key)) : std::nullopt;
    // Without readable files each target is served directly. With files, the first target that is
    // not resumable uploads and later ones wait for the forward. On a first send to A, B and C, A
    // uploads while B and C wait. On a retry where A is resumable and B and C missed the forward,
    // A is served directly, B uploads and C waits.
    const bool now = resumable(prev) || !hasFiles || uploader.isEmpty();
    if (!now) {
      waiting.append(t);
      continue;
    }
    const bool uploading = hasFiles && !resumable(prev) && uploader.isEmpty();
    if (uploading) uploader = t.key;
    QCoro::Task<ShareOutcome> sending = delivery->deliverToTarget(t, prev, payload, uploading ? &collected : nullptr);
    ShareOutcome outcome = co_await std::move(sending);
    if (outcome.selection) outcome.selection->tooLarge.unite(tooBig);
    results.insert(t.key, outcome);
    if (!*alive) co_return;
    ++progressDone_;
    emit changed();
  }
  if (!waiting.isEmpty()) {
    const ShareOutcome first = results.value(uploader);
    bool forwarded = false;
    QList<ForwardResult> items;
    // Forwarding needs a source room and messages from an upload that fully succeeded. Otherwise
    // the server is not asked and the waiting targets are recorded as not forwarded.
    if (!uploader.isEmpty() && first.success() && first.roomId && !collected.isEmpty()) {
      QList<QString> toRooms;
      QList<QString> toUsers;
      for (const ShareTarget& w : waiting) {
        const std::optional<QString> room =
            previous.contains(w.key) && previous.value(w.key).roomId ? previous.value(w.key).roomId : w.roomId;
        if (room)
          toRooms.append(*room);
        else if (w.userId)
          toUsers.append(*w.userId);
      }
      QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
        QCoro::Task<QList<ForwardResult>> forwarding =
            collab->forwardMessages(*first.roomId, collected, toRooms, toUsers);
        items = co_await std::move(forwarding);
        forwarded = true;
      });
      const platform::Outcome<void> ran = co_await std::move(attempt);
      if (!ran) {
        platform::noteHandledFailure("chat.hub", "the shared messages were not forwarded", ran.failure());
      }
      if (!*alive) co_return;
    }
    for (const ShareTarget& w : waiting) {
      ShareOutcome outcome;
      outcome.target = w;
      outcome.roomId = w.roomId;
      // Failure is assumed until an answer clears it: a call that was skipped or threw, a target
      // with no matching item, and an item with a non-empty code all leave it set.
      outcome.forwardFailed = true;
      if (forwarded) {
        const auto item = std::find_if(items.begin(), items.end(), [&](const ForwardResult& r) {
          return w.roomId ? r.roomId == w.roomId : (w.userId && r.userId == w.userId);
        });
        if (item != items.end()) {
          outcome.forwardFailed = item->code.has_value() && !item->code->isEmpty();
          if (item->roomId) outcome.roomId = item->roomId;
        }
      }
      results.insert(w.key, outcome);
      ++progressDone_;
    }
  }
  QList<ShareOutcome> outcomes;
  // The list covers all recipients in pick order, with the earlier outcome for those not sent to
  // this time, so the route and the failure text see the whole share and not just the retry.
  for (const ShareTarget& t : recipients)
    outcomes.append(results.contains(t.key) ? results.value(t.key) : previous.value(t.key));
  outcomes_ = outcomes;
  // The flag and the outcomes are in place before the preview's rebuild, which reads the outcomes
  // and makes the screen ask canRetry() again.
  sending_ = false;
  progressDone_ = 0;
  progressTotal_ = 0;
  preview_->rebuild();  // says changed
  if (!anyFailed()) {
    finishIntake();
    if (!takeWaitingShare()) emit leave(routeAfterShare(outcomes_));
  }
}

void ShareSheetState::finishIntake() {
  if (!incoming_) return;
  auto& pending = container().readNotifier(shell::pendingShareProvider);
  const std::optional<shell::IncomingShare> held = container().read(shell::pendingShareProvider);
  // Only the share shown here is cleared. If serial 5 arrived while serial 4 was being sent, 5
  // stays pending for takeWaitingShare().
  if (held && held->serial == incoming_->serial) pending.setState(std::nullopt);
  if (incoming_->files.isEmpty()) return;
  // The host may want to release what it handed over; no host here answers, which is fine.
  const QVariantMap args{{QStringLiteral("path"), incoming_->files.first().path}};
  // The arguments are passed as a parameter because a coroutine copies its parameters into its
  // frame, whereas captures would die with the temporary lambda.
  platform::detach(
      [](QVariantMap args) -> QCoro::Task<void> {
        const platform::MethodChannel voip(QStringLiteral("com.quorvane.velk/voip"));
        QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
          QCoro::Task<QVariant> telling = voip.invokeOr(QStringLiteral("shareDone"), args, QVariant());
          co_await std::move(telling);
        });
        const platform::Outcome<void> ran = co_await std::move(attempt);
        if (!ran) {
          platform::noteHandledFailure("chat.hub", "the host was not told the share is done", ran.failure());
        }
      }(args),
      QStringLiteral("[share] done"));
}

bool ShareSheetState::takeWaitingShare() {
  const std::optional<shell::IncomingShare> waiting = container().read(shell::pendingShareProvider);
  if (!waiting || (incoming_ && waiting->serial == incoming_->serial)) return false;
  // The old attempt is wiped before takeShare(), whose rebuilds would otherwise mark the new tiles
  // with the old outcomes.
  attempted_ = false;
  outcomes_.clear();
  takeShare(waiting);
  return true;
}

void ShareSheetState::cancel() {
  if (sending_) return;
  finishIntake();
  if (!takeWaitingShare()) emit leave(QStringLiteral("/home"));
}

void ShareSheetState::done() {
  // Works only after an attempt, and also when some targets failed: the user gives up on those and
  // goes where the rest went.
  if (sending_ || !attempted_) return;
  finishIntake();
  if (!takeWaitingShare()) emit leave(routeAfterShare(outcomes_));
}

}  // namespace tarn::chat::hub
