/*
 * Reads the archive list page by page through ChatCollabApi and one archive's bytes through
 * ChatApi, with each request run inside guardRoomCall.
 */
#include "app/chat/public/chat_archive_calls.h"

#include "app/chat/public/chat_guards.h"
#include "app/chat/service/chat_api.h"
#include "app/chat/service/chat_collab_api.h"
#include "app/core/http/api_client.h"

namespace tarn::chat {

QCoro::Task<QList<ChatArchive>> ChatArchiveCalls::listArchives() {
  constexpr int kPageSize = 200;
  // At most 20 pages of 200, that is 4000 entries, are read, so a server that keeps sending
  // cursors cannot hold the loop forever.
  constexpr int kMaxPages = 20;
  ChatCollabApi* a = &api_->group<ChatCollabApi>();
  QList<ChatArchive> files;
  std::optional<QString> cursor;
  for (int page = 0; page < kMaxPages; ++page) {
    QCoro::Task<ChatCollabApi::RawPage> reading = guardRoomCall<ChatCollabApi::RawPage>(
        [a, cursor] { return a->listPage(QStringLiteral("archives"), cursor, kPageSize); });
    const ChatCollabApi::RawPage got = co_await std::move(reading);
    for (const QJsonValue& item : got.items) files.append(ChatArchive::fromJson(item.toObject()));
    // listPage passes an empty text on as a cursor, so an empty one must end the loop as well as a
    // missing one.
    if (!got.nextCursor || got.nextCursor->isEmpty()) break;
    cursor = got.nextCursor;
  }
  co_return files;
}

QCoro::Task<QByteArray> ChatArchiveCalls::downloadArchive(QString name) {
  ChatApi* a = &api_->group<ChatApi>();
  QCoro::Task<QByteArray> guarded = guardRoomCall<QByteArray>([a, name] { return a->archiveBytes(name); });
  co_return co_await std::move(guarded);
}

}  // namespace tarn::chat
