// The GIF and sticker panel against the stand-in server and its stand-in GIF provider: the
// provider's settings, its grid paged by offset and searched after a pause in typing (an older
// reply dropped; the pause timed on a fake clock), requests to the provider without the user's
// credentials, favourites from a long press, and own stickers made from a picture and deleted.
#include "app/chat/composer/gif_grid.h"
#include "app/chat/composer/sticker_cells.h"
#include "app/chat/composer/sticker_library.h"
#include "app/chat/composer/sticker_panel.h"
#include "app/chat/composer/sticker_search.h"
#include "app/chat/message/gif_view.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/chat/service/chat_session_support.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtGui/QImage>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using tarn::chat::test::ChatSession;
using tarn::test::waitUntil;

namespace {

class PanelOnServer : public ::testing::Test {
 protected:
  void SetUp() override {
    session = std::make_unique<ChatSession>(server, QStringLiteral("a1"));
    session->container->readNotifier(gifApiBaseProvider).setState(server.baseUrl() + "/_gifs/v1");
    panel.setContainer(session->container.get());
  }
  // The panel's page and picture reads still under way end while the panel is whole.
  void TearDown() override { platform::endRequestsInFlight(); }
  QList<QJsonObject> providerRequests() {
    QList<QJsonObject> out;
    for (const QJsonObject& r : tarn::chat::test::loggedRequests(server))
      if (r.value("path").toString().startsWith("/_gifs/v1/")) out.append(r);
    return out;
  }
  tarn::test::DevServerProcess server;
  std::unique_ptr<ChatSession> session;
  StickerPanelState panel;
};

TEST_F(PanelOnServer, TrendingGifsPageAsTheGridNearsItsEndAndASearchFollowsAPause) {
  panel.open();
  ASSERT_TRUE(waitUntil([&] { return panel.grid()->items().size() == 24; }));
  EXPECT_TRUE(panel.hasProvider());
  EXPECT_EQ(panel.tab(), "gifs");  // nothing remembered: the GIFs tab
  EXPECT_EQ(panel.body(), "gifs");
  EXPECT_TRUE(panel.showFooter());
  EXPECT_TRUE(panel.sections().isEmpty());
  EXPECT_EQ(panel.cells()->gifs().size(), 24);
  // The provider's pictures come through the app's HTTP client, as data URLs.
  EXPECT_FALSE(panel.cells()->gifs().at(0).source.startsWith("http"));
  ASSERT_TRUE(waitUntil([&] { return panel.cells()->gifs().at(0).source.startsWith("data:image/"); }))
      << panel.cells()->gifs().at(0).source.left(60).toStdString();
  panel.grid()->nearEnd();
  ASSERT_TRUE(waitUntil([&] { return panel.grid()->items().size() == 48; }));
  panel.grid()->nearEnd();
  ASSERT_TRUE(waitUntil([&] { return panel.grid()->items().size() == 60; }));
  EXPECT_FALSE(panel.grid()->nextOffset());  // the provider's total is reached
  const int asked = int(providerRequests().size());
  panel.grid()->nearEnd();
  EXPECT_EQ(providerRequests().size(), asked);

  // The provider gets its key and never the user's token.
  for (const QJsonObject& r : providerRequests()) {
    const QJsonObject headers = r.value("headers").toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) EXPECT_NE(it.key().toLower(), "authorization");
    EXPECT_EQ(QUrlQuery(r.value("query").toString()).queryItemValue("api_key"), "stand-in-gif-key");
  }

  // Typing: one search after the pause, the old grid's pages gone.
  panel.search()->start();
  EXPECT_TRUE(panel.search()->searching());
  server.clearRequests();
  panel.search()->typeQuery("c");
  panel.search()->typeQuery("ca");
  panel.search()->typeQuery("cat ");
  ASSERT_TRUE(waitUntil([&] {
    return panel.search()->query() == "cat" && !panel.grid()->loading() && panel.grid()->items().size() == 10;
  }));
  ASSERT_EQ(providerRequests().size(), 1);
  const QUrlQuery q(providerRequests().first().value("query").toString());
  EXPECT_EQ(providerRequests().first().value("path").toString(), "/_gifs/v1/gifs/search");
  EXPECT_EQ(q.queryItemValue("q"), "cat");
  EXPECT_EQ(q.queryItemValue("lang"), "en");
  EXPECT_EQ(q.queryItemValue("offset"), "0");
  panel.search()->typeQuery("nothing like it");
  ASSERT_TRUE(waitUntil([&] { return panel.grid()->empty(); }));
  panel.search()->end();
  EXPECT_EQ(panel.search()->query(), "");
}

// The same panel with its waits on a fake clock.
class PanelOnClock : public PanelOnServer {
 protected:
  void SetUp() override {
    session = std::make_unique<ChatSession>(
        server, QStringLiteral("a1"), std::vector<platform::Override>{core::timersProvider.overrideWithValue(&clock)});
    session->container->readNotifier(gifApiBaseProvider).setState(server.baseUrl() + "/_gifs/v1");
    panel.setContainer(session->container.get());
  }
  void TearDown() override {
    PanelOnServer::TearDown();
    session.reset();  // before the clock it reads
  }
  platform::FakeClock clock;
};

// The search goes 350 ms after the last keystroke; a pause shorter than that asks nothing.
TEST_F(PanelOnClock, TheGifSearchWaitsForThePauseInTyping) {
  panel.open();
  ASSERT_TRUE(waitUntil([&] { return panel.grid()->items().size() == 24; }));
  panel.search()->start();
  server.clearRequests();
  panel.search()->typeQuery("c");
  clock.advance(platform::Millis(349));
  panel.search()->typeQuery("cat ");
  clock.advance(platform::Millis(349));
  EXPECT_EQ(panel.search()->query(), "");
  EXPECT_TRUE(providerRequests().isEmpty());
  clock.advance(platform::Millis(1));
  EXPECT_EQ(panel.search()->query(), "cat");
  ASSERT_TRUE(waitUntil([&] { return !panel.grid()->loading() && panel.grid()->items().size() == 10; }));
  ASSERT_EQ(providerRequests().size(), 1);
  EXPECT_EQ(QUrlQuery(providerRequests().first().value("query").toString()).queryItemValue("q"), "cat");
}

TEST_F(PanelOnServer, AnOlderGridsReplyIsDroppedAndAFailureOffersARetry) {
  server.addFault(
      QJsonObject{{"path", "/_gifs/v1/gifs/trending"}, {"mode", "delay"}, {"delay_ms", 1500}, {"count", 1}});
  panel.open();
  ASSERT_TRUE(waitUntil([&] { return panel.grid()->loading(); }));
  EXPECT_EQ(panel.cells()->gifs().size(), 12);  // placeholders while nothing has come
  panel.search()->start();
  panel.search()->typeQuery("dog");
  ASSERT_TRUE(waitUntil([&] { return panel.search()->query() == "dog" && panel.grid()->items().size() == 10; }));
  // The trending page lands later (after its 1.5 s delay) and is not shown: once every reply the
  // panel asked for has come, the search's grid is still the one shown.
  ASSERT_TRUE(waitUntil([] { return platform::requestsInFlight() == 0; }));
  EXPECT_EQ(providerRequests().first().value("path").toString(), "/_gifs/v1/gifs/trending");
  EXPECT_EQ(panel.grid()->items().size(), 10);
  for (const GifItem& item : panel.grid()->items())
    EXPECT_TRUE(item.title.startsWith("dog")) << item.title.toStdString();

  server.addFault(QJsonObject{{"path", "/_gifs/v1/gifs/search"}, {"mode", "fail"}, {"status", 500}, {"count", 1}});
  panel.search()->typeQuery("party");
  ASSERT_TRUE(waitUntil([&] { return panel.search()->query() == "party" && panel.grid()->failed(); }));
  panel.grid()->retry();
  ASSERT_TRUE(waitUntil([&] { return panel.grid()->items().size() == 10 && !panel.grid()->failed(); }));
}

TEST_F(PanelOnServer, WithoutTheProviderOnlyTheOwnSectionsAndMineWhenTheListsAreEmpty) {
  server.setState(QJsonObject{{"chat.gifs_enabled", false}});
  panel.open();
  ASSERT_TRUE(waitUntil([&] { return session->container->read(stickersProvider).loaded; }));
  ASSERT_TRUE(waitUntil([&] {
    for (const QJsonObject& r : tarn::chat::test::loggedRequests(server, "GET"))
      if (r.value("path").toString() == "/api/v1/chat/gifs") return true;
    return false;
  }));
  // Its answer taken, not only asked for: a panel without the provider looks the same before it.
  ASSERT_TRUE(waitUntil([] { return platform::requestsInFlight() == 0; }));
  EXPECT_FALSE(panel.hasProvider());
  EXPECT_EQ(panel.tab(), "stickers");
  EXPECT_EQ(panel.section(), "mine");
  EXPECT_EQ(panel.body(), "grid");
  EXPECT_FALSE(panel.showFooter());
  QStringList names;
  for (const QVariant& s : panel.sections()) names.append(s.toMap().value("name").toString());
  EXPECT_EQ(names, (QStringList{"favourites", "recent", "mine"}));
  ASSERT_EQ(panel.cells()->stickers().size(), 1);
  EXPECT_EQ(panel.cells()->stickers().at(0).key, "sticker-create");
  panel.chooseSection("favourites");
  EXPECT_EQ(panel.body(), "empty");
  EXPECT_EQ(panel.emptyKey(), "app.msg3g.empty_favourites");
  panel.chooseSection("giphy");  // not offered
  EXPECT_EQ(panel.section(), "favourites");
  EXPECT_TRUE(providerRequests().isEmpty());
}

TEST_F(PanelOnServer, AProviderStickerHeldBecomesAFavouriteAndAPictureBecomesAnOwnSticker) {
  panel.open();
  ASSERT_TRUE(waitUntil([&] { return panel.hasProvider() && !panel.grid()->items().isEmpty(); }));
  panel.chooseTab("stickers");
  EXPECT_EQ(panel.section(), "giphy");  // both lists empty: the provider's stickers
  ASSERT_TRUE(waitUntil([&] { return panel.body() == "giphy" && panel.grid()->items().size() == 24; }));
  EXPECT_TRUE(panel.grid()->items().first().sticker);
  QStringList toasts;
  QObject::connect(&panel, &StickerPanelState::toast, [&](const QString& key) { toasts.append(key); });
  const QString held = panel.grid()->items().first().id;
  panel.library()->holdGif(held);
  ASSERT_TRUE(waitUntil([&] { return toasts == QStringList{"app.msg3g.fav_added"}; }));
  ASSERT_EQ(session->container->read(stickersProvider).favourites.size(), 1);
  panel.chooseSection("favourites");
  ASSERT_EQ(panel.cells()->stickers().size(), 1);
  EXPECT_EQ(panel.cells()->stickers().at(0).key, "sticker-item-giphy-" + held);
  EXPECT_TRUE(panel.cells()->stickers().at(0).favourite);

  // A photo becomes an own sticker, listed under mine with the server's picture.
  QTemporaryDir dir;
  QImage photo(900, 600, QImage::Format_RGB32);
  photo.fill(Qt::darkCyan);
  const QString file = dir.filePath("photo.jpg");
  ASSERT_TRUE(photo.save(file, "JPG"));
  panel.library()->createSticker({QUrl::fromLocalFile(file)});
  ASSERT_TRUE(waitUntil([&] { return session->container->read(stickersProvider).mine.size() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return panel.section() == "mine"; }));
  const MySticker made = session->container->read(stickersProvider).mine.first();
  EXPECT_EQ(made.gif.provider, "velk");
  EXPECT_EQ(made.gif.width, 512);
  ASSERT_EQ(panel.cells()->stickers().size(), 2);
  const QString cell = "sticker-item-velk-" + made.id;
  EXPECT_EQ(panel.cells()->stickers().at(1).key, cell);
  ASSERT_TRUE(waitUntil([&] { return panel.cells()->stickers().at(1).source.startsWith("data:image/png;base64,"); }));
  QJsonObject upload;
  for (const QJsonObject& r : tarn::chat::test::loggedRequests(server, "POST"))
    if (r.value("path").toString() == "/api/v1/chat/stickers/mine") upload = r;
  const QJsonObject headers = upload.value("headers").toObject();
  QString type;
  for (auto it = headers.begin(); it != headers.end(); ++it)
    if (it.key().toLower() == "content-type") type = it.value().toString();
  EXPECT_EQ(type, "application/octet-stream");

  // A file that is not a picture makes nothing.
  const QString text = dir.filePath("notes.txt");
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("plain words");
  f.close();
  panel.library()->createSticker({QUrl::fromLocalFile(text)});
  ASSERT_TRUE(waitUntil([&] { return toasts.contains("app.msg3g.create_failed"); }));

  // The own sticker's menu: deleted with its version.
  QString menuFor;
  QObject::connect(panel.library(), &StickerLibrary::ownMenuRequested,
                   [&](const QString& key, const QString&) { menuFor = key; });
  panel.library()->holdSticker(cell);
  EXPECT_EQ(menuFor, cell);
  panel.library()->ownMenuChoice(cell, "delete");
  ASSERT_TRUE(waitUntil([&] { return toasts.contains("app.msg3g.deleted"); }));
  EXPECT_TRUE(session->container->read(stickersProvider).mine.isEmpty());
  EXPECT_EQ(panel.cells()->stickers().size(), 1);
  bool sawIfMatch = false;
  for (const QJsonObject& r : tarn::chat::test::loggedRequests(server, "DELETE"))
    if (r.value("path").toString() == "/api/v1/chat/stickers/mine/" + made.id) {
      const QJsonObject h = r.value("headers").toObject();
      for (auto it = h.begin(); it != h.end(); ++it)
        if (it.key().toLower() == "if-match") sawIfMatch = it.value().toString() == "\"v1\"";
    }
  EXPECT_TRUE(sawIfMatch);
}

}  // namespace
