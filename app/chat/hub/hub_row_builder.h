#pragma once
// How the hub's list body reads: its rows (HubRow), the layout of its sections (hubBodyRows)
// and HubRowBuilder, which makes one conversation's row from the names, who types, the texts
// of the view and the rows' extras (pictures, photos, kept texts).
// Threading: event loop only.

#include "app/chat/hub/hub_items.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtQml/QJSValue>

#include <functional>

namespace tarn::platform {
class ViewModel;
}

namespace tarn::chat::hub {

struct HubRow {
  QString key;
  QString kind;    // "toggle", "heading", "row", "gap"
  QString source;  // "sms", "customer", "team"
  QString id;
  QString title;
  QString meta;
  QString preview;
  qint64 unread = 0;
  bool mention = false;
  bool muted = false;
  bool pinned = false;
  bool direct = false;
  bool typing = false;  // the preview says who types
  // The avatar's channel badge: "sms", "team_chat", "group", "announcement" or an inbox channel.
  QString channel;
  // A group room's uploaded picture, or a direct room's colleague's photo, as an image address
  // ("" shows its initials).
  QString picture;
  QString peer;        // a direct room's other member, whose photo is asked for once the row is shown
  QString spokenName;  // a screen reader's name of a conversation: who, unread count, when, what
  // A room's actions uncovered by dragging the row from its start edge and from its end edge,
  // each {action, labelKey, key, destructive}.
  QVariantList swipeStart;
  QVariantList swipeEnd;
  bool operator==(const HubRow&) const = default;
};

// The rows of the list body for these sections (the whole layout rule, without the model).
// headingText(key) gives a heading's text; rowOf builds a conversation row.
QList<HubRow> hubBodyRows(const HubSections& sections, bool archivedOpen, bool searching, bool hitsShown,
                          const std::function<HubRow(const HubItem&)>& rowOf,
                          const std::function<QString(const QString&, const QMap<QString, QString>&)>& text);

class HubRowExtras;

class HubRowBuilder {
 public:
  // owner: whose engine the text function runs in and whose clock dates the rows.
  HubRowBuilder(platform::ViewModel& owner, HubRowExtras& extras);

  // The view's text function: (key, args) -> text; the texts kept so far are dropped.
  void setTextSource(const QJSValue& lookup);
  // A text of the view, kept per key when it takes no arguments (asked once per rebuild).
  QString text(const QString& key, const QMap<QString, QString>& args = {});
  // Each false when nothing changed.
  bool setColleagueNames(QHash<QString, QString> names);
  bool setTyping(QHash<QString, QStringList> typing);
  // While a build runs: its one reading of the clock (invalid between builds).
  void setNow(const QDateTime& now) { now_ = now; }

  QString titleOf(const ChatRoom& room);
  HubRow rowOf(const HubItem& item);

 private:
  platform::ViewModel& owner_;
  HubRowExtras& extras_;
  QHash<QString, QString> colleagueNames_;
  QDateTime now_;
  QHash<QString, QStringList> typing_;  // room id -> who types there now (ids, not the user)
  QJSValue lookup_;
  QHash<QString, QString> textCache_;
};

}  // namespace tarn::chat::hub
