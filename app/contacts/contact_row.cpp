/*
 * Turns address book contacts and external search hits into the rows of a contact list. contactRow
 * and externalHitRow build single rows, letterGroupedRows merges both kinds into one sorted list
 * with letter headings, and contactRowModel makes the model that shows them. pickOf goes the other
 * way, from a row to the contact it stands for. deviceContactMatches is the search test for a
 * single contact.
 */
#include "app/contacts/contact_row.h"

#include "app/contacts/letter_groups.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace tarn::contacts {

// Empty when the contact is shown under its company's name, which would otherwise appear twice in
// the row. The comparison is exact, including case.
QString contactCompanyLine(const BookContact& c) {
  return !c.company.isEmpty() && c.company != c.displayName ? c.company : QString();
}

// Company "Bakery" and phone " 204 " give the subtitle "Bakery · 204"; with one of them missing
// the other stands alone, without the dot. The mobile is kept in the row but not in the subtitle.
ContactRow contactRow(const BookContact& c) {
  QStringList parts;
  if (!contactCompanyLine(c).isEmpty()) parts.append(contactCompanyLine(c));
  if (!c.phone.trimmed().isEmpty()) parts.append(c.phone.trimmed());
  ContactRow r;
  // The book is part of the key because the same id may occur in two books, and the prefix keeps
  // contacts apart from external hits.
  r.key = QStringLiteral("contact:") + bookName(c.book) + u':' + c.id;
  r.book = bookName(c.book);
  r.id = c.id;
  r.displayName = c.displayName;
  r.subtitle = parts.join(QStringLiteral(" · "));
  r.phone = c.phone.trimmed();
  r.mobile = c.mobile.trimmed();
  return r;
}

// The book stays unset, and the kind makes pickOf refuse the row, since a hit is not a contact of
// a book.
ContactRow externalHitRow(const ExternalRow& hit) {
  ContactRow r;
  r.hitKey = hit.key;
  r.key = QStringLiteral("external:") + r.hitKey;
  r.kind = QStringLiteral("external");
  r.id = hit.id;
  r.displayName = hit.name;
  r.subtitle = hit.subtitle;
  r.phone = hit.number;
  r.source = hit.source;
  return r;
}

QList<ContactRow> letterGroupedRows(const QList<BookContact>& contacts, const QList<ContactRow>& hits) {
  QList<ContactRow> rows;
  rows.reserve(contacts.size() + hits.size());
  for (const BookContact& c : contacts) rows.append(contactRow(c));
  rows.append(hits);
  // The sort is stable, so contacts come before hits of the same name and each group keeps its
  // given order.
  std::stable_sort(rows.begin(), rows.end(), [](const ContactRow& a, const ContactRow& b) {
    return namesInLetterOrder(a.displayName.trimmed(), b.displayName.trimmed());
  });
  // Needs the sorted order, as each row is compared with the one before. Letters A, B, B give
  // letterStart true, true, false.
  QString last;
  for (ContactRow& r : rows) {
    r.letter = letterOf(r.displayName);
    r.letterStart = r.letter != last;
    last = r.letter;
  }
  return rows;
}

bool deviceContactMatches(const BookContact& c, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return true;
  // The fields are searched as one text with spaces between, so "berg bak" finds Anna Berg of
  // Bakery.
  if ((c.displayName + u' ' + c.company + u' ' + c.email).toLower().contains(q)) return true;
  const QString digits = numberDigits(q);
  // Every text contains the empty string, so without this test a query with no digits would match
  // all contacts.
  if (digits.isEmpty()) return false;
  const QString phone = numberDigits(c.phone);
  // The mobile is searched only when the phone has no digits.
  return (!phone.isEmpty() ? phone : numberDigits(c.mobile)).contains(digits);
}

// QML binds to the role names, and some differ from the fields: id is contactId and subtitle is
// details. Rows are told apart by key, so keys must be unique within a list.
std::unique_ptr<platform::KeyedListModel<ContactRow>> contactRowModel() {
  return std::make_unique<platform::KeyedListModel<ContactRow>>(
      [](const ContactRow& r) { return r.key; },
      std::vector<platform::ListRole<ContactRow>>{
          platform::listRole("rowKey", &ContactRow::key), platform::listRole("kind", &ContactRow::kind),
          platform::listRole("hitKey", &ContactRow::hitKey), platform::listRole("source", &ContactRow::source),
          platform::listRole("book", &ContactRow::book), platform::listRole("contactId", &ContactRow::id),
          platform::listRole("displayName", &ContactRow::displayName),
          platform::listRole("details", &ContactRow::subtitle), platform::listRole("phone", &ContactRow::phone),
          platform::listRole("mobile", &ContactRow::mobile), platform::listRole("letter", &ContactRow::letter),
          platform::listRole("letterStart", &ContactRow::letterStart)});
}

// The values are given by position and must follow the order of ContactPick's fields.
ContactPick pickOf(const ContactRow& r) {
  if (r.kind != u"contact") return {};
  return {r.book, r.id, r.displayName, r.phone};
}

}  // namespace tarn::contacts
