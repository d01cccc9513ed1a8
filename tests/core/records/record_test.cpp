// Declared records: what the reader takes and refuses (with the record and the key named), what
// the writer leaves out and in which order, the text form with a secret, equality and the hash.
#include "app/core/records/record_io.h"
#include "app/types/enums/server_model_enums.h"
#include "tests/support/record_checks.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

namespace demo {

using tarn::core::records::ServerTime;
using tarn::types::SecretText;
using tarn::types::StatusKindDto;
using tarn::types::WireEnum;

#define DEMO_LINE(F)         \
  F(QString, label, "label") \
  F(std::optional<int>, count, "count")
struct Line {
  TARN_RECORD(Line, DEMO_LINE)
  TARN_RECORD_JSON(Line)
};

#define DEMO_NOTE(F)                        \
  F(QString, id, "id")                      \
  F(bool, pinned, "pinned")                 \
  F(std::optional<QString>, title, "title") \
  F(WireEnum<StatusKindDto>, kind, "kind")  \
  F(ServerTime, cursor, "cursor")           \
  F(QList<Line>, lines, "lines")            \
  F(std::optional<Line>, head, "head")      \
  F(SecretText, token, "token")             \
  F(QString, colour, "colour", QStringLiteral("grey"))
struct Note {
  TARN_RECORD(Note, DEMO_NOTE)
  TARN_RECORD_JSON(Note)
};

TARN_RECORD_DEFINE(Line)
TARN_RECORD_DEFINE(Note)

}  // namespace demo

using namespace demo;

namespace {

constexpr const char* kSecret = "tok-3141";

const char* kGood = R"({"id":"n1","pinned":true,"title":null,"kind":"lunch",
  "cursor":"2026-03-04T05:06:07.123456Z","lines":[{"label":"a","count":2},{"label":"b"}],"token":"tok-3141"})";

QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

QJsonObject edited(const char* key, const QJsonValue& v) {
  QJsonObject o = json(kGood);
  if (v.isUndefined())
    o.remove(QLatin1String(key));
  else
    o.insert(QLatin1String(key), v);
  return o;
}

Note goodNote() { return Note::fromJson(json(kGood)); }

}  // namespace

TEST(DeclaredRecord, ReadsGoodInput) {
  const Note n = goodNote();
  EXPECT_EQ(n.id, "n1");
  EXPECT_TRUE(n.pinned);
  EXPECT_FALSE(n.title);
  EXPECT_EQ(n.kind, StatusKindDto::lunch);
  EXPECT_EQ(n.cursor.text(), "2026-03-04T05:06:07.123456Z");
  EXPECT_EQ(n.cursor.dateTime(), QDateTime::fromString("2026-03-04T05:06:07.123Z", Qt::ISODateWithMs));
  ASSERT_EQ(n.lines.size(), 2);
  EXPECT_EQ(n.lines[0], (Line{"a", 2}));
  EXPECT_EQ(n.lines[1], (Line{"b", std::nullopt}));
  EXPECT_FALSE(n.head);
  EXPECT_EQ(n.token, SecretText(kSecret));
  EXPECT_EQ(n.colour, "grey");  // absent: the declared default

  struct Case {
    const char* what;
    QJsonObject in;
    std::function<bool(const Note&)> holds;
  };
  const Case cases[] = {
      {"optional text given", edited("title", "T"), [](const Note& x) { return x.title == QStringLiteral("T"); }},
      {"optional text absent", edited("title", QJsonValue::Undefined), [](const Note& x) { return !x.title; }},
      {"unknown enum value kept", edited("kind", "on_mars"),
       [](const Note& x) { return x.kind.isUnknown() && x.kind.toWire() == u"on_mars"; }},
      {"nested record", edited("head", QJsonObject{{"label", "h"}}),
       [](const Note& x) {
         return x.head == Line{"h", {}};
       }},
      {"null nested record", edited("head", QJsonValue::Null), [](const Note& x) { return !x.head; }},
      {"empty list", edited("lines", QJsonArray{}), [](const Note& x) { return x.lines.isEmpty(); }},
      {"default overridden", edited("colour", "red"), [](const Note& x) { return x.colour == u"red"; }},
      {"unknown keys ignored", edited("later", 5), [](const Note& x) { return x.id == u"n1"; }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds(Note::fromJson(c.in))) << c.what;
}

TEST(DeclaredRecord, RefusesBadInputNamingTheRecordAndTheKey) {
  struct Case {
    const char* key;
    QJsonValue value;
    const char* message;
  };
  const Case cases[] = {
      {"id", QJsonValue::Undefined, "Note: \"id\" is missing"},
      {"id", 7, "Note: \"id\" is not text"},
      {"id", QJsonValue::Null, "Note: \"id\" is not text"},
      {"pinned", "yes", "Note: \"pinned\" is not a boolean"},
      {"title", 3, "Note: \"title\" is not text"},
      {"cursor", QJsonValue::Undefined, "Note: \"cursor\" is missing"},
      {"cursor", "yesterday", "Note: \"cursor\" is not an ISO 8601 date-time"},
      {"lines", QJsonObject{}, "Note: \"lines\" is not a list"},
      {"lines", QJsonArray{"a"}, "Note: \"lines\" holds an entry that is not an object"},
      {"lines", QJsonArray{QJsonObject{{"count", 1}}}, "Line: \"label\" is missing"},
      {"lines", QJsonArray{QJsonObject{{"label", "a"}, {"count", "2"}}}, "Line: \"count\" is not a number"},
      {"lines", QJsonArray{QJsonObject{{"label", "a"}, {"count", 2.5}}}, "Line: \"count\" is not a whole number"},
      {"lines", QJsonArray{QJsonObject{{"label", "a"}, {"count", 1e12}}}, "Line: \"count\" is out of range"},
      {"head", "h", "Note: \"head\" is not an object"},
      {"token", QJsonValue::Undefined, "Note: \"token\" is missing"},
      {"colour", false, "Note: \"colour\" is not text"},
  };
  for (const Case& c : cases) {
    try {
      Note::fromJson(edited(c.key, c.value));
      ADD_FAILURE() << c.key << " should be refused";
    } catch (const tarn::core::DecodeError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(DeclaredRecord, WritesSortedKeysWithoutNones) {
  Note n = goodNote();
  n.kind = WireEnum<StatusKindDto>::fromWire(QStringLiteral("on_mars"));
  EXPECT_EQ(QJsonDocument(n.toJson()).toJson(QJsonDocument::Compact),
            R"({"colour":"grey","cursor":"2026-03-04T05:06:07.123456Z","id":"n1","kind":"on_mars",)"
            R"("lines":[{"count":2,"label":"a"},{"label":"b"}],"pinned":true,"token":"tok-3141"})");
  EXPECT_EQ(Note::fromJson(n.toJson()), n);
  n.title = QStringLiteral("T");
  n.head = Line{"h", 0};
  EXPECT_EQ(Note::fromJson(n.toJson()), n);
}

TEST(DeclaredRecord, TextFormHidesTheSecret) {
  Note n = goodNote();
  tarn::test::expectTextForms({
      {n.toString(),
       "Note(id: n1, pinned: true, kind: lunch, cursor: 2026-03-04T05:06:07.123456Z, "
       "lines: [Line(label: a, count: 2), Line(label: b)], token: <redacted>, colour: grey)"},
      {Line{"x", std::nullopt}.toString(), "Line(label: x)"},
  });
  tarn::test::expectHidden(n.toString(), {QString::fromLatin1(kSecret)});
}

TEST(DeclaredRecord, EqualityAndHashTakeEveryField) {
  const Note base = goodNote();
  std::vector<Note> changed;
  const auto with = [&](const std::function<void(Note&)>& change) {
    Note n = base;
    change(n);
    changed.push_back(n);
  };
  with([](Note& n) { n.id = "n2"; });
  with([](Note& n) { n.pinned = false; });
  with([](Note& n) { n.title = QString(); });
  with([](Note& n) { n.kind = StatusKindDto::dnd; });
  with([](Note& n) { n.kind = WireEnum<StatusKindDto>::fromWire(QStringLiteral("on_mars")); });
  with([](Note& n) { n.cursor = *ServerTime::parse(QStringLiteral("2026-03-04T05:06:07.123457Z")); });
  with([](Note& n) { n.lines[1].count = 0; });
  with([](Note& n) { n.head = Line{}; });
  with([](Note& n) { n.token = SecretText(QStringLiteral("other")); });
  with([](Note& n) { n.colour = "red"; });
  tarn::test::expectValueRecord(base, changed);
}
