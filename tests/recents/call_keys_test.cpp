/*
 * Pins how shortcuts stored on the server become the keys that work during a call.
 * effectiveOpKeys() and effectiveDtmfKeys() lay the stored pairs over the defaults,
 * callKeyOperation() and callKeyDigit() look a typed character up in the results, and
 * checkCallKey() judges a new key against the joint map from callKeyDisplayMap(). The last test
 * covers editing the stored list and its JSON form. A KeyMap is an ordered list of pairs, and its
 * order can decide which of two clashing keys wins.
 */
#include "app/core/history/call_keys.h"

#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::recents;

namespace {
QString valueOf(const KeyMap& map, const QString& key) {
  for (const auto& [k, v] : map)
    if (k == key) return v;
  return QStringLiteral("<none>");
}
}  // namespace

TEST(CallKeys, EffectiveMapsFollowStoredOrderAndRejectClashes) {
  EXPECT_EQ(effectiveOpKeys({}), defaultCallKeys());
  EXPECT_EQ(effectiveDtmfKeys({}), defaultDtmfKeys());
  // Pairs are applied one after another. With hangup moved to "z" first, "x" is free for answer;
  // in the reverse order hangup still holds "x", so answer falls back to "a" although hangup moves
  // right after.
  struct Case {
    KeyMap stored;
    const char* key;
    const char* want;
  } cases[] = {
      {{{"answer", " A "}}, "answer", "a"},
      {{{"answer", "x"}}, "answer", "a"},  // hangup holds "x"
      {{{"hangup", "z"}, {"answer", "x"}}, "answer", "x"},
      {{{"hangup", "z"}, {"answer", "x"}}, "hangup", "z"},
      {{{"answer", "x"}, {"hangup", "z"}}, "answer", "a"},
      {{{"answer", "x"}, {"hangup", "z"}}, "hangup", "z"},
      {{{"mute", "g"}}, "mute", "m"},  // reserved
      {{{"mute", "*"}}, "mute", "m"},  // not an operation character
      {{{"mute", "ab"}}, "mute", "m"},
      {{{"other", "q"}}, "mute", "m"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(valueOf(effectiveOpKeys(c.stored), QString::fromUtf8(c.key)), QString::fromUtf8(c.want)) << c.key;

  // Digit 5 is refused the reserved "g", and "#" can't take the "*" that another digit holds.
  // "dtmf:A" names no digit here, so its "q" stays free for digit 1, whose "Q" is lower-cased. The
  // 12 entries show that no extra one was added.
  const KeyMap dtmf = effectiveDtmfKeys({{"dtmf:5", "g"}, {"dtmf:A", "q"}, {"dtmf:#", "*"}, {"dtmf:1", "Q"}});
  EXPECT_EQ(valueOf(dtmf, "5"), QStringLiteral("5"));
  EXPECT_EQ(valueOf(dtmf, "#"), QStringLiteral("#"));
  EXPECT_EQ(valueOf(dtmf, "1"), QStringLiteral("q"));
  EXPECT_EQ(dtmf.size(), 12);
  // The 12 digits leave 7 of the 19 entries for operations, which come first, so index 7 is digit
  // 1. The size is asserted before indexing.
  const KeyMap display = callKeyDisplayMap({{"dtmf:1", "q"}});
  ASSERT_EQ(display.size(), 19);
  EXPECT_EQ(display[7], (std::pair<QString, QString>{"dtmf:1", "q"}));
}

TEST(CallKeys, ATypedCharacterFindsItsOperationOrDigit) {
  EffectiveCallKeys keys;
  keys.ops = effectiveOpKeys({{"mute", "q"}});
  // This call isn't told that mute moved, yet accepts "m" for 5: the digit map is built without
  // checking the operations. Moving 5 to "m" also retires "5" itself, as the table below expects.
  keys.dtmf = effectiveDtmfKeys({{"dtmf:5", "m"}});
  struct Case {
    const char* typed;
    std::optional<QString> op, digit;
  } cases[] = {
      {"q", QStringLiteral("mute"), std::nullopt},
      {"Q", QStringLiteral("mute"), std::nullopt},
      {"m", std::nullopt, QStringLiteral("5")},  // free for DTMF once mute moved away
      {"X", QStringLiteral("hangup"), std::nullopt},
      {"#", std::nullopt, QStringLiteral("#")},
      {"5", std::nullopt, std::nullopt},
      {"qq", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(callKeyOperation(keys, QString::fromUtf8(c.typed)), c.op) << c.typed;
    EXPECT_EQ(callKeyDigit(keys, QString::fromUtf8(c.typed)), c.digit) << c.typed;
  }
}

TEST(CallKeys, EditorCheck) {
  // Operations and digits share this map, so a digit is refused an operation's key ("m") as well
  // as another digit's. An entry may keep its own key, and no value means the key is accepted.
  const KeyMap display = callKeyDisplayMap({});
  struct Case {
    const char* entry;
    const char* typed;
    std::optional<QString> want;
  } cases[] = {
      {"answer", "G", QStringLiteral("reserved")},
      {"answer", "x", QStringLiteral("taken")},
      {"answer", "", QStringLiteral("invalid")},
      {"answer", "*", QStringLiteral("invalid")},
      {"answer", " A ", std::nullopt},
      {"answer", "q", std::nullopt},
      {"dtmf:1", "*", QStringLiteral("taken")},
      {"dtmf:1", "#", QStringLiteral("taken")},
      {"dtmf:1", "1", std::nullopt},
      {"dtmf:1", "m", QStringLiteral("taken")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(checkCallKey(display, QString::fromUtf8(c.entry), QString::fromUtf8(c.typed)), c.want)
        << c.entry << " " << c.typed;
}

TEST(CallKeys, ResetKeepsOtherShortcutsAndJson) {
  const KeyMap stored{{"answer", "q"}, {"dtmf:1", "w"}, {"chat.search", "f"}};
  EXPECT_EQ(withoutCallKeys(stored), (KeyMap{{"chat.search", "f"}}));
  // A new key is appended at the end, behind the pairs already stored.
  EXPECT_EQ(withKey(stored, "mute", "n").last(), (std::pair<QString, QString>{"mute", "n"}));
  // valueOf() reads the first match, so this fails if the new pair were merely added behind the
  // old "q".
  EXPECT_EQ(valueOf(withKey(stored, "answer", "z"), "answer"), QStringLiteral("z"));

  const QJsonObject reply = QJsonDocument::fromJson(R"({"bindings":{"answer":"q","chat.search":"f"}})").object();
  EXPECT_EQ(shortcutBindingsOf(reply), (KeyMap{{"answer", "q"}, {"chat.search", "f"}}));
  EXPECT_EQ(shortcutBindingsOf(shortcutBindingsJson(stored)).size(), 3);
  // A missing map, a map of the wrong type and a binding that isn't a string each throw instead of
  // reading as no shortcuts.
  for (const char* bad : {R"({})", R"({"bindings":[]})", R"({"bindings":{"answer":1}})"})
    EXPECT_THROW(shortcutBindingsOf(QJsonDocument::fromJson(bad).object()), tarn::core::DecodeError) << bad;
}
