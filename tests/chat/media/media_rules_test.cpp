// The rules of the chat media views, as tables: media kinds of file names and types, short
// lengths and sizes, made-up file names, the first link of a text, which messages the viewer
// pages through, map links, the live countdown, transcripts, the viewer's swipe, safe file
// names and the rows of the shared-media tabs.
#include "app/chat/media/attach_menu.h"
#include "app/chat/media/document_view.h"
#include "app/chat/media/location_links.h"
#include "app/chat/media/media_types.h"
#include "app/chat/media/media_viewer.h"
#include "app/chat/media/shared_media.h"
#include "app/chat/media/transcript.h"
#include "app/chat/room/room_rows.h"
#include "tests/support/picture_bytes.h"

#include <QtCore/QJsonObject>
#include <QtCore/QLocale>

#include <gtest/gtest.h>

using namespace tarn::chat;
using namespace tarn::chat::media;

namespace {

// Builds a message by the same JSON parsing the app uses, so each test starts from parsed fields
// and not hand-set ones. The seq is 1 for every message and the sender is always u-ann; a test
// that needs another seq, a deletion or a place sets it on the result afterwards.
ChatMessage message(const QString& id, const QString& body, const QJsonObject& attachment = {},
                    const QString& at = QStringLiteral("2026-11-03T10:00:00Z")) {
  QJsonObject o{{"id", id},
                {"room_id", "r"},
                {"seq", 1},
                {"sender_user_id", "u-ann"},
                {"body", body},
                {"created_at", at},
                {"mentions", QJsonArray()},
                {"reactions", QJsonArray()},
                {"reply_count", 0},
                {"version", 0}};
  // The key is left out for an empty object, so a message made without a file has no attachment at
  // all rather than a blank one.
  if (!attachment.isEmpty()) o.insert("attachment", attachment);
  return ChatMessage::fromJson(o);
}

// Makes the attachment object for message(). With no kind given, media_kind is missing from the
// JSON, and the code under test has to judge by content type or file name.
QJsonObject file(const QString& id, const QString& name, const QString& type, qint64 size, const QString& kind = {}) {
  QJsonObject a{{"id", id}, {"file_name", name}, {"content_type", type}, {"size_bytes", size}};
  if (!kind.isEmpty()) a.insert("media_kind", kind);
  return a;
}

// The extension is what follows the last dot, in lower case: archive.tar.GZ gives gz, and a name
// without a dot gives an empty string.
TEST(MediaKinds, ExtensionsImagesAndVideosByNameAndType) {
  EXPECT_EQ(fileExtension("archive.tar.GZ"), "gz");
  EXPECT_EQ(fileExtension("README"), "");
  struct Case {
    const char* name;
    const char* type;
    bool image;
    bool video;
  };
  // Either the name or the type can make an image: x.bin passes by its type in capitals, a.webp by
  // name with no type, scan.JPEG by name despite a general type. HEIC is refused even with an
  // image type. The video check sees the name alone, so clip.mkv is refused whatever its type
  // says.
  const Case cases[] = {{"photo.HEIC", "image/heic", false, false},
                        {"x.bin", "IMAGE/PNG", true, false},
                        {"a.webp", "", true, false},
                        {"clip.MOV", "", false, true},
                        {"clip.mkv", "video/x-matroska", false, false},
                        {"c.webm", "", false, true},
                        {"scan.JPEG", "application/octet-stream", true, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(isImageFile(c.name, c.type), c.image) << c.name;
    EXPECT_EQ(isVideoFileName(c.name), c.video) << c.name;
  }
}

TEST(MediaKinds, ClipDurationsAndShortSizes) {
  // Lengths are rounded to the nearest second before they are split: 59,600 ms becomes 60 s and so
  // 1:00, where cutting off would give 0:59. Negative lengths count as zero. Minutes run past 59
  // with no hours part: 3,725 s is 62 × 60 + 5.
  EXPECT_EQ(formatClipDuration(59'600), "1:00");
  EXPECT_EQ(formatClipDuration(0), "0:00");
  EXPECT_EQ(formatClipDuration(-5'000), "0:00");
  EXPECT_EQ(formatClipDuration(3'725'000), "62:05");
  const QLocale en(QLocale::English);
  // The steps are powers of 1024, and the unit is chosen before rounding: 1,048,575 bytes is one
  // short of a megabyte, so it stays in KB and rounds up to 1024 KB. Whole KB have no decimals, MB
  // have one: 5,767,168 / 1,048,576 = 5.5.
  const std::pair<qint64, const char*> sizes[] = {
      {1023, "1023 B"}, {1024, "1 KB"}, {1'048'575, "1024 KB"}, {1'048'576, "1.0 MB"}, {5'767'168, "5.5 MB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(formatFileSizeShort(bytes, en), text) << bytes;
  // The decimal mark comes from the locale passed in, not from the machine's own.
  EXPECT_EQ(formatFileSizeShort(5'767'168, QLocale(QLocale::German)), "5,5 MB");
}

TEST(MediaKinds, NamesMadeByDevicesAndLinksInText) {
  // A blank name counts as made up too, as do camera and screenshot prefixes, long runs of digits
  // and id-like names. A shared beginning is not enough: imgur-notes.txt below must stay a real
  // name.
  for (const char* generic : {"IMG_2041.jpg", "  ", "PXL_20240101.jpg", "Screenshot 2024.png", "20240101123.pdf",
                              "3f2a9c1e-1b2c-4d5e-8f90.bin", "voice-1700000000.m4a", "scaled_x.jpg"})
    EXPECT_TRUE(isGenericFileName(generic)) << generic;
  for (const char* named : {"report.pdf", "imgur-notes.txt", "photo of us.jpg", "Q3 plan.xlsx"})
    EXPECT_FALSE(isGenericFileName(named)) << named;
  // Closing brackets and full stops after a link belong to the sentence and are cut, while the
  // query string stays.
  EXPECT_EQ(firstLinkInText("see (https://example.org/a?b=1)."), "https://example.org/a?b=1");
  EXPECT_EQ(firstLinkInText("two http://a.example/x, https://b.example"), "http://a.example/x");
  EXPECT_EQ(firstLinkInText("no link here"), std::nullopt);
  // A double quote ends the link, so neither the quote nor what follows it gets into the address.
  EXPECT_EQ(firstLinkInText("<https://q.example/\"x>"), "https://q.example/");
}

TEST(MediaViewer, PagesThroughPhotosAndVideosOnly) {
  // This one has a proper image attachment and would be a page of the viewer; it is the deletion
  // time set below that must keep it out.
  QJsonObject deleted = file("a3", "gone.jpg", "image/jpeg", 10, "image");
  ChatMessage gone = message("m3", "", deleted);
  gone.deletedAt = ChatTime::parse(QStringLiteral("2026-11-03T11:00:00Z"));
  const QList<ChatMessage> messages{message("m1", " first ", file("a1", "a.png", "image/png", 10, "image")),
                                    message("m2", "", file("a2", "report.pdf", "application/pdf", 10)),
                                    gone,
                                    message("m4", "", file("a4", "clip.webm", "video/webm", 10, "video")),
                                    message("m5", "", file("a5", "old.gif", "image/gif", 10)),
                                    message("m6", "", file("a6", "voice.m4a", "audio/mp4", 10, "voice")),
                                    message("m7", "text only")};
  // Seven messages give three pages, m1, m4 and m5, in message order. The PDF, the deleted photo,
  // the voice message and the plain text drop out.
  const QList<GalleryItem> items = galleryItems(messages);
  ASSERT_EQ(items.size(), 3);
  // The caption is the message body with the spaces around it trimmed: " first " becomes "first".
  EXPECT_EQ(items[0], (GalleryItem{"m1", "a1", "image", "a.png", "first", 10}));
  EXPECT_EQ(items[1].kind, "video");
  EXPECT_EQ(items[2].messageId, "m5");  // no media kind, but an image by its type
  // The index counts pages of the gallery, not messages: m4 is the fourth message but the second
  // page. Callers must be ready for -1 when the message has no page.
  EXPECT_EQ(galleryIndexOf(items, "m4"), 1);
  EXPECT_EQ(galleryIndexOf(items, "m2"), -1);  // a PDF is no page of the viewer
  EXPECT_EQ(galleryIndexOf(items, "m3"), -1);  // deleted meanwhile
}

TEST(MediaViewer, SwipeClosesFarOrFastAndFades) {
  // The first number is the distance dragged, the second the speed; either one is enough, and the
  // direction does not matter. Both limits are exclusive: exactly 120 at exactly 900 still leaves
  // the viewer open, as the last check shows.
  EXPECT_FALSE(swipeCloses(100, 200));
  EXPECT_TRUE(swipeCloses(130, 0));
  EXPECT_TRUE(swipeCloses(-130, 0));
  EXPECT_TRUE(swipeCloses(50, 950));
  EXPECT_FALSE(swipeCloses(120, 900));
  // The values fit a loss of 0.2 for each 100 dragged, in either direction: 150 gives 1 - 0.3 =
  // 0.7. It stops at 0.4, so -900 gives the same as 300 and not a negative opacity.
  EXPECT_DOUBLE_EQ(swipeOpacity(150), 0.7);
  EXPECT_DOUBLE_EQ(swipeOpacity(300), 0.4);
  EXPECT_DOUBLE_EQ(swipeOpacity(-900), 0.4);
  EXPECT_DOUBLE_EQ(swipeOpacity(0), 1.0);
}

TEST(LocationLinks, PlaceAndDirectionsLinks) {
  // The label has outer spaces, an ampersand, an accent and a hash on purpose. Unencoded, the
  // ampersand would start a new query parameter and the hash would cut the rest off as a fragment.
  // The longitude has more digits than the six a link carries.
  ChatLocation at;
  at.lat = 48.85837;
  at.lon = 2.294481234;
  at.label = QStringLiteral("  Tour Eiffel & café #2 ");
  EXPECT_EQ(mapLinks(at).value(0),
            "https://maps.apple.com/?ll=48.858370,2.294481&q=Tour%20Eiffel%20%26%20caf%C3%A9%20%232");
  EXPECT_EQ(mapLinks(at).value(1),
            "https://www.openstreetmap.org/?mlat=48.858370&mlon=2.294481#map=17/48.858370/2.294481");
  EXPECT_EQ(directionsLinks(at),
            (QStringList{"https://maps.apple.com/?daddr=48.858370,2.294481&dirflg=d",
                         "https://www.google.com/maps/dir/?api=1&destination=48.858370%2C2.294481"}));
  // A label of spaces counts as no label, so the search text of the link falls back to the
  // coordinates, with their comma encoded.
  ChatLocation blank;
  blank.lat = -0.5;
  blank.lon = 8.0;
  blank.label = QStringLiteral("   ");
  EXPECT_EQ(displayLabel(blank), "");
  EXPECT_EQ(mapLinks(blank).value(0), "https://maps.apple.com/?ll=-0.500000,8.000000&q=-0.500000%2C8.000000");
  // This value rounds to zero at six decimals, and the minus sign must go with it, or the text
  // would read -0.000000.
  EXPECT_EQ(formatCoordinate(-0.0000001), "0.000000");
  EXPECT_EQ(formatCoordinate(12.3456789), "12.345679");
  // The text for the map's centre has five decimals, one fewer than the links, and is rounded:
  // 47.123456 becomes 47.12346.
  EXPECT_EQ(centreCoordinatesText(47.123456, 8.5), "47.12346, 8.50000");
}

TEST(LocationLinks, LiveCountdownAndLiveness) {
  // Seconds are rounded to minutes first, and 60 minutes or more are then rounded to hours: 59 min
  // 30 s becomes 60 minutes and so 1 hour, and 150 minutes is 2.5 hours, shown as 3. The count
  // does not go below 1, so a share with 0 seconds left still says one minute.
  const std::pair<qint64, LiveEnds> cases[] = {
      {61 * 60, {"app.chatloc.live_ends_hours", 1}},  {59 * 60 + 30, {"app.chatloc.live_ends_hours", 1}},
      {30, {"app.chatloc.live_ends_minutes", 1}},     {0, {"app.chatloc.live_ends_minutes", 1}},
      {150 * 60, {"app.chatloc.live_ends_hours", 3}}, {45 * 60, {"app.chatloc.live_ends_minutes", 45}}};
  for (const auto& [seconds, ends] : cases) EXPECT_EQ(liveEndsText(seconds), ends) << seconds;
  LiveLocationShare share;
  share.state = QStringLiteral("active");
  share.expiresAt = *ChatTime::parse(QStringLiteral("2026-11-03T10:00:00Z"));
  // The expiry itself is already outside the live time: one second before it the share is live, at
  // 10:00:00 it is not.
  const QDateTime before = QDateTime::fromString(QStringLiteral("2026-11-03T09:59:59Z"), Qt::ISODate);
  EXPECT_TRUE(isLiveNow(share, before));
  EXPECT_FALSE(isLiveNow(share, before.addSecs(1)));
  // The state counts as well as the time: a stopped share is not live even before its expiry.
  share.state = QStringLiteral("stopped");
  EXPECT_FALSE(isLiveNow(share, before));
}

TEST(Transcripts, LongTextsProblemsPollsAndFirstState) {
  // The line break counts as a character: 160 + 1 + 160 = 321 is the longest text that is still
  // short, and 322 is long. Three lines are long however few characters they hold.
  EXPECT_FALSE(isLongTranscript(QString(160, u'a') + u'\n' + QString(160, u'b')));  // 321 on two lines
  EXPECT_TRUE(isLongTranscript(QString(322, u'a')));
  EXPECT_TRUE(isLongTranscript(QStringLiteral("a\nb\nc")));
  // Characters are code points: an emoji (two UTF-16 units) counts once.
  const QString emoji = QString::fromUcs4(U"\U0001F600", 1);
  // 321 emoji take 642 UTF-16 units, so counting with QString::size() would wrongly make this text
  // long.
  EXPECT_FALSE(isLongTranscript(emoji.repeated(321)));
  EXPECT_TRUE(isLongTranscript(emoji.repeated(322)));
  // Two known codes become short names the view can choose a text by; an unknown code passes
  // through unchanged, so it is not lost.
  EXPECT_EQ(transcriptProblemOf("VELK-AI-BUDGET"), "budget");
  EXPECT_EQ(transcriptProblemOf("VELK-TRANSCRIPT-UNAVAILABLE"), "unavailable");
  EXPECT_EQ(transcriptProblemOf("VELK-OTHER"), "VELK-OTHER");
  // Attempts count from zero, so 4 is the fifth and last poll with the short wait.
  EXPECT_EQ(transcriptPollDelayMs(4), 2000);
  EXPECT_EQ(transcriptPollDelayMs(5), 5000);
  ChatAttachment a = ChatAttachment::fromJson(file("v", "voice.m4a", "audio/mp4", 1, "voice"));
  EXPECT_EQ(initialTranscript(a).state, TranscriptState::none);
  a.transcriptStatus = QStringLiteral("pending");
  EXPECT_EQ(initialTranscript(a).state, TranscriptState::pending);
  // The status is still pending here: a text that has arrived wins over it, and is trimmed.
  a.transcript = QStringLiteral("  hello  ");
  EXPECT_EQ(initialTranscript(a), (TranscriptInfo{TranscriptState::done, "hello", {}, {}}));
}

TEST(SharedRows, MonthHeadersAtEveryChangeAndFileTitles) {
  const QLocale en(QLocale::English);
  // m4 is out of order on purpose, a November message after an October one, so that a month
  // already shown comes back.
  const QList<SharedItem> media{
      {"media", message("m1", "", file("a1", "a.jpg", "image/jpeg", 1, "image"), "2026-11-20T10:00:00Z")},
      {"media", message("m2", "", file("a2", "b.webm", "video/webm", 1, "video"), "2026-11-02T10:00:00Z")},
      {"media", message("m3", "", file("a3", "c.jpg", "image/jpeg", 1, "image"), "2026-10-30T10:00:00Z")},
      {"media", message("m4", "", file("a4", "d.jpg", "image/jpeg", 1, "image"), "2026-11-01T12:00:00Z")}};
  // The two maps are sender names by user id, empty here, and ready picture sources by attachment
  // id, which is why a1 reaches row 1.
  const QList<SharedRow> rows = sharedRows("media", media, {}, {{"a1", "data:x"}}, en);
  QStringList shape;
  for (const SharedRow& r : rows) shape.append(r.kind == u"month" ? r.monthKey : r.messageId);
  EXPECT_EQ(shape, (QStringList{"chat-shared-month-2026-11", "m1", "m2", "chat-shared-month-2026-10", "m3",
                                "chat-shared-month-2026-11", "m4"}));
  // With headers counted, the rows are 0 November, 1 m1, 2 m2, 3 October, 4 m3, 5 November again,
  // 6 m4; the indexes below rely on this.
  EXPECT_EQ(rows[0].monthText, "November 2026");
  EXPECT_EQ(rows[1].imageSource, "data:x");
  EXPECT_TRUE(rows[2].video);
  EXPECT_NE(rows[0].key, rows[5].key);  // a month that comes back gets a header row of its own

  const QList<SharedItem> files{{"files", message("f1", "", file("b1", "IMG_2041.jpg", "image/jpeg", 2048))},
                                {"files", message("f2", "", file("b2", "report.pdf", "application/pdf", 5'767'168))},
                                {"files", message("f3", "no attachment")}};
  // The message without an attachment gives no row. With no sender names known, a camera's file
  // name gets the general unnamed title, while report.pdf keeps its own.
  const QList<SharedRow> unnamed = sharedRows("files", files, {}, {}, en);
  ASSERT_EQ(unnamed.size(), 2);
  EXPECT_EQ(unnamed[0].titleKey, "app.chatshared.file_unnamed");
  EXPECT_EQ(unnamed[1].title, "report.pdf");
  EXPECT_EQ(unnamed[1].fileKind, "pdf");
  EXPECT_EQ(unnamed[1].colour, "#D64545");
  EXPECT_TRUE(unnamed[1].subtitle.startsWith("5.5 MB · ")) << unnamed[1].subtitle.toStdString();
  // The key is the sender that message() gives every message. With the name known, the made-up
  // file name gives way to a title naming the sender, and the name also joins the subtitle.
  const QList<SharedRow> named = sharedRows("files", files, {{"u-ann", "Ann"}}, {}, en);
  EXPECT_EQ(named[0].titleKey, "app.chatshared.file_from");
  EXPECT_EQ(named[0].title, "Ann");
  EXPECT_TRUE(named[1].subtitle.contains(" · Ann · "));

  // The links tab takes its address from the message text by the same trimming as above; a message
  // in which no link is found gives no row.
  const QList<SharedItem> links{{"links", message("l1", "look at https://example.org/x).")},
                                {"links", message("l2", "no link")}};
  const QList<SharedRow> linkRows = sharedRows("links", links, {}, {}, en);
  ASSERT_EQ(linkRows.size(), 1);
  EXPECT_EQ(linkRows[0].url, "https://example.org/x");
  EXPECT_EQ(linkRows[0].host, "example.org");
}

// The keys keep their order, so comparing the lists checks the order of the menu as well as what
// is in it.
QStringList keysOf(const QList<AttachItem>& items) {
  QStringList keys;
  for (const AttachItem& i : items) keys.append(i.key);
  return keys;
}

TEST(AttachMenu, ItemsByRoomAndComposer) {
  AttachMenuInputs plainDirect;
  EXPECT_EQ(keysOf(attachMenuItems(plainDirect)),
            (QStringList{"gallery", "file", "location", "contact", "urgent", "ai-draft"}));
  // Both flags are set together, so this case shows that contact and ai-draft go, but not which
  // flag removes which.
  AttachMenuInputs encryptedDirect;
  encryptedDirect.encrypted = true;
  encryptedDirect.aiDraftsOff = true;
  EXPECT_EQ(keysOf(attachMenuItems(encryptedDirect)), (QStringList{"gallery", "file", "location", "urgent"}));
  AttachMenuInputs busyGroup;
  busyGroup.group = true;
  busyGroup.sendableText = true;
  busyGroup.urgentOn = true;
  busyGroup.driveAvailable = true;
  busyGroup.hasMessages = true;
  busyGroup.onDeviceReplies = true;
  const QList<AttachItem> items = attachMenuItems(busyGroup);
  EXPECT_EQ(keysOf(items), (QStringList{"gallery", "file", "drive", "location", "contact", "poll", "later", "urgent",
                                        "ai-draft", "ai-replies"}));
  // Item 7 is urgent. When urgent is already on, the item keeps its key and changes its label to
  // the one for turning it off.
  EXPECT_EQ(items[7].label, "app.chat_collab.urgent_off");
  // Replies need messages to answer: with the on-device setting still on, an empty room alone
  // removes the item.
  busyGroup.hasMessages = false;
  EXPECT_FALSE(keysOf(attachMenuItems(busyGroup)).contains("ai-replies"));
}

TEST(AttachMenu, RefusedAccessIsToldApartFromOtherPickerFailures) {
  // The decision rests on the wording of the picker's error, in any letter case, so a new wording
  // for a refusal needs a case here.
  EXPECT_TRUE(isMediaAccessDenied("Permission DENIED by the user"));
  EXPECT_TRUE(isMediaAccessDenied("no access to photos"));
  EXPECT_FALSE(isMediaAccessDenied("the picker crashed"));
}

TEST(LocationLinks, ARoomRowCarriesItsPlaceUnlessDeleted) {
  ChatMessage placed = message("m1", "");
  ChatLocation at;
  at.lat = 47.5;
  at.lon = -8.25;
  at.label = QStringLiteral("  Quay 4 ");
  placed.location = at;
  // The copy keeps its location, so an empty place in its row can come only from the deletion.
  ChatMessage gone = placed;
  gone.id = QStringLiteral("m2");
  gone.seq = 2;
  gone.deletedAt = ChatTime::parse(QStringLiteral("2026-11-03T11:00:00Z"));
  RoomRowInputs in;
  ChatMessage plain = message("m3", "plain");
  plain.seq = 3;
  in.messages = {placed, gone, plain};
  in.today = QDate(2026, 11, 3);
  const QList<RoomRow> rows = buildRoomRows(in);
  // The deleted message still has a row of its own; it loses its place, not its position in the
  // list.
  ASSERT_EQ(rows.size(), 3);
  EXPECT_TRUE(rows[0].hasLocation());
  EXPECT_EQ(rows[0].lat(), 47.5);
  EXPECT_EQ(rows[0].lon(), -8.25);
  EXPECT_EQ(rows[0].locationLabel(), "Quay 4");
  EXPECT_FALSE(rows[1].hasLocation());
  EXPECT_FALSE(rows[2].hasLocation());
}

TEST(LocationLinks, LiveEventsAndNewerData) {
  LiveLocationShare share;
  share.sessionId = QStringLiteral("s1");
  share.state = QStringLiteral("active");
  share.lat = 1.0;
  share.lon = 2.0;
  share.heading = 90.0;
  share.startedAt = *ChatTime::parse(QStringLiteral("2026-11-03T09:00:00Z"));
  share.expiresAt = *ChatTime::parse(QStringLiteral("2026-11-03T10:00:00Z"));
  share.pointAt = *ChatTime::parse(QStringLiteral("2026-11-03T09:10:00Z"));
  const QDateTime now = QDateTime::fromString(QStringLiteral("2026-11-03T09:30:00Z"), Qt::ISODate);
  // The event lacks lat, lon, heading and a start time, to show what becomes of each. The expiry
  // is in milliseconds and is the share's own 10:00; ChatTime counts microseconds, hence the
  // factor of 1000 below.
  const QJsonObject base{{"session_id", "s1"},        {"room_id", "r"},    {"message_id", "m"},
                         {"sharer_user_id", "u-ann"}, {"state", "active"}, {"expires_at_ms", 1793700000000.0}};
  // No position in the event: the last one stays; no heading: cleared.
  const auto moved = applyLiveLocationEvent("chat.live_location", base, share, now);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->lat, 1.0);
  EXPECT_EQ(moved->heading, std::nullopt);
  // The share above has no user id, so this one comes from the event. The start time is not in the
  // event and is kept from the share.
  EXPECT_EQ(moved->userId, "u-ann");
  EXPECT_EQ(moved->startedAt, share.startedAt);
  EXPECT_EQ(moved->expiresAt.micros(), 1793700000000LL * 1000);
  // A stop event carries no end time, so the moment passed in as now becomes the end. A position
  // sent with the stop is still taken.
  QJsonObject stop = base;
  stop.insert("state", "stopped");
  stop.insert("lat", 5.5);
  const auto stopped = applyLiveLocationEvent("chat.live_location", stop, share, now);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->endedAt->micros(), now.toMSecsSinceEpoch() * 1000);
  EXPECT_EQ(stopped->lat, 5.5);
  // An event for another session, or of another type, gives no result rather than an unchanged
  // copy, so the caller can tell that nothing applies.
  QJsonObject other = base;
  other.insert("session_id", "s2");
  EXPECT_FALSE(applyLiveLocationEvent("chat.live_location", other, share, now));
  EXPECT_FALSE(applyLiveLocationEvent("chat.message_created", base, share, now));
  // One field of the wrong type rejects the whole event; nothing from it is applied in part.
  QJsonObject mistyped = base;
  mistyped.insert("expires_at_ms", "soon");
  EXPECT_FALSE(applyLiveLocationEvent("chat.live_location", mistyped, share, now));

  // Newer message data: an ended share is not revived; an active one needs a later point.
  LiveLocationShare refresh = share;
  EXPECT_FALSE(takesNewerShare(share, refresh));  // the same point time
  refresh.pointAt = *ChatTime::parse(QStringLiteral("2026-11-03T09:11:00Z"));
  EXPECT_TRUE(takesNewerShare(share, refresh));
  // The expiry is still half an hour ahead at this moment, so it is the stopped state that ends
  // the share. The refresh with its later point cannot bring it back, while an ended share does
  // replace an active one.
  const LiveLocationShare ended = stoppedShareCopy(share, now);
  EXPECT_EQ(ended.state, "stopped");
  EXPECT_FALSE(isLiveNow(ended, now));
  EXPECT_FALSE(takesNewerShare(ended, refresh));
  EXPECT_TRUE(takesNewerShare(share, ended));
}

TEST(DocumentOpening, TextUpToOneMebibyteOpensInTheAppEverythingElseIsSaved) {
  // The limit is inclusive: 1,048,576 bytes opens and one more does not. An empty type leaves the
  // decision to the extension, and noname shows that a text type is enough without one.
  const struct {
    const char* name;
    const char* type;
    qint64 size;
    bool asText;
  } cases[] = {
      {"notes.txt", "text/plain", 1'048'576, true},
      {"notes.txt", "text/plain", 1'048'577, false},
      {"data.csv", "", 10, true},
      {"reply.json", "", 10, true},
      {"README.md", "", 10, true},
      {"server.log", "", 10, true},
      {"feed.xml", "", 10, true},
      {"noname", "text/x-anything", 10, true},
      {"report.pdf", "application/pdf", 10, false},
      {"budget.xlsx", "", 10, false},
      {"bundle.zip", "application/zip", 10, false},
      {"letter.docx", "", 10, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(opensAsText(QString::fromUtf8(c.name), QString::fromUtf8(c.type), c.size), c.asText) << c.name;
}

}  // namespace

TEST(MediaViewerPictures, AStatedSizeOverTheLimitsIsNotShown) {
  const auto encoded = [](const char* format) { return tarn::test::encodedPicture(32, 16, format); };
  using tarn::test::jpegStating;
  // 8000 × 8000 is 64,000,000 pixels and is refused for its area. 20000 × 10 is just 200,000
  // pixels, so that row is there for the limit on one side. Bytes that are no picture, or none at
  // all, give an empty source too.
  const struct {
    const char* name;
    QByteArray bytes;
    const char* starts;  // "" for not shown
  } cases[] = {
      {"png", encoded("PNG"), "data:image/png;base64,"},     {"jpeg", encoded("JPEG"), "data:image/jpeg;base64,"},
      {"64 megapixels stated", jpegStating(8000, 8000), ""}, {"a side over the limit", jpegStating(20000, 10), ""},
      {"not a picture", QByteArray("plain text"), ""},       {"nothing", QByteArray(), ""},
  };
  for (const auto& c : cases) {
    // The function gets neither a name nor a type, so the format in the data address has to come
    // from the bytes themselves.
    const QString source = tarn::chat::media::viewedImageSource(c.bytes);
    // Every string starts with the empty string, so the refused cases need the exact comparison
    // below; startsWith would pass whatever came back.
    if (*c.starts)
      EXPECT_TRUE(source.startsWith(c.starts)) << c.name;
    else
      EXPECT_EQ(source, "") << c.name;
  }
}
