// The favourites list as the server sends it: other kinds dropped, bad items refused, the
// version taken from the reply, and the writer's shape.
#include "app/core/directory/favourites.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::contacts;

namespace {

// Feeds JSON texts to FavouriteList::fromJson and checks what it keeps, what toJson writes back
// and what ends in a DecodeError. The helper yields an empty object for text that does not parse
// to an object, so a typo in a test text behaves like {}.
QJsonValue json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

TEST(FavouriteListReading, KeepsKnownKindsInOrderWithTheVersion) {
  const FavouriteList list = FavouriteList::fromJson(
      json(R"({"items":[{"id":"u1","kind":"colleague"},{"id":"x","kind":"queue"},{"id":"c1","kind":"contact"}]})"),
      QStringLiteral("\"v3\""));
  EXPECT_EQ(list.items, QList<FavouriteItem>({{"u1", "colleague"}, {"c1", "contact"}}));
  EXPECT_EQ(list.version, "\"v3\"");
  // The version is not written into the body. Comparing text works because QJsonObject keeps its
  // keys sorted, "id" before "kind".
  EXPECT_EQ(QJsonDocument(list.toJson()).toJson(QJsonDocument::Compact),
            R"({"items":[{"id":"u1","kind":"colleague"},{"id":"c1","kind":"contact"}]})");
}

TEST(FavouriteListReading, RefusesWhatIsNotAList) {
  // One malformed item refuses the whole list, whereas an item of an unknown kind is merely
  // skipped.
  for (const char* bad : {R"({})", R"({"items":{}})", R"({"items":[{"id":1,"kind":"colleague"}]})",
                          R"({"items":[{"id":"u1"}]})", R"({"items":["u1"]})"})
    EXPECT_THROW(FavouriteList::fromJson(json(bad), {}), tarn::core::DecodeError) << bad;
  EXPECT_THROW(FavouriteList::fromJson(QJsonValue(), {}), tarn::core::DecodeError);
}

}  // namespace
