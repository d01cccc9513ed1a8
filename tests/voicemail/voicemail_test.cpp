// Voicemail records: their strict readers and writers, the claim copy, the mailbox order, the
// export and greeting file rules, the caller's name and the hub's menu of a message.
#include "app/voicemail/public/voicemail.h"

#include "app/core/history/caller_names.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::voicemail;
using tarn::recents::buildNameByNumberIndex;
using tarn::recents::CallerNameIndex;
using tarn::recents::lookupNameByNumber;

namespace {
// Text that doesn't parse gives an empty object and no error, so a typo in a test's JSON shows up
// later as a missing key.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }
// The keys a message must have, under the test's own.
QJsonObject messageJson(const char* json) {
  // Six required keys with plain values. The other three, id, folder and received_at, are not
  // filled in, so each test has to give them.
  QJsonObject o = object(R"({"duration_ms":1000,"email_state":"none","mailbox_id":"mbx-1","size_bytes":16000,
                             "urgent":false,"version":1})");
  const QJsonObject own = object(json);
  // Inserting replaces a key that is there already, so the test's value wins: a duration_ms of
  // 1234.9 takes the place of 1000.
  for (auto it = own.begin(); it != own.end(); ++it) o.insert(it.key(), it.value());
  return o;
}
// Lets the reader's DecodeError through, which decodeFailure relies on for the records that have
// to be refused.
VoicemailMessage message(const char* json) { return VoicemailMessage::fromJson(messageJson(json)); }
// Holds exactly the fourteen keys a mailbox must have. Owner, role and message counts are left
// out, so this record also shows how absent optional keys are read.
const char* kBox = R"({"created_at":"2026-01-10T09:00:00Z","email_mode":"off","enabled":true,"extension_id":"ext-1",
  "extension_number":"201","id":"mbx-1","locked":false,"max_messages":100,"pin_must_change":false,"pin_set":true,
  "retention_days":30,"shared":false,"updated_at":"2026-01-10T09:00:00Z","version":3})";
// Changes only what decides whether and where a mailbox is listed; everything else is the same in
// each box.
VoicemailBox box(const QString& id, const QString& number, bool shared, const QString& owner) {
  VoicemailBox b = VoicemailBox::fromJson(object(kBox));
  b.id = id;
  b.extensionNumber = number;
  b.shared = shared;
  b.ownerUserId = owner;
  return b;
}
// The reader's complaint, or "" when it read the record.
template <typename Read>
std::string decodeFailure(Read read) {
  // Only DecodeError is caught. Any other exception leaves this function and fails the test, so a
  // reader can't pass by failing in some other way.
  try {
    read();
  } catch (const tarn::core::DecodeError& e) {
    return e.what();
  }
  return {};
}
QStringList valuesOf(const QList<VoicemailChoice>& choices) {
  QStringList out;
  for (const VoicemailChoice& c : choices) out.append(c.value);
  return out;
}
}  // namespace

TEST(VoicemailMessages, RecordKeys) {
  const VoicemailMessage m = message(
      R"({"id":"vm-1","folder":"new","received_at":"2026-12-01T08:41:00Z","caller_name":null,"caller_number":"204",
          "duration_ms":1234.9,"urgent":true,"call_id":"cdr-1"})");
  EXPECT_EQ(m.id, QStringLiteral("vm-1"));
  EXPECT_EQ(m.callerName, QString());
  // The fraction is cut off, not rounded: 1234.9 becomes 1234.
  EXPECT_EQ(m.durationMs, 1234);
  EXPECT_TRUE(m.urgent);
  EXPECT_EQ(m.callId, QStringLiteral("cdr-1"));
  // Comes from the defaults of messageJson, as this test's own JSON doesn't name a mailbox.
  EXPECT_EQ(m.mailboxId, QStringLiteral("mbx-1"));
  EXPECT_EQ(m.claimedByUserId, std::nullopt);
  EXPECT_EQ(m.receivedAt, QDateTime(QDate(2026, 12, 1), QTime(8, 41), Qt::UTC));
  // Written back: every key, in order, null for the absent ones; read again it is the same.
  const QJsonObject written = m.toJson();
  // All 19 keys are written although the record was read from fewer. The null checks below would
  // fail for a key left out, since a missing key reads as undefined and not as null.
  EXPECT_EQ(written.keys().size(), 19);
  EXPECT_TRUE(written.value(QStringLiteral("claimed_by_user_id")).isNull());
  EXPECT_TRUE(written.value(QStringLiteral("caller_name")).isNull());
  EXPECT_EQ(VoicemailMessage::fromJson(written), m);

  // A required key missing, or any key of the wrong kind, rejects the whole record.
  for (const char* key :
       {"id", "folder", "received_at", "duration_ms", "email_state", "mailbox_id", "size_bytes", "urgent", "version"}) {
    // Built afresh in each round, so exactly one key is missing at a time and the complaint must
    // be about that one.
    QJsonObject o = messageJson(R"({"id":"v","folder":"new","received_at":"2026-12-01T08:41:00Z"})");
    o.remove(QLatin1String(key));
    const std::string failure = decodeFailure([&] { (void)VoicemailMessage::fromJson(o); });
    EXPECT_TRUE(failure.starts_with("VoicemailMessage: \"" + std::string(key) + "\" is missing")) << failure;
  }
  // Values of the wrong kind are not converted: "12" is no number and 204 is no text. A date has
  // to parse even where the key is optional, as with claimed_at, and an optional caller_number may
  // be absent but not a number.
  const struct {
    const char* json;
    const char* named;
  } wrong[] = {
      {R"({"id":"v","folder":"new","received_at":"yesterday"})", "received_at"},
      {R"({"id":"v","folder":"new","received_at":"2026-12-01T08:41:00Z","urgent":"yes"})", "urgent"},
      {R"({"id":"v","folder":"new","received_at":"2026-12-01T08:41:00Z","duration_ms":"12"})", "duration_ms"},
      {R"({"id":"v","folder":"new","received_at":"2026-12-01T08:41:00Z","caller_number":204})", "caller_number"},
      {R"({"id":"v","folder":"new","received_at":"2026-12-01T08:41:00Z","claimed_at":"soon"})", "claimed_at"},
      {R"({"id":"v","folder":"new","received_at":"2026-12-01T08:41:00Z","mailbox_id":7})", "mailbox_id"},
      {R"({"id":"v","folder":"new","received_at":"2026-12-01T08:41:00Z","version":"2"})", "version"},
  };
  for (const auto& c : wrong) {
    const std::string failure = decodeFailure([&] { (void)message(c.json); });
    // Looser than the check for missing keys: the complaint only has to name the key in quotes,
    // whatever else it says.
    EXPECT_NE(failure.find("\"" + std::string(c.named) + "\""), std::string::npos) << c.json << ": " << failure;
  }
}

TEST(VoicemailMessages, AClaimKeepsAnEarlierTimeAndAReleaseClearsBoth) {
  const QDateTime now(QDate(2026, 12, 2), QTime(10, 0), Qt::UTC);
  const VoicemailMessage open = message(R"({"id":"v","folder":"new","received_at":"2026-12-01T08:41:00Z"})");
  // withClaim returns a changed copy. The message called open stays unclaimed and serves as the
  // yardstick at the end.
  const VoicemailMessage claimed = open.withClaim(QStringLiteral("u-1"), now);
  EXPECT_EQ(claimed.claimedByUserId, QStringLiteral("u-1"));
  EXPECT_EQ(claimed.claimedAt, now);
  // A second claim passes the message to u-2 but keeps the first time: 10:00 stays, although 10:01
  // is given.
  const VoicemailMessage again = claimed.withClaim(QStringLiteral("u-2"), now.addSecs(60));
  EXPECT_EQ(again.claimedByUserId, QStringLiteral("u-2"));
  EXPECT_EQ(again.claimedAt, now);
  // Without a user both fields are cleared and the time passed in is ignored.
  const VoicemailMessage released = again.withClaim(std::nullopt, now);
  EXPECT_EQ(released.claimedByUserId, std::nullopt);
  EXPECT_EQ(released.claimedAt, std::nullopt);
  // Releasing what is already released changes nothing, and after a claim and a release the record
  // equals the one it started from.
  EXPECT_EQ(released.withClaim(std::nullopt, now), open);
}

TEST(VoicemailBoxes, RecordKeysCountsAndTheOrderOfTheListedMailboxes) {
  const VoicemailBox b = VoicemailBox::fromJson(object(kBox));
  EXPECT_EQ(b.newMessages, std::nullopt);  // absent counts are none, 0 where a count is shown
  EXPECT_EQ(b.version, 3);
  EXPECT_EQ(VoicemailBox::fromJson(b.toJson()), b);
  EXPECT_TRUE(b.toJson().value(QStringLiteral("my_role")).isNull());
  for (const char* key :
       {"created_at", "email_mode", "enabled", "extension_id", "extension_number", "id", "locked", "max_messages",
        "pin_must_change", "pin_set", "retention_days", "shared", "updated_at", "version"}) {
    QJsonObject o = object(kBox);
    o.remove(QLatin1String(key));
    const std::string failure = decodeFailure([&] { (void)VoicemailBox::fromJson(o); });
    EXPECT_TRUE(failure.starts_with("VoicemailBox: \"" + std::string(key) + "\" is missing")) << failure;
    // Puts the removed key back as a list, a kind that fits none of these fields, so one object
    // serves both checks.
    o.insert(QLatin1String(key), QJsonArray{});
    EXPECT_NE(decodeFailure([&] { (void)VoicemailBox::fromJson(o); }).find("\"" + std::string(key) + "\""),
              std::string::npos)
        << key << " as a list";
  }
  // Own personal mailboxes first, then the shared ones, each by extension number as text.
  const QList<VoicemailBox> all{box("a", "201", false, "u-me"), box("b", "105", false, "u-me"),
                                box("c", "100", false, "u-other"), box("d", "99", true, "u-me")};
  const QList<VoicemailBox> shared{box("s2", "99", true, ""), box("s1", "100", true, "")};
  QStringList order;
  // Of the first list, c is dropped because it belongs to someone else and d because it is shared,
  // even though u-me owns it. Text order puts "105" before "201", and "100" before "99" because
  // '1' sorts before '9'; as numbers, s2 would come first.
  for (const VoicemailBox& listed : listedMailboxes(all, shared, QStringLiteral("u-me"))) order.append(listed.id);
  EXPECT_EQ(order, (QStringList{"b", "a", "s1", "s2"}));
}

TEST(VoicemailRecords, MembersGreetingsAndTheBodiesSent) {
  const MailboxMember member = MailboxMember::fromJson(object(
      R"({"added_at":"2026-02-01T10:00:00Z","display_name":"Anna","email":"a@x.test","notify":true,"role":"supervisor","user_id":"u-a"})"));
  EXPECT_EQ(MailboxMember::fromJson(member.toJson()), member);
  // A name alone doesn't make a member; as with messages, the whole record is refused.
  EXPECT_THROW(MailboxMember::fromJson(object(R"({"display_name":"Anna"})")), tarn::core::DecodeError);
  const Greeting g = Greeting::fromJson(
      object(R"({"duration_ms":75000.5,"kind":"busy","size_bytes":2400,"updated_at":"2026-02-01T10:00:00Z"})"));
  // Cut to whole milliseconds like a message's duration.
  EXPECT_EQ(g.durationMs, 75000);
  EXPECT_EQ(Greeting::fromJson(g.toJson()), g);
  EXPECT_THROW(Greeting::fromJson(object(R"({"kind":"busy"})")), tarn::core::DecodeError);

  // A PIN never shows in the text form; the body carries both keys, null for no current PIN.
  const PinChangeRequest pin{QStringLiteral("4711"), QStringLiteral("9031")};
  // The text form may end up in a log, so neither the current nor the new PIN may be readable in
  // it.
  EXPECT_FALSE(pin.toString().contains(QStringLiteral("4711")));
  EXPECT_FALSE(pin.toString().contains(QStringLiteral("9031")));
  EXPECT_TRUE(pin.toString().contains(QStringLiteral("<redacted>")));
  const PinChangeRequest first{std::nullopt, QStringLiteral("9031")};
  EXPECT_TRUE(first.toJson().value(QStringLiteral("current_pin")).isNull());
  // Two fields are set, yet all five keys are written, the unset ones as null.
  const QJsonObject patch = MailboxPatch{QStringLiteral("notify"), {}, {}, QStringLiteral("a@x.test"), {}}.toJson();
  EXPECT_EQ(patch.keys(), (QStringList{"email_mode", "enabled", "max_messages", "notify_email", "retention_days"}));
  EXPECT_TRUE(patch.value(QStringLiteral("enabled")).isNull());
  const QJsonObject create = MailboxCreateRequest{QStringLiteral("ext-201")}.toJson();
  // Only the extension is given by the caller; enabled is filled in as true, and the other keys
  // are sent as null.
  EXPECT_EQ(create.keys().size(), 7);
  EXPECT_EQ(create.value(QStringLiteral("enabled")), QJsonValue(true));
  EXPECT_EQ(create.value(QStringLiteral("extension_id")), QJsonValue(QStringLiteral("ext-201")));
  EXPECT_TRUE(create.value(QStringLiteral("shared")).isNull());
}

TEST(VoicemailFiles, GreetingUploadsAndExportNames) {
  // Makes a buffer of the given size with a four-byte head and the WAVE tag at a chosen offset.
  // The guard keeps the tag inside the buffer, as writing past the end would make it longer than
  // the size under test.
  const auto wav = [](int size, const char* head, int waveAt) {
    QByteArray b(size, '\0');
    b.replace(0, 4, head);
    if (waveAt + 4 <= size) b.replace(waveAt, 4, "WAVE");
    return b;
  };
  // 44 bytes are a header without sound, so 45 is the smallest size accepted. The largest is
  // 5242880, which is 5 x 1024 x 1024; one byte more is refused. WAVE has to stand at offset 8,
  // and a file that starts with ID3 is refused even with the tag in place.
  struct Case {
    QByteArray bytes;
    bool ok;
  } cases[] = {{wav(44, "RIFF", 8), false},      {wav(45, "RIFF", 8), true},    {wav(5242880, "RIFF", 8), true},
               {wav(5242881, "RIFF", 8), false}, {wav(100, "RIFF", 12), false}, {wav(100, "ID3\x03", 8), false}};
  for (const Case& c : cases) EXPECT_EQ(isGreetingWav(c.bytes), c.ok) << c.bytes.size();

  // 200 characters, to be shortened to 120. The extension survives and the stem pays for it: 116
  // letters and ".wav".
  const QString long200 = QString(196, u'n') + QStringLiteral(".wav");
  EXPECT_EQ(safeFileName(long200), QString(116, u'n') + QStringLiteral(".wav"));
  // Also 200 characters, but with an extension of 15 letters. That one is not kept: the name is
  // simply cut at 120, which falls within the stem.
  const QString longExtension = QString(184, u'n') + u'.' + QString(15, u'e');
  EXPECT_EQ(safeFileName(longExtension), longExtension.left(120));
  // Only the part after the last slash counts, here "c:d.wav", and the colon becomes an
  // underscore. Backslashes separate folders in the same way in the next line.
  EXPECT_EQ(safeFileName(QStringLiteral("a/b/c:d.wav")), QStringLiteral("c_d.wav"));
  EXPECT_EQ(safeFileName(QStringLiteral("..\\..\\x?.mp3")), QStringLiteral("x_.mp3"));
  for (const char* empty : {"  ", "..", ".", "a/"})
    EXPECT_EQ(safeFileName(QString::fromLatin1(empty)), "file") << empty;

  // The name uses UTC: 08:41 at +01:00 gives 0741. Spaces, brackets and the hyphen drop out of the
  // number, while its leading plus stays.
  const VoicemailMessage m = message(
      R"({"id":"v","folder":"new","received_at":"2026-12-01T08:41:00+01:00","caller_number":"+44 (1632) 960-123"})");
  EXPECT_EQ(voicemailExportName(m, QStringLiteral("mp3")), QStringLiteral("voicemail-+441632960123-20261201-0741.mp3"));
  // Without a number the name says "unknown", and without an extension argument it ends in wav.
  const VoicemailMessage anonymous = message(R"({"id":"v","folder":"new","received_at":"2026-12-01T08:41:00Z"})");
  EXPECT_EQ(voicemailExportName(anonymous), QStringLiteral("voicemail-unknown-20261201-0841.wav"));
}

TEST(VoicemailMessages, CallerNameAndMenu) {
  // An empty string means that no colleague has this number, and the search goes on to the books.
  const auto colleague = [](const QString& n) { return n == u"204" ? QString::fromUtf8("Inès Moreau") : QString(); };
  // The book also lists 204, under another name, to show that colleagues are asked before the
  // books. Dana's number is stored without a country code and is still found for +41440002020.
  const CallerNameIndex index = buildNameByNumberIndex({{"44 000 20 20", "Dana Delivery"}, {"204", "Not a colleague"}});
  const NameLookup books = [&index](const QString& n) { return lookupNameByNumber(index, n); };
  // The name is taken from the first source that has one: the message's own caller name with its
  // outer spaces removed, a colleague, the books, the formatted number, then the fallback text.
  // The menu leaves out the folder the message is in, so a new one offers "old" and "saved", and
  // it offers "call" only when there is a number.
  struct Case {
    const char* json;
    const char* name;
    QStringList choices;
  } cases[] = {
      {R"({"id":"a","folder":"new","received_at":"2026-12-01T08:41:00Z","caller_name":" Oliver ","caller_number":"204"})",
       "Oliver",
       {"call", "old", "saved", "transcript", "delete"}},
      // A colleague's extension gives the colleague's name alone.
      {R"({"id":"b","folder":"saved","received_at":"2026-12-01T08:41:00Z","caller_number":"204"})",
       "Inès Moreau",
       {"call", "old", "new", "transcript", "delete"}},
      // A number the books know gives the book's name; one they do not, the formatted number.
      {R"({"id":"d","folder":"old","received_at":"2026-12-01T08:41:00Z","caller_number":"+41440002020"})",
       "Dana Delivery",
       {"call", "saved", "new", "transcript", "delete"}},
      {R"({"id":"e","folder":"old","received_at":"2026-12-01T08:41:00Z","caller_number":"+41440003030"})",
       "+41 44 000 30 30",
       {"call", "saved", "new", "transcript", "delete"}},
      // Neither name nor number: unknown, and no call back.
      {R"({"id":"c","folder":"old","received_at":"2026-12-01T08:41:00Z"})",
       "Unknown",
       {"saved", "new", "transcript", "delete"}},
  };
  for (const Case& c : cases) {
    const VoicemailMessage m = message(c.json);
    EXPECT_EQ(voicemailCallerName(m, colleague, QStringLiteral("Unknown"), books), QString::fromUtf8(c.name)) << c.json;
    EXPECT_EQ(valuesOf(voicemailMenuChoices(m)), c.choices) << c.json;
  }
  // This message has no number, so the menu begins with the move to "old", whose key says
  // "listened". Keys end in the message's id, which keeps them apart between rows.
  const QList<VoicemailChoice> keys =
      voicemailMenuChoices(message(R"({"id":"x","folder":"new","received_at":"2026-12-01T08:41:00Z"})"));
  EXPECT_EQ(keys.first().key, QStringLiteral("calls-vm-listened-x"));
  EXPECT_TRUE(keys.last().destructive);
  EXPECT_EQ(keys.last().key, QStringLiteral("calls-vm-delete-x"));
}

TEST(VoicemailMessages, ATranscriptBecomesOneShortLineForItsRow) {
  // Runs of spaces, tabs and line breaks shrink to one space, the empty segment adds nothing, and
  // the remaining ones are joined by a single space.
  EXPECT_EQ(voicemailSnippet(
                {QStringLiteral("  Hello,  this\tis Oliver. "), QStringLiteral(""), QStringLiteral("Call\nme back.")}),
            std::optional<QString>(QStringLiteral("Hello, this is Oliver. Call me back.")));
  // Nothing but blanks gives no snippet at all rather than an empty one.
  EXPECT_EQ(voicemailSnippet({QStringLiteral("  "), QString()}), std::nullopt);
  EXPECT_EQ(voicemailSnippet({}), std::nullopt);
  // 70 characters stay whole; 71 are cut at the last space when it lies beyond index 35.
  const QString seventy = QString(30, u'a') + u' ' + QString(39, u'b');
  ASSERT_EQ(seventy.size(), 70);
  EXPECT_EQ(voicemailSnippet({seventy}), std::optional<QString>(seventy));
  // 40 + 1 + 30 makes 71 characters, one too many. The space at index 40 lies beyond 35, so the
  // cut is made there and the ellipsis follows the last letter directly.
  const QString late = QString(40, u'a') + u' ' + QString(30, u'b');
  EXPECT_EQ(voicemailSnippet({late}), std::optional<QString>(QString(40, u'a') + QStringLiteral("\u2026")));
  // A space at index 35 or before is not a place to cut: the first 70 characters stay.
  const QString early = QString(35, u'a') + u' ' + QString(40, u'b');
  // 76 characters with the space at index 35, just too early. The first 70 are kept, 35 + 1 + 34,
  // and the second word is cut in the middle.
  EXPECT_EQ(voicemailSnippet({early}),
            std::optional<QString>(QString(35, u'a') + u' ' + QString(34, u'b') + QStringLiteral("\u2026")));
  // With no space at all the cut also falls after 70 characters; the ellipsis comes on top, so the
  // line is 71 long.
  const QString unbroken(80, u'x');
  EXPECT_EQ(voicemailSnippet({unbroken}), std::optional<QString>(QString(70, u'x') + QStringLiteral("\u2026")));
}

// The sheet hands the words to on-device AI with the language tag; a summary is offered only
// while the server holds none and is not writing one.
TEST(VoicemailTranscripts, TheSheetOffersOnDeviceAiOnlyWhatTheServerLacks) {
  // Returns the key itself, so the expected texts below hold keys and don't depend on any
  // translation.
  const TextLookup text = [](const QString& key, const QVariantMap&) { return key; };
  TranscriptRecord done;
  done.status = QStringLiteral("done");
  // The fourth value is where a segment starts, in milliseconds: 65000 is shown as 1:05. "bot" is
  // not a speaker the sheet has a name for, so it gets the general speaker label.
  done.segments = {{0, 900, QStringLiteral("caller"), 0, QStringLiteral("Hi")},
                   {0, 70000, QStringLiteral("bot"), 65000, QStringLiteral("Bye")}};
  // Pending means the server is still writing, so nothing is offered. A failed attempt without
  // text is offered, and a summary of blanks counts as none.
  const struct {
    const char* summary;
    const char* summaryStatus;
    bool offered;
  } cases[] = {{"", "pending", false}, {"A call back.", "done", false}, {"", "failed", true}, {"  ", "none", true}};
  for (const auto& c : cases) {
    // A fresh copy for each case, so only the summary and its status differ between them.
    TranscriptRecord r = done;
    r.summary = QString::fromUtf8(c.summary);
    r.summaryStatus = QString::fromUtf8(c.summaryStatus);
    const QVariantMap sheet = transcriptSheet(r, text, QStringLiteral("pt-BR"));
    EXPECT_EQ(sheet.value("offerSummary").toBool(), c.offered) << c.summary << " " << c.summaryStatus;
    // The text handed on carries speakers and words but no times; the times appear only in the
    // lines shown on the sheet.
    EXPECT_EQ(sheet.value("panelText").toString(), "app.vm.speaker.caller: Hi\napp.vm.speaker.speaker: Bye");
    EXPECT_EQ(sheet.value("language").toString(), "pt-BR");
    EXPECT_EQ(sheet.value("lines").toList().last().toMap().value("text").toString(),
              "1:05  app.vm.speaker.speaker: Bye");
  }
  // Without words, and without a transcript, there is nothing to hand on.
  TranscriptRecord empty = done;
  // The status stays "done", so the empty text comes from the lack of segments alone.
  empty.segments.clear();
  EXPECT_EQ(transcriptSheet(empty, text, "en").value("panelText").toString(), "");
  EXPECT_EQ(transcriptSheet(std::nullopt, text, "en").value("panelText").toString(), "");
}
