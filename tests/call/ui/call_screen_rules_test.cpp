// The call screen's rules: the shown call, the call route, key presses, the quality chip and
// media hints, notice texts, caller verification, the keypad's sizes, park codes, the
// transfer field's filter and the microphone level.
#include "app/callscreen/call_screen_rules.h"

#include <gtest/gtest.h>

using namespace tarn::call;
using namespace tarn::call::ui;

namespace {

// Sets only the id, the state and a number; every other field keeps CallInfo's default. A test
// whose rule looks at direction, early media, media state or the connection time must set that
// field itself.
CallInfo call(const char* id, CallState state) {
  CallInfo c;
  c.id = QString::fromLatin1(id);
  c.state = state;
  c.remoteNumber = QStringLiteral("1002");
  return c;
}

TEST(CallScreenRules, ChoosesTheShownCall) {
  using S = CallState;
  struct Case {
    QList<CallInfo> calls;
    // The id of the call asked for, or nullopt when no call is preferred.
    std::optional<QString> focus;
    const char* expected;  // "" = none
  };
  // Without a focus, an incoming call is shown when it is alone but does not displace an active
  // one, an active call beats a held one, and a connecting call beats the active one. Two held
  // calls tie and the later in the list wins, so the same pair gives "b" without a focus and "a"
  // when "a" is asked for.
  const QList<Case> cases = {
      {{}, std::nullopt, ""},
      {{call("in", S::incoming)}, std::nullopt, "in"},
      {{call("a", S::active), call("in", S::incoming)}, std::nullopt, "a"},
      {{call("a", S::held), call("b", S::active)}, std::nullopt, "b"},
      {{call("a", S::held), call("b", S::held)}, QStringLiteral("a"), "a"},
      {{call("a", S::active), call("b", S::connecting)}, std::nullopt, "b"},
      {{call("a", S::held), call("b", S::held)}, std::nullopt, "b"},
  };
  for (const Case& c : cases) {
    const std::optional<CallInfo> shown = chooseShownCall(c.calls, c.focus);
    // No shown call becomes a null QString, which Qt compares equal to the empty expected text, so
    // the first row needs no branch of its own.
    EXPECT_EQ(shown ? shown->id : QString(), QString::fromLatin1(c.expected));
  }
}

TEST(CallScreenRules, AStoredPictureBecomesAnImageSourceOfItsKind) {
  // Only the bytes are passed in, so the image type has to come from their leading signature. The
  // RIFF rows use QByteArrayLiteral because it keeps the zero bytes inside the text; the plain
  // QByteArray constructor stops at the first zero, which costs the GIF row nothing but its last
  // byte.
  const struct {
    QByteArray bytes;
    QString type;  // "" for no picture
  } cases[] = {
      {QByteArray::fromHex("89504e470d0a1a0a0000"), QStringLiteral("png")},
      {QByteArray::fromHex("ffd8ffe000104a46"), QStringLiteral("jpeg")},
      {QByteArray("GIF89a\x01\x00"), QStringLiteral("gif")},
      {QByteArrayLiteral("RIFF\x10\x00\x00\x00WEBPVP8 "), QStringLiteral("webp")},
      {QByteArrayLiteral("RIFF\x10\x00\x00\x00WAVE"), QString()},
      {QByteArray("<svg onload=alert(1)>"), QString()},
      {QByteArray(), QString()},
  };
  for (const auto& c : cases) {
    const QString source = callerPictureSource(c.bytes);
    // Anything that is not a known picture gives an empty source. RIFF followed by WAVE shows that
    // the RIFF mark alone does not make a webp, and the SVG text that markup is not passed on as
    // an image. Failing bytes are printed in hex because they may not be text.
    if (c.type.isEmpty())
      EXPECT_TRUE(source.isEmpty()) << c.bytes.toHex().toStdString();
    else
      EXPECT_EQ(source, QStringLiteral("data:image/%1;base64,%2").arg(c.type, QString::fromLatin1(c.bytes.toBase64())));
  }
}

TEST(CallScreenRules, RoutesToTheCallAndBack) {
  struct Case {
    bool calls;
    const char* location;
    bool minimised, pending;
    std::optional<QString> expected;
  };
  // An empty result means stay where you are. A call, or a pending one, leads to /call; minimising
  // the call screen stops that pull. The way back to /home is taken only from /call itself, so a
  // user on /chat without calls is left alone, and with a call on /call no second navigation to
  // the same place is asked for.
  const QList<Case> cases = {
      {true, "/contacts", false, false, QStringLiteral("/call")},
      {true, "/contacts", true, false, std::nullopt},
      {false, "/home", false, true, QStringLiteral("/call")},
      {false, "/call", false, false, QStringLiteral("/home")},
      {false, "/chat", false, false, std::nullopt},
      {true, "/call", false, false, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(callRouteFor(c.calls, QString::fromLatin1(c.location), c.minimised, c.pending), c.expected) << c.location;
}

TEST(CallScreenRules, KeysActOnTheShownCall) {
  CallInfo active = call("a", CallState::active);
  CallInfo ringingOut = call("r", CallState::ringing);
  // A copy of the ringing call that differs in this one flag, so the different outcomes for "5"
  // below can only come from early media.
  CallInfo earlyMedia = ringingOut;
  earlyMedia.earlyMedia = true;
  CallInfo incoming = call("i", CallState::incoming);
  // The helper leaves the direction at its default, so it is set here to agree with the incoming
  // state.
  incoming.direction = CallDirection::incoming;
  const auto key = [](const char* text) {
    KeyPress p;
    p.text = QString::fromLatin1(text);
    return p;
  };
  // This press and the next two each spoil one condition of an "m" that would otherwise mute: a
  // command modifier, a focused text field, and a release instead of a press.
  KeyPress withCommand = key("m");
  withCommand.meta = true;
  KeyPress inField = key("m");
  inField.inTextField = true;
  KeyPress keyUp = key("m");
  keyUp.keyDown = false;
  // Carries no text at all, so the "*" expected below has to come from the flag for the numeric
  // keypad's multiply key.
  KeyPress multiply;
  multiply.keypadMultiply = true;

  // No bindings are passed here, so the default keys apply. The upper-case "M" on the next line
  // must give the same shortcut.
  EXPECT_EQ(callScreenKey(key("m"), active).shortcut, CallShortcut::mute);
  EXPECT_EQ(callScreenKey(key("M"), active).shortcut, CallShortcut::mute);
  // Mute needs more than a shown call: while the call is still ringing out the key is left
  // unhandled.
  EXPECT_FALSE(callScreenKey(key("m"), ringingOut).handled());
  EXPECT_FALSE(callScreenKey(withCommand, active).handled());
  EXPECT_FALSE(callScreenKey(inField, active).handled());
  EXPECT_FALSE(callScreenKey(keyUp, active).handled());
  EXPECT_EQ(callScreenKey(key("5"), active).dtmf, QStringLiteral("5"));
  EXPECT_EQ(callScreenKey(multiply, active).dtmf, QStringLiteral("*"));
  // With early media a digit is sent before the call is answered; the next line shows that plain
  // ringing leaves the same digit unhandled.
  EXPECT_EQ(callScreenKey(key("5"), earlyMedia).dtmf, QStringLiteral("5"));
  EXPECT_FALSE(callScreenKey(key("5"), ringingOut).handled());
  EXPECT_EQ(callScreenKey(key("a"), incoming).shortcut, CallShortcut::answer);
  EXPECT_EQ(callScreenKey(key("x"), active).shortcut, CallShortcut::hangup);
  // A ringing call is declined only by the panel's own button.
  EXPECT_FALSE(callScreenKey(key("x"), incoming).handled());
  // A binding of answer to "5" answers a ringing call but still sends the tone in a call.
  CallKeyBindings bindings;
  // Gives "5" two possible meanings, and the call's state decides between them. On the incoming
  // call the answer shortcut wins; on the active call there is nothing to answer, so the digit
  // falls through to its tone.
  bindings.shortcuts << ShortcutBinding{CallShortcut::answer, QStringLiteral("5")};
  EXPECT_EQ(callScreenKey(key("5"), incoming, bindings).shortcut, CallShortcut::answer);
  EXPECT_EQ(callScreenKey(key("5"), active, bindings).dtmf, QStringLiteral("5"));
}

TEST(CallScreenRules, TheUsersOwnKeysReplaceTheDefaults) {
  CallInfo active = call("a", CallState::active);
  // Mute on "q", hold on "m" (so "m" no longer mutes); the "5" key sent by "p", "*" by "s".
  const CallKeyBindings keys =
      callKeyBindingsOf({{"answer", "a"},
                         {"hangup", "x"},
                         {"mute", "q"},
                         {"hold", "m"},
                         {"transfer", "t"},
                         {"keypad", "k"},
                         {"video", "v"},
                         {"unknown", "u"},
                         {"keypad", "long"}},
                        {{"1", "1"}, {"5", "p"}, {"*", "s"}, {"0", "0"}, {"x", "y"}, {"#", ""}});
  // Nine pairs leave seven shortcuts: "unknown" names no action, and the second "keypad" pair adds
  // no entry beside the first.
  EXPECT_EQ(keys.shortcuts.size(), 7);
  // Six pairs leave four tones: "x" is not a key of the dial pad, and "#" has an empty key and so
  // nothing to press. The "y" row below confirms that the "x" pair has no effect.
  EXPECT_EQ(keys.dtmf.size(), 4);
  const auto press = [&](const char* text, bool multiply = false) {
    KeyPress p;
    p.text = QString::fromLatin1(text);
    p.keypadMultiply = multiply;
    return callScreenKey(p, active, keys);
  };
  struct Case {
    const char* text;
    bool multiply;
    std::optional<CallShortcut> shortcut;
    std::optional<QString> dtmf;
  };
  // A tone pair reads tone first, then key: {"5", "p"} makes "p" send "5", and pressing "5" itself
  // then does nothing. "Q" mutes like "q", so the user's own letters ignore case just as the
  // defaults do.
  const Case cases[] = {
      {"q", false, CallShortcut::mute, std::nullopt},
      {"Q", false, CallShortcut::mute, std::nullopt},
      {"m", false, CallShortcut::hold, std::nullopt},
      {"h", false, std::nullopt, std::nullopt},  // no longer bound
      {"p", false, std::nullopt, QStringLiteral("5")},
      {"5", false, std::nullopt, std::nullopt},  // its key is "p" now
      {"s", false, std::nullopt, QStringLiteral("*")},
      {"", true, std::nullopt, std::nullopt},  // the keypad's "*" is not bound any more
      {"1", false, std::nullopt, QStringLiteral("1")},
      {"y", false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const KeyOutcome out = press(c.text, c.multiply);
    // Both results are compared in every row, so a key that gave a shortcut and a tone at once
    // would fail.
    EXPECT_EQ(out.shortcut, c.shortcut) << c.text;
    EXPECT_EQ(out.dtmf, c.dtmf) << c.text;
  }
}

TEST(CallScreenRules, TheRosterListsTheOtherMembersWithTheirNamesAndMarks) {
  const auto member = [](const char* id, const char* name, const char* number, const char* user = "") {
    return RoomMember{QString::fromLatin1(id), QString::fromLatin1(name), QString::fromLatin1(number),
                      QString::fromLatin1(user)};
  };
  // The user and one other: no roster; and the far end's muted mark stays.
  ConferenceRoom pair;
  // Marks which member is the user. That entry is left out of the roster and does not count as one
  // of the others, which is why this room of two has no roster.
  pair.self = {QStringLiteral("me")};
  pair.members = {member("me", "", ""), member("b", "Bo", "204")};
  EXPECT_TRUE(conferenceRoster(pair, {}).isEmpty());
  EXPECT_TRUE(conferenceRoster(std::nullopt, {}).isEmpty());
  CallInfo c = call("a", CallState::active);
  c.remoteMuted = true;
  c.room = pair;
  EXPECT_TRUE(showsRemoteMuted(c));

  // Starts as a copy so that the user's own mark carries over; only the member list is replaced
  // below.
  ConferenceRoom room = pair;
  RoomMember numbered = member("n", "230", "230");  // a colleague's extension as its name
  // A name of blanks counts as no name. With no number or user id to look up either, this member
  // ends as a row with an empty name, which still keeps its place.
  RoomMember unnamed = member("u", " ", "");
  // Linked to a colleague by user id. Kim Park's extension is 231, not 999, so the name expected
  // for "x" can only be found through that id.
  RoomMember byUser = member("x", "", "999", "u-kim");
  // Muted and held together are listed as held only; compare the "h" row below, where muted is
  // false.
  RoomMember heldAndMuted = member("h", "Hal", "205");
  heldAndMuted.muted = true;
  heldAndMuted.held = true;
  // micMuted is a separate flag from muted, and holding does not hide it: the "m" row is both held
  // and muted.
  RoomMember micOffHeld = member("m", "Mia", "206");
  micOffHeld.micMuted = true;
  micOffHeld.held = true;
  RoomMember muted = member("q", "Quinn", "207");
  muted.muted = true;
  room.members = {
      member("me", "", ""), member("b", "Bo", "204"), numbered, unnamed, byUser, heldAndMuted, micOffHeld, muted};
  c.room = room;
  EXPECT_FALSE(showsRemoteMuted(c));  // the roster shows who is muted instead

  // The last colleague shares the number 999 with member "x" but has a blank name, so a match by
  // number would have no name to give.
  const QList<RosterColleague> colleagues{
      {QStringLiteral("u-anna"), QStringLiteral("230"), QStringLiteral("Anna Berg")},
      {QStringLiteral("u-kim"), QStringLiteral("231"), QStringLiteral("Kim Park")},
      {QStringLiteral("u-blank"), QStringLiteral("999"), QStringLiteral(" ")}};
  // Keyed by member id, with entries only for members that lack a real name and have a colleague
  // to supply one. "n" counts as unnamed because its name merely repeats its number, and 230 leads
  // to Anna Berg; "u" has nothing to match and gets no entry.
  const QHash<QString, QString> fallback = roomFallbackNames(room, colleagues);
  EXPECT_EQ(fallback, (QHash<QString, QString>{{"n", "Anna Berg"}, {"x", "Kim Park"}}));
  EXPECT_TRUE(roomFallbackNames(room, {}).isEmpty());

  // Places count from 1 in the room's own order after the user has been left out, so "b", second
  // in the member list, has place 1.
  const QList<RosterRow> rows = conferenceRoster(room, fallback);
  struct Expected {
    const char* id;
    const char* name;
    int place;
    bool held, muted;
  };
  const Expected expected[] = {
      {"b", "Bo", 1, false, false},       {"n", "Anna Berg", 2, false, false}, {"u", "", 3, false, false},
      {"x", "Kim Park", 4, false, false}, {"h", "Hal", 5, true, false},        {"m", "Mia", 6, true, true},
      {"q", "Quinn", 7, false, true},
  };
  // Stops the test on a wrong row count, because the loop below indexes both lists with the same
  // counter.
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    EXPECT_EQ(rows[i].id, QString::fromLatin1(e.id));
    EXPECT_EQ(rows[i].name, QString::fromLatin1(e.name)) << e.id;
    EXPECT_EQ(rows[i].place, e.place) << e.id;
    EXPECT_EQ(rows[i].held, e.held) << e.id;
    EXPECT_EQ(rows[i].muted, e.muted) << e.id;
  }
  // Without colleagues a member named only by its number is listed under the number.
  EXPECT_EQ(conferenceRoster(room, {})[1].name, QStringLiteral("230"));

  // The badge is 0.32 of the given size, kept between 20 and 32: 88 gives 28.16, 32 would give
  // 10.24 and is raised to 20, and 200 would give 64 and is cut to 32.
  EXPECT_DOUBLE_EQ(mutedBadgeDiameter(88), 28.16);
  EXPECT_DOUBLE_EQ(mutedBadgeDiameter(32), 20);
  EXPECT_DOUBLE_EQ(mutedBadgeDiameter(200), 32);
}

TEST(CallScreenRules, QualityChipAndMediaHints) {
  struct Case {
    CallQuality quality;
    bool reconnecting;
    std::optional<double> mos;
    const char* colour;
    bool text;
    std::optional<QString> score;
  };
  // Reconnecting overrides the measured quality: a good call with a score of 4.2 turns to the
  // danger colour and shows no score. Otherwise the score has one decimal and stays within 1.0 and
  // 4.5, so 3.96 reads 4.0, 4.62 reads 4.5 and 0.7 reads 1.0. Unknown quality keeps the success
  // colour without text.
  const QList<Case> cases = {
      {CallQuality::unknown, false, std::nullopt, "success", false, std::nullopt},
      {CallQuality::good, true, 4.2, "danger", true, std::nullopt},
      {CallQuality::fair, false, 4.62, "warning", true, QStringLiteral("4.5")},
      {CallQuality::fair, false, 3.96, "warning", true, QStringLiteral("4.0")},
      {CallQuality::poor, false, 0.7, "danger", true, QStringLiteral("1.0")},
      {CallQuality::poor, false, std::nullopt, "danger", true, std::nullopt},
  };
  for (const Case& c : cases) {
    CallInfo info = call("a", CallState::active);
    info.quality = c.quality;
    info.mediaReconnecting = c.reconnecting;
    info.mos = c.mos;
    const QualityChip chip = qualityChipFor(info);
    EXPECT_EQ(chip.colour, QString::fromLatin1(c.colour));
    EXPECT_EQ(chip.showText, c.text);
    EXPECT_EQ(chip.mos, c.score);
  }
  CallInfo weak = call("a", CallState::active);
  EXPECT_FALSE(weakConnectionHint(weak));
  weak.mediaReconnecting = true;
  EXPECT_FALSE(weakConnectionHint(weak));  // the side is not known
  weak.weakSide = MediaWeakSide::local;
  EXPECT_EQ(weakConnectionHint(weak)->key, QStringLiteral("app.call_media.poor_connection"));
  // A weak far end is named only if a name is left after trimming: three blanks give the unnamed
  // text, while " Ann " further down gives "Ann" as the name to insert.
  weak.weakSide = MediaWeakSide::remote;
  weak.remoteName = QStringLiteral("   ");
  EXPECT_EQ(weakConnectionHint(weak)->key, QStringLiteral("app.call_media.remote_weak_unnamed"));
  weak.remoteName = QStringLiteral(" Ann ");
  EXPECT_EQ(*weakConnectionHint(weak), (WeakHint{QStringLiteral("app.call_media.remote_weak"), QStringLiteral("Ann")}));
  EXPECT_FALSE(showsReconnectingNotice(weak));  // never connected: the state line stays
  // Nothing but the connection time changes between the two checks, so it alone decides whether
  // the reconnecting notice may be shown.
  weak.connectedAt = QDateTime::currentDateTimeUtc();
  EXPECT_TRUE(showsReconnectingNotice(weak));
}

TEST(CallScreenRules, NoticeTexts) {
  using N = InCallNotice;
  // Fills in English as the language, so that only the case about another language has to name
  // one. The result carries either a text key to translate or a literal text to show as it is.
  const auto key = [](N n, std::optional<AddFailure> f, std::optional<QString> code, std::optional<QString> detail,
                      const char* tag = "en") { return noticeText(n, f, code, detail, QString::fromLatin1(tag)); };
  // A known code picks its own text ahead of the notice's general one, and the next check shows
  // the same for a different notice.
  EXPECT_EQ(key(N::featureFailed, {}, QStringLiteral("VELK-REC-QUOTA-EXCEEDED"), {}).key,
            QStringLiteral("app.call_problem.rec_quota"));
  EXPECT_EQ(key(N::unsupported, {}, QStringLiteral("VELK-CONF-FORBIDDEN"), {}).key,
            QStringLiteral("app.call_problem.not_allowed"));
  // The code "X" has no text of its own, so the detail is used instead, trimmed and with a capital
  // first letter.
  EXPECT_EQ(key(N::featureFailed, {}, QStringLiteral("X"), QStringLiteral(" quota gone ")).literal,
            QStringLiteral("Quota gone"));
  // The same detail is not shown to a German-language user; the general text, which has a key and
  // can be translated, takes its place.
  EXPECT_EQ(key(N::featureFailed, {}, QStringLiteral("X"), QStringLiteral("quota gone"), "de-CH").key,
            QStringLiteral("app.call.feature_failed"));
  EXPECT_EQ(key(N::featureFailed, {}, {}, QStringLiteral("   ")).key, QStringLiteral("app.call.feature_failed"));
  // A missed participant keeps its own text even when a code and a detail are present; an add
  // failure, as in the next check, makes that text more specific.
  EXPECT_EQ(key(N::participantMissed, {}, QStringLiteral("VELK-REC-DECLINED"), QStringLiteral("Ann")).key,
            QStringLiteral("app.call_add.missed"));
  EXPECT_EQ(key(N::participantMissed, AddFailure::noAnswer, {}, {}).key,
            QStringLiteral("app.call_add.missed_no_answer"));
  EXPECT_EQ(key(N::routeFailed, {}, {}, {}).key, QStringLiteral("app.call.route.failed"));
}

TEST(CallScreenRules, CallerVerification) {
  using V = CallerVerification;
  struct Case {
    std::optional<QString> verstat;
    std::optional<V> expected;
  };
  // Blanks around the value and letter case do not matter, and among several values "passed" wins
  // even when "failed" comes first. V::none is a statement that no validation took place, whereas
  // nullopt means that nothing recognisable was said.
  const QList<Case> cases = {
      {QStringLiteral("  TN-Validation-Passed "), V::passed},
      {QStringLiteral("tn-validation-failed"), V::failed},
      {QStringLiteral("No-TN-Validation"), V::none},
      {QStringLiteral("tn-validation-failed;tn-validation-passed"), V::passed},
      {QStringLiteral("something"), std::nullopt},
      {QStringLiteral("  "), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(callerVerificationOf(c.verstat), c.expected);
}

TEST(CallScreenRules, KeypadSizes) {
  // A narrow width or a low height is enough for the smaller key. The second number agrees with
  // the width left beside three keys, divided by six: (300 - 228) / 6 = 12, (240 - 168) / 6 = 12
  // and (180 - 168) / 6 = 2. At 150 that would be negative, so it stops at 0. An unknown width
  // gives the full sizes.
  EXPECT_EQ(keypadSizes(300.0, 800), (KeypadSizes{76, 12, 4}));
  EXPECT_EQ(keypadSizes(240.0, 650), (KeypadSizes{56, 12, 3}));
  EXPECT_EQ(keypadSizes(180.0, 800), (KeypadSizes{56, 2, 3}));
  EXPECT_EQ(keypadSizes(150.0, 800), (KeypadSizes{56, 0, 3}));
  EXPECT_EQ(keypadSizes(std::nullopt, 800), (KeypadSizes{76, 12, 4}));
}

TEST(CallScreenRules, ParkCodesAndOrbits) {
  const ParkDialPlan plan;
  // A code is the prefix, the digit for parking or fetching, and the orbit: "*", "0" and 3 make
  // "*03", and the unpark digit "1" makes "*13".
  EXPECT_EQ(parkCode(plan, 3), QStringLiteral("*03"));
  EXPECT_EQ(unparkCode(plan, 3), QStringLiteral("*13"));
  // Turns the code a call was parked on into the one that fetches it. What follows the park digit
  // must be a number, so "*0A" and an empty text give nothing.
  EXPECT_EQ(pickupCode(plan, QStringLiteral("*03")), QStringLiteral("*13"));
  EXPECT_FALSE(pickupCode(plan, QStringLiteral("*0A")));
  EXPECT_FALSE(pickupCode(plan, QString()));
  const ParkDialPlan server{QStringLiteral("#"), QStringLiteral("7"), QStringLiteral("8"), 25};
  // The plan has 25 orbits, but no more than ten are offered.
  EXPECT_EQ(offeredOrbits(server, true, std::nullopt).size(), 10);
  EXPECT_EQ(parkCode(server, 2), QStringLiteral("#72"));
  // For fetching, a known occupancy limits the offer to occupied orbits, so an empty set offers
  // none.
  EXPECT_EQ(offeredOrbits(plan, false, QSet<int>{}), QList<int>{});
  EXPECT_EQ(offeredOrbits(plan, false, QSet<int>{4}), QList<int>{4});
  // A plan with zero orbits still offers orbit 0 for parking.
  EXPECT_EQ(offeredOrbits(ParkDialPlan{QStringLiteral("*"), QStringLiteral("0"), QStringLiteral("1"), 0}, true, {}),
            QList<int>{0});
}

TEST(CallScreenRules, OrbitChoicesOfBothModes) {
  const ParkDialPlan server{QStringLiteral("#"), QStringLiteral("7"), QStringLiteral("8"), 4};
  struct Case {
    bool park;
    std::optional<QSet<int>> occupied;
    QStringList expected;  // key=text key=code
  };
  // Parking lists every orbit and marks an occupied one as busy without taking its code away.
  // Fetching lists all orbits while the occupancy is unknown (nullopt) and otherwise only occupied
  // ones, so an empty set gives an empty list. Orbit 9 is dropped because this plan has only four,
  // 0 to 3.
  const QList<Case> cases = {
      {true,
       QSet<int>{1},
       {"park-slot-0=app.call.park.slot=#70", "park-slot-1=app.call.park.slot_busy=#71",
        "park-slot-2=app.call.park.slot=#72", "park-slot-3=app.call.park.slot=#73"}},
      {false,
       std::nullopt,
       {"unpark-slot-0=app.call.unpark.slot=#80", "unpark-slot-1=app.call.unpark.slot=#81",
        "unpark-slot-2=app.call.unpark.slot=#82", "unpark-slot-3=app.call.unpark.slot=#83"}},
      {false, QSet<int>{2, 9}, {"unpark-slot-2=app.call.unpark.slot=#82"}},
      {false, QSet<int>{}, {}},
  };
  for (const Case& c : cases) {
    QStringList got;
    for (const OrbitChoice& o : orbitChoices(server, c.park, c.occupied))
      got << o.key + u'=' + o.textKey + u'=' + o.code;
    EXPECT_EQ(got, c.expected) << got.join(u',').toStdString();
  }
}

TEST(CallScreenRules, TransferFilterDurationsAndLevels) {
  // The expected text is "+4930123456" once its blank is removed: the plus and the digits stay,
  // while blanks, brackets, dashes and dots go.
  EXPECT_EQ(dialStringFilter(QStringLiteral("+49 (30) 123-45.6")), QStringLiteral("+49301234 56").remove(u' '));
  EXPECT_EQ(dialStringFilter(QStringLiteral("*7#ab")), QStringLiteral("*7#"));
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Minutes are padded to two digits only after
  // an hour, so 65 seconds read "1:05".
  EXPECT_EQ(formatCallDuration(3725), QStringLiteral("1:02:05"));
  EXPECT_EQ(formatCallDuration(65), QStringLiteral("1:05"));
  // The scale is logarithmic over 60 dB: 0.001 is -60 dB and gives 0, 0.01 is -40 dB and gives a
  // third, and 1 is 0 dB and gives 1. Silence has no finite logarithm and must still come out as
  // 0.
  EXPECT_DOUBLE_EQ(micLevelFromAudioLevel(0.001), 0.0);
  EXPECT_NEAR(micLevelFromAudioLevel(0.01), 1.0 / 3, 1e-9);
  EXPECT_DOUBLE_EQ(micLevelFromAudioLevel(1), 1.0);
  EXPECT_DOUBLE_EQ(micLevelFromAudioLevel(0), 0.0);
}

}  // namespace

namespace {

TEST(CallScreenRules, EndsAndRejectsTheCallHostTells) {
  struct Case {
    const char* text;
    std::optional<QString> key;
  };
  // Only the part before the first ";" names the reason; blanks around it are ignored, but letter
  // case counts. For "not_permitted" the class parameter matters too: premium has its own text,
  // and without a class the international one is used.
  const QList<Case> cases = {
      {"not_permitted;class=premium", QStringLiteral("app.callreject.premium")},
      {"not_permitted", QStringLiteral("app.callreject.international")},
      {"Not_Permitted", std::nullopt},
      {" no_route ; x=1", QStringLiteral("app.callreject.no_route")},
      {"account_code_required", QStringLiteral("app.callreject.code_project")},
      {"incompatible_media", QStringLiteral("app.callreject.incompatible_media")},
      {"something_else", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(rejectReasonTextKey(QString::fromLatin1(c.text)), c.key) << c.text;
  EXPECT_FALSE(rejectReasonTextKey(std::nullopt));

  // The code a refused call asks for, by the reason before the first ";".
  const QList<Case> codes = {
      {"account_code_required", QStringLiteral("project")},
      {" authorization_code_required ; tries=2", QStringLiteral("authorization")},
      {"spend_limit_code_required", QStringLiteral("authorization")},
      {"invalid_account_code", QStringLiteral("invalid")},
      {"Account_Code_Required", std::nullopt},
      {"blocked", std::nullopt},
      {"", std::nullopt},
  };
  // The key field of the shared Case holds the kind of code here. A spend limit asks for an
  // authorization code, and a wrong account code has the kind "invalid".
  for (const Case& c : codes) EXPECT_EQ(accountCodeKind(QString::fromLatin1(c.text)), c.key) << c.text;
  EXPECT_FALSE(accountCodeKind(std::nullopt));
  // What the prompt dials with, and which kinds hide the digits.
  for (const char* good : {"12", "000000000000", "4711"}) EXPECT_TRUE(isAccountCode(QString::fromLatin1(good))) << good;
  // A code is 2 to 12 ASCII digits, with no blanks trimmed away. The last sample is written in
  // Arabic-Indic digits, which Unicode also classes as digits, and it needs fromUtf8 to arrive
  // intact.
  for (const char* bad : {"", "1", "1234567890123", "12a", " 12", "1 2", "١٢"})
    EXPECT_FALSE(isAccountCode(QString::fromUtf8(bad))) << bad;
  EXPECT_FALSE(accountCodeMasked(QStringLiteral("project")));
  EXPECT_TRUE(accountCodeMasked(QStringLiteral("authorization")));
  EXPECT_TRUE(accountCodeMasked(QStringLiteral("invalid")));

  CallInfo ended = call("e", CallState::ended);
  ended.endReason = CallEndReason::remoteHangup;
  EXPECT_FALSE(endWorthTelling(ended));
  ended.endReason = CallEndReason::busy;
  EXPECT_TRUE(endWorthTelling(ended));
  EXPECT_EQ(endedCallTextKey(CallEndReason::busy), QStringLiteral("app.phone.ended.busy"));
  // An end without a reason reads as the user's own hangup.
  EXPECT_EQ(endedCallTextKey(std::nullopt), QStringLiteral("app.phone.ended.local_hangup"));
  // A call without media, and an answer the caller did not wait for, are told with their reason.
  for (const auto& [reason, key] : {std::pair{CallEndReason::noMediaPath, "app.phone.ended.no_media_path"},
                                    std::pair{CallEndReason::answerTooLate, "app.phone.ended.answer_too_late"}}) {
    ended.endReason = reason;
    EXPECT_TRUE(endWorthTelling(ended)) << key;
    EXPECT_EQ(endedCallTextKey(reason), QLatin1String(key));
  }
  ended.endReason = CallEndReason::localHangup;
  // A reject reason makes the end worth telling even though the end reason is a local hangup.
  ended.rejectReason = QStringLiteral("blocked");
  EXPECT_TRUE(endWorthTelling(ended));
  EXPECT_EQ(actionErrorToastKey(QStringLiteral("resume")), QStringLiteral("call-hold-failed"));
  EXPECT_TRUE(actionErrorToastKey(QStringLiteral("microphone")).isEmpty());
}

TEST(CallScreenRules, TheCallEndedNoticeAndItsSummary) {
  struct Case {
    const char* name;
    bool worthTelling, toldElsewhere, offerSummary;
    CallEndedNotice notice;
  } cases[] = {
      {"an everyday end is not told", false, false, false, {false, false, 4000}},
      {"an end worth telling", true, false, false, {true, false, 4000}},
      {"told by the call screen's own notice", true, true, false, {false, false, 4000}},
      {"an everyday end with a summary to offer", false, false, true, {true, true, 8000}},
      {"a summary is offered even where the end is told elsewhere", true, true, true, {true, true, 8000}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(callEndedNotice(c.worthTelling, c.toldElsewhere, c.offerSummary), c.notice) << c.name;
}

}  // namespace
