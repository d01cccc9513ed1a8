// Directory records: what a person must and may carry, the writer's keys, the row made of
// a person, and a page with one bad person failing as a whole with an error that names it.
#include "app/core/directory/directory_records.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::contacts;
using tarn::core::DecodeError;

namespace {

// Text that does not parse gives an empty object, so a typo in a test's JSON shows up as a missing
// "user_id".
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// The complete person, with all required and optional keys. Most cases vary one key of it, so a
// result can be put down to that key.
const char* kFull = R"({"user_id":"u1","first_name":"Anna","last_name":"Berg","job_title":"Sales",
  "has_avatar":true,"department_id":"d1","department_name":"Sales","extension":"230","mobile":"+49170"})";

// Undefined removes the key, while Null stays in the object as an explicit null. The tests need
// both, as a required key gives "is missing" for the one and "is not text" for the other.
QJsonObject with(const QString& key, const QJsonValue& value) {
  QJsonObject o = json(kFull);
  if (value.isUndefined())
    o.remove(key);
  else
    o.insert(key, value);
  return o;
}

}  // namespace

TEST(DirectoryPerson, ReadsEveryKey) {
  const DirectoryPerson p = DirectoryPerson::fromJson(json(kFull));
  EXPECT_EQ(p, (DirectoryPerson{"u1", "Anna", "Berg", "Sales", true, QString("d1"), QString("Sales"), QString("230"),
                                QString("+49170")}));
}

TEST(DirectoryPerson, OptionalKeysMayBeAbsentOrNull) {
  for (const char* key : {"department_id", "department_name", "extension", "mobile"}) {
    // Absent and null must read the same, and the writer then leaves the key out: a null that came
    // in is not written back as null.
    for (const QJsonValue& v : {QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null)}) {
      const DirectoryPerson p = DirectoryPerson::fromJson(with(QLatin1String(key), v));
      const QJsonObject written = p.toJson();
      EXPECT_FALSE(written.contains(QLatin1String(key))) << key;
    }
  }
  // Required means present and of the right type, not filled: an empty first name is accepted.
  EXPECT_EQ(DirectoryPerson::fromJson(with("first_name", "")).firstName, "");
}

TEST(DirectoryPerson, RejectsAMissingRequiredKeyOrAValueOfAnotherType) {
  struct Case {
    const char* key;
    QJsonValue value;
    const char* message;
  };
  // The id is read before the other keys, so their errors can name "u1"; when "user_id" itself is
  // bad there is no id to name. Nothing is converted: 1 is no boolean and 230 is no text.
  const Case cases[] = {
      {"user_id", QJsonValue::Undefined, "directory person: \"user_id\" is missing"},
      {"user_id", 7, "directory person: \"user_id\" is not text"},
      {"first_name", QJsonValue::Undefined, "directory person \"u1\": \"first_name\" is missing"},
      {"last_name", QJsonValue::Null, "directory person \"u1\": \"last_name\" is not text"},
      {"job_title", QJsonValue::Undefined, "directory person \"u1\": \"job_title\" is missing"},
      {"has_avatar", QJsonValue::Undefined, "directory person \"u1\": \"has_avatar\" is missing"},
      {"has_avatar", "yes", "directory person \"u1\": \"has_avatar\" is not a boolean"},
      {"has_avatar", 1, "directory person \"u1\": \"has_avatar\" is not a boolean"},
      {"extension", 230, "directory person \"u1\": \"extension\" is not text"},
      {"mobile", QJsonArray{"+49"}, "directory person \"u1\": \"mobile\" is not text"},
      {"department_id", false, "directory person \"u1\": \"department_id\" is not text"},
      {"department_name", QJsonObject{}, "directory person \"u1\": \"department_name\" is not text"},
  };
  for (const Case& c : cases) {
    try {
      // The result is dropped on purpose, as the call has to throw. Without the recorded failure
      // after it, a value wrongly accepted would pass unnoticed.
      DirectoryPerson::fromJson(with(QLatin1String(c.key), c.value));
      ADD_FAILURE() << c.key << " should be rejected";
    } catch (const DecodeError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(DirectoryPerson, WritesItsKeysInOrderWithoutNones) {
  DirectoryPerson p = DirectoryPerson::fromJson(json(R"({"user_id":"u2","first_name":"","last_name":"",
    "job_title":"","has_avatar":false})"));
  const QByteArray text = QJsonDocument(p.toJson()).toJson(QJsonDocument::Compact);
  // QJsonObject keeps its keys sorted, hence the alphabetical order. Empty texts and false are
  // written; only the optional values that are none disappear.
  EXPECT_EQ(text, R"({"first_name":"","has_avatar":false,"job_title":"","last_name":"","user_id":"u2"})");
  const DirectoryPerson full = DirectoryPerson::fromJson(json(kFull));
  EXPECT_EQ(DirectoryPerson::fromJson(full.toJson()), full);
}

TEST(DirectoryEntry, IsMadeOnlyForPeopleWithAnExtension) {
  struct Case {
    const char* what;
    QJsonObject person;
    std::optional<DirectoryEntry> entry;
  };
  // An empty extension counts as none. A missing department becomes empty text, whereas a missing
  // mobile stays none. The name is joined and trimmed: " Zoë" and "Clarke " give "Zoë Clarke",
  // "Bram" with no last name gets no trailing space, and a person without names still gets an
  // entry.
  const Case cases[] = {
      {"full", json(kFull), DirectoryEntry{"Sales", "u1", "Anna Berg", "230", "Sales", QString("+49170"), true}},
      {"no extension", with("extension", QJsonValue::Undefined), std::nullopt},
      {"null extension", with("extension", QJsonValue::Null), std::nullopt},
      {"empty extension", with("extension", ""), std::nullopt},
      {"no mobile, no department", json(R"({"user_id":"u3","first_name":"Bram","last_name":"","job_title":"Eng",
         "has_avatar":false,"extension":"212"})"),
       DirectoryEntry{"", "u3", "Bram", "212", "Eng", std::nullopt, false}},
      {"names trimmed", json(R"({"user_id":"u4","first_name":" Zoë","last_name":"Clarke ","job_title":"",
         "has_avatar":false,"extension":"241"})"),
       DirectoryEntry{"", "u4", "Zoë Clarke", "241", "", std::nullopt, false}},
      {"no names", json(R"({"user_id":"u5","first_name":"","last_name":"","job_title":"Desk",
         "has_avatar":false,"extension":"9"})"),
       DirectoryEntry{"", "u5", "", "9", "Desk", std::nullopt, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DirectoryEntry::fromPerson(DirectoryPerson::fromJson(c.person)), c.entry) << c.what;
}

TEST(DirectoryPage, OneBadPersonFailsThePageAndNamesThePerson) {
  QJsonObject bad = with("has_avatar", "yes");
  // with() changes a single key, so the second one is set here. The distinct id proves that the
  // error names the bad person and not a neighbour.
  bad.insert("user_id", "u-bad");
  // The bad person stands last, after two good ones, so the test shows that people already decoded
  // are not handed out.
  QJsonArray items{json(kFull), with("user_id", "u9"), bad};
  try {
    DirectoryPage::fromJson(QJsonObject{{"items", items}, {"next_cursor", "c2"}});
    FAIL() << "a page with a bad person must not decode";
  } catch (const DecodeError& e) {
    EXPECT_STREQ(e.what(), "directory person \"u-bad\": \"has_avatar\" is not a boolean");
  }
  // Without the bad person the same page decodes, which pins the failure above on that entry and
  // not on the page or its cursor.
  items.removeLast();
  const DirectoryPage page = DirectoryPage::fromJson(QJsonObject{{"items", items}, {"next_cursor", "c2"}});
  ASSERT_EQ(page.items.size(), 2);
  EXPECT_EQ(page.items[1].userId, "u9");
  EXPECT_EQ(page.nextCursor, "c2");
}
