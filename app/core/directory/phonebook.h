#pragma once
// The company phonebook (/api/v1/phonebook) and the user's own contacts (/api/v1/me/contacts):
// one record, one set of calls, each call made in the book the contact belongs to, so a company
// contact is always changed in the company phonebook and a personal one in the user's book.
//
//   fetchPage      GET    <book>?limit=50&sort=name&q&cursor
//   findByNumber   GET    <book>?limit=1&filter=number:eq:<digits only>
//   create         POST   <book>                ContactWrite (seven texts, trimmed)
//   update         PATCH  <book>/{id}, If-Match "v<version>"
//   remove         DELETE <book>/{id}, If-Match "v<version>"
//   exportCsv      GET    /phonebook/export     the CSV text
// Every call fails with ContactError for HTTP failures (its kind by status and code) and passes
// other failures unchanged. Threading: event loop only.

#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tarn::core {
class ApiClient;
struct PermissionGrant;
}  // namespace tarn::core

namespace tarn::contacts {

#define TARN_CONTACT(F)                   \
  F(QString, company, "company")          \
  F(QDateTime, createdAt, "created_at")   \
  F(QString, displayName, "display_name") \
  F(QString, email, "email")              \
  F(QString, firstName, "first_name")     \
  F(QString, id, "id")                    \
  F(QString, lastName, "last_name")       \
  F(QString, mobile, "mobile")            \
  F(QString, notes, "notes")              \
  F(QString, phone, "phone")              \
  F(QDateTime, updatedAt, "updated_at")   \
  F(int, version, "version")
struct Contact {
  TARN_RECORD(Contact, TARN_CONTACT)
  TARN_RECORD_JSON(Contact)
};
using ContactPage = core::CursorPage<Contact>;

enum class ContactBook { company, personal, device };
QString bookName(ContactBook book);  // "company", "personal", "device"
std::optional<ContactBook> bookNamed(const QString& name);

struct BookContact {
  ContactBook book = ContactBook::personal;
  QString id, displayName, firstName, lastName, company, phone, mobile, email, notes;
  int version = 0;
  bool operator==(const BookContact&) const = default;
  static BookContact of(const Contact& c, ContactBook book);
  // The name shown for the contact: its display name, else its first and last names.
  QString shownName() const;
};

// A contact's numbers that are not blank: its phone, then its mobile, as stored.
QStringList contactNumbers(const BookContact& contact);

// What the form hands to save, as typed.
struct ContactFormValues {
  QString phone, firstName, lastName, company, mobile, email, notes;
  bool operator==(const ContactFormValues&) const = default;
};
// The request body: the seven texts trimmed, every key written.
QJsonObject contactWriteBody(const ContactFormValues& values);

enum class ContactProblem { forbidden, numberTaken, limit, changed, invalid, generic };
QString contactProblemText(ContactProblem problem);

class ContactError : public std::runtime_error {
 public:
  explicit ContactError(ContactProblem kind);
  ContactProblem kind;
};
// An HttpException as a ContactError (403 forbidden; 409 with VELK-CONTACT-NUMBER-TAKEN or
// VELK-CONTACT-LIMIT; 400/422 invalid; 404, other 409 and 412 changed; else generic).
ContactProblem contactProblemOf(int status, const std::optional<QString>& code);

struct BookPage {
  QList<BookContact> items;
  std::optional<QString> nextCursor;
};

QCoro::Task<BookPage> fetchBookPage(std::shared_ptr<core::ApiClient> api, ContactBook book, QString query,
                                    std::optional<QString> cursor);
// The characters 0-9 of a number, in order.
QString numberDigits(const QString& number);
// The number goes into the filter as its digits only.
QString numberFilter(const QString& number);
QCoro::Task<std::optional<BookContact>> findByNumber(std::shared_ptr<core::ApiClient> api, ContactBook book,
                                                     QString number);
QCoro::Task<std::optional<BookContact>> getContact(std::shared_ptr<core::ApiClient> api, ContactBook book, QString id);
QCoro::Task<BookContact> createContact(std::shared_ptr<core::ApiClient> api, ContactFormValues values,
                                       ContactBook book);
QCoro::Task<BookContact> updateContact(std::shared_ptr<core::ApiClient> api, QString id, int version,
                                       ContactFormValues values, ContactBook book);
QCoro::Task<void> deleteContact(std::shared_ptr<core::ApiClient> api, QString id, int version, ContactBook book);
QCoro::Task<QString> exportCompanyCsv(std::shared_ptr<core::ApiClient> api);

// The contact editor's checks.
bool contactHasName(const ContactFormValues& v);
bool isValidContactNumber(const QString& text);

// Whether the user may create, change and delete company phonebook entries: a "contacts:write"
// grant whose reach is not limited to departments. The provider reads the user's profile (the
// shared holder's once it has one, else GET /me itself); any failure gives false.
bool grantsCompanyPhonebook(const QList<core::PermissionGrant>& grants);
extern const platform::FutureProvider<bool> canManageCompanyPhonebookProvider;

// Bumped after a contact was saved or deleted, so the lists of the books load again.
class ContactsChangeCounter final : public platform::Notifier<int> {
 public:
  int build(platform::Ref&) override { return 0; }
  void bump() { setState(state() + 1); }
};
extern const platform::NotifierProvider<ContactsChangeCounter> personalContactsProvider;

}  // namespace tarn::contacts
