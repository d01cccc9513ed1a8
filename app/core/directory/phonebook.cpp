/*
 * Reads and edits the contacts of a book through the account's client, and holds the small checks
 * on names, numbers and rights that go with it. Requests for contacts go through guarded, which
 * turns an HTTP failure into a ContactError; contactProblemText then gives the text key for its
 * kind. The version in a BookContact goes back to the server as If-Match on update and delete, so
 * callers pass the one they last read. exportCompanyCsv sends on its own, and its HTTP failures
 * leave unchanged.
 */
#include "app/core/directory/phonebook.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/accounts/me_profile.h"
#include "app/core/directory/logged_outcome.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/record_io.h"
#include "app/core/state/me_profile_state.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tarn::contacts {

TARN_RECORD_DEFINE(Contact)

namespace {

constexpr int kPageLimit = 50;

// Any book other than company gives the personal path; device has none of its own.
core::ApiPath bookPath(ContactBook book) {
  return core::ApiPath(book == ContactBook::company ? QStringLiteral("phonebook") : QStringLiteral("me/contacts"));
}

// Sends through the account's client; an HTTP failure leaves as ContactError.
QCoro::Task<platform::Response> guarded(std::shared_ptr<core::ApiClient> api, QString method, core::ApiPath path,
                                        core::OptionalPairs query = {}, platform::RequestBody body = {},
                                        core::OptionalPairs headers = {}) {
  // The parameters are held by value in the coroutine's frame, so the client stays alive across
  // the co_await even if the caller lets go of it.
  core::RestGroup group(api->httpClient(), api->baseUrl());
  std::optional<ContactProblem> problem;
  platform::Response reply;
  try {
    platform::RequestOptions request = group.compose(method, path, query, std::move(body), headers);
    QCoro::Task<platform::Response> sending = group.send(std::move(request));
    reply = co_await std::move(sending);
  } catch (const platform::HttpException& e) {
    // A failure without a response is passed on as status 0, which ends as generic.
    problem = e.response ? contactProblemOf(e.response->statusCode, core::problemCode(*e.response))
                         : contactProblemOf(0, std::nullopt);
  }
  // Thrown after the handler, so the HttpException is no longer being handled when ContactError
  // leaves. Exceptions of other types pass through guarded as they are.
  if (problem) throw ContactError(*problem);
  co_return reply;
}

// The quotes are part of the tag: version 7 gives "v7" with its quotation marks.
QString versionTagOf(int version) { return QStringLiteral("\"v%1\"").arg(version); }

}  // namespace

// The switch has no default, so a compiler can warn when a new book is not handled. device and a
// value outside the enum share the last return.
QString bookName(ContactBook book) {
  switch (book) {
    case ContactBook::company:
      return QStringLiteral("company");
    case ContactBook::personal:
      return QStringLiteral("personal");
    case ContactBook::device:
      break;
  }
  return QStringLiteral("device");
}

// The reverse of bookName, so the names in both must stay alike. The match is exact: "Company"
// gives none.
std::optional<ContactBook> bookNamed(const QString& name) {
  if (name == u"company") return ContactBook::company;
  if (name == u"personal") return ContactBook::personal;
  if (name == u"device") return ContactBook::device;
  return std::nullopt;
}

// The outer trim removes the joining blank when one part is empty: "" and "Lee" give "Lee". With
// all three names blank the result is empty.
QString BookContact::shownName() const {
  const QString shown = displayName.trimmed();
  if (!shown.isEmpty()) return shown;
  return (firstName.trimmed() + u' ' + lastName.trimmed()).trimmed();
}

// The values go by position, so their order has to match BookContact's. Two swapped names would
// still compile.
BookContact BookContact::of(const Contact& c, ContactBook book) {
  return BookContact{book,    c.id,     c.displayName, c.firstName, c.lastName, c.company,
                     c.phone, c.mobile, c.email,       c.notes,     c.version};
}

// Used for both create and update. All seven keys are present even when blank, so a field the user
// cleared is sent as "" and not left out. The version is not in the body; it travels in the
// header.
QJsonObject contactWriteBody(const ContactFormValues& v) {
  return QJsonObject{
      {QStringLiteral("company"), v.company.trimmed()},      {QStringLiteral("email"), v.email.trimmed()},
      {QStringLiteral("first_name"), v.firstName.trimmed()}, {QStringLiteral("last_name"), v.lastName.trimmed()},
      {QStringLiteral("mobile"), v.mobile.trimmed()},        {QStringLiteral("notes"), v.notes.trimmed()},
      {QStringLiteral("phone"), v.phone.trimmed()}};
}

QString contactProblemText(ContactProblem problem) {
  switch (problem) {
    case ContactProblem::forbidden:
      return QStringLiteral("app.contacts.err.forbidden");
    case ContactProblem::numberTaken:
      return QStringLiteral("app.contacts.err.taken");
    case ContactProblem::limit:
      return QStringLiteral("app.contacts.err.limit");
    case ContactProblem::changed:
      return QStringLiteral("app.contacts.err.changed");
    case ContactProblem::invalid:
      return QStringLiteral("app.contacts.err.phone");
    case ContactProblem::generic:
      break;
  }
  return QStringLiteral("app.contacts.err.generic");
}

ContactError::ContactError(ContactProblem k) : std::runtime_error("contacts: call failed"), kind(k) {}

// The order matters: the two 409 codes are tested before the plain 409. A 409 with
// VELK-CONTACT-LIMIT gives limit, while a 409 with another code or none gives changed, as do 404
// and 412. Statuses not named here, such as 0 or 500, give generic.
ContactProblem contactProblemOf(int status, const std::optional<QString>& code) {
  if (status == 403) return ContactProblem::forbidden;
  if (status == 409 && code == u"VELK-CONTACT-NUMBER-TAKEN") return ContactProblem::numberTaken;
  if (status == 409 && code == u"VELK-CONTACT-LIMIT") return ContactProblem::limit;
  if (status == 400 || status == 422) return ContactProblem::invalid;
  if (status == 404 || status == 409 || status == 412) return ContactProblem::changed;
  return ContactProblem::generic;
}

// Reads one page. The caller passes no cursor for the first page and then the nextCursor of the
// page before, with the same query. A blank query is passed as none, not as empty text.
QCoro::Task<BookPage> fetchBookPage(std::shared_ptr<core::ApiClient> api, ContactBook book, QString query,
                                    std::optional<QString> cursor) {
  const QString q = query.trimmed();
  const core::OptionalPairs params{{QStringLiteral("cursor"), cursor},
                                   {QStringLiteral("sort"), QStringLiteral("name")},
                                   {QStringLiteral("q"), q.isEmpty() ? std::nullopt : std::optional(q)},
                                   {QStringLiteral("limit"), QString::number(kPageLimit)}};
  QCoro::Task<platform::Response> sending = guarded(api, QStringLiteral("GET"), bookPath(book), params);
  const platform::Response reply = co_await std::move(sending);
  const ContactPage page = ContactPage::fromJson(reply.data);
  BookPage out{{}, page.nextCursor};
  for (const Contact& c : page.items) out.items.append(BookContact::of(c, book));
  co_return out;
}

// Only ASCII digits count, and a leading "+" is lost: "+49 30-12" gives "493012", while "0049
// 30-12" gives "00493012".
QString numberDigits(const QString& number) {
  QString digits;
  for (const QChar c : number)
    if (c >= u'0' && c <= u'9') digits.append(c);
  return digits;
}

QString numberFilter(const QString& number) { return QStringLiteral("number:eq:") + numberDigits(number); }

// Asks for a single item, so when several contacts share the number the caller gets the first one
// the server lists.
QCoro::Task<std::optional<BookContact>> findByNumber(std::shared_ptr<core::ApiClient> api, ContactBook book,
                                                     QString number) {
  const core::OptionalPairs params{{QStringLiteral("filter"), numberFilter(number)},
                                   {QStringLiteral("limit"), QStringLiteral("1")}};
  QCoro::Task<platform::Response> sending = guarded(api, QStringLiteral("GET"), bookPath(book), params);
  const platform::Response reply = co_await std::move(sending);
  const ContactPage page = ContactPage::fromJson(reply.data);
  if (page.items.isEmpty()) co_return std::nullopt;
  co_return BookContact::of(page.items.first(), book);
}

// A contact that is gone does not come back as none: its 404 leaves guarded as a ContactError of
// kind changed.
QCoro::Task<std::optional<BookContact>> getContact(std::shared_ptr<core::ApiClient> api, ContactBook book, QString id) {
  QCoro::Task<platform::Response> sending = guarded(api, QStringLiteral("GET"), bookPath(book).id(id));
  const platform::Response reply = co_await std::move(sending);
  co_return BookContact::of(Contact::fromJson(core::RestGroup::objectOf(reply)), book);
}

QCoro::Task<BookContact> createContact(std::shared_ptr<core::ApiClient> api, ContactFormValues values,
                                       ContactBook book) {
  QCoro::Task<platform::Response> sending =
      guarded(api, QStringLiteral("POST"), bookPath(book), {}, platform::RequestBody(contactWriteBody(values)));
  const platform::Response reply = co_await std::move(sending);
  // Built from the server's reply, not from the form, so it carries the id and version that a
  // later update or delete needs.
  co_return BookContact::of(Contact::fromJson(core::RestGroup::objectOf(reply)), book);
}

// The reply's contact replaces the caller's copy, since its version is the one to send with the
// next edit. A refusal with 412 arrives as ContactError changed.
QCoro::Task<BookContact> updateContact(std::shared_ptr<core::ApiClient> api, QString id, int version,
                                       ContactFormValues values, ContactBook book) {
  const core::OptionalPairs headers{{QStringLiteral("If-Match"), versionTagOf(version)}};
  QCoro::Task<platform::Response> sending = guarded(api, QStringLiteral("PATCH"), bookPath(book).id(id), {},
                                                    platform::RequestBody(contactWriteBody(values)), headers);
  const platform::Response reply = co_await std::move(sending);
  co_return BookContact::of(Contact::fromJson(core::RestGroup::objectOf(reply)), book);
}

QCoro::Task<void> deleteContact(std::shared_ptr<core::ApiClient> api, QString id, int version, ContactBook book) {
  const core::OptionalPairs headers{{QStringLiteral("If-Match"), versionTagOf(version)}};
  QCoro::Task<platform::Response> sending =
      guarded(api, QStringLiteral("DELETE"), bookPath(book).id(id), {}, {}, headers);
  (void)co_await std::move(sending);
}

QCoro::Task<QString> exportCompanyCsv(std::shared_ptr<core::ApiClient> api) {
  core::RestGroup group(api->httpClient(), api->baseUrl());
  platform::RequestOptions request =
      group.compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("phonebook/export")));
  // Asks for the raw body, which is then decoded as UTF-8 from reply.bytes.
  request.responseType = platform::ResponseType::bytes;
  QCoro::Task<platform::Response> sending = group.send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return QString::fromUtf8(reply.bytes);
}

// Phone comes before mobile. Trimming serves only the blank test: the numbers are returned as
// stored, and the same number in both fields is listed twice.
QStringList contactNumbers(const BookContact& contact) {
  QStringList out;
  if (!contact.phone.trimmed().isEmpty()) out.append(contact.phone);
  if (!contact.mobile.trimmed().isEmpty()) out.append(contact.mobile);
  return out;
}

// A company alone is enough; blanks do not count as a name.
bool contactHasName(const ContactFormValues& v) {
  return !v.firstName.trimmed().isEmpty() || !v.lastName.trimmed().isEmpty() || !v.company.trimmed().isEmpty();
}

// The pattern limits characters and length, and the count then limits digits. "+()" fits the
// pattern but has no digit, and 21 digits in a row fit it but exceed 20, so both are refused.
// Blanks at the ends do not count towards the 40.
bool isValidContactNumber(const QString& text) {
  static const QRegularExpression kShape(QStringLiteral("^[0-9 +().\\-]{1,40}$"));
  const QString t = text.trimmed();
  if (!kShape.match(t).hasMatch()) return false;
  int digits = 0;
  for (const QChar c : t)
    if (c >= u'0' && c <= u'9') ++digits;
  return digits >= 1 && digits <= 20;
}

// One fitting grant is enough. A grant whose reach is "departments" does not count, and an empty
// list gives false.
bool grantsCompanyPhonebook(const QList<core::PermissionGrant>& grants) {
  return std::any_of(grants.begin(), grants.end(), [](const core::PermissionGrant& g) {
    return g.key == u"contacts:write" && g.reach != u"departments";
  });
}

const platform::FutureProvider<bool> canManageCompanyPhonebookProvider(
    QStringLiteral("canManageCompanyPhonebookProvider"), [](platform::Ref& ref) -> QCoro::Task<bool> {
      // Comes first, so without a user session the answer is false and no profile is asked for.
      const bool userSession = ref.watch(
          platform::select(auth::authStateProvider, [](const auth::AuthState& s) { return auth::hasUserSession(s); }));
      if (!userSession) co_return false;
      // The shared profile is read again on the server's notices of changed grants.
      const std::optional<core::MeProfile> shared = ref.watch(types::meProfileProvider);
      // When the shared profile is there it decides alone, and the request below is not made.
      if (shared) co_return grantsCompanyPhonebook(shared->permissions);
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      if (!api) co_return false;
      // The lambda may take api by reference because it is a local of this coroutine, whose frame
      // lasts through the await below.
      QCoro::Task<platform::Outcome<core::MeProfile>> fetching =
          loggedOutcome([&api] { return api->group<core::MeApi>().fetchMe(); }, "phonebook rights not read");
      const platform::Outcome<core::MeProfile> me = co_await std::move(fetching);
      // A failed read counts as no right; loggedOutcome has already logged it, and value() is
      // reached only on success.
      co_return me&& grantsCompanyPhonebook(me.value().permissions);
    });

const platform::NotifierProvider<ContactsChangeCounter> personalContactsProvider(
    QStringLiteral("personalContactsProvider"));

}  // namespace tarn::contacts
