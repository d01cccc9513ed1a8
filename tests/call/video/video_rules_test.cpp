// The rules of a call's video views as tables: internal numbers, the participants that get a
// tile, the minimised card's video, whether video is offered, the grid's layout, rows and places, the tile under the
// preview and what it keeps clear, and tile labels.
#include "app/callscreen/video/video_rules.h"
#include "app/callscreen/video/screen_share.h"
#include "app/platform/portal/screen_cast.h"

#include "tests/host/xvfb_display.h"

#include <QtCore/QProcess>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

using namespace tarn::call;
using namespace tarn::call::video;

namespace {

VideoParticipant part(const char* id, bool presenting = false) {
  return VideoParticipant{QString::fromLatin1(id), nullptr, presenting};
}

QStringList idsOf(const QList<VideoParticipant>& list) {
  QStringList out;
  for (const auto& p : list) out << p.participantId;
  return out;
}

TEST(VideoRules, InternalNumbers) {
  const QList<Colleague> colleagues{{QStringLiteral("1234567"), QStringLiteral("+49 170 1")},
                                    {QStringLiteral("77"), QStringLiteral("0170 55")}};
  const struct {
    const char* number;
    bool internal;
  } cases[] = {
      {"sip:1234@pbx.example", true},  // the URI's user part
      {" 12-34 ", true},               // blanks and dashes go
      {"(200).1", true},
      {"+4930123", false},  // international
      {"7654321", false},   // seven digits, no colleague's extension
      {"1234567", true},    // a colleague's extension
      {"017055", false},    // a colleague's mobile, even when short
      {"12a4", false},
      {"", false},
      {"sip:", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isInternalNumber(QString::fromLatin1(c.number), colleagues), c.internal) << c.number;
  EXPECT_EQ(dialTargetDigits(QStringLiteral(" sip:12 34@host ")), QStringLiteral("1234"));
}

TEST(VideoRules, ParticipantsAndRoomMembers) {
  VideoRoster roster;
  ConferenceRoom room;
  room.self = {QStringLiteral("me")};
  room.members = {{QStringLiteral("me")}, {QStringLiteral("b")}};
  // Without a room: the roster's participants as they are.
  roster.participants = {part("a"), part("b")};
  EXPECT_EQ(idsOf(remoteVideoParticipants(roster, std::nullopt)), (QStringList{"a", "b"}));
  // A two-party room without media participants gives no tiles.
  roster.participants.clear();
  EXPECT_TRUE(remoteVideoParticipants(roster, room).isEmpty());
  // Two other members: both get a tile, without stream.
  room.members << RoomMember{QStringLiteral("c")};
  const auto both = remoteVideoParticipants(roster, room);
  EXPECT_EQ(idsOf(both), (QStringList{"b", "c"}));
  EXPECT_EQ(both[0].stream, nullptr);
  // Media participants first, then the members not yet among them.
  roster.participants = {part("c", true)};
  EXPECT_EQ(idsOf(remoteVideoParticipants(roster, room)), (QStringList{"c", "b"}));
}

TEST(VideoRules, TheMinimisedCardsVideoIsThePresenterElseTheSpeakerElseTheFirst) {
  const struct {
    const char* name;
    QList<VideoParticipant> participants;
    std::optional<QString> speaker;  // with a room whose own member is "me"; none: no room
    const char* shown;               // "" for none
  } cases[] = {
      {"no participant videos", {}, QStringLiteral("b"), ""},
      {"three, no presenter, no speaker", {part("a"), part("b"), part("c")}, std::nullopt, "a"},
      {"the presenter first", {part("a"), part("b"), part("c", true)}, QStringLiteral("b"), "c"},
      {"the current speaker", {part("a"), part("b"), part("c")}, QStringLiteral("b"), "b"},
      {"the user speaking is not shown", {part("a"), part("me")}, QStringLiteral("me"), "a"},
      {"a speaker without a video", {part("a"), part("b")}, QStringLiteral("z"), "a"},
  };
  for (const auto& c : cases) {
    std::optional<ConferenceRoom> room;
    if (c.speaker) {
      room.emplace();
      room->self = {QStringLiteral("me")};
      room->speaker = c.speaker;
    }
    const std::optional<VideoParticipant> shown = overlayMainVideo(c.participants, room);
    EXPECT_EQ(shown ? shown->participantId : QString(), QString::fromLatin1(c.shown)) << c.name;
  }
}

TEST(VideoRules, VideoIsOfferedFor) {
  CallInfo call;
  call.remoteNumber = QStringLiteral("+4930123");
  VideoRoster roster;
  VideoOffer offer;
  EXPECT_FALSE(callVideoPossible(call, roster, offer));
  offer.inConference = true;
  EXPECT_TRUE(callVideoPossible(call, roster, offer));
  offer = {};
  call.remoteVideo = true;
  EXPECT_TRUE(callVideoPossible(call, roster, offer));
  call.remoteVideo = false;
  call.remoteScreenSharing = true;
  EXPECT_TRUE(callVideoPossible(call, roster, offer));
  call.remoteScreenSharing = false;
  roster.participants = {part("a")};
  EXPECT_TRUE(callVideoPossible(call, roster, offer));
  roster.participants.clear();
  call.remoteNumber = QStringLiteral("201");
  EXPECT_TRUE(callVideoPossible(call, roster, offer));
}

TEST(VideoRules, GridLayouts) {
  auto entries = [](int n, int presenter = -1) {
    QList<GridEntry> out;
    for (int i = 0; i < n; ++i) out << GridEntry{QStringLiteral("p%1").arg(i), i == presenter};
    return out;
  };
  const std::optional<QString> none;
  const struct {
    int count;
    int presenter;
    std::optional<QString> pinned;
    std::optional<QString> speaker;
    VideoGridMode mode;
    QString focus;
  } cases[] = {
      {0, -1, none, none, VideoGridMode::single, {}},
      {1, -1, QStringLiteral("p0"), none, VideoGridMode::single, {}},
      {2, -1, none, none, VideoGridMode::grid, {}},
      {4, -1, none, QStringLiteral("p2"), VideoGridMode::grid, {}},
      {3, 1, none, none, VideoGridMode::spotlight, QStringLiteral("p1")},
      {3, 1, QStringLiteral("p2"), none, VideoGridMode::spotlight, QStringLiteral("p2")},
      {3, -1, QStringLiteral("gone"), none, VideoGridMode::grid, {}},
      {5, -1, none, QStringLiteral("p3"), VideoGridMode::spotlight, QStringLiteral("p3")},
      {5, -1, none, QStringLiteral("gone"), VideoGridMode::spotlight, QStringLiteral("p0")},
  };
  for (const auto& c : cases) {
    const GridLayout g = chooseGridLayout(entries(c.count, c.presenter), c.pinned, c.speaker);
    EXPECT_EQ(g.mode, c.mode) << c.count << " " << videoGridModeName(g.mode).toStdString();
    EXPECT_EQ(g.focus, c.focus) << c.count;
    if (g.mode == VideoGridMode::spotlight) {
      EXPECT_EQ(g.others.size(), c.count - 1);
    }
  }
  EXPECT_EQ(gridRows(2, true), (QList<int>{2}));
  EXPECT_EQ(gridRows(2, false), (QList<int>{1, 1}));
  EXPECT_EQ(gridRows(3, true), (QList<int>{3}));
  EXPECT_EQ(gridRows(3, false), (QList<int>{2, 1}));
  EXPECT_EQ(gridRows(4, true), (QList<int>{2, 2}));
}

TEST(VideoRules, TilePlacesAndTheTileUnderThePreview) {
  QList<GridEntry> three{{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}};
  // Portrait, three: a row of two and one below; the preview at the bottom left covers "c".
  GridPlan plan = planGrid(three, std::nullopt, std::nullopt, 400, 800, PreviewCorner::bottomLeft, true);
  ASSERT_EQ(plan.tiles.size(), 3);
  EXPECT_EQ(plan.underPreview, QStringLiteral("c"));
  EXPECT_EQ(plan.tiles[0].rect, QRectF(1, 1, 198, 398));
  EXPECT_EQ(plan.tiles[2].rect, QRectF(1, 401, 398, 398));
  const struct {
    PreviewCorner corner;
    const char* under;
  } corners[] = {{PreviewCorner::topLeft, "a"}, {PreviewCorner::topRight, "b"}, {PreviewCorner::bottomRight, "c"}};
  for (const auto& c : corners)
    EXPECT_EQ(planGrid(three, std::nullopt, std::nullopt, 400, 800, c.corner, true).underPreview,
              QString::fromLatin1(c.under));
  EXPECT_EQ(planGrid(three, std::nullopt, std::nullopt, 400, 800, PreviewCorner::topLeft, false).underPreview,
            QString());

  // A pin makes a spotlight: the focus fills what the strip leaves, the strip at the right.
  plan = planGrid(three, QStringLiteral("b"), std::nullopt, 1000, 600, PreviewCorner::bottomRight, true);
  EXPECT_EQ(plan.layout.mode, VideoGridMode::spotlight);
  EXPECT_EQ(plan.underPreview, QStringLiteral("b"));
  EXPECT_DOUBLE_EQ(plan.extraRight, 134.4);
  EXPECT_EQ(plan.tiles[1].rect, QRectF(0, 0, 1000 - 134.4, 600));
  EXPECT_TRUE(plan.tiles[1].focus);
  EXPECT_DOUBLE_EQ(plan.tiles[0].rect.width(), 130.4);
  EXPECT_DOUBLE_EQ(plan.tiles[0].rect.height(), 130.4 * 3 / 4);
  // In portrait the strip is a row at the bottom.
  plan = planGrid(three, QStringLiteral("b"), std::nullopt, 400, 800, PreviewCorner::bottomRight, true);
  EXPECT_DOUBLE_EQ(plan.extraBottom, 96);
  EXPECT_EQ(plan.tiles[0].rect.y(), 800 - 96 + 2);
}

TEST(VideoRules, WhatATileKeepsClearOfThePreview) {
  const struct {
    double w, h;
    std::optional<PreviewCorner> corner;
    Reserve reserve;
  } cases[] = {
      {300, 200, PreviewCorner::bottomRight, {0, 0, 112, 0}},  // g 37,600 > v 15,000
      {300, 200, PreviewCorner::topLeft, {112, 0, 0, 0}},
      {120, 400, PreviewCorner::topRight, {0, 150, 0, 0}},  // tall and narrow: above
      {120, 400, PreviewCorner::bottomLeft, {0, 0, 0, 150}},
      {100, 100, PreviewCorner::bottomRight, {}},  // smaller than the preview
      {300, 200, std::nullopt, {}},
      {0, 200, PreviewCorner::bottomRight, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(previewAvoidance(c.w, c.h, c.corner, 112, 150), c.reserve) << c.w << "x" << c.h;
}

TEST(VideoRules, TileLabels) {
  RoomMember named{QStringLiteral("m"), QStringLiteral(" Ada "), QStringLiteral("201")};
  RoomMember numberOnly{QStringLiteral("m"), QStringLiteral("201"), QStringLiteral("201")};
  RoomMember nothing{QStringLiteral("m")};
  const QString n = QStringLiteral("Participant 3");
  EXPECT_EQ(tileLabel({&named, QStringLiteral("Fallback")}, n), QStringLiteral("Ada"));
  EXPECT_EQ(tileLabel({&numberOnly, QStringLiteral("Fallback")}, n), QStringLiteral("Fallback"));
  EXPECT_EQ(tileLabel({&numberOnly, {}}, n), QStringLiteral("201"));
  EXPECT_EQ(tileLabel({&nothing, {}}, n), n);
  EXPECT_EQ(tileLabel({}, n), n);
}

// On a Wayland session only the portal sees the screen; a plain X11 session captures the
// display (and its windows) itself; without X11 the portal is the only road.
TEST(ScreenShareRoads, WaylandTakesThePortalX11TheDisplay) {
  struct Case {
    bool portal, wayland, x11;
    ScreenShareRoad road;
  };
  for (const Case& c :
       {Case{true, true, true, ScreenShareRoad::portal}, Case{true, true, false, ScreenShareRoad::portal},
        Case{false, true, true, ScreenShareRoad::none}, Case{true, false, true, ScreenShareRoad::x11},
        Case{false, false, true, ScreenShareRoad::x11}, Case{true, false, false, ScreenShareRoad::portal},
        Case{false, false, false, ScreenShareRoad::none}})
    EXPECT_EQ(chooseScreenShareRoad(c.portal, c.wayland, c.x11), c.road) << c.portal << c.wayland << c.x11;
  // Only the X11 road lists a source of the app's chooser: the whole display.
  EXPECT_TRUE(screenShareSources(ScreenShareRoad::portal).isEmpty());
  EXPECT_TRUE(screenShareSources(ScreenShareRoad::none).isEmpty());
  ASSERT_FALSE(screenShareSources(ScreenShareRoad::x11).isEmpty());
  EXPECT_EQ(engineSourceId(screenShareSources(ScreenShareRoad::x11).front().id), std::nullopt);
  EXPECT_EQ(engineSourceId(QStringLiteral("0x2a00007")), QStringLiteral("0x2a00007"));
}

// The portal is asked to draw the pointer into the picture (as the X11 capture does) only when
// it offers that mode; otherwise nothing is asked and its default holds.
TEST(ScreenShareRoads, ThePortalDrawsThePointerInWhereItOffersTo) {
  namespace portal = tarn::platform::portal;
  const struct {
    uint available;
    std::optional<uint> asked;
  } cases[] = {{0, std::nullopt},
               {portal::kCursorHidden, std::nullopt},
               {portal::kCursorMetadata, std::nullopt},
               {portal::kCursorEmbedded, portal::kCursorEmbedded},
               {portal::kCursorHidden | portal::kCursorEmbedded | portal::kCursorMetadata, portal::kCursorEmbedded}};
  for (const auto& c : cases) EXPECT_EQ(portal::cursorModeToAsk(c.available), c.asked) << c.available;
}

// The chooser's windows on a private Xvfb display: without a window manager the shown, titled
// top-level windows (a UTF-8 title before the plain one); with one, its client list.
TEST(ScreenShareRoads, TheDesktopsWindowsAreListedByTitle) {
  QProcess xvfb;
  const QString display = tarn::test::startXvfb(xvfb);
  if (display.isEmpty()) GTEST_SKIP() << "no Xvfb";
  EXPECT_TRUE(x11WindowSources(QByteArrayLiteral(":987654")).isEmpty());  // no such display

  xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const auto intern = [c](const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r->atom;
    free(r);
    return a;
  };
  const auto window = [&](const QByteArray& plain, const QByteArray& utf8, bool shown) {
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 100, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    if (!plain.isEmpty())
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, plain.size(),
                          plain.constData());
    if (!utf8.isEmpty())
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern("_NET_WM_NAME"), intern("UTF8_STRING"), 8, utf8.size(),
                          utf8.constData());
    if (shown) xcb_map_window(c, w);
    return w;
  };
  const xcb_window_t notes = window("notes", QStringLiteral("Notizen \u2013 geteilt").toUtf8(), true);
  const xcb_window_t plain = window("Terminal", {}, true);
  window({}, {}, true);  // no title: not offered
  const xcb_window_t hidden = window("Hidden", {}, false);
  xcb_flush(c);
  const auto id = [](xcb_window_t w) { return QStringLiteral("0x") + QString::number(w, 16); };
  const auto listed = [&] { return x11WindowSources(display.toLatin1()); };
  EXPECT_EQ(listed(), (QList<ScreenShareSource>{{id(notes), QStringLiteral("Notizen \u2013 geteilt"), true},
                                                {id(plain), QStringLiteral("Terminal"), true}}));
  EXPECT_EQ(engineSourceId(listed().front().id), id(notes));

  // A window manager's client list names the windows, in its order.
  const xcb_window_t clients[] = {hidden, notes};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, intern("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32, 2, clients);
  xcb_flush(c);
  EXPECT_EQ(listed(), (QList<ScreenShareSource>{{id(hidden), QStringLiteral("Hidden"), true},
                                                {id(notes), QStringLiteral("Notizen \u2013 geteilt"), true}}));
  xcb_disconnect(c);
}

}  // namespace
