// The call assistant's screening rules and phrases on the stand-in server, one list and one
// phrase set per locale for each user.
//
//   GET /api/v1/me/assistant/rules  {from_template, rules, template, version}
//   PUT /api/v1/me/assistant/rules  If-Match "v<version>" (428 without, 412 stale); {rules: [
//       {action, action_arg?, condition, condition_arg?, enabled?, position?}]}; 400 when a rule
//       lacks its texts; 422 "VELK-SCREEN-RULE-TARGET" for "ring_colleague" without an extension.
//       The list is kept as sent (ordered by position when every rule has one), the version
//       bumped, from_template cleared.
//   GET /api/v1/me/assistant/phrases[?locale=]  {locale, phrases: [{default_text, id, overridden,
//       text}], placeholders, version}; the locale defaults to "en"
//   PUT /api/v1/me/assistant/phrases?locale=     If-Match as above; {overrides: {id: text}}: the
//       own texts (any phrase not named goes back to its default); 422 "VELK-SCREEN-PHRASE" for an
//       unknown id, a blank text or one over 300 characters
// 401 without a valid bearer token.
//
// State: "assistant.rules.fail" true -> every rules request answers 500.
// Control: POST /_control/assistant/rules {user?, rules, version?}: sets a user's (or every
//   user's first) list.
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>

#include <algorithm>
#include <memory>

namespace tarn::devserver {
namespace {

// One user's rule list with the version that the next write must name. The defaults describe a
// user who has not written yet: version 1, still from the template. A PUT replaces the list,
// clears the flag and adds one to the version, while the control route sets all three outright.
struct Rules {
  QJsonArray rules;
  qint64 version = 1;
  bool fromTemplate = true;
};

// The second rule leaves out "enabled" on purpose of neither reply nor check: the field is
// optional, and a missing one is passed on as missing.
QJsonArray defaultRules() {
  return {QJsonObject{{"action", "ring_me"}, {"condition", "vip"}, {"enabled", true}, {"position", 1}},
          QJsonObject{{"action", "decline_and_block"}, {"condition", "reputation_suspect"}, {"position", 2}},
          QJsonObject{{"action", "take_message"}, {"condition", "any"}, {"enabled", true}, {"position", 3}}};
}

// Shared by GET and PUT, so both answer in the same shape. The template name is sent even when
// from_template is false.
QJsonObject rulesReply(const Rules& r) {
  return {{"from_template", r.fromTemplate}, {"rules", r.rules}, {"template", "tpl-screen"}, {"version", r.version}};
}

// Holds only the overrides of one user in one locale. Default texts are never copied in, so a
// missing id means the default applies.
struct Phrases {
  QMap<QString, QString> own;
  qint64 version = 1;
};

// The one source for both directions: its order is the order of the reply, and PUT accepts only
// the ids found here. "{name}" is sent out unfilled, as the placeholder the reply announces.
const QList<QPair<QString, QString>> kPhrases = {
    {QStringLiteral("greeting"), QStringLiteral("Hello, you have reached {name}'s assistant.")},
    {QStringLiteral("ask_reason"), QStringLiteral("May I ask what your call is about?")},
    {QStringLiteral("take_message"), QStringLiteral("{name} cannot take your call. Please leave a message.")},
    {QStringLiteral("goodbye"), QStringLiteral("Thank you for calling. Goodbye.")}};

QJsonObject phrasesReply(const QString& locale, const Phrases& p) {
  QJsonArray list;
  for (const auto& [id, text] : kPhrases) {
    // Presence decides, not the wording: an override equal to the default text is still reported
    // as overridden.
    const bool own = p.own.contains(id);
    list.append(
        QJsonObject{{"default_text", text}, {"id", id}, {"overridden", own}, {"text", own ? p.own.value(id) : text}});
  }
  return {{"locale", locale}, {"phrases", list}, {"placeholders", QJsonArray{"name"}}, {"version", p.version}};
}

// Sets are kept under "user|locale", so each locale has its own texts and its own version: a write
// to "de" leaves the version of "en" alone. These routes check the sign-in themselves and do not
// look at the rules failure switch.
const ModuleRegistry::Add kAssistantPhrases([](DevServer& server) {
  DevServer* s = &server;
  auto sets = std::make_shared<QHash<QString, Phrases>>();
  server.addResetHook([sets] { sets->clear(); });
  const QString path = QStringLiteral("/api/v1/me/assistant/phrases");
  server.addHandler(QStringLiteral("GET"), path, [s, sets](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in"));
    QString locale = r.queryValue(QStringLiteral("locale"));
    if (locale.isEmpty()) locale = QStringLiteral("en");
    // The lookup creates a missing entry, which is harmless here: it has version 1 and no
    // overrides, just what an unknown user should see.
    return Reply::json(phrasesReply(locale, (*sets)[user + u'|' + locale]));
  });
  server.addHandler(QStringLiteral("PUT"), path, [s, sets](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in"));
    // Unlike GET, a write gets no default locale and must name the one it changes.
    const QString locale = r.queryValue(QStringLiteral("locale"));
    if (locale.isEmpty())
      return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("locale"),
                                 QStringLiteral("is missing"));
    // A reference into the map, so the changes below land in the stored set. It holds only while
    // nothing is inserted into the map, and the rest of this handler inserts nothing. A first
    // write creates the entry here, which gives the version check a 1 to compare with.
    Phrases& set = (*sets)[user + u'|' + locale];
    if (auto stale = staleWrite(r, set.version)) return *stale;
    const QJsonObject body = r.json();
    if (auto wrong = wrongFields(body, {{"overrides", QJsonValue::Object, true}})) return *wrong;
    // Collected aside, so one bad text refuses the whole request and leaves the stored texts and
    // version untouched.
    QMap<QString, QString> own;
    const QJsonObject overrides = body.value(QStringLiteral("overrides")).toObject();
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
      const bool known =
          std::any_of(kPhrases.begin(), kPhrases.end(), [&](const auto& p) { return p.first == it.key(); });
      const QString text = it.value().toString();
      // Trimming serves only the blank test; the text is stored with its spaces. The size counts
      // UTF-16 units, so 300 plain letters pass, 301 do not, and most emoji count as two.
      if (!known || !it.value().isString() || text.trimmed().isEmpty() || text.size() > 300)
        return Reply::problem(422, QStringLiteral("VELK-SCREEN-PHRASE"), QStringLiteral("Not a phrase text"));
      own.insert(it.key(), text);
    }
    // A full replacement, not a merge: after {"greeting": "Hi"}, sending {"goodbye": "Bye"} drops
    // the greeting override. An empty object restores every default and still raises the version.
    set.own = own;
    ++set.version;
    return Reply::json(phrasesReply(locale, set));
  });
});

const ModuleRegistry::Add kAssistantRules([](DevServer& server) {
  DevServer* s = &server;
  auto lists = std::make_shared<QHash<QString, Rules>>();
  // The list that users seen for the first time start with, once the control route has set one for
  // everybody; empty until then and after a reset.
  auto seed = std::make_shared<std::optional<Rules>>();
  server.addResetHook([lists, seed] {
    lists->clear();
    seed->reset();
  });
  // Gives the user's list, creating it on first use. The return type must be spelled out as a
  // reference, since a deduced one would be a copy and PUT's changes would be lost. Use the
  // reference before anything else is inserted into the map.
  auto listOf = [lists, seed](const QString& user) -> Rules& {
    if (!lists->contains(user)) {
      Rules fresh;
      fresh.rules = defaultRules();
      // The seed wins over the template and brings its own version and a cleared from_template.
      lists->insert(user, seed->value_or(fresh));
    }
    return (*lists)[user];
  };
  const QString path = QStringLiteral("/api/v1/me/assistant/rules");

  auto refused = [s](const Request& r) -> std::optional<Reply> {
    if (s->bearerUser(r).isEmpty())
      return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in"));
    if (s->state().value(QStringLiteral("assistant.rules.fail")).toBool())
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Rules failed"));
    return std::nullopt;
  };

  server.addHandler(QStringLiteral("GET"), path, [s, refused, listOf](const Request& r) {
    if (auto no = refused(r)) return *no;
    return Reply::json(rulesReply(listOf(s->bearerUser(r))));
  });

  server.addHandler(QStringLiteral("PUT"), path, [s, refused, listOf](const Request& r) {
    if (auto no = refused(r)) return *no;
    // Fetched before the version check, so that a user who never read the list already has a
    // version to be checked against: 1, or the seed's.
    Rules& list = listOf(s->bearerUser(r));
    if (auto stale = staleWrite(r, list.version)) return *stale;
    const QJsonObject body = r.json();
    if (auto wrong = wrongFields(body, {{"rules", QJsonValue::Array, true}})) return *wrong;
    QJsonArray rules = body.value(QStringLiteral("rules")).toArray();
    // Stays true for an empty array, which then passes through the sort unchanged and is stored as
    // an empty list.
    bool allPlaced = true;
    for (const QJsonValue& v : rules) {
      if (!v.isObject())
        return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("rules"),
                                   QStringLiteral("not an object"));
      const QJsonObject rule = v.toObject();
      // The entries marked true are required; the others are optional and listed for their type.
      if (auto wrong = wrongFields(rule, {{"action", QJsonValue::String, true},
                                          {"condition", QJsonValue::String, true},
                                          {"action_arg", QJsonValue::String},
                                          {"condition_arg", QJsonValue::String},
                                          {"enabled", QJsonValue::Bool},
                                          {"position", QJsonValue::Double}}))
        return *wrong;
      // Runs after the type checks, so the argument is a string or absent here. One of only spaces
      // counts as absent.
      if (rule.value(QStringLiteral("action")).toString() == u"ring_colleague" &&
          rule.value(QStringLiteral("action_arg")).toString().trimmed().isEmpty())
        return Reply::problem(422, QStringLiteral("VELK-SCREEN-RULE-TARGET"), QStringLiteral("Whom to ring?"));
      // A single rule without a position turns sorting off for the whole list.
      allPlaced = allPlaced && rule.value(QStringLiteral("position")).isDouble();
    }
    if (allPlaced) {
      QList<QJsonValue> sorted(rules.begin(), rules.end());
      // Stable, so rules with equal positions keep the order they were sent in: A at 2, B at 1, C
      // at 2 becomes B, A, C. The position values themselves are not renumbered.
      std::stable_sort(sorted.begin(), sorted.end(), [](const QJsonValue& a, const QJsonValue& b) {
        return a.toObject().value(QStringLiteral("position")).toInt() <
               b.toObject().value(QStringLiteral("position")).toInt();
      });
      rules = QJsonArray();
      for (const QJsonValue& v : sorted) rules.append(v);
    }
    // Reached only when every rule has passed; each return above leaves the list and its version
    // as they were.
    list.rules = rules;
    list.fromTemplate = false;
    ++list.version;
    return Reply::json(rulesReply(list));
  });

  // Takes the rules as given, with no sign-in, version check, rule checks or sorting, so a list
  // that PUT would refuse can be set up here.
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/assistant/rules"),
                           [lists, seed](const Request& r) {
                             const QJsonObject body = r.json();
                             Rules set;
                             set.rules = body.value(QStringLiteral("rules")).toArray();
                             // Falls back to 1 when absent, whatever version the user had before.
                             set.version = body.value(QStringLiteral("version")).toInteger(1);
                             set.fromTemplate = false;
                             const QString user = body.value(QStringLiteral("user")).toString();
                             // Both steps are needed: the seed reaches users not seen yet, the
                             // loop those who already have a list. With a user named, only that
                             // one's list changes and the seed stays.
                             if (user.isEmpty()) {
                               *seed = set;
                               for (Rules& kept : *lists) kept = set;
                             } else {
                               lists->insert(user, set);
                             }
                             return Reply::json(QJsonObject{{"ok", true}});
                           });
});

}  // namespace
}  // namespace tarn::devserver
