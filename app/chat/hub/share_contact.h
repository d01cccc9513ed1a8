#pragma once
// A colleague or an entry of the computer's address book shared into a chat as a contact card:
// the card made from each, the people the picker offers for a query, and the key under which
// one card keeps its client id until it is sent (so a retry cannot post it twice).

#include "app/chat/model/chat_message.h"
#include "app/core/directory/directory_records.h"
#include "app/core/directory/phonebook.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::chat::hub {

// Name, extension and mobile of the colleague (none when empty), the colleague's id, no e-mail.
ChatCardContact colleagueContactCard(const contacts::DirectoryEntry& colleague);
// The colleagues, in their order, whose "name extension" contains the trimmed query, ignoring
// case (a blank query keeps them all).
QList<contacts::DirectoryEntry> shareableColleagues(const QList<contacts::DirectoryEntry>& colleagues,
                                                    const QString& query);
// The mobile (else the phone) and the e-mail, trimmed, none when blank; the name is the trimmed
// display name, else the phone, else the e-mail. None for an entry with neither phone nor e-mail.
std::optional<ChatCardContact> deviceContactCard(const contacts::BookContact& contact);
// The address book's entries that make a card, in their order, whose "name phone mobile"
// contains the trimmed query, ignoring case.
QList<contacts::BookContact> shareableDeviceContacts(const QList<contacts::BookContact>& contacts,
                                                     const QString& query);
// "contact|<user id>|<phone>|<name>", a missing id or phone read as empty.
QString contactCardKey(const ChatCardContact& card);

}  // namespace tarn::chat::hub
