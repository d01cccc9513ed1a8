// The stand-in server holds clients to the real server's contract on what belongs to each user:
// sessions, statuses, blocks, contacts, call records, mailboxes, and the demo world's numbers.
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include "tests/devserver/devserver_contract_support.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

using tarn::test::DevServerProcess;
using tarn::test::contract::body;
using tarn::test::contract::concrete;
using tarn::test::contract::TwoUsers;

// Statuses, call blocks, own contacts, favourites and one's picture belong to their user.
// The sessions list names only the user's own live sign-ins, by ids that are no token; ending
// one stops only its tokens, and another user's session is not found, as the server answers.
TEST(DevServerContract, SessionsAreEachUsersOwnAndEndingOneEndsOnlyIt) {
  TwoUsers users;
  DevServerProcess& server = users.server;
  // A second sign-in of the same demo user, so that one account has two live sessions with
  // different tokens.
  const QByteArray laptop = server.signIn();
  // Each listing also checks that none of the three tokens appears anywhere in the raw reply.
  // EXPECT is used because ASSERT cannot stand in a lambda that returns a value.
  const auto sessions = [&](const QByteArray& token) {
    const auto reply = server.plain("GET", QStringLiteral("/api/v1/me/sessions?limit=50"), {}, token);
    EXPECT_EQ(reply.status, 200);
    EXPECT_FALSE(reply.body.contains(users.demo) || reply.body.contains(laptop) || reply.body.contains(users.alex));
    return body(reply).value("items").toArray();
  };
  // Gives the id of the first item whose "current" flag equals the argument, or an empty string if
  // there is none. An item without the flag counts as not current.
  const auto idWhere = [&](const QJsonArray& items, bool current) {
    for (const QJsonValue& v : items)
      if (v.toObject().value("current").toBool() == current) return v.toObject().value("id").toString();
    return QString();
  };
  const auto works = [&](const QByteArray& token) {
    return server.plain("GET", QStringLiteral("/api/v1/me"), {}, token).status == 200;
  };
  const QJsonArray demos = sessions(users.demo);
  ASSERT_EQ(demos.size(), 2);
  // Seen with the first token, the session that is not current must be the laptop's.
  const QString other = idWhere(demos, false);
  ASSERT_FALSE(other.isEmpty());
  EXPECT_EQ(idWhere(sessions(laptop), true), other);  // the same sign-in seen from its own device
  EXPECT_EQ(sessions(users.alex).size(), 1);

  // The first and last rows aim at the live laptop session, so only the caller differs: a stranger
  // gets 404 and a caller without a token 401.
  const struct {
    const char* name;
    QByteArray token;
    QString id;
    int status;
  } refused[] = {
      {"another user's session", users.alex, other, 404},
      {"no session of that id", users.demo, QStringLiteral("ses-0"), 404},
      {"no token", {}, other, 401},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(server.plain("DELETE", QStringLiteral("/api/v1/me/sessions/") + c.id, {}, c.token).status, c.status);
    // The status alone would not show a session that was ended in spite of the refusal, so the
    // laptop's token is tried after each row.
    EXPECT_TRUE(works(laptop));
  }
  // A limit of zero is refused as a bad request, not answered with an empty list.
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/me/sessions?limit=0"), {}, users.demo).status, 400);

  // The demo user ends the laptop's session from the first one. The checks after it show that only
  // the laptop's token stops working and that the list shrinks from two to one.
  ASSERT_EQ(server.plain("DELETE", QStringLiteral("/api/v1/me/sessions/") + other, {}, users.demo).status, 204);
  EXPECT_FALSE(works(laptop));
  EXPECT_TRUE(works(users.demo));
  EXPECT_TRUE(works(users.alex));
  EXPECT_EQ(sessions(users.demo).size(), 1);
  // An ended session is gone: deleting it again gives the same 404 as an id that does not exist.
  EXPECT_EQ(server.plain("DELETE", QStringLiteral("/api/v1/me/sessions/") + other, {}, users.demo).status, 404);
}

TEST(DevServerContract, StatusesBlocksAndContactsAreEachUsersOwn) {
  TwoUsers users;
  DevServerProcess& server = users.server;
  ASSERT_EQ(server.plain("PATCH", QStringLiteral("/api/v1/me/status"), R"({"status_id":"st-dnd"})", users.demo).status,
            200);
  const auto current = [&](const QByteArray& token) {
    return body(server.plain("GET", QStringLiteral("/api/v1/me/status"), {}, token))
        .value("current_status_id")
        .toString();
  };
  EXPECT_EQ(current(users.demo), "st-dnd");
  // Alex has set nothing, so this is the status the server starts with, untouched by the demo
  // user's change.
  EXPECT_EQ(current(users.alex), "st-available");

  const auto blocked = server.plain(
      "POST", QStringLiteral("/api/v1/me/call-blocks"),
      R"({"kind":"number","pattern":"+41440001111","action":"block","calls":true,"sms":false,"response":"busy","note":"","source":"manual"})",
      users.demo);
  ASSERT_EQ(blocked.status, 201) << blocked.body.constData();
  // This route answers with a bare array, unlike the contacts below with their "items" key, so
  // body() would give an empty object here and the count would stay zero.
  const auto blocks = [&](const QByteArray& token) {
    return QJsonDocument::fromJson(server.plain("GET", QStringLiteral("/api/v1/me/call-blocks"), {}, token).body)
        .array()
        .size();
  };
  EXPECT_EQ(blocks(users.demo), 1);
  EXPECT_EQ(blocks(users.alex), 0);
  const QString id = body(blocked).value("id").toString();
  // Alex sends the right id and a matching If-Match, so ownership is all that stands in the way.
  // The answer is 404, the same as for a block that does not exist.
  EXPECT_EQ(server.plain("DELETE", QStringLiteral("/api/v1/me/call-blocks/") + id, {}, users.alex, {{"If-Match", "*"}})
                .status,
            404);

  // Integer division accepts any success status: 200 / 100 and 201 / 100 are both 2, while 404 /
  // 100 is 4.
  ASSERT_EQ(server.plain("POST", QStringLiteral("/api/v1/me/contacts"),
                         R"({"first_name":"Kim","last_name":"Keys","phone":"+41 79 000 50 50"})", users.demo)
                    .status /
                100,
            2);
  const auto contacts = [&](const QByteArray& token) {
    return body(server.plain("GET", QStringLiteral("/api/v1/me/contacts"), {}, token)).value("items").toArray().size();
  };
  // Alex's count is the yardstick, because both lists may already hold entries. The demo user's
  // must be longer by just the contact added above.
  EXPECT_EQ(contacts(users.demo), contacts(users.alex) + 1);

  const QString favourites = QStringLiteral("/api/v1/me/favourites");
  // The raw bytes are kept, so any difference in Alex's reply after the other user's write would
  // show.
  const QByteArray before = server.plain("GET", favourites, {}, users.alex).body;
  ASSERT_EQ(server
                .plain("PUT", favourites,
                       R"({"items":[{"id":"u-ann","kind":"colleague"},{"id":"u-bob","kind":"colleague"}]})", users.demo,
                       {{"If-Match", "*"}})
                .status,
            200);
  EXPECT_EQ(server.plain("GET", favourites, {}, users.alex).body, before);
  EXPECT_EQ(body(server.plain("GET", favourites, {}, users.demo)).value("items").toArray().size(), 2);
  // The server's state keeps favourites under a key that ends in the user's id, which is what
  // separates the two lists.
  EXPECT_EQ(server.state().value("favourites.items.u-demo").toArray().size(), 2);

  const QList<QPair<QByteArray, QByteArray>> png{{"Content-Type", "image/png"}};
  // The same bytes and content type succeed for Alex two lines below, so the 403 is about who asks
  // and not about the picture.
  EXPECT_EQ(server.plain("PUT", QStringLiteral("/api/v1/users/u-alex/avatar"), "picture", users.demo, png).status, 403);
  EXPECT_EQ(server.plain("DELETE", QStringLiteral("/api/v1/users/u-alex/avatar"), {}, users.demo).status, 403);
  EXPECT_EQ(server.plain("PUT", QStringLiteral("/api/v1/users/u-alex/avatar"), "picture", users.alex, png).status, 204);
}

TEST(DevServerContract, ACallHistoryIsItsOwnersOnly) {
  // Where the records come from; one without an owner is the first account's, never the caller's.
  struct Source {
    const char* name;
    QJsonObject state;
    QStringList demos, alexs;  // the ids each one lists
  };
  // In the last source cdr-s1 has no user_id and goes to the demo user, while cdr-s2 names u-alex
  // and is listed for Alex only. The order of the ids counts too, as the string lists are compared
  // item by item.
  const Source sources[] = {
      {"the demo world's records",
       {},
       {"cdr-demo-1", "cdr-demo-2", "cdr-demo-3", "cdr-demo-4", "cdr-1001", "cdr-1002", "cdr-1003", "cdr-1004",
        "cdr-1005", "cdr-1006", "cdr-1007"},
       {}},
      {"generated ones", {{"calls.generated", 3}}, {"cdr-g00001", "cdr-g00002", "cdr-g00003"}, {}},
      {"records set by a test",
       {{"calls.records",
         QJsonArray{QJsonObject{{"id", "cdr-s1"}, {"start_time", "2026-12-01T10:00:00Z"}},
                    QJsonObject{{"id", "cdr-s2"}, {"start_time", "2026-12-01T11:00:00Z"}, {"user_id", "u-alex"}}}}},
       {"cdr-s1"},
       {"cdr-s2"}},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    // A new server for each source, so that the records of one row cannot show up in the next.
    TwoUsers users;
    users.server.setState(source.state);
    const auto ids = [&](const QByteArray& token, const QString& filter) {
      const QJsonArray items = body(users.server.plain("GET", QStringLiteral("/api/v1/me/calls") + filter, {}, token))
                                   .value("items")
                                   .toArray();
      QStringList out;
      for (const QJsonValue& v : items) {
        // A record may carry user_id in the server's state, but the field must not appear in the
        // reply.
        EXPECT_FALSE(v.toObject().contains("user_id")) << "the owner mark stays inside";
        out.append(v.toObject().value("id").toString());
      }
      return out;
    };
    EXPECT_EQ(ids(users.demo, {}), source.demos);
    // The filter may narrow the caller's own list but not widen it. For the demo user it changes
    // nothing, and for Alex it gives an empty list, even in the last source where Alex has a call.
    EXPECT_EQ(ids(users.demo, QStringLiteral("?filter=user_id:eq:u-demo")), source.demos);
    EXPECT_EQ(ids(users.alex, {}), source.alexs);
    EXPECT_TRUE(ids(users.alex, QStringLiteral("?filter=user_id:eq:u-demo")).isEmpty());

    // Nor does anyone read the transcript of another's call.
    const QString call = source.demos.first();
    users.server.setState({{"calls.transcripts", QJsonObject{{call, QJsonObject{{"summary", "Notes"}}}}}});
    const QString transcript = QStringLiteral("/api/v1/me/calls/%1/transcript").arg(call);
    // The owner's 200 proves that the transcript is there, so Alex's 404 comes from the ownership
    // rule.
    EXPECT_EQ(users.server.plain("GET", transcript, {}, users.demo).status, 200);
    EXPECT_EQ(users.server.plain("GET", transcript, {}, users.alex).status, 404);
  }
}

// What the server keeps per user around calls: one user's writes never reach another's reads.
TEST(DevServerContract, SplittingIsForALiveCallOfTheCaller) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  // No user is named here, and the call counts as the demo user's, as the 204 below shows. The
  // next one is given to Alex explicitly.
  server.control("POST", QStringLiteral("calls/live"), {{"call_id", "call-mine"}, {"sip_call_id", "sip-1"}});
  server.control("POST", QStringLiteral("calls/live"),
                 {{"call_id", "call-alex"}, {"sip_call_id", "sip-2"}, {"user", "u-alex"}});
  // Another user's live call and a call that does not exist both answer 404, so the caller cannot
  // tell them apart.
  const struct {
    const char* call;
    int status;
  } cases[] = {{"call-mine", 204}, {"call-alex", 404}, {"call-none", 404}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(
        server.plain("POST", QStringLiteral("/api/v1/calls/%1/split").arg(QLatin1String(c.call)), {}, token).status,
        c.status);
  }
}

// For each route the demo user writes once, and both users read before or after it. Two things
// must hold: the write shows up for its author, and Alex's value stays what it was.
TEST(DevServerContract, TheCallsSeenMarkShortcutsVipListAndNotesAreEachUsersOwn) {
  TwoUsers users;
  DevServerProcess& server = users.server;
  struct Write {
    const char* path;
    const char* body;
    // A null pointer means that no If-Match header is sent. The note's value includes its double
    // quotes, as an entity tag has them on the wire, while "*" matches any existing version.
    const char* ifMatch;
    const char* field;  // read back: the field that holds what was written
  };
  const Write writes[] = {
      {"/api/v1/me/calls-seen", "{}", nullptr, "seen_at"},
      {"/api/v1/me/shortcuts", R"({"bindings":{"answer":"Ctrl+Shift+A"}})", "*", "bindings"},
      {"/api/v1/me/vip-callers", R"({"callers":["+41790000001"]})", "*", "callers"},
      {"/api/v1/cdr/cdr-demo-1/note", R"({"body":"Call back on Monday"})", "\"v0\"", "body"},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.path);
    // If Alex's reply lacks the field, this is an undefined value. Two undefined values compare
    // equal, so the last check of the loop still works.
    const QJsonValue alexBefore = body(server.plain("GET", w.path, {}, users.alex)).value(w.field);
    QList<QPair<QByteArray, QByteArray>> headers;
    if (w.ifMatch) headers.append(qMakePair(QByteArray("If-Match"), QByteArray(w.ifMatch)));
    ASSERT_EQ(server.plain("PUT", w.path, w.body, users.demo, headers).status, 200);
    const QJsonValue demos = body(server.plain("GET", w.path, {}, users.demo)).value(w.field);
    // Without this check a server that stored nothing would pass, since Alex's value would be
    // unchanged then too.
    EXPECT_NE(demos, alexBefore);
    EXPECT_EQ(body(server.plain("GET", w.path, {}, users.alex)).value(w.field), alexBefore);
  }
}

// A mailbox and its messages answer 403 to a signed-in user who neither owns it nor is one of
// its members, on every route, before looking at the body; the owner reads it.
TEST(DevServerContract, AMailboxsRoutesAreForItsOwnerAndMembers) {
  TwoUsers users;
  struct Scope {
    const char* prefix;  // the routes' pattern begins so
    const char* id;      // the owner's record: Demo's own mailbox and one of its messages
  };
  // Counts the routes that were really tried, for the check after the loops.
  int checked = 0;
  for (const Scope& scope :
       {Scope{"/api/v1/voicemail/mailboxes/:id", "mbx-201"}, Scope{"/api/v1/voicemail/messages/:id", "vm-1"}}) {
    // The routes come from the server's own list, so one added later under either prefix is
    // covered without a change here.
    for (const QJsonValue& v : users.server.control("GET", QStringLiteral("routes")).toArray()) {
      const QString method = v.toObject().value("method").toString();
      QString pattern = v.toObject().value("path").toString();
      if (!pattern.startsWith(QLatin1String(scope.prefix))) continue;
      // The trace is built before the replacement below changes the pattern in place, so a failure
      // names the route with its ":id".
      SCOPED_TRACE((method + u' ' + pattern).toStdString());
      // ":id" is filled with the owner's record first, so the request aims at something that
      // exists and concrete() gets a pattern with that part settled.
      const QString path = concrete(pattern.replace(QStringLiteral(":id"), QLatin1String(scope.id)));
      // Every method gets the same empty object and an If-Match, so the refusal cannot be put down
      // to a missing header.
      const auto reply = users.server.plain(method.toUtf8(), path, "{}", users.alex, {{"If-Match", "*"}});
      EXPECT_EQ(reply.status, 403) << reply.body.constData();
      ++checked;
    }
  }
  // If a prefix stopped matching, the loops would pass without testing anything. At least 13
  // routes must have been tried.
  EXPECT_GT(checked, 12);
  EXPECT_EQ(
      users.server.plain("GET", QStringLiteral("/api/v1/voicemail/mailboxes/mbx-201/messages"), {}, users.demo).status,
      200);
  // The list holds the caller's own and the shared ones it belongs to, no colleague's.
  const auto listed = [&](const QByteArray& token) {
    QStringList ids;
    for (const QJsonValue& v : body(users.server.plain("GET", QStringLiteral("/api/v1/voicemail/mailboxes"), {}, token))
                                   .value("items")
                                   .toArray())
      ids.append(v.toObject().value("id").toString());
    return ids;
  };
  // The comparison depends on order: the user's own mailbox comes first, then the two shared ones.
  EXPECT_EQ(listed(users.demo), (QStringList{"mbx-201", "mbx-sales", "mbx-support"}));
  EXPECT_EQ(listed(users.alex), QStringList());
}

// The demo world tells one story: a person of the directory has the one number the directory
// gives them wherever the server names them (the extensions, the supervisor's agents, the
// members of queues and ring groups), nobody else has that number, and no queue or ring group
// takes a person's number.
TEST(DevServerContract, TheDemoWorldGivesEachPersonOneNumber) {
  // TARN_SOURCE_DIR is a string literal joined to the rest at compile time, so the fixture is
  // found whatever the working directory is.
  DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/devserver/fixtures/demo_world")}};
  const QByteArray token = server.signIn();
  // Most lists sit under "items"; the supervisor's panel needs another key. A missing key gives an
  // empty array, so such a list would simply add no clashes.
  const auto items = [&](const char* path, const char* key = "items") {
    return body(server.plain("GET", QString::fromLatin1(path), {}, token)).value(QLatin1String(key)).toArray();
  };
  QHash<QString, QString> people;  // number -> name
  for (const QJsonValue& v : items("/api/v1/directory/people?limit=200")) {
    const QJsonObject p = v.toObject();
    // Both parts are trimmed here and the whole again on insertion, so a person with only a last
    // name is stored as "Test" and not " Test". The names compared later are trimmed as well.
    const QString name =
        (p.value("first_name").toString().trimmed() + u' ' + p.value("last_name").toString().trimmed());
    if (!p.value("extension").toString().isEmpty()) people.insert(p.value("extension").toString(), name.trimmed());
  }
  // These two known entries guard the whole test: with an empty directory the lookups below would
  // find nothing and no clash would be reported.
  ASSERT_EQ(people.value("201"), "Demo User");
  ASSERT_EQ(people.value("600"), "Echo Test");
  // Clashes are gathered and reported together at the end, so one run shows all that were found.
  QStringList clashes;
  // Checks both directions. "201" with another name than "Demo User" clashes by number, and "Demo
  // User" with "299" clashes by name. An entry without a number or a name is skipped, and one
  // whose name and number are both unknown to the directory passes.
  const auto named = [&](const QString& where, const QJsonObject& o, const char* nameKey) {
    const QString number = o.value("number").toString();
    const QString name = o.value(QLatin1String(nameKey)).toString().trimmed();
    if (number.isEmpty() || name.isEmpty()) return;
    if (people.contains(number) && people.value(number) != name)
      clashes << QStringLiteral("%1: %2 has %3, the directory's %4").arg(where, name, number, people.value(number));
    // The hash is keyed by number, so finding a name means going through all entries. This relies
    // on names being unique in the directory: two people of one name would each clash with the
    // other's number.
    for (auto it = people.cbegin(); it != people.cend(); ++it)
      if (it.value() == name && it.key() != number)
        clashes << QStringLiteral("%1: %2 has %3, not %4").arg(where, name, number, it.key());
  };
  // First the group's own number must not be a person's, then each person in it is checked. A
  // group may have "agents", "members" or neither, since a missing key gives an empty array.
  const auto groups = [&](const QString& where, const QJsonArray& list) {
    for (const QJsonValue& v : list) {
      const QJsonObject g = v.toObject();
      const QString number = g.value("number").toString();
      if (people.contains(number))
        clashes << QStringLiteral("%1 %2 takes %3's %4")
                       .arg(where, g.value("name").toString(), people.value(number), number);
      for (const char* part : {"agents", "members"})
        for (const QJsonValue& m : g.value(QLatin1String(part)).toArray())
          named(where + u' ' + g.value("name").toString(), m.toObject(), "name");
    }
  };
  for (const QJsonValue& v : items("/api/v1/extensions?limit=200"))
    named(QStringLiteral("extensions"), v.toObject(), "display_name");
  groups(QStringLiteral("supervisor queue"), items("/api/v1/supervisor/panel", "queues"));
  groups(QStringLiteral("queue"), items("/api/v1/queues?limit=200"));
  groups(QStringLiteral("ring group"), items("/api/v1/ring-groups?limit=200"));
  EXPECT_TRUE(clashes.isEmpty()) << clashes.join(u'\n').toStdString();
}
