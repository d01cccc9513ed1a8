#pragma once
// The tray menu as one list: the record of an entry, the state the menu is computed from, the
// builder, the tool tip, the texts (the catalogue's when it has the key, else built-in English)
// and the conversion to the tray service's form. Pure: no state of its own.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

namespace tarn::desktop {

struct TrayMenuItem {
  bool separator = false;
  QString key;
  QString label;
  std::optional<bool> checked;
  bool enabled = true;
  std::optional<QList<TrayMenuItem>> submenu;
  // By value, the submenu element by element (written out: the type is recursive).
  bool operator==(const TrayMenuItem& o) const;
};

enum class TrayLine { registered, registering, offline };

struct TrayCallLine {
  QString who;
  bool incoming = false;
  std::optional<qint64> elapsedMs;  // none before the call connects
  bool muted = false;
  bool held = false;
};

struct TrayMenuState {
  bool signedIn = false;
  TrayLine line = TrayLine::offline;
  std::optional<QString> extension;
  QList<TrayMenuItem> statusPart;  // the features' status group
  std::optional<TrayCallLine> call;
  QList<TrayMenuItem> callPart;       // the features' call group (the desk assistant talking), without a call
  QList<TrayMenuItem> workPart;       // recents, favourites, counters
  int unread = 0;                     // the unread total ("count.unread" after the work part)
  QList<TrayMenuItem> assistantPart;  // the desk assistant's group
  bool autostart = false;
  std::optional<QString> version;
  QString presence;  // the status's: "available", "away", "dnd" or "" (none)
  int badge = 0;     // the features' counts for the icon (the missed calls)
};

// What the tray icon shows: the presence ("" for the plain icon) and the badge's count.
struct TrayIconState {
  QString presence;
  int badge = 0;
  bool operator==(const TrayIconState&) const = default;
};
// Signed in: the badge, and the presence only while the line is registered; signed out, neither.
TrayIconState trayIconStateOf(const TrayMenuState& state);

// The catalogue's text of a key with its arguments, or the key itself when it has none.
using TrayCatalogue = std::function<QString(const QString& key, const QVariantMap& args)>;

QString trayText(const TrayCatalogue& catalogue, const QString& key, const QVariantMap& args = {});
QList<TrayMenuItem> buildTrayMenu(const TrayMenuState& state, const TrayCatalogue& catalogue);
QString trayTooltip(bool signedIn, TrayLine line, const TrayCatalogue& catalogue);
// The text beside the tray icon: " 1" to " 99", "99+" from 100, empty for none.
QString trayBadgeTitle(int count);
// "m:ss" under an hour, else "h:mm:ss"; negative gives 0:00.
QString formatCallDuration(qint64 ms);

// The tray service's form ({type, key, label, checked, disabled, items}) and back.
QVariantList toTrayMenu(const QList<TrayMenuItem>& items);
QList<TrayMenuItem> fromTrayMenu(const QVariantList& items);

}  // namespace tarn::desktop
