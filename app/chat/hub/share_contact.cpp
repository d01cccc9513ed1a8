/*
 * Builds contact cards from colleagues and address-book entries, filters both lists by a query,
 * and derives the key of a card. The functions hold no state. deviceContactCard also decides which
 * entries can be offered: shareableDeviceContacts keeps those it makes a card for, so a caller may
 * dereference the card of an entry in that result.
 */
#include "app/chat/hub/share_contact.h"

namespace tarn::chat::hub {

namespace {
std::optional<QString> unlessEmpty(const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); }
}  // namespace

ChatCardContact colleagueContactCard(const contacts::DirectoryEntry& colleague) {
  ChatCardContact card;
  card.name = colleague.name;
  card.extension = unlessEmpty(colleague.extension);
  card.phone = colleague.mobile ? unlessEmpty(*colleague.mobile) : std::nullopt;
  card.userId = colleague.userId;
  return card;
}

QList<contacts::DirectoryEntry> shareableColleagues(const QList<contacts::DirectoryEntry>& colleagues,
                                                    const QString& query) {
  const QString q = query.trimmed().toLower();
  QList<contacts::DirectoryEntry> out;
  for (const contacts::DirectoryEntry& c : colleagues) {
    // Name and extension are searched as one text, so "lee 20" finds Ann Lee with extension 204.
    if (!q.isEmpty() && !(c.name + u' ' + c.extension).toLower().contains(q)) continue;
    out.append(c);
  }
  return out;
}

std::optional<ChatCardContact> deviceContactCard(const contacts::BookContact& contact) {
  const QString mobile = contact.mobile.trimmed();
  // A mobile of blanks falls back to the phone: mobile "  " with phone " 555 " gives "555".
  const std::optional<QString> phone = unlessEmpty(mobile.isEmpty() ? contact.phone.trimmed() : mobile);
  const std::optional<QString> email = unlessEmpty(contact.email.trimmed());
  if (!phone && !email) return std::nullopt;
  ChatCardContact card;
  card.phone = phone;
  card.email = email;
  const QString name = contact.displayName.trimmed();
  // Dereferencing the e-mail holds because the return above has ruled out an entry with neither
  // phone nor e-mail.
  card.name = !name.isEmpty() ? name : phone ? *phone : *email;
  return card;
}

QList<contacts::BookContact> shareableDeviceContacts(const QList<contacts::BookContact>& contacts,
                                                     const QString& query) {
  const QString q = query.trimmed().toLower();
  QList<contacts::BookContact> out;
  for (const contacts::BookContact& c : contacts) {
    if (!deviceContactCard(c)) continue;
    if (!q.isEmpty() && !(c.displayName + u' ' + c.phone + u' ' + c.mobile).toLower().contains(q)) continue;
    out.append(c);
  }
  return out;
}

QString contactCardKey(const ChatCardContact& card) {
  // One arg call with all three values fills the places in a single pass, so a "%1" inside a name
  // stays as typed; chained calls could replace it.
  return QStringLiteral("contact|%1|%2|%3")
      .arg(card.userId.value_or(QString()), card.phone.value_or(QString()), card.name);
}

}  // namespace tarn::chat::hub
