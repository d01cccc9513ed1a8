/*
 * Lists the chat archive files and saves a chosen one to disk. start loads the rows once; download
 * accepts only a name among those rows and runs one transfer at a time, with busyName_ as the
 * lock. The bytes are written by writeDownloadedFile, whose result decides both savedPath_ and
 * problem_. Both tasks turn a failed request into a flag and check the alive flag after waiting.
 */
#include "app/chat/hub/chat_archives_state.h"

#include "app/chat/model/chat_settings.h"
#include "app/chat/public/chat_archive_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/core/support/file_name.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

#include <algorithm>

namespace tarn::chat::hub {

QList<ArchiveRow> archiveRows(const QList<ChatArchive>& files) {
  QList<ArchiveRow> rows;
  for (const ChatArchive& f : files) {
    // The name is the row's key and the download's address: a repeat or a blank cannot be shown.
    if (f.name.isEmpty() ||
        std::any_of(rows.cbegin(), rows.cend(), [&](const ArchiveRow& r) { return r.name == f.name; }))
      continue;
    rows.append({f.name, QString::number(f.size) + QStringLiteral(" B")});
  }
  return rows;
}

std::optional<QString> writeDownloadedFile(const QString& folder, const QString& name, const QByteArray& bytes) {
  // A slash in the server's name is part of the name here, not a folder.
  const QString safe = core::sanitizeFileName(QString(name).replace(u'/', u'_').replace(u'\\', u'_'));
  if (folder.isEmpty() || safe.isEmpty() || !QDir().mkpath(folder)) return std::nullopt;
  const QDir dir(folder);
  QString path = dir.filePath(safe);
  // Splits at the last dot so that the number goes before the extension: "chat.tar.gz" gives
  // "chat.tar (1).gz". A name such as ".log" has no base, so it is kept whole and gives ".log
  // (1)".
  const QFileInfo info(safe);
  const QString stem = info.completeBaseName().isEmpty() ? safe : info.completeBaseName();
  const QString ext = info.suffix().isEmpty() || info.completeBaseName().isEmpty() ? QString() : u'.' + info.suffix();
  // The numbers run from 1 to 999; if all are taken, the call gives up rather than overwrite.
  for (int n = 1; QFileInfo::exists(path); ++n) {
    if (n >= 1000) return std::nullopt;
    path = dir.filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext));
  }
  // QSaveFile writes to a temporary file and renames it on commit, so a failed or short write
  // leaves no partial file at path.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) return std::nullopt;
  return path;
}

ChatArchivesState::ChatArchivesState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<ArchiveRow>>(
          [](const ArchiveRow& r) { return r.name; },
          std::vector<platform::ListRole<ArchiveRow>>{platform::listRole("name", &ArchiveRow::name),
                                                      platform::listRole("sizeText", &ArchiveRow::sizeText)})) {}

ChatArchivesState::~ChatArchivesState() {
  *alive_ = false;
  releaseSubscriptions();
}

QString ChatArchivesState::saveFolder() const {
  // The default is looked up at each call and not stored, so setting an empty folder returns to
  // it.
  return saveFolder_.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) : saveFolder_;
}

void ChatArchivesState::setSaveFolder(const QString& folder) {
  if (folder == saveFolder_) return;
  saveFolder_ = folder;
  emit changed();
}

void ChatArchivesState::start() {
  if (started_) return;
  started_ = true;
  platform::detach(load(), QStringLiteral("[chat] archives"));
}

QCoro::Task<void> ChatArchivesState::load() {
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<ChatRoomsService> rooms = container().read(roomServiceProvider);
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QList<ChatArchive>> listing = rooms->archives().listArchives();
    const QList<ChatArchive> files = co_await std::move(listing);
    if (!*alive) co_return;
    rows_->setItems(archiveRows(files));
    loaded_ = true;
    failed_ = false;
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.hub", "the archives were not read; the page shows the failure", ran.failure());
    if (!*alive) co_return;
    failed_ = true;
  }
  if (!*alive) co_return;
  emit changed();
}

void ChatArchivesState::download(const QString& name) {
  // Rows never have a blank name, so an empty busyName_ can only mean that nothing is running.
  if (!busyName_.isEmpty() || rows_->indexOf(name) < 0) return;
  busyName_ = name;
  emit changed();
  platform::detach(runDownload(name), QStringLiteral("[chat] archive download"));
}

QCoro::Task<void> ChatArchivesState::runDownload(QString name) {
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<ChatRoomsService> rooms = container().read(roomServiceProvider);
  std::optional<QString> path;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QByteArray> fetching = rooms->archives().downloadArchive(name);
    const QByteArray bytes = co_await std::move(fetching);
    if (!*alive) co_return;
    // The folder is read once the bytes are here, so a change made during the transfer counts.
    path = writeDownloadedFile(saveFolder(), name, bytes);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.hub", "the archive was not downloaded", ran.failure());
    if (!*alive) co_return;
  }
  if (!*alive) co_return;
  // Reached after a failure as well, or the page would stay busy. An empty path covers both a
  // failed request and a failed write, and it also clears the path of the previous download.
  busyName_.clear();
  problem_ = !path;
  savedPath_ = path.value_or(QString());
  emit changed();
}

}  // namespace tarn::chat::hub
