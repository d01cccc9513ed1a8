/*
 * Turns a snapshot of the app's state into the tray's menu, tool tip, icon state and badge text,
 * without talking to the host. buildTrayMenu collects entries in groups and joins them with
 * separators; its fixed texts come from trayText, which asks the catalogue first and then the
 * built-in English table. toTrayMenu and fromTrayMenu convert between the entry list and nested
 * variant maps, submenus included. Nothing is remembered between calls apart from the constant
 * table, so the same state and catalogue answers give the same menu, which can be compared by
 * content.
 */
#include "app/desktop/shell/tray_menu.h"

#include <QtCore/QHash>

namespace tarn::desktop {

namespace {

// Built on the first call and shared afterwards. Names in braces are filled in by trayText, so
// they must match the argument names passed at the call sites, such as "who" and "time" for
// call_line.
const QHash<QString, QString>& defaults() {
  static const QHash<QString, QString> table = {
      {"app.desktop.tray.header", "TarnPhone \u00b7 Ext {ext} \u00b7 {status}"},
      {"app.desktop.tray.header_plain", "TarnPhone \u00b7 {status}"},
      {"app.desktop.tray.status_menu", "Status"},
      {"app.desktop.tray.st.available", "Available"},
      {"app.desktop.tray.st.away", "Away"},
      {"app.desktop.tray.st.lunch", "Lunch"},
      {"app.desktop.tray.st.business_trip", "Business trip"},
      {"app.desktop.tray.st.dnd", "Do not disturb"},
      {"app.desktop.tray.dnd_1h", "1 hour"},
      {"app.desktop.tray.dnd_tomorrow", "Until tomorrow"},
      {"app.desktop.tray.dnd_manual", "Until I turn it off"},
      {"app.desktop.tray.call_incoming", "{who} is calling"},
      {"app.desktop.tray.call_dialing", "Calling {who}\u2026"},
      {"app.desktop.tray.call_line", "{who} \u00b7 {time}"},
      {"app.desktop.tray.call_mute", "Mute"},
      {"app.desktop.tray.call_hold", "Hold"},
      {"app.desktop.tray.call_hangup", "Hang up"},
      {"app.desktop.tray.call_show", "Show call"},
      {"app.desktop.tray.call_decline", "Decline"},
      {"app.desktop.tray.new_call", "New call\u2026"},
      {"app.desktop.tray.new_message", "New message\u2026"},
      {"app.desktop.tray.recent", "Recent"},
      {"app.desktop.tray.recent_empty", "No recent calls"},
      {"app.desktop.tray.recent_all", "Show all"},
      {"app.desktop.tray.recent_missed", "{name} (missed)"},
      {"app.desktop.tray.favorites", "Favorites"},
      {"app.desktop.tray.count_missed", "{count} missed"},
      {"app.desktop.tray.count_voicemail", "{count} voicemail"},
      {"app.desktop.tray.count_unread", "{count} unread"},
      {"app.desktop.tray.settings", "Settings\u2026"},
      {"app.desktop.tray.status.registered", "Ready"},
      {"app.desktop.tray.status.registering", "Connecting..."},
      {"app.desktop.tray.status.offline", "Offline"},
      {"app.desktop.tray.status.signed_out", "Signed out"},
      {"app.desktop.tray.open", "Open TarnPhone"},
      {"app.desktop.tray.autostart", "Open at login"},
      {"app.desktop.autostart.ask_title", "Open TarnPhone when you log in?"},
      {"app.desktop.autostart.ask_body", "You can change this anytime in Settings."},
      {"app.desktop.autostart.not_now", "Not now"},
      {"app.desktop.tray.about", "About TarnPhone"},
      {"app.desktop.update.check", "Check for Updates\u2026"},
      {"app.appupdate.version_line", "Version {version}"},
      {"app.desktop.tray.quit", "Quit TarnPhone"},
      {"app.desktop.tray.registered", "TarnPhone: ready for calls"},
      {"app.desktop.tray.registering", "TarnPhone: connecting..."},
      {"app.desktop.tray.offline", "TarnPhone: not connected"},
      {"app.desktop.tray.signed_out", "TarnPhone: signed out"},
      {"app.deskassist.answer", "Answer"},
      {"app.deskassist.notify_title", "Assistant is talking to {who}"},
      {"app.deskassist.notify_ended", "{who}: {what}"},
      {"app.deskassist.unknown_caller", "Unknown caller"},
      {"app.native.incoming_call", "Incoming call from {caller}"},
      {"app.phone.ended.missed", "Missed call from {caller}"},
  };
  return table;
}

// Leaving checked out makes a plain entry; passing false makes one that can be ticked but is off
// at the moment.
TrayMenuItem entry(const QString& key, const QString& label, bool enabled = true,
                   std::optional<bool> checked = std::nullopt) {
  TrayMenuItem i;
  i.key = key;
  i.label = label;
  i.enabled = enabled;
  i.checked = checked;
  return i;
}

// Key and label stay empty, so two separators compare equal and don't make a menu look changed.
TrayMenuItem separatorItem() {
  TrayMenuItem s;
  s.separator = true;
  s.enabled = false;
  return s;
}

// Being signed out wins over any line state. Offline leaves the switch for the shared return, so a
// value the switch doesn't handle reads as offline too.
QString lineKey(bool signedIn, TrayLine line) {
  if (!signedIn) return QStringLiteral("app.desktop.tray.status.signed_out");
  switch (line) {
    case TrayLine::registered:
      return QStringLiteral("app.desktop.tray.status.registered");
    case TrayLine::registering:
      return QStringLiteral("app.desktop.tray.status.registering");
    case TrayLine::offline:
      break;
  }
  return QStringLiteral("app.desktop.tray.status.offline");
}

}  // namespace

// Compares by content, going down through submenus. An empty submenu differs from none, and a mark
// that is off differs from no mark.
bool TrayMenuItem::operator==(const TrayMenuItem& o) const {
  if (separator != o.separator || key != o.key || label != o.label || checked != o.checked || enabled != o.enabled ||
      submenu.has_value() != o.submenu.has_value())
    return false;
  // Both sides have a submenu or both lack one from here on, so one test covers the two. The sizes
  // must match before the loop, which indexes both lists with the same i.
  if (!submenu) return true;
  if (submenu->size() != o.submenu->size()) return false;
  for (qsizetype i = 0; i < submenu->size(); ++i)
    if (!((*submenu)[i] == (*o.submenu)[i])) return false;
  return true;
}

// A catalogue that returns the key itself counts as having no text for it. It receives the
// arguments and fills them in on its own; the replacement below serves only the built-in text. A
// key unknown to both comes back as it is. With count = 3, "{count} unread" becomes "3 unread".
QString trayText(const TrayCatalogue& catalogue, const QString& key, const QVariantMap& args) {
  if (catalogue) {
    const QString given = catalogue(key, args);
    if (given != key) return given;
  }
  QString text = defaults().value(key, key);
  for (auto it = args.cbegin(); it != args.cend(); ++it) text.replace(u'{' + it.key() + u'}', it.value().toString());
  return text;
}

// Presence shows only while the line is registered, but the badge stays through a lost connection.
// Signed out gives the default state with neither.
TrayIconState trayIconStateOf(const TrayMenuState& s) {
  if (!s.signedIn) return {};
  return {s.line == TrayLine::registered ? s.presence : QString(), s.badge};
}

// Zero or less gives no text, 7 gives " 7", and 100 or more gives "99+", so the title never grows
// beyond three characters.
QString trayBadgeTitle(int count) {
  if (count <= 0) return {};
  if (count >= 100) return QStringLiteral("99+");
  return u' ' + QString::number(count);
}

// Rounds down to whole seconds and treats a negative time as zero. 65000 ms gives "1:05"; 3725000
// ms is 3725 s, so 1 hour, 2 minutes and 5 seconds, shown as "1:02:05". Minutes are padded only
// when hours stand before them.
QString formatCallDuration(qint64 ms) {
  const qint64 seconds = ms < 0 ? 0 : ms / 1000;
  const qint64 hours = seconds / 3600;
  const qint64 minutes = (seconds % 3600) / 60;
  const QString secs = QStringLiteral("%1").arg(seconds % 60, 2, 10, QChar(u'0'));
  if (hours == 0) return QStringLiteral("%1:%2").arg(minutes).arg(secs);
  return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QChar(u'0')).arg(secs);
}

QString trayTooltip(bool signedIn, TrayLine line, const TrayCatalogue& catalogue) {
  if (!signedIn) return trayText(catalogue, QStringLiteral("app.desktop.tray.signed_out"));
  switch (line) {
    case TrayLine::registered:
      return trayText(catalogue, QStringLiteral("app.desktop.tray.registered"));
    case TrayLine::registering:
      return trayText(catalogue, QStringLiteral("app.desktop.tray.registering"));
    case TrayLine::offline:
      break;
  }
  return trayText(catalogue, QStringLiteral("app.desktop.tray.offline"));
}

QList<TrayMenuItem> buildTrayMenu(const TrayMenuState& s, const TrayCatalogue& c) {
  const auto t = [&c](const char* key, const QVariantMap& args = {}) {
    return trayText(c, QString::fromLatin1(key), args);
  };
  QList<QList<TrayMenuItem>> groups;

  QList<TrayMenuItem> status;
  const QString line = trayText(c, lineKey(s.signedIn, s.line));
  // An extension that is missing or empty takes the plain header, which has no "Ext" part.
  const QString header = s.signedIn && s.extension && !s.extension->isEmpty()
                             ? t("app.desktop.tray.header", {{"ext", *s.extension}, {"status", line}})
                             : t("app.desktop.tray.header_plain", {{"status", line}});
  status.append(entry(QStringLiteral("status"), header, false));
  if (s.signedIn) status += s.statusPart;
  groups.append(status);

  // A current call takes the place of the callPart entries, which come back once there is none.
  if (s.signedIn && s.call) {
    const TrayCallLine& call = *s.call;
    QList<TrayMenuItem> g;
    if (call.incoming) {
      g.append(entry(QStringLiteral("call.line"), t("app.desktop.tray.call_incoming", {{"who", call.who}}), false));
      g.append(entry(QStringLiteral("call.answer"), t("app.deskassist.answer")));
      g.append(entry(QStringLiteral("call.decline"), t("app.desktop.tray.call_decline")));
    } else {
      // No elapsed time means the call isn't connected yet and reads as dialing; an elapsed time
      // of 0 already shows "0:00".
      const QString label = call.elapsedMs ? t("app.desktop.tray.call_line",
                                               {{"who", call.who}, {"time", formatCallDuration(*call.elapsedMs)}})
                                           : t("app.desktop.tray.call_dialing", {{"who", call.who}});
      g.append(entry(QStringLiteral("call.line"), label, false));
      g.append(entry(QStringLiteral("call.mute"), t("app.desktop.tray.call_mute"), true, call.muted));
      g.append(entry(QStringLiteral("call.hold"), t("app.desktop.tray.call_hold"), true, call.held));
      g.append(entry(QStringLiteral("call.hangup"), t("app.desktop.tray.call_hangup")));
      g.append(entry(QStringLiteral("call.show"), t("app.desktop.tray.call_show")));
    }
    groups.append(g);
  } else if (s.signedIn) {
    groups.append(s.callPart);
  }

  if (s.signedIn) {
    QList<TrayMenuItem> work{entry(QStringLiteral("new.call"), t("app.desktop.tray.new_call")),
                             entry(QStringLiteral("new.message"), t("app.desktop.tray.new_message"))};
    work += s.workPart;
    // The unread row is left out at zero instead of showing "0 unread".
    if (s.unread > 0)
      work.append(entry(QStringLiteral("count.unread"), t("app.desktop.tray.count_unread", {{"count", s.unread}})));
    groups.append(work);
  }
  if (!s.assistantPart.isEmpty()) groups.append(s.assistantPart);

  QList<TrayMenuItem> window{entry(QStringLiteral("open"), t("app.desktop.tray.open"))};
  if (s.signedIn) window.append(entry(QStringLiteral("settings"), t("app.desktop.tray.settings")));
  groups.append(window);

  QList<TrayMenuItem> app;
  // The version line and the update check appear together or not at all.
  if (s.version) {
    app.append(entry(QStringLiteral("version"), *s.version, false));
    app.append(entry(QStringLiteral("check_for_updates"), t("app.desktop.update.check")));
  }
  app.append(entry(QStringLiteral("about"), t("app.desktop.tray.about")));
  app.append(entry(QStringLiteral("autostart"), t("app.desktop.tray.autostart"), true, s.autostart));
  groups.append(app);
  groups.append({entry(QStringLiteral("quit"), t("app.desktop.tray.quit"))});

  QList<TrayMenuItem> out;
  for (const QList<TrayMenuItem>& g : groups) {
    // Skipping empty groups keeps separators from doubling up, and adding one only to a non-empty
    // list keeps the menu from starting with one.
    if (g.isEmpty()) continue;
    if (!out.isEmpty()) out.append(separatorItem());
    out += g;
  }
  return out;
}

// The map says "disabled" where the entry says enabled, so the flag is inverted here and back in
// fromTrayMenu.
QVariantList toTrayMenu(const QList<TrayMenuItem>& items) {
  QVariantList out;
  for (const TrayMenuItem& i : items) {
    if (i.separator) {
      out.append(
          QVariantMap{{QStringLiteral("type"), QStringLiteral("separator")}, {QStringLiteral("disabled"), true}});
      continue;
    }
    QVariantMap m{{QStringLiteral("key"), i.key}, {QStringLiteral("disabled"), !i.enabled}};
    if (i.submenu) {
      m.insert(QStringLiteral("type"), QStringLiteral("submenu"));
      // A submenu shows no check mark of its own: the mark goes into its label.
      m.insert(QStringLiteral("label"), i.checked.value_or(false) ? QStringLiteral("\u2713 ") + i.label : i.label);
      m.insert(QStringLiteral("items"), toTrayMenu(*i.submenu));
    } else {
      m.insert(QStringLiteral("type"), QStringLiteral("normal"));
      m.insert(QStringLiteral("label"), i.label);
      // The key is left out for an entry without a mark, which keeps it distinct from one that is
      // switched off.
      if (i.checked) m.insert(QStringLiteral("checked"), *i.checked);
    }
    out.append(m);
  }
  return out;
}

// Reads the maps toTrayMenu writes. A missing "disabled" means enabled, and a type other than
// separator or submenu is taken as a normal entry. A ticked submenu comes back with the tick in
// its label and no checked value, since that is how it was written.
QList<TrayMenuItem> fromTrayMenu(const QVariantList& items) {
  QList<TrayMenuItem> out;
  for (const QVariant& v : items) {
    const QVariantMap m = v.toMap();
    const QString type = m.value(QStringLiteral("type")).toString();
    if (type == u"separator") {
      out.append(separatorItem());
      continue;
    }
    TrayMenuItem i = entry(m.value(QStringLiteral("key")).toString(), m.value(QStringLiteral("label")).toString(),
                           !m.value(QStringLiteral("disabled")).toBool());
    const QVariant checked = m.value(QStringLiteral("checked"));
    // An absent value and a null one both leave the entry without a mark; toBool alone would turn
    // them into an unticked one.
    if (checked.isValid() && !checked.isNull()) i.checked = checked.toBool();
    if (type == u"submenu") i.submenu = fromTrayMenu(m.value(QStringLiteral("items")).toList());
    out.append(i);
  }
  return out;
}

}  // namespace tarn::desktop
