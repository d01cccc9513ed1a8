// The stand-in server's assistant routes as plain requests: the token, versioned writes, null
// keys left unchanged, kinds of fields, an old server, and the commands' answers.
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

namespace {

// Sends plain HTTP requests to a server process that each test starts and signs in to, and
// compares the statuses and JSON bodies as they arrive. Within a test the server's state carries
// over, so the order of steps matters: the settings version rises with an accepted write, and a
// screening must exist before it takes commands and stays decided once taken. control() and
// setState() change the server from outside these routes.
const QString kId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// A body that is no JSON object gives an empty object, so later lookups find nothing instead of
// failing.
QJsonObject json(const QByteArray& body) { return QJsonDocument::fromJson(body).object(); }

// Builds an update with all thirteen keys, null except those in `set`. With {{"enabled", false}}
// twelve stay null, which the server must read as unchanged.
QByteArray nullUpdate(const QJsonObject& set) {
  QJsonObject o;
  for (const char* k : {"context_note", "disclosure", "enabled", "follow_caller", "language", "max_turns", "mode",
                        "notify_push", "persona", "ring_seconds", "screen_colleagues", "translate_runtime", "voice"})
    o.insert(QLatin1String(k), QJsonValue());
  // Runs after the nulls are in place, because insert() replaces the value of a key already there.
  for (auto it = set.begin(); it != set.end(); ++it) o.insert(it.key(), it.value());
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace

TEST(AssistantServer, SettingsWritesAreVersionedAndNullKeysStay) {
  tarn::test::DevServerProcess server;
  const QByteArray token = server.signIn();
  EXPECT_EQ(server.plain("GET", "/api/v1/me/assistant").status, 401);
  const QJsonObject before = json(server.plain("GET", "/api/v1/me/assistant", {}, token).body);
  // The "v3" tags below rest on this starting version.
  EXPECT_EQ(before.value("version").toInt(), 3);

  struct Case {
    const char* what;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int status;
    const char* code;
  };
  // The last three rows carry the current tag, so they are refused for their body alone. No row
  // may raise the version: if one were accepted, the rows after it and the good write below would
  // meet a mismatch instead.
  const Case cases[] = {
      {"no If-Match", nullUpdate({{"enabled", false}}), {}, 428, "VELK-PRECONDITION-REQUIRED"},
      {"a stale tag", nullUpdate({{"enabled", false}}), {{"If-Match", "\"v2\""}}, 412, "VELK-VERSION-MISMATCH"},
      {"a wrong kind", nullUpdate({{"enabled", "no"}}), {{"If-Match", "\"v3\""}}, 400, "VELK-BAD-REQUEST"},
      {"an unknown mode", nullUpdate({{"mode", "party"}}), {{"If-Match", "\"v3\""}}, 400, "VELK-BAD-REQUEST"},
      {"not a JSON object", "[1]", {{"If-Match", "\"v3\""}}, 400, "VELK-BAD-REQUEST"},
  };
  for (const Case& c : cases) {
    const auto reply = server.plain("PUT", "/api/v1/me/assistant", c.body, token, c.headers);
    EXPECT_EQ(reply.status, c.status) << c.what;
    EXPECT_EQ(json(reply.body).value("code").toString(), QString::fromLatin1(c.code)) << c.what;
  }
  const auto ok =
      server.plain("PUT", "/api/v1/me/assistant", nullUpdate({{"enabled", false}}), token, {{"If-Match", "\"v3\""}});
  ASSERT_EQ(ok.status, 200);
  const QJsonObject after = json(ok.body);
  EXPECT_EQ(after.value("version").toInt(), 4);
  EXPECT_FALSE(after.value("enabled").toBool());
  EXPECT_EQ(after.value("translate_runtime"), before.value("translate_runtime"));  // null: unchanged
  EXPECT_EQ(after.value("voice"), before.value("voice"));

  EXPECT_EQ(server.plain("GET", "/api/v1/me/assistant/stats", {}, token).status, 400);
  // The offset may be negative: -300 minutes is five hours behind UTC. Leaving it out is a bad
  // request.
  EXPECT_EQ(server.plain("GET", "/api/v1/me/assistant/stats?utc_offset_minutes=-300", {}, token).status, 200);
  EXPECT_EQ(
      server.plain("POST", "/api/v1/me/assistant/pause", R"({"for": "a_week", "utc_offset_minutes": 0})", token).status,
      400);
  EXPECT_EQ(
      server.plain("POST", "/api/v1/me/assistant/templates/apply", R"({"template_id": "tpl-none"})", token).status,
      404);

  EXPECT_EQ(server.plain("PUT", "/api/v1/me/assistant/activity-token", R"({"token": "t"})", token).status, 400);
  EXPECT_EQ(
      server.plain("PUT", "/api/v1/me/assistant/activity-token", R"({"device_key": "d", "token": "t"})", token).status,
      200);
  // The encoded slash keeps the key d/1 in one path segment. Only the key d was stored above, so
  // the 204 also shows that removing an unknown key is no error.
  EXPECT_EQ(server.plain("DELETE", "/api/v1/me/assistant/activity-token/d%2F1?session_id=s", {}, token).status, 204);

  server.setState({{"assistant.absent", true}});
  const auto old = server.plain("GET", "/api/v1/me/assistant", {}, token);
  EXPECT_EQ(old.status, 404);
  // The missing code sets this 404 apart from the coded refusals in the table above.
  EXPECT_FALSE(json(old.body).contains("code"));
}

TEST(AssistantServer, CommandsAnswerByTheScreeningsState) {
  tarn::test::DevServerProcess server;
  const QByteArray token = server.signIn();
  const QString path = "/api/v1/me/assistant/sessions/" + kId + "/commands";
  // Sends a full command whose unused keys are null; `extra` overwrites them, and `to` replaces
  // the usual path. The status and body come back together because some refusals are told only by
  // a reason in the body.
  auto command = [&](const QString& cmd, const QString& id, QJsonObject extra = {}, QString to = {}) {
    QJsonObject o{
        {"answer_id", QJsonValue()},   {"block_days", QJsonValue()}, {"cmd", cmd},          {"cmd_id", id},
        {"device", "macos"},           {"extension", QJsonValue()},  {"how", QJsonValue()}, {"mode", QJsonValue()},
        {"question_id", QJsonValue()}, {"text", QJsonValue()}};
    for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
    const auto r =
        server.plain("POST", to.isEmpty() ? path : to, QJsonDocument(o).toJson(QJsonDocument::Compact), token);
    return std::make_pair(r.status, json(r.body));
  };
  EXPECT_EQ(command("take", "c0").first, 404);  // no such screening
  // Creates the screening, so from here a 404 means a wrong path and no longer a missing
  // screening.
  server.control("POST", "assistant/screening", {{"session_id", kId}});
  // The server's ids are lower case: another spelling is no screening of its.
  EXPECT_EQ(command("take", "c0", {}, "/api/v1/me/assistant/sessions/" + kId.toUpper() + "/commands").first, 404);
  EXPECT_EQ(command("dance", "c1").first, 400);
  EXPECT_EQ(command("answer", "c2", {{"answer_id", "ring_me"}, {"question_id", "q"}}).second.value("reason").toString(),
            "not_waiting");
  // Saying something does not decide the call, so the take that follows is still accepted.
  EXPECT_EQ(command("say", "c3", {{"text", "hi"}, {"mode", "natural"}}).second.value("status").toString(), "accepted");
  EXPECT_EQ(command("take", "c4").second.value("status").toString(), "accepted");
  // The same cmd_id gets its first answer again, marked as a duplicate. A new id after the take,
  // c5 below, is told "decided" instead, so a resent command can be told from a late one.
  const auto again = command("take", "c4");
  EXPECT_TRUE(again.second.value("duplicate").toBool());
  EXPECT_EQ(again.second.value("status").toString(), "accepted");
  EXPECT_EQ(command("reject", "c5", {{"how", "block"}}).second.value("reason").toString(), "decided");
  server.control(
      "POST", "assistant/play",
      {{"events", QJsonArray{QJsonObject{{"type", "screening.ended"}, {"data", QJsonObject{{"session_id", kId}}}}}}});
  // Asks repeatedly until the played end has taken effect; before that, a take still finds the
  // screening and does not give 404.
  EXPECT_TRUE(tarn::test::waitUntil([&] { return command("take", "c6").first == 404; }));
}

TEST(AssistantServer, VoicesAndAPreviewSpokenAsAWav) {
  tarn::test::DevServerProcess server;
  const QByteArray token = server.signIn();
  EXPECT_EQ(server.plain("GET", "/api/v1/me/assistant/voices").status, 401);
  const QJsonObject voices = json(server.plain("GET", "/api/v1/me/assistant/voices", {}, token).body);
  EXPECT_TRUE(voices.value("available").toBool());
  ASSERT_EQ(voices.value("voices").toArray().size(), 3);

  struct Case {
    const char* what;
    QByteArray body;
    int status;
  };
  // A missing voice and one that is not a string are bad requests; a well-formed name that the
  // server does not know is not found.
  const Case cases[] = {
      {"no voice", R"({"language": "en", "provider_id": null, "text": null, "voice": null})", 400},
      {"a voice of another kind", R"({"language": "en", "provider_id": null, "text": null, "voice": 7})", 400},
      {"an unknown voice", R"({"language": "en", "provider_id": null, "text": null, "voice": "zed"})", 404},
  };
  for (const Case& c : cases)
    EXPECT_EQ(server.plain("POST", "/api/v1/me/assistant/voices/preview", c.body, token).status, c.status) << c.what;
  const auto ok = server.plain("POST", "/api/v1/me/assistant/voices/preview",
                               R"({"language": "en", "provider_id": null, "text": null, "voice": "aria"})", token);
  ASSERT_EQ(ok.status, 200);
  const QJsonObject preview = json(ok.body);
  EXPECT_EQ(preview.value("content_type").toString(), "audio/wav");
  const QByteArray wav = QByteArray::fromBase64(preview.value("audio_base64").toString().toLatin1());
  // A WAV file starts with RIFF, then four bytes of size, then WAVE at offset 8. A plain header is
  // 44 bytes, so more than 1000 means that sound follows it.
  EXPECT_TRUE(wav.startsWith("RIFF") && wav.mid(8, 4) == "WAVE");
  EXPECT_GT(wav.size(), 1000);
}
