#pragma once
// The rows of a book list: a contact of a book or an integration's hit, in letter groups, and
// the contact a row stands for as its page and quick actions need it.
// Threading: any (plain values).

#include "app/core/directory/phonebook.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace tarn::contacts {

struct ContactRow {
  QString key;  // "contact:" + book + ":" + id, or "external:" + hitKey for an integration's hit
  QString kind = QStringLiteral("contact");  // or "external"
  QString hitKey;                            // an integration hit's key (source + "-" + id)
  QString source;                            // the integration of a hit
  QString book;
  QString id;
  QString displayName;
  QString subtitle;
  QString phone;
  QString mobile;
  QString letter;            // the letter group of the name ("#" for the rest)
  bool letterStart = false;  // the group's first row carries its header
  bool operator==(const ContactRow&) const = default;
};
// The company shown under the name: the company when it is not empty and not the name itself.
QString contactCompanyLine(const BookContact& c);
ContactRow contactRow(const BookContact& c);
// An integration's hit as the people search shows it.
struct ExternalRow {
  QString key;  // source + "-" + id
  QString id, name, subtitle, number, source;
  bool operator==(const ExternalRow&) const = default;
};
ContactRow externalHitRow(const ExternalRow& hit);
// The rows of a book list and the integrations' hits in letter order, the first of each letter
// group marked.
QList<ContactRow> letterGroupedRows(const QList<BookContact>& contacts, const QList<ContactRow>& hits = {});

// Whether an address-book entry matches the search: its name, company and e-mail contain the
// lower-cased query, or the query's digits are in the digits of its phone (else its mobile).
bool deviceContactMatches(const BookContact& c, const QString& query);

// The contact a row of the book list stands for, as its page and quick actions need it (an
// empty contactId for none, and for an integration's hit).
struct ContactPick {
  Q_GADGET
  Q_PROPERTY(QString book MEMBER book)
  Q_PROPERTY(QString contactId MEMBER contactId)
  Q_PROPERTY(QString displayName MEMBER displayName)
  Q_PROPERTY(QString phone MEMBER phone)

 public:
  QString book, contactId, displayName, phone;
  bool operator==(const ContactPick&) const = default;
};

// The list model of rows (rowKey, kind, hitKey, source, book, contactId, displayName, details,
// phone, mobile, letter, letterStart).
std::unique_ptr<platform::KeyedListModel<ContactRow>> contactRowModel();
// The contact of a row; an empty pick for an integration's hit.
ContactPick pickOf(const ContactRow& r);

}  // namespace tarn::contacts
