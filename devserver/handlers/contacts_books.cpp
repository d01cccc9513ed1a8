// The company phonebook and each user's own contacts on the stand-in server.
//
//   GET    /api/v1/phonebook | /api/v1/me/contacts   ?q &filter=number:eq:<digits> &cursor &limit &sort
//          (filter=number:in:<digits>,<digits>…: the contacts whose phone or mobile has one of them)
//   GET    <book>/:id
//   POST   <book>                  {company, email, first_name, last_name, mobile, notes, phone}
//   PATCH  <book>/:id              If-Match "v<version>" (missing: 428, other: 412)
//   DELETE <book>/:id              If-Match as above
//   GET    /api/v1/phonebook/export   the company phonebook as CSV
//   POST   /api/v1/phonebook/import?dry_run=&skip_invalid=   CSV body (columns first_name,
//          last_name, company, phone; a row is matched by its phone digits) -> the import report;
//          errors: no_name, invalid_phone, columns (row 1). Rows with errors and skip_invalid
//          false: 422 without a change. A dry run changes nothing.
//   GET    /api/v1/phonebook/feeds    {"items": [feed]}; POST {name, vendor} -> {"feed", "path"};
//   DELETE /api/v1/phonebook/feeds/:id
//   GET    /api/v1/users/:id/avatar   the fixture's avatars/<id>.png (else a one-pixel PNG) with ETag
//                                     "p1" (If-None-Match "p1": 304); the
//                                     ids in the state's "avatars.missing" list answer 404;
//                                     "avatars.version" N > 1 gives the tag "pN"
//   PUT    /api/v1/users/:id/avatar   the user's own picture (at most 1 MiB; 204), served after
//                                     with the tag "u<n>"; DELETE removes it (GET: 404); another
//                                     user's picture 403 "VELK-FORBIDDEN"
// A number already held by another contact of the book answers 409 VELK-CONTACT-NUMBER-TAKEN.
//
// State (/_control/state): "phonebook.forbidden": true makes company writes answer 403;
// "phonebook.read_forbidden": true makes company reads of the list answer 403.
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtCore/QUrlQuery>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace tarn::devserver {
namespace {

// Reduces a number to its digits so that spellings compare equal: "+41 44 000 10 00" and
// "41-44-0001000" both give "41440001000". No prefix is normalised, so "0041 44 000 10 00" gives
// "0041440001000" and counts as another number. Text without digits gives an empty string, which
// callers must handle before they treat two results as the same number.
QString digitsOf(const QString& s) {
  QString out;
  for (const QChar c : s)
    if (c.isDigit()) out.append(c);
  return out;
}

// One list of contacts with its own id counter. The company phonebook is a single Book and each
// user has another, so ids and the check for taken numbers hold within one book only.
struct Book {
  QList<QJsonObject> contacts;
  // Goes up for each contact made and is not lowered by a delete, so an id does not come back
  // until a reset replaces the whole book.
  int nextId = 1;
  QString prefix;

  // Builds a complete contact from the body and keeps nothing of an earlier one: a field absent
  // from `body` becomes an empty string. Whoever updates a contact must therefore pass its id, its
  // created_at and the next version, and put into `body` the old values that should stay. An empty
  // `created` means a new contact, whose created_at and updated_at are then the same moment.
  QJsonObject make(const QJsonObject& body, const QString& id, int version, const QString& created) const {
    const QString first = body.value("first_name").toString(), last = body.value("last_name").toString();
    // The trim removes the joining space when one name is missing: "Reception" with no last name
    // gives "Reception". With neither name the company stands in, and the result is empty if that
    // is missing too.
    QString display = QString(first + u' ' + last).trimmed();
    if (display.isEmpty()) display = body.value("company").toString();
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    return QJsonObject{{"company", body.value("company").toString()},
                       {"created_at", created.isEmpty() ? now : created},
                       {"display_name", display},
                       {"email", body.value("email").toString()},
                       {"first_name", first},
                       {"id", id},
                       {"last_name", last},
                       {"mobile", body.value("mobile").toString()},
                       {"notes", body.value("notes").toString()},
                       {"phone", body.value("phone").toString()},
                       {"updated_at", now},
                       {"version", version}};
  }
  int indexOf(const QString& id) const {
    for (int i = 0; i < contacts.size(); ++i)
      if (contacts[i].value("id").toString() == id) return i;
    return -1;
  }
  // Compares by digits and looks at `phone` only, not at `mobile`. `exceptId` lets a contact keep
  // its own number when it is edited; an empty one excludes nobody, since the ids made here are
  // not empty.
  bool numberTaken(const QString& phone, const QString& exceptId) const {
    const QString d = digitsOf(phone);
    // Without this, a number with no digits would match any contact whose phone has none either.
    if (d.isEmpty()) return false;
    for (const QJsonObject& c : contacts)
      if (c.value("id").toString() != exceptId && digitsOf(c.value("phone").toString()) == d) return true;
    return false;
  }
  // Appends without asking numberTaken: the seed data is fixed, and the import looks for a contact
  // with the same digits before it comes here. Email, mobile and notes start empty.
  void add(const QString& first, const QString& last, const QString& company, const QString& phone) {
    contacts.append(
        make(QJsonObject{{"first_name", first}, {"last_name", last}, {"company", company}, {"phone", phone}},
             prefix + QString::number(nextId++), 1, {}));
  }
};

// The entity tag that If-Match is compared with, quotes included: version 3 gives "v3" in double
// quotes. The comparison is byte for byte, so the bare text v3 does not match.
QByteArray tagOf(const QJsonObject& c) { return "\"v" + QByteArray::number(c.value("version").toInt()) + '"'; }

// Registers the list, read, create, change and delete routes for one kind of book under `base`.
// `bookOf` is called on every request because the book can depend on the caller. `company`
// switches on the two "phonebook." refusals, which leave personal contacts alone.
void install(DevServer& server, const QString& base, std::function<std::shared_ptr<Book>(const QString& user)> bookOf,
             bool company) {
  DevServer* s = &server;
  // Reads the state at each request, so a change made through the control route counts from the
  // next write on.
  const auto forbidden = [s, company] { return company && s->state().value("phonebook.forbidden").toBool(); };
  server.addHandler("GET", base, [bookOf, s, company](const Request& r) {
    const auto book = bookOf(r.user);
    if (company && s->state().value("phonebook.read_forbidden").toBool())
      return Reply::problem(403, "VELK-FORBIDDEN", "Not allowed");
    const QUrlQuery query(r.query);
    const QString q = query.queryItemValue("q", QUrl::FullyDecoded).toLower();
    const QString filter = query.queryItemValue("filter", QUrl::FullyDecoded);
    // A missing limit means 50, and others are forced into 1 to 200: "500" becomes 200, while "0"
    // or text that is no number becomes 1.
    const int limit = qBound(1, query.hasQueryItem("limit") ? query.queryItemValue("limit").toInt() : 50, 200);
    // The cursor is a plain offset into the sorted matches; a missing one reads as 0, the first
    // page.
    const int start = query.queryItemValue("cursor").toInt();
    QList<QJsonObject> matches;
    for (const QJsonObject& c : book->contacts) {
      // Name and company are compared in lower case. The phone is searched as it is stored, spaces
      // included: "44 000" finds "+41 44 000 10 00", but "44000" does not.
      if (!q.isEmpty() && !c.value("display_name").toString().toLower().contains(q) &&
          !c.value("company").toString().toLower().contains(q) && !c.value("phone").toString().contains(q))
        continue;
      // "number:eq:" is ten characters long, hence mid(10). The rest is compared as given with the
      // digits of the phone, so the caller must send bare digits.
      if (filter.startsWith("number:eq:") && digitsOf(c.value("phone").toString()) != filter.mid(10)) continue;
      if (filter.startsWith("number:in:")) {
        // Dropping empty parts matters: with "number:in:,123" an empty entry would otherwise match
        // each contact that has no mobile number.
        const QStringList forms = filter.mid(10).split(u',', Qt::SkipEmptyParts);
        if (!forms.contains(digitsOf(c.value("phone").toString())) &&
            !forms.contains(digitsOf(c.value("mobile").toString())))
          continue;
      }
      matches.append(c);
    }
    // Sorted before the page is cut, because the cursor counts positions in this order.
    std::sort(matches.begin(), matches.end(), [](const QJsonObject& a, const QJsonObject& b) {
      return a.value("display_name").toString().compare(b.value("display_name").toString(), Qt::CaseInsensitive) < 0;
    });
    QJsonArray items;
    for (int i = start; i < matches.size() && i < start + limit; ++i) items.append(matches[i]);
    // With 120 matches and a limit of 50 the cursors handed out are "50" and "100"; the page from
    // 100 finds 150 < 120 false and answers null, which ends the paging.
    const bool more = start + limit < matches.size();
    return Reply::json(QJsonObject{{"items", items},
                                   {"next_cursor", more ? QJsonValue(QString::number(start + limit)) : QJsonValue()}});
  });
  server.addHandler("GET", base + "/:id", [bookOf](const Request& r) {
    const auto book = bookOf(r.user);
    const int i = book->indexOf(r.params.value("id"));
    if (i < 0) return Reply::problem(404, "VELK-CONTACT-NOT-FOUND", "No such contact");
    return Reply::json(book->contacts[i]);
  });
  server.addHandler("POST", base, [bookOf, forbidden](const Request& r) {
    const auto book = bookOf(r.user);
    if (forbidden()) return Reply::problem(403, "VELK-FORBIDDEN", "Not allowed");
    const QJsonObject b = r.json();
    if (digitsOf(b.value("phone").toString()).isEmpty()) return Reply::problem(422, "VELK-CONTACT-PHONE", "Phone");
    if (book->numberTaken(b.value("phone").toString(), {}))
      return Reply::problem(409, "VELK-CONTACT-NUMBER-TAKEN", "Number taken");
    // The id is taken only after every check has passed, so a refused request does not use one up.
    const QJsonObject c = book->make(b, book->prefix + QString::number(book->nextId++), 1, {});
    book->contacts.append(c);
    return Reply::json(c, 201);
  });
  server.addHandler("PATCH", base + "/:id", [bookOf, forbidden](const Request& r) {
    const auto book = bookOf(r.user);
    if (forbidden()) return Reply::problem(403, "VELK-FORBIDDEN", "Not allowed");
    const int i = book->indexOf(r.params.value("id"));
    if (i < 0) return Reply::problem(404, "VELK-CONTACT-NOT-FOUND", "No such contact");
    // The checks run in a fixed order: unknown id 404, missing tag 428, stale tag 412, and only
    // then the number conflict 409. A client with an old copy thus learns that first.
    const QByteArray ifMatch = r.header("If-Match");
    if (ifMatch.isEmpty()) return Reply::problem(428, "VELK-PRECONDITION-REQUIRED", "If-Match required");
    if (ifMatch != tagOf(book->contacts[i])) return Reply::problem(412, "VELK-VERSION-MISMATCH", "Changed");
    const QJsonObject b = r.json();
    if (book->numberTaken(b.value("phone").toString(), r.params.value("id")))
      return Reply::problem(409, "VELK-CONTACT-NUMBER-TAKEN", "Number taken");
    const QJsonObject old = book->contacts[i];
    // Id and created_at carry over and the version goes up by one. If two clients both hold "v1",
    // the first change makes it "v2" and the second client gets 412 instead of overwriting it.
    book->contacts[i] =
        book->make(b, old.value("id").toString(), old.value("version").toInt() + 1, old.value("created_at").toString());
    return Reply::json(book->contacts[i]);
  });
  server.addHandler("DELETE", base + "/:id", [bookOf, forbidden](const Request& r) {
    const auto book = bookOf(r.user);
    if (forbidden()) return Reply::problem(403, "VELK-FORBIDDEN", "Not allowed");
    const int i = book->indexOf(r.params.value("id"));
    if (i < 0) return Reply::problem(404, "VELK-CONTACT-NOT-FOUND", "No such contact");
    if (r.header("If-Match").isEmpty()) return Reply::problem(428, "VELK-PRECONDITION-REQUIRED", "If-Match required");
    if (r.header("If-Match") != tagOf(book->contacts[i]))
      return Reply::problem(412, "VELK-VERSION-MISMATCH", "Changed");
    book->contacts.removeAt(i);
    Reply reply;
    reply.status = 204;
    return reply;
  });
}

// Sets up the shared data first, then the fixed phonebook paths and the avatars, and calls install
// for the two books at the end. The data sits in shared pointers because the handlers and reset
// hooks go on using it after this function has returned.
const ModuleRegistry::Add kContactsBooks([](DevServer& server) {
  auto company = std::make_shared<Book>();
  // Each user's own contacts, made on first use.
  auto personal = std::make_shared<QHash<QString, std::shared_ptr<Book>>>();
  // Assigns into the existing Book instead of making another, since the handlers hold the same
  // pointer and would go on serving the old one. It runs once now for the first data and again on
  // each reset, so the three seed contacts are pb-1 to pb-3 every time.
  const auto reset = [company, personal] {
    *company = Book{{}, 1, QStringLiteral("pb-")};
    company->add("Reception", "", "Head office", "+41 44 000 10 00");
    company->add("Dana", "Delivery", "Parcel Partners", "+41 44 000 20 20");
    company->add("Quinn", "Quartermaster", "Supplies Ltd", "+41 44 000 30 30");
    personal->clear();
  };
  reset();
  server.addResetHook(reset);
  // The export and the feeds first: "/phonebook/:id" would take "export" as an id.
  server.addHandler("GET", "/api/v1/phonebook/export", [company](const Request&) {
    // The same header line that the import insists on. Rows follow in the book's own order, unlike
    // the sorted list, and email, mobile and notes are left out.
    QByteArray csv = "first_name,last_name,company,phone\r\n";
    for (const QJsonObject& c : company->contacts)
      csv += c.value("first_name").toString().toUtf8() + ',' + c.value("last_name").toString().toUtf8() + ',' +
             c.value("company").toString().toUtf8() + ',' + c.value("phone").toString().toUtf8() + "\r\n";
    Reply reply;
    reply.body = csv;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/csv; charset=utf-8")));
    return reply;
  });
  server.takesRawBody("POST", "/api/v1/phonebook/import");
  // Works in two passes: the first sorts the lines into good rows and errors without touching the
  // book, the second counts what the good rows do and writes only if `apply` is set. This is how a
  // dry run and a real import share one code path, and why nothing is half written when bad rows
  // stop the import.
  server.addHandler("POST", "/api/v1/phonebook/import", [company, sp = &server](const Request& r) {
    if (sp->state().value("phonebook.forbidden").toBool())
      return Reply::problem(403, "VELK-FORBIDDEN", "Not allowed to change the company phonebook");
    const bool dryRun = r.queryValue("dry_run") == "true";
    const bool skipInvalid = r.queryValue("skip_invalid") == "true";
    QStringList lines = QString::fromUtf8(r.body).split('\n');
    for (QString& l : lines) l.remove('\r');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    QJsonArray errors;
    int created = 0, updated = 0, unchanged = 0, failed = 0, total = 0;
    struct Row {
      QString first, last, companyName, phone;
      int at;
    };
    // Rows that passed every check. Each data row ends up either here or in `failed`, so `total`
    // is the sum of the two.
    QList<Row> good;
    const QStringList expected{"first_name", "last_name", "company", "phone"};
    const auto error = [&errors](int row, const char* code, const char* field, const char* message) {
      errors.append(QJsonObject{{"code", code}, {"field", field}, {"message", message}, {"row", row}});
    };
    // The header must match exactly, in order and without extra spaces. If it does not, no row is
    // read: `total` stays 0 and the one error is put on row 1.
    if (lines.isEmpty() || lines.first().split(',') != expected) {
      error(1, "columns", "", "Expected first_name,last_name,company,phone");
      failed = 1;
    } else {
      for (int i = 1; i < lines.size(); ++i) {
        ++total;
        const QStringList cells = lines[i].split(',');
        if (cells.size() != 4) {
          // Rows are numbered as lines of the file, with the header as row 1, so lines[1] is
          // reported as row 2. An empty line in the middle has a single cell and ends up here;
          // those at the end were dropped before.
          error(i + 1, "columns", "", "Wrong number of columns");
          ++failed;
          continue;
        }
        const Row row{cells[0].trimmed(), cells[1].trimmed(), cells[2].trimmed(), cells[3].trimmed(), i + 1};
        // Any one of the three is enough, as a company alone can serve as the display name. Each
        // check leaves the row at its first problem, so a row adds at most one error and `failed`
        // counts rows.
        if (row.first.isEmpty() && row.last.isEmpty() && row.companyName.isEmpty()) {
          error(row.at, "no_name", "first_name", "No name");
          ++failed;
          continue;
        }
        // Fewer than three digits is refused: "12" fails and "110" passes.
        if (row.phone.isEmpty() || digitsOf(row.phone).size() < 3) {
          error(row.at, "invalid_phone", "phone", "Not a phone number");
          ++failed;
          continue;
        }
        good.append(row);
      }
    }
    // With one bad row among five, a plain import applies nothing and ends in the 422 below,
    // skip_invalid writes the other four, and a dry run reports without writing.
    const bool apply = !dryRun && (failed == 0 || skipInvalid);
    for (const Row& row : good) {
      int match = -1;
      // There is no break, so if several contacts share the digits the last one is taken. The
      // search runs on the live book: when applying, a later row with the same number meets the
      // contact that an earlier row added.
      for (int k = 0; k < company->contacts.size(); ++k)
        if (digitsOf(company->contacts[k].value("phone").toString()) == digitsOf(row.phone)) match = k;
      if (match < 0) {
        ++created;
        if (apply) company->add(row.first, row.last, row.companyName, row.phone);
        continue;
      }
      const QJsonObject& c = company->contacts[match];
      // The phone is not compared here, so a row that only spells the number differently counts as
      // unchanged.
      if (c.value("first_name").toString() == row.first && c.value("last_name").toString() == row.last &&
          c.value("company").toString() == row.companyName) {
        ++unchanged;
        continue;
      }
      ++updated;
      if (apply) {
        // Starts from the stored contact because make would blank what the file does not carry:
        // email, mobile and notes. The phone also keeps its stored spelling. The raised version
        // makes tags handed out earlier fail with 412.
        QJsonObject body = c;
        body["first_name"] = row.first;
        body["last_name"] = row.last;
        body["company"] = row.companyName;
        company->contacts[match] = company->make(body, c.value("id").toString(), c.value("version").toInt() + 1,
                                                 c.value("created_at").toString());
      }
    }
    // Created, updated and unchanged add up to the good rows, whether or not they were written;
    // `applied` tells which of the two it was.
    const QJsonObject report{
        {"applied", apply},          {"created", created}, {"dry_run", dryRun},           {"errors", errors},
        {"errors_truncated", false}, {"failed", failed},   {"skip_invalid", skipInvalid}, {"total", total},
        {"unchanged", unchanged},    {"updated", updated}, {"valid", failed == 0}};
    if (!dryRun && !apply) return Reply::problem(422, "VELK-IMPORT-INVALID", "The file has rows with errors");
    return Reply::json(report);
  });
  // Feeds live apart from the books and have their own reset hook; they start empty, with no seed
  // data.
  auto feeds = std::make_shared<QJsonArray>();
  auto nextFeed = std::make_shared<int>(1);
  server.addResetHook([feeds, nextFeed] {
    *feeds = QJsonArray();
    *nextFeed = 1;
  });
  DevServer* s = &server;
  const auto feedsForbidden = [s] { return s->state().value("phonebook.forbidden").toBool(); };
  server.addHandler("GET", "/api/v1/phonebook/feeds", [feeds, feedsForbidden](const Request&) {
    if (feedsForbidden()) return Reply::problem(403, "VELK-FORBIDDEN", "Not allowed");
    return Reply::json(QJsonObject{{"items", *feeds}});
  });
  server.addHandler("POST", "/api/v1/phonebook/feeds", [feeds, nextFeed, feedsForbidden](const Request& r) {
    if (feedsForbidden()) return Reply::problem(403, "VELK-FORBIDDEN", "Not allowed");
    const QString name = r.json().value("name").toString().trimmed();
    const QString vendor = r.json().value("vendor").toString();
    // Vendor names must match exactly, in lower case. This comes before the id is taken, so a
    // refused feed leaves no gap in the numbering.
    if (name.isEmpty() || !QStringList{"yealink", "fanvil", "snom", "grandstream"}.contains(vendor))
      return Reply::problem(422, "VELK-FEED-INVALID", "Name and vendor");
    const QString id = QStringLiteral("feed-%1").arg((*nextFeed)++);
    const QJsonObject feed{{"created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                           {"fetch_count", 0},
                           {"id", id},
                           {"last_fetch_at", QJsonValue::Null},
                           {"name", name},
                           {"revoked_at", QJsonValue::Null},
                           {"vendor", vendor}};
    feeds->append(feed);
    // The fetch path is in this answer only: the stored feed does not contain it, so the list does
    // not show it again.
    return Reply::json(QJsonObject{{"feed", feed}, {"path", "/api/v1/phonebook/feeds/" + id + "/fetch?key=k-" + id}},
                       201);
  });
  server.addHandler("DELETE", "/api/v1/phonebook/feeds/:id", [feeds](const Request& r) {
    for (int i = 0; i < feeds->size(); ++i)
      if ((*feeds)[i].toObject().value("id").toString() == r.params.value("id")) {
        feeds->removeAt(i);
        Reply reply;
        reply.status = 204;
        return reply;
      }
    return Reply::problem(404, "VELK-FEED-NOT-FOUND", "No such feed");
  });
  // Pictures users put themselves, and users who removed theirs; each change gets a new tag.
  struct OwnAvatars {
    // By user id: the picture and the number for its tag. A user is in `pictures` or in `removed`,
    // not in both, because PUT and DELETE each clear the other entry. One who is in neither gets
    // the fixture's picture.
    QHash<QString, std::pair<QByteArray, int>> pictures;
    QSet<QString> removed;
    // One counter for all users, so a tag does not repeat before a reset: if A, B and A again put
    // a picture, the tags are "u1", "u2" and "u3".
    int next = 1;
  };
  auto own = std::make_shared<OwnAvatars>();
  server.addResetHook([own] { *own = OwnAvatars{}; });
  // A user puts and removes only their own picture.
  const auto notOwn = [](const Request& r) -> std::optional<Reply> {
    // No value means the request may go on; otherwise the handler returns the refusal it holds.
    if (r.params.value("id") == r.user) return std::nullopt;
    return Reply::problem(403, "VELK-FORBIDDEN", "Not your picture");
  };
  server.takesRawBody("PUT", "/api/v1/users/:id/avatar");
  server.addHandler("PUT", "/api/v1/users/:id/avatar", [own, notOwn](const Request& r) {
    if (const auto refused = notOwn(r)) return *refused;
    // 1048576 bytes is 1 MiB, and a picture of exactly that size is still accepted.
    if (r.body.isEmpty() || r.body.size() > 1048576)
      return Reply::problem(422, "VELK-AVATAR-INVALID", "Expected an image of at most 1 MiB");
    own->pictures.insert(r.params.value("id"), {r.body, own->next++});
    own->removed.remove(r.params.value("id"));
    Reply reply;
    reply.status = 204;
    return reply;
  });
  server.addHandler("DELETE", "/api/v1/users/:id/avatar", [own, notOwn](const Request& r) {
    if (const auto refused = notOwn(r)) return *refused;
    own->pictures.remove(r.params.value("id"));
    own->removed.insert(r.params.value("id"));
    Reply reply;
    reply.status = 204;
    return reply;
  });
  server.addHandler("GET", "/api/v1/users/:id/avatar", [s, own](const Request& r) {
    const QString id = r.params.value("id");
    // Checked before the stored pictures, so an id on the "avatars.missing" list answers 404 even
    // if that user has put a picture.
    if (own->removed.contains(id) || s->state().value("avatars.missing").toStringList().contains(id))
      return Reply::problem(404, "VELK-AVATAR-NOT-FOUND", "No photo");
    Reply reply;
    const auto picture = own->pictures.constFind(id);
    // "avatars.version" stands for a new picture of everyone: it changes the entity tag.
    const QByteArray tag =
        picture != own->pictures.constEnd()
            ? "\"u" + QByteArray::number(picture->second) + '"'
            : "\"p" + QByteArray::number(std::max(1, s->state().value("avatars.version").toInt())) + '"';
    // Added before the comparison so that the 304 carries the tag too. The letters "u" and "p"
    // keep own and fixture pictures apart, so a first upload changes the tag even when both
    // numbers are 1.
    reply.headers.append(qMakePair(QByteArray("ETag"), tag));
    if (r.header("If-None-Match") == tag) {
      reply.status = 304;
      return reply;
    }
    if (picture != own->pictures.constEnd()) {
      reply.body = picture->first;
      reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/jpeg")));
      return reply;
    }
    // The fixture's picture of the user (initials on a colour), else a one-pixel stand-in.
    reply.body = s->fixtureAvatars().value(id);
    // An id the fixture does not know still gets a picture; 404 comes only from a removal or the
    // "avatars.missing" list.
    if (reply.body.isEmpty())
      reply.body = QByteArray::fromBase64(
          "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
    return reply;
  });
  // The caller is ignored here: everybody shares the one company book.
  install(
      server, QStringLiteral("/api/v1/phonebook"), [company](const QString&) { return company; }, true);
  install(
      server, QStringLiteral("/api/v1/me/contacts"),
      [personal](const QString& user) {
        // The lookup inserts an empty pointer for a new user, and the reference lets the new book
        // be stored in that place. Each such book is seeded with one contact, me-1, so the same id
        // exists in every user's book and means something only together with the user. After a
        // reset has cleared the map, the next request makes a new book.
        std::shared_ptr<Book>& book = (*personal)[user];
        if (!book) {
          book = std::make_shared<Book>(Book{{}, 1, QStringLiteral("me-")});
          book->add("Pat", "Plumber", "", "+41 79 000 40 40");
        }
        return book;
      },
      false);
});

}  // namespace
}  // namespace tarn::devserver
