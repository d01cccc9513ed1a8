// The call assistant's contact fingerprints on the stand-in server, one set per user.
//
//   GET    /api/v1/me/assistant/hmac-key   {algorithm, input, key, max_contacts}; the key is the
//          user's own (random per run, never a built-in value)
//   GET    /api/v1/me/assistant/contacts   {count, labels: {label: count}, updated_at}
//   PUT    /api/v1/me/assistant/contacts   If-Match "*" (428 without); {contacts: [{fingerprint,
//          label}]}: the set replaced; 400 for a fingerprint that is not 64 lower-case hex
//          characters, 413 "VELK-SCREEN-TOO-MANY" over max_contacts
//   DELETE /api/v1/me/assistant/contacts   If-Match "*" (428 without): 204
// 401 without a valid bearer token.
//
// State: "assistant.max_contacts" (default 2000); "assistant.contacts.fail" true -> 500.
// Control: GET /_control/assistant/contacts {user: [fingerprint, …]}, the stored sets.
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>

#include <memory>

namespace tarn::devserver {
namespace {

// Two parallel lists: prints[i] and labels[i] come from the same contact, so both must be appended
// together or not at all. A default-made value stands for a user with nothing stored; its empty
// updatedAt is what the summary turns into a JSON null.
struct Fingerprints {
  QStringList prints;
  QStringList labels;
  QString updatedAt;
};

// The handlers run after this function has returned, so the maps sit behind shared pointers that
// every handler copies, and the server is kept as a pointer that must stay valid as long as they
// do.
const ModuleRegistry::Add kAssistantContacts([](DevServer& server) {
  DevServer* s = &server;
  auto sets = std::make_shared<QHash<QString, Fingerprints>>();
  auto keys = std::make_shared<QHash<QString, QString>>();
  // The maps are emptied in place, because the handlers hold the same two pointers. Keys and sets
  // go together: a user gets a new key afterwards, and prints made under the old one would no
  // longer match.
  server.addResetHook([sets, keys] {
    sets->clear();
    keys->clear();
  });
  // An empty optional means "go on". The sign-in check comes first, so an unsigned request gets
  // 401 even while the failure switch is on, and the code after it can use the user as a map key.
  auto refused = [s](const Request& r) -> std::optional<Reply> {
    if (s->bearerUser(r).isEmpty())
      return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in"));
    if (s->state().value(QStringLiteral("assistant.contacts.fail")).toBool())
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Contacts failed"));
    return std::nullopt;
  };
  // Read on every call, so a changed state counts from the next request. Only an unset value gives
  // 2000; a stored 0 is valid and leaves room for the empty set alone.
  auto maxContacts = [s] {
    const QVariant v = s->state().value(QStringLiteral("assistant.max_contacts"));
    return v.isValid() ? v.toInt() : 2000;
  };
  auto summary = [](const Fingerprints& f) {
    QJsonObject labels;
    // A label not yet counted reads as 0, so "work", "home", "work" gives {"home": 1, "work": 2}.
    for (const QString& l : f.labels) labels.insert(l, labels.value(l).toInt() + 1);
    return QJsonObject{{"count", f.prints.size()},
                       {"labels", labels},
                       {"updated_at", f.updatedAt.isEmpty() ? QJsonValue() : QJsonValue(f.updatedAt)}};
  };
  auto anyMatch = [](const Request& r) -> std::optional<Reply> {
    const QByteArray tag = r.header("If-Match");
    if (tag.isEmpty())
      return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"), QStringLiteral("If-Match"));
    // The sets carry no version, so a tag such as "v1" can match nothing and gets 412.
    if (tag != "*") return Reply::problem(412, QStringLiteral("VELK-VERSION-MISMATCH"), QStringLiteral("If-Match"));
    return std::nullopt;
  };

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/assistant/hmac-key"),
                    [s, refused, keys, maxContacts](const Request& r) {
                      if (auto no = refused(r)) return *no;
                      const QString user = s->bearerUser(r);
                      // Made on the first request and then kept until a reset, so repeated
                      // requests get the same key and earlier prints stay comparable.
                      if (!keys->contains(user)) {
                        QByteArray raw(32, Qt::Uninitialized);
                        // The buffer starts uninitialized, so the fill has to cover all of it: 8
                        // words of 4 bytes are the 32 bytes.
                        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), 8);
                        keys->insert(user, QString::fromLatin1(raw.toBase64()));
                      }
                      return Reply::json(QJsonObject{{"algorithm", "hmac-sha256"},
                                                     {"input", "e164-digits"},
                                                     {"key", keys->value(user)},
                                                     {"max_contacts", maxContacts()}});
                    });
  const QString path = QStringLiteral("/api/v1/me/assistant/contacts");
  server.addHandler(QStringLiteral("GET"), path, [s, refused, sets, summary](const Request& r) {
    if (auto no = refused(r)) return *no;
    // For an unknown user value() hands back an empty record without inserting it: count 0, no
    // labels, a null time, and no entry in the control listing.
    return Reply::json(summary(sets->value(s->bearerUser(r))));
  });
  server.addHandler(QStringLiteral("PUT"), path, [s, refused, sets, summary, anyMatch, maxContacts](const Request& r) {
    if (auto no = refused(r)) return *no;
    if (auto stale = anyMatch(r)) return *stale;
    const QJsonObject body = r.json();
    if (auto wrong = wrongFields(body, {{"contacts", QJsonValue::Array, true}})) return *wrong;
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    // Filled aside and stored only after the last check, so a refused request leaves the previous
    // set as it was.
    Fingerprints f;
    for (const QJsonValue& v : body.value(QStringLiteral("contacts")).toArray()) {
      const QJsonObject c = v.toObject();
      const QString print = c.value(QStringLiteral("fingerprint")).toString();
      if (!v.isObject() || !hex.match(print).hasMatch() || !c.value(QStringLiteral("label")).isString())
        return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("contacts"),
                                   QStringLiteral("not a fingerprint"));
      // The first entry for a print wins, label included. Skipping before both appends keeps the
      // lists aligned.
      if (f.prints.contains(print)) continue;
      f.prints << print;
      f.labels << c.value(QStringLiteral("label")).toString();
    }
    // Counted after duplicates are dropped: with a limit of 2000, 2001 entries holding one repeat
    // still pass.
    if (f.prints.size() > maxContacts())
      return Reply::problem(413, QStringLiteral("VELK-SCREEN-TOO-MANY"), QStringLiteral("Too many contacts"));
    f.updatedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    sets->insert(s->bearerUser(r), f);
    return Reply::json(summary(f));
  });
  server.addHandler(QStringLiteral("DELETE"), path, [s, refused, sets, anyMatch](const Request& r) {
    if (auto no = refused(r)) return *no;
    if (auto stale = anyMatch(r)) return *stale;
    // Removing a missing set does nothing, so a second DELETE also answers 204. The user's key
    // stays.
    sets->remove(s->bearerUser(r));
    Reply done;
    done.status = 204;
    return done;
  });
  // Needs no sign-in and ignores the failure switch. A user who stored an empty list shows up with
  // [], a deleted one not at all.
  server.addControlHandler(QStringLiteral("GET"), QStringLiteral("/_control/assistant/contacts"),
                           [sets](const Request&) {
                             QJsonObject out;
                             for (auto it = sets->begin(); it != sets->end(); ++it)
                               out.insert(it.key(), QJsonArray::fromStringList(it->prints));
                             return Reply::json(out);
                           });
});

}  // namespace
}  // namespace tarn::devserver
