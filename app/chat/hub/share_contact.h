#pragma once
// A colleague shared into a chat as a contact card: the card made from a directory entry, the
// colleagues the picker offers for a query, and the key under which one card keeps its client
// id until it is sent (so a retry cannot post it twice).

#include "app/chat/model/chat_message.h"
#include "app/core/directory/directory_records.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace tarn::chat::hub {

// Name, extension and mobile of the colleague (none when empty), the colleague's id, no e-mail.
ChatCardContact colleagueContactCard(const contacts::DirectoryEntry& colleague);
// The colleagues, in their order, whose "name extension" contains the trimmed query, ignoring
// case (a blank query keeps them all).
QList<contacts::DirectoryEntry> shareableColleagues(const QList<contacts::DirectoryEntry>& colleagues,
                                                    const QString& query);
// "contact|<user id>|<phone>|<name>", a missing id or phone read as empty.
QString contactCardKey(const ChatCardContact& card);

}  // namespace tarn::chat::hub
