// The new conversation's people filter.
#include "app/chat/hub/new_conversation_people.h"

#include <gtest/gtest.h>

using namespace tarn::chat::hub;

namespace {

// Filters two directory entries by name or extension and compares the user ids left, in order; a
// query of spaces keeps everyone, and one that matches nobody gives an empty list.
TEST(NewConversationPeople, Filter) {
  auto person = [](QString id, QString name, QString ext) {
    tarn::contacts::DirectoryEntry e;
    e.userId = id;
    e.name = name;
    e.extension = ext;
    return e;
  };
  const QList<tarn::contacts::DirectoryEntry> people{person("a", "ann lee", "101"), person("b", "Bob Ray", "202")};
  auto ids = [](const QList<tarn::contacts::DirectoryEntry>& l) {
    QStringList out;
    for (const auto& e : l) out.append(e.userId);
    return out;
  };
  EXPECT_EQ(ids(filterPeople(people, "   ")), (QStringList{"a", "b"}));
  EXPECT_EQ(ids(filterPeople(people, "ANN")), QStringList{"a"});
  // Part of an extension is enough: "20" finds 202 and not 101.
  EXPECT_EQ(ids(filterPeople(people, "20")), QStringList{"b"});
  EXPECT_EQ(ids(filterPeople(people, "zed")), QStringList{});
}

}  // namespace
