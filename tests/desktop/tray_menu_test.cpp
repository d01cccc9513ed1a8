// The tray menu as the builder makes it from a state: the groups and their separators signed
// out, idle, ringing and in a call, the desk assistant talking in the call's place; the texts (catalogue first, then
// the built-in English); the durations; the tray service's form with a submenu's check mark in its label.
#include "app/desktop/shell/tray_menu.h"

#include <gtest/gtest.h>

using namespace tarn::desktop;

namespace {

// Builds tray states by hand and compares the menu, tooltip, icon and texts they give.
// buildTrayMenu takes a state and a catalogue of texts and returns the items in groups; an empty
// catalogue, written {}, brings the built-in English. The tests look at a menu through its
// top-level keys and pick single items by key for their label, mark or enabled flag. A state is
// often reused within a test, so later steps start from what earlier ones left in it.
QStringList keys(const QList<TrayMenuItem>& items) {
  QStringList out;
  for (const TrayMenuItem& i : items) out.append(i.separator ? QStringLiteral("-") : i.key);
  return out;
}

// Points into the list, so the result is good only while that list lives; a temporary menu lasts
// to the end of its statement. A missing key gives null, and submenus are not searched.
const TrayMenuItem* find(const QList<TrayMenuItem>& items, const QString& key) {
  for (const TrayMenuItem& i : items)
    if (i.key == key) return &i;
  return nullptr;
}

// A registered line with one entry each in the status and work parts and no call, so a test adds
// just what it is about.
TrayMenuState signedIn() {
  TrayMenuState s;
  s.signedIn = true;
  s.line = TrayLine::registered;
  s.version = QStringLiteral("Version 1.2.3");
  TrayMenuItem status;
  status.key = QStringLiteral("status.menu");
  status.label = QStringLiteral("Status");
  status.submenu = QList<TrayMenuItem>{};
  s.statusPart = {status};
  TrayMenuItem missed;
  missed.key = QStringLiteral("count.missed");
  missed.label = QStringLiteral("2 missed");
  s.workPart = {missed};
  return s;
}

}  // namespace

TEST(TrayMenu, SignedOutIsTheHeaderOpenTheAppGroupAndQuit) {
  TrayMenuState s;
  s.version = QStringLiteral("Version 1.2.3");
  const QList<TrayMenuItem> menu = buildTrayMenu(s, {});
  EXPECT_EQ(keys(menu), (QStringList{"status", "-", "open", "-", "version", "check_for_updates", "about", "autostart",
                                     "-", "quit"}));
  EXPECT_EQ(menu[0].label, QString::fromUtf8("TarnPhone \u00b7 Signed out"));
  EXPECT_FALSE(menu[0].enabled);
  // Autostart that is off still has a check mark: checked holds false rather than nothing.
  EXPECT_EQ(find(menu, "autostart")->checked, std::optional<bool>(false));
  EXPECT_EQ(find(menu, "quit")->label, "Quit TarnPhone");
  EXPECT_EQ(trayTooltip(false, TrayLine::registered, {}), "TarnPhone: signed out");

  // A store build shows no version and no update check.
  s.version.reset();
  // The one missing version takes two entries away, version and check_for_updates, while the group
  // and its separators stay.
  EXPECT_EQ(keys(buildTrayMenu(s, {})), (QStringList{"status", "-", "open", "-", "about", "autostart", "-", "quit"}));
}

TEST(TrayMenu, SignedInShowsTheFeaturesPartsAndTheCallGroupFollowsTheCall) {
  TrayMenuState s = signedIn();
  EXPECT_EQ(keys(buildTrayMenu(s, {})),
            (QStringList{"status", "status.menu", "-", "new.call", "new.message", "count.missed", "-", "open",
                         "settings", "-", "version", "check_for_updates", "about", "autostart", "-", "quit"}));
  // The unread total follows the features' counters, only above 0.
  s.unread = 7;
  const QList<TrayMenuItem> withUnread = buildTrayMenu(s, {});
  EXPECT_EQ(keys(withUnread).mid(3, 4), (QStringList{"new.call", "new.message", "count.missed", "count.unread"}));
  EXPECT_EQ(find(withUnread, "count.unread")->label, "7 unread");
  s.unread = 0;
  s.extension = QStringLiteral("204");
  EXPECT_EQ(buildTrayMenu(s, {})[0].label, QString::fromUtf8("TarnPhone \u00b7 Ext 204 \u00b7 Ready"));
  // An empty extension leaves out its part together with one of the dots.
  s.extension = QString();
  EXPECT_EQ(buildTrayMenu(s, {})[0].label, QString::fromUtf8("TarnPhone \u00b7 Ready"));

  struct Case {
    const char* name;
    // The values begin with who it is, whether the call rings here and the connected time in
    // milliseconds, absent before the connection; the fourth is the mute mark.
    TrayCallLine call;
    QStringList keys;
    QString line;
  };
  const Case cases[] = {
      {"ringing",
       {"Dana", true, std::nullopt, false, false},
       {"call.line", "call.answer", "call.decline"},
       "Dana is calling"},
      {"dialling",
       {"204", false, std::nullopt, false, false},
       {"call.line", "call.mute", "call.hold", "call.hangup", "call.show"},
       QString::fromUtf8("Calling 204\u2026")},
      {"connected 1 s",
       {"Dana", false, 1000, true, false},
       {"call.line", "call.mute", "call.hold", "call.hangup", "call.show"},
       QString::fromUtf8("Dana \u00b7 0:01")},
  };
  for (const Case& c : cases) {
    s.call = c.call;
    const QList<TrayMenuItem> menu = buildTrayMenu(s, {});
    // Index 2 is the separator after status and status.menu, so 1 + 3 entries are compared for the
    // ringing call and 1 + 5 for the others.
    EXPECT_EQ(keys(menu).mid(2, 1 + c.keys.size()), QStringList{"-"} + c.keys) << c.name;
    EXPECT_EQ(find(menu, "call.line")->label, c.line) << c.name;
    EXPECT_FALSE(find(menu, "call.line")->enabled) << c.name;
  }
  // The loop has left its last case in the state, the one with the mute mark set.
  EXPECT_EQ(find(buildTrayMenu(s, {}), "call.mute")->checked, std::optional<bool>(true));
}

TEST(TrayMenu, TheAssistantsTalkingSectionTakesTheCallGroupsPlaceOnlyWithoutACall) {
  TrayMenuState s = signedIn();
  const auto item = [](const char* key) {
    TrayMenuItem i;
    i.key = QString::fromLatin1(key);
    i.label = i.key;
    return i;
  };
  s.callPart = {item("assist.status"), item("assist.take"), item("assist.voicemail"), item("assist.block")};
  TrayMenuItem assistant = item("assist.menu");
  assistant.submenu = QList<TrayMenuItem>{item("assist.toggle"), item("assist.pause")};
  s.assistantPart = {assistant};
  // callPart stands where a call group would, and assistantPart forms a group of its own between
  // the work entries and open. The entries under assist.menu are absent because keys reads the top
  // level only.
  EXPECT_EQ(keys(buildTrayMenu(s, {})), (QStringList{"status",
                                                     "status.menu",
                                                     "-",
                                                     "assist.status",
                                                     "assist.take",
                                                     "assist.voicemail",
                                                     "assist.block",
                                                     "-",
                                                     "new.call",
                                                     "new.message",
                                                     "count.missed",
                                                     "-",
                                                     "assist.menu",
                                                     "-",
                                                     "open",
                                                     "settings",
                                                     "-",
                                                     "version",
                                                     "check_for_updates",
                                                     "about",
                                                     "autostart",
                                                     "-",
                                                     "quit"}));
  // A phone call holds the place.
  s.call = TrayCallLine{"Dana", true, std::nullopt, false, false};
  // callPart is still filled in, so the call alone displaces it. The closing separator shows that
  // no assist entries follow the call group.
  EXPECT_EQ(keys(buildTrayMenu(s, {})).mid(2, 5), (QStringList{"-", "call.line", "call.answer", "call.decline", "-"}));
  // Signed out: neither.
  s.call.reset();
  // The call is gone by now, so it is signing out that hides the section.
  s.signedIn = false;
  EXPECT_FALSE(keys(buildTrayMenu(s, {})).contains("assist.status"));
}

TEST(TrayMenu, TextsComeFromTheCatalogueElseTheDefaultsElseTheKey) {
  // A catalogue reports a miss by returning the key itself. Here call_incoming is found; call_line
  // comes back as its own key, so the built-in text is used with who filled in; the last key has
  // no built-in text either and is shown as it is.
  const TrayCatalogue catalogue = [](const QString& key, const QVariantMap& args) {
    if (key == u"app.desktop.tray.call_incoming")
      return QStringLiteral("Appel de %1").arg(args.value("who").toString());
    return key;
  };
  EXPECT_EQ(trayText(catalogue, "app.desktop.tray.call_incoming", {{"who", "Dana"}}), "Appel de Dana");
  EXPECT_EQ(trayText(catalogue, "app.desktop.tray.call_line", {{"who", "Dana"}}),
            QString::fromUtf8("Dana \u00b7 {time}"));  // a placeholder without an argument stays
  EXPECT_EQ(trayText(catalogue, "app.desktop.tray.nothing"), "app.desktop.tray.nothing");
  EXPECT_EQ(trayTooltip(true, TrayLine::registering, {}), "TarnPhone: connecting...");
  EXPECT_EQ(trayTooltip(true, TrayLine::offline, {}), "TarnPhone: not connected");
}

TEST(TrayMenu, TheIconShowsThePresenceOnlyOnARegisteredLineAndNoBadgeSignedOut) {
  TrayMenuState s;
  // Presence and badge are both set while signed out, and the icon still equals an empty state.
  s.presence = QStringLiteral("dnd");
  s.badge = 3;
  EXPECT_EQ(trayIconStateOf(s), TrayIconState{});
  s.signedIn = true;
  s.line = TrayLine::registered;
  EXPECT_EQ(trayIconStateOf(s), (TrayIconState{"dnd", 3}));
  for (TrayLine line : {TrayLine::registering, TrayLine::offline}) {
    s.line = line;
    // Losing the registration blanks the presence only; the badge of 3 stays.
    EXPECT_EQ(trayIconStateOf(s), (TrayIconState{"", 3}));
  }
}

TEST(TrayMenu, BadgeTitles) {
  // Counts up to 99 get a leading space, the capped 99+ has none, and zero or less gives no title.
  const std::pair<int, const char*> cases[] = {{0, ""}, {-3, ""}, {1, " 1"}, {99, " 99"}, {100, "99+"}, {2500, "99+"}};
  for (const auto& [count, text] : cases) EXPECT_EQ(trayBadgeTitle(count), QString::fromLatin1(text)) << count;
}

TEST(TrayMenu, CallDurations) {
  // Milliseconds are cut down to whole seconds: 3599999 stays 59:59 instead of rounding up to the
  // hour. 3725000 is 3725 s, or 1 h 2 min 5 s. Minutes are padded to two digits only when hours
  // are shown, and the negative time counts as zero.
  const std::pair<qint64, const char*> cases[] = {{7000, "0:07"},       {750000, "12:30"},    {3599999, "59:59"},
                                                  {3600000, "1:00:00"}, {3725000, "1:02:05"}, {-5000, "0:00"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(formatCallDuration(ms), QString::fromLatin1(text)) << ms;
}

TEST(TrayMenu, TheTrayServicesFormMarksACheckedSubmenuInItsLabelAndReadsBack) {
  TrayMenuItem dnd;
  dnd.key = QStringLiteral("status.dnd");
  dnd.label = QStringLiteral("Do not disturb");
  dnd.checked = true;
  TrayMenuItem hour;
  hour.key = QStringLiteral("status.dnd.1h");
  hour.label = QStringLiteral("1 hour");
  dnd.submenu = QList<TrayMenuItem>{hour};
  TrayMenuItem sep;
  sep.separator = true;
  sep.enabled = false;
  TrayMenuItem away;
  away.key = QStringLiteral("status.set:away");
  away.label = QStringLiteral("Away");
  away.checked = false;
  const QVariantList form = toTrayMenu({dnd, sep, away});
  ASSERT_EQ(form.size(), 3);
  EXPECT_EQ(form[0].toMap().value("type").toString(), "submenu");
  EXPECT_EQ(form[0].toMap().value("label").toString(), QString::fromUtf8("\u2713 Do not disturb"));
  // With the tick in the label, the checked key is left out entirely, not set to false.
  EXPECT_FALSE(form[0].toMap().contains("checked"));
  EXPECT_EQ(form[1].toMap().value("type").toString(), "separator");
  // An unchecked plain entry keeps its checked key with the value false, which lets it come back
  // equal when read.
  EXPECT_EQ(form[2].toMap().value("checked"), QVariant(false));
  // Read back, a plain entry is what it was.
  EXPECT_EQ(fromTrayMenu(form)[2], away);
  EXPECT_EQ(fromTrayMenu(form)[1], sep);
}
