// The directory index: the user part of dial addresses, the four maps made of the colleague
// rows (a later owner of a number wins), and a fresh empty index in every account epoch.
#include "app/core/directory/directory_index.h"
#include "app/core/accounts/account_providers.h"

#include <gtest/gtest.h>

using namespace tarn::contacts;
using namespace tarn::core;

TEST(NormaliseAddress, KeepsTheUserPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"201", "201"},
      {"  201 ", "201"},
      {"sip:201@pbx.example", "201"},
      {"SIP:201@pbx.example", "201"},
      {"sips:201;transport=ws", "201"},
      {"tel:+4930123;phone-context=x", "+4930123"},
      {"sips:sip:tel:5", "5"},  // each scheme once, in that order
      {"tel:sip:5", "sip:5"},   // sip: is not looked for again after tel:
      {"alice@example.com", "alice"},
      {"@x", ""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normaliseAddress(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(DirectoryIndex, MapsEveryColleagueAndLetsALaterOwnerOfANumberWin) {
  const QList<DirectoryEntry> entries{
      {"Sales", "u1", "Anna Berg", "230", "Sales", QString("+4917012345"), true},
      {"", "u2", "Bram", " sip:212@pbx ", "Eng", QString(""), false},
      {"", "u3", "Cleo", "230", "Desk", std::nullopt, false},
  };
  const DirectoryIndex index = DirectoryIndex::fromEntries(entries);
  EXPECT_EQ(index.avatars, (QHash<QString, bool>{{"u1", true}, {"u2", false}, {"u3", false}}));
  EXPECT_EQ(index.byNumber, (QHash<QString, QString>{{"230", "u3"}, {"212", "u2"}}));
  EXPECT_EQ(index.names, (QHash<QString, QString>{{"u1", "Anna Berg"}, {"u2", "Bram"}, {"u3", "Cleo"}}));
  EXPECT_EQ(index.numbers,
            (QHash<QString, QStringList>{{"u1", {"230", "+4917012345"}}, {"u2", {"212"}}, {"u3", {"230"}}}));
}

TEST(DirectoryIndexProvider, StartsEmptyInEveryAccountEpoch) {
  auto keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  AccountServices services{store};
  tarn::platform::ProviderContainer container{{accountServicesProvider.overrideWithValue(&services)}};
  EXPECT_EQ(container.read(directoryIndexProvider), DirectoryIndex{});
  const DirectoryIndex filled = DirectoryIndex::fromEntries({{"", "u1", "Anna", "230", "", std::nullopt, true}});
  container.readNotifier(directoryIndexProvider).replace(filled);
  EXPECT_EQ(container.read(directoryIndexProvider), filled);
  services.bumpAccountEpoch();
  EXPECT_EQ(container.read(directoryIndexProvider), DirectoryIndex{});
}
