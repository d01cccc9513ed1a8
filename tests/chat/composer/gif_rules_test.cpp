// The GIF provider's replies and requests, the box of a GIF in a message, where its pictures may
// come from, the section a sticker panel shows, the recent list after a send, and own stickers
// made from pictures.
#include "app/chat/composer/gif_search.h"
#include "app/chat/composer/sticker_collection.h"
#include "app/chat/composer/sticker_maker.h"
#include "app/chat/composer/sticker_panel.h"
#include "app/chat/message/gif_view.h"

#include <QtCore/QBuffer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

using namespace tarn::chat;

namespace {

// The result is an object whatever the text holds: an array or broken JSON becomes an empty
// object. Tests that need an array at the top therefore pass a QJsonArray directly.
QJsonValue json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// The least an item needs to be kept: an id and a fixed_width picture with address and size. The
// sizes are JSON values rather than numbers so that a test can pass a string or a useless value.
QJsonObject element(const QString& id, const QJsonValue& width = 200, const QJsonValue& height = 150) {
  return QJsonObject{
      {"id", id},
      {"images",
       QJsonObject{{"fixed_width",
                    QJsonObject{{"url", "https://media.giphy.com/" + id}, {"width", width}, {"height", height}}}}}};
}

// The next offset is offset plus count, as long as that stays below a given total. 48 + 24 = 72
// reaches a total of 72 and ends the paging, while without a total 72 is the next offset. Numbers
// sent as strings count too: "24" + "24" gives 48, below 100. A count of 0, a fractional count or
// no pagination object ends it. `data` is empty in every case, so the count decides and not the
// items received.
TEST(GifReply, PagingEndsAtTheTotalOrWhenAPageIsEmpty) {
  struct Case {
    const char* reply;
    std::optional<int> next;
  };
  const Case cases[] = {
      {R"({"data": [], "pagination": {"offset": 48, "count": 24, "total_count": 72}})", std::nullopt},
      {R"({"data": [], "pagination": {"offset": 48, "count": 24}})", 72},
      {R"({"data": [], "pagination": {"offset": "24", "count": "24", "total_count": "100"}})", 48},
      {R"({"data": [], "pagination": {"offset": 0, "count": 0, "total_count": 100}})", std::nullopt},
      {R"({"data": [], "pagination": {"offset": 0, "count": 24.5}})", std::nullopt},
      {R"({"data": []})", std::nullopt},
      {R"({"data": [], "pagination": []})", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseGifSearchReply(json(c.reply), false).nextOffset, c.next) << c.reply;
  // An array where the reply object should be gives an empty page without a next offset.
  EXPECT_TRUE(parseGifSearchReply(QJsonArray{1, 2}, false).items.isEmpty());
  EXPECT_FALSE(parseGifSearchReply(QJsonArray{1, 2}, false).nextOffset);
}

TEST(GifReply, ItemsWithoutAnIdOrAUsableFixedWidthAreSkipped) {
  QJsonObject full = element("a");
  QJsonObject images = full.value("images").toObject();
  images.insert("fixed_width_small", QJsonObject{{"url", "https://media.giphy.com/a-small"}});
  // Present but empty, to show that an empty address is treated like a missing one.
  images.insert("fixed_width_still", QJsonObject{{"url", ""}});
  full.insert("images", images);
  full.insert("title", "  Hello  ");
  full.insert("analytics", QJsonObject{{"onsent", QJsonObject{{"url", "https://x.example/sent"}}}});
  QJsonObject noImages{{"id", "b"}};
  QJsonObject numericId = element("c");
  numericId.insert("id", 7);
  // Of these seven only "a" and "e" survive. The others lack pictures, have a number as id, a
  // width of 0, a width that is no number, or are no object at all. The sizes "120" and "90" are
  // strings and still count.
  const QJsonArray data{full, noImages, numericId, element("d", 0, 10), element("e", "120", "90"), element("f", "wide"),
                        3};
  const GifPage page = parseGifSearchReply(QJsonObject{{"data", data}}, true);
  ASSERT_EQ(page.items.size(), 2);
  const GifItem& a = page.items.at(0);
  EXPECT_EQ(a.id, "a");
  EXPECT_EQ(a.title, "Hello");
  EXPECT_EQ(a.previewUrl, "https://media.giphy.com/a-small");
  EXPECT_FALSE(a.stillUrl);  // an empty still is none
  EXPECT_EQ(a.onsentUrl, "https://x.example/sent");
  EXPECT_TRUE(a.sticker);
  const GifItem& e = page.items.at(1);
  EXPECT_EQ(e.id, "e");
  EXPECT_EQ(e.width, 120);
  EXPECT_EQ(e.previewUrl, e.url);  // no small picture: the picture itself
  EXPECT_EQ(e.title, "");
  // The message carries the fixed_width address, not the small picture used as preview.
  const ChatGif gif = toChatGif(a);
  EXPECT_EQ(gif.provider, "giphy");
  EXPECT_EQ(gif.url, "https://media.giphy.com/a");
  EXPECT_EQ(gif.sticker, true);
  EXPECT_EQ(gif.title, "Hello");
}

// An empty search text selects the trending path and a text the search path; `q` and `lang` are
// sent with a text only. The expected queries are lists of pairs, so a changed order fails as much
// as a changed value.
TEST(GifRequest, PathAndQueryInTheProvidersOrder) {
  GifProviderSettings s;
  s.apiKey = "k";
  s.rating = "pg";
  EXPECT_EQ(gifSearchPath(GifKind::gifs, {}), "gifs/trending");
  EXPECT_EQ(gifSearchPath(GifKind::stickers, "cat"), "stickers/search");
  using Q = QList<std::pair<QString, QString>>;
  EXPECT_EQ(
      gifSearchQuery(s, {}, 24),
      (Q{{"api_key", "k"}, {"limit", "24"}, {"offset", "24"}, {"rating", "pg"}, {"bundle", "messaging_non_clips"}}));
  EXPECT_EQ(gifSearchQuery(s, "cat", 0), (Q{{"api_key", "k"},
                                            {"q", "cat"},
                                            {"limit", "24"},
                                            {"offset", "0"},
                                            {"rating", "pg"},
                                            {"lang", "en"},
                                            {"bundle", "messaging_non_clips"}}));
}

// A missing key is refused just like an empty one, and so is a reply that is not an object.
TEST(GifSettings, OnlyAnEnabledProviderWithAKeyCounts) {
  EXPECT_TRUE(usableGifSettings(json(R"({"enabled": true, "provider": "giphy", "rating": "g", "api_key": "k"})")));
  EXPECT_FALSE(usableGifSettings(json(R"({"enabled": false, "provider": "giphy", "rating": "g", "api_key": "k"})")));
  EXPECT_FALSE(usableGifSettings(json(R"({"enabled": true, "provider": "giphy", "rating": "g", "api_key": ""})")));
  EXPECT_FALSE(usableGifSettings(json(R"({"enabled": true, "provider": "giphy", "rating": "g"})")));
  EXPECT_FALSE(usableGifSettings(QJsonArray{}));
}

// A GIF fills a width of 240 unless its height would pass 260. 480x270 gives 240 by 240 * 270 /
// 480 = 135. 200x600 would be 720 high, so the height becomes 260 and the width 260 * 200 / 600 =
// 86.67. Stickers fit in 160 by 160, so 100x400 becomes 40 by 160. A side of 0 has no ratio and
// gives a square, 240 for a GIF and 160 for a sticker.
TEST(GifBubble, SizedFromItsAspectRatioWithinItsBounds) {
  struct Case {
    qint64 width, height;
    bool sticker;
    double w, h;
  };
  const Case cases[] = {{480, 270, false, 240, 135}, {200, 600, false, 260.0 / 3, 260}, {512, 512, true, 160, 160},
                        {0, 270, false, 240, 240},   {300, 0, true, 160, 160},          {100, 400, true, 40, 160}};
  for (const Case& c : cases) {
    ChatGif gif;
    gif.width = c.width;
    gif.height = c.height;
    gif.sticker = c.sticker;
    const QSizeF size = gifBubbleSize(gif);
    EXPECT_NEAR(size.width(), c.w, 0.01) << c.width << "x" << c.height;
    EXPECT_NEAR(size.height(), c.h, 0.01) << c.width << "x" << c.height;
  }
}

TEST(GifBubble, PicturesComeOnlyFromTheProvidersHosts) {
  const QSet<QString> publicHosts = gifPictureHosts("https://api.giphy.com/v1");
  EXPECT_TRUE(publicHosts.contains("media2.giphy.com"));
  const QSet<QString> standIn = gifPictureHosts("http://127.0.0.1:8080/_gifs/v1");
  // The set holds the bare host, without scheme, port or path.
  EXPECT_EQ(standIn, QSet<QString>{"127.0.0.1"});
  struct Case {
    const char* url;
    const QSet<QString>* hosts;
    bool allowed;
  };
  const Case cases[] = {
      {"https://media2.giphy.com/a.gif", &publicHosts, true},
      {"http://media2.giphy.com/a.gif", &publicHosts, false},
      {"https://media2.giphy.com:8443/a.gif", &publicHosts, false},
      {"https://user@media2.giphy.com/a.gif", &publicHosts, false},
      {"https://evil.example/a.gif", &publicHosts, false},
      {"https://media2.giphy.com.evil.example/a.gif", &publicHosts, false},
      {"http://127.0.0.1:8080/_gifs/media/g-1.gif", &standIn, true},
      {"http://127.0.0.1:8080/_gifs/media/g-1.gif", &publicHosts, false},
      {"file:///etc/passwd", &standIn, false},
      {"", &publicHosts, false},
  };
  for (const Case& c : cases) EXPECT_EQ(gifPictureUrl(c.url, *c.hosts).has_value(), c.allowed) << c.url;
}

// gifView() looks the picture up in `images` under the key made from its address. No entry or an
// empty one means loading, the word "failed" means unavailable, and anything else here is the data
// URL to show.
TEST(GifBubble, AProvidersGifShowsOnlyTheBytesTheAppFetched) {
  const QSet<QString> hosts = gifPictureHosts("https://api.giphy.com/v1");
  ChatGif gif;
  gif.id = "g-1";
  gif.provider = "giphy";
  gif.url = "https://media2.giphy.com/a.gif";
  gif.stillUrl = "https://media2.giphy.com/a_s.gif";
  const QString key = gifImageKey("https://media2.giphy.com/a.gif");
  const QString data = "data:image/gif;base64,R0lG";
  const struct {
    const char* name;
    QHash<QString, QString> images;
    QString source;
    bool loading, unavailable;
  } cases[] = {
      {"not fetched yet", {}, "", true, false},
      {"being fetched", {{key, ""}}, "", true, false},
      {"fetched", {{key, data}}, data, false, false},
      {"failed", {{key, "failed"}}, "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QVariantMap view = gifView(gif, hosts, c.images);
    EXPECT_EQ(view.value("source").toString(), c.source);  // never the address itself
    EXPECT_EQ(view.value("loading").toBool(), c.loading);
    EXPECT_EQ(view.value("unavailable").toBool(), c.unavailable);
    EXPECT_TRUE(view.value("animated").toBool());
    // The GIF does have a still address, but no bytes for it are in `images`, and the view does
    // not hand out the address instead.
    EXPECT_EQ(view.value("still").toString(), "");
  }
  gif.url = "https://evil.example/a.gif";
  // With no entry in `images` an allowed host would give "loading"; a host outside the set is
  // unavailable at once, since its picture will not be fetched.
  EXPECT_TRUE(gifView(gif, hosts, {}).value("unavailable").toBool());
}

// A sticker of this provider is looked up by its id, so it needs neither an address nor a set of
// hosts.
TEST(GifBubble, AServerStickerShowsItsBytesOrTheUnavailableBox) {
  ChatGif sticker;
  sticker.id = "st-1";
  sticker.provider = "velk";
  sticker.width = 512;
  sticker.height = 512;
  sticker.sticker = true;
  QHash<QString, QString> images;
  QVariantMap view = gifView(sticker, {}, images);
  EXPECT_EQ(view.value("key"), "chat-gif-st-1");
  EXPECT_TRUE(view.value("loading").toBool());
  images.insert(stickerImageKey("st-1"), "failed");
  view = gifView(sticker, {}, images);
  EXPECT_TRUE(view.value("unavailable").toBool());
  // The failed box keeps the size of the picture it stands for, 512x512 brought down to 160, so
  // the message does not change its height.
  EXPECT_EQ(view.value("width").toDouble(), 160);
  EXPECT_EQ(view.value("height").toDouble(), 160);
  images.insert(stickerImageKey("st-1"), "data:image/png;base64,AA==");
  view = gifView(sticker, {}, images);
  EXPECT_EQ(view.value("source"), "data:image/png;base64,AA==");
  EXPECT_FALSE(view.value("unavailable").toBool());
  EXPECT_EQ(imageDataUrl("not a picture"), "");
  // The leading signature is enough to tell the type: the ten zero bytes after it do not make a
  // complete picture.
  EXPECT_TRUE(imageDataUrl(QByteArray("GIF89a", 6) + QByteArray(10, 0)).startsWith("data:image/gif;base64,"));
}

// Without a choice the order is favourites, recent, the provider's stickers, then mine, passing
// over empty lists and a missing provider. A section already chosen stays even when its list is
// empty; only the provider's section is given up when there is no provider.
TEST(StickerPanelRules, TheSectionShownWhenNoneIsChosen) {
  using S = tarn::types::StickerSection;
  StickersState none;
  StickersState withRecent;
  withRecent.recent.append(StickerRef{});
  // Copied from `withRecent`, so both lists are filled and the test can show that favourites come
  // before recent.
  StickersState withFavourites = withRecent;
  withFavourites.favourites.append(StickerRef{});
  EXPECT_EQ(defaultStickerSection(std::nullopt, none, false), S::mine);
  EXPECT_EQ(defaultStickerSection(std::nullopt, none, true), S::giphy);
  EXPECT_EQ(defaultStickerSection(std::nullopt, withRecent, true), S::recent);
  EXPECT_EQ(defaultStickerSection(std::nullopt, withFavourites, false), S::favourites);
  EXPECT_EQ(defaultStickerSection(S::giphy, none, false), S::mine);  // no provider: its section goes
  EXPECT_EQ(defaultStickerSection(S::giphy, withFavourites, true), S::giphy);
  EXPECT_EQ(defaultStickerSection(S::recent, none, false), S::recent);
}

TEST(StickerRecent, ASentStickerGoesFirstOnceAndTheListStaysShort) {
  auto sticker = [](const QString& id, bool isSticker = true) {
    ChatGif g;
    g.id = id;
    g.provider = "giphy";
    g.sticker = isSticker;
    return g;
  };
  QList<StickerRef> recent;
  for (int i = 0; i < 30; ++i) {
    StickerRef r;
    r.id = QStringLiteral("r%1").arg(i);
    r.gif = sticker(QString::number(i));
    // A version other than the default, so that the check below can tell a moved entry from a
    // newly made one.
    r.version = 3;
    recent.append(r);
  }
  const QDateTime now = QDateTime::fromString("2026-03-01T10:00:00Z", Qt::ISODate);
  // The sticker is matched by its GIF, not by the entry's id. "5" is already in the list, so r5
  // moves to the front with its id and version kept and only its time renewed; the length stays
  // 30.
  const QList<StickerRef> again = recentAfterSending(recent, sticker("5"), now);
  ASSERT_EQ(again.size(), 30);
  EXPECT_EQ(again.first().id, "r5");
  EXPECT_EQ(again.first().version, 3);
  EXPECT_EQ(again.first().lastSentAt, tarn::chat::ChatTime::fromDateTime(now));
  EXPECT_EQ(again.at(1).id, "r0");
  const QList<StickerRef> fresh = recentAfterSending(recent, sticker("new"), now);
  ASSERT_EQ(fresh.size(), 30);
  // A sticker not yet in the list gets a local id made of provider and GIF id. It would be the
  // 31st entry, so the oldest, r29, drops out and r28 becomes the last.
  EXPECT_EQ(fresh.first().id, "local:giphy:new");
  EXPECT_EQ(fresh.last().id, "r28");
  EXPECT_EQ(recentAfterSending(recent, sticker("gif", false), now), recent);  // plain GIFs are not kept
}

// Gives a test the bytes of a picture file in the named format without touching the disk.
QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.write(image);
  return bytes;
}

TEST(StickerMaker, TheCentredSquareAsAPngOfAtMost512) {
  QImage photo(300, 800, QImage::Format_RGB32);
  photo.fill(Qt::blue);
  // For 300x800 the square starts at (800 - 300) / 2 = 250. The painter is a temporary and ends
  // with this statement, so the drawing is complete before the photo is encoded.
  QPainter(&photo).fillRect(0, 250, 300, 300, Qt::red);  // the centred square
  const std::optional<QByteArray> png = makeStickerPng(encoded(photo, "jpg"));
  ASSERT_TRUE(png);
  EXPECT_TRUE(png->startsWith("\x89PNG"));
  const QImage back = QImage::fromData(*png, "PNG");
  // 300 is below the 512 limit and stays as it is: a small picture is not enlarged.
  EXPECT_EQ(back.size(), QSize(300, 300));
  // The source went through JPEG, which is lossy, so the colour is checked within bounds and not
  // exactly.
  EXPECT_GT(qRed(back.pixel(150, 150)), 200);
  EXPECT_LT(qBlue(back.pixel(150, 150)), 60);
  EXPECT_FALSE(makeStickerPng("not a picture"));
}

TEST(StickerMaker, TooLargeShrinksByAFifthUntilItFitsOrGivesUpAt96) {
  // Each side is 0.8 times the one before, rounded: 512 gives 409.6, so 410, then 328. The list
  // ends with the first side below 96, so 107 is still followed by 86. A picture that starts below
  // 96 gets a single try at its own size.
  EXPECT_EQ(stickerSides(512), (QList<int>{512, 410, 328, 262, 210, 168, 134, 107, 86}));
  EXPECT_EQ(stickerSides(90), QList<int>{90});
  QImage big(4000, 3000, QImage::Format_RGB32);
  big.fill(Qt::green);
  const QByteArray source = encoded(big, "png");
  QList<int> tried;
  // Stands in for the PNG encoder and notes the width of each square it is given. Its answer is
  // always one byte over the limit, so every size is tried and none accepted.
  const auto tooLarge = [&](const QImage& square) {
    tried.append(square.width());
    return QByteArray(kStickerPngMax + 1, 'x');
  };
  EXPECT_FALSE(makeStickerPng(source, tooLarge));
  EXPECT_EQ(tried, stickerSides(512));
  tried.clear();
  // 512 and 410 come out one byte too large and 328 exactly at the limit. That is accepted, so the
  // limit itself is allowed and no smaller size is tried.
  const auto exactlyTheLimitAt328 = [&](const QImage& square) {
    tried.append(square.width());
    return QByteArray(square.width() == 328 ? kStickerPngMax : kStickerPngMax + 1, 'x');
  };
  EXPECT_EQ(makeStickerPng(source, exactlyTheLimitAt328)->size(), kStickerPngMax);
  EXPECT_EQ(tried, (QList<int>{512, 410, 328}));
  tried.clear();
  QImage small(90, 90, QImage::Format_RGB32);
  small.fill(Qt::gray);
  EXPECT_FALSE(makeStickerPng(encoded(small, "png"), tooLarge));
  EXPECT_EQ(tried, QList<int>{90});
}

}  // namespace
