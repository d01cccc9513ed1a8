#pragma once
// The kept state of the people screen's colleague list and of the person page opened from it.
//
// rows: the colleagues that match the search (name, extension or mobile), grouped by presence:
// "available", then "busy" (on a call or do-not-disturb), then "others" (every other status and
// no presence known), each group in directory order. The list follows the directory, the
// presence map and the favourites: a presence event changes (or moves) only the rows it
// touches, never resets the list.
//
// Notices the screen shows: liveOff (the realtime presence is not connected: presence is last
// known), presenceTruncated (the server sent only part of the presence snapshot) and
// directoryIncomplete (the directory has more people than the list could load).
// Threading: event loop only.

#include "app/contacts/my_status.h"
#include "app/contacts/vip_callers.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/directory/colleague_presence.h"
#include "app/core/directory/favourites.h"
#include "app/core/directory/photo_cache.h"
#include "app/platform/async/subscription.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <memory>

namespace tarn::contacts {

struct PersonRow {
  QString userId;
  QString name;
  QString extension;
  QString jobTitle;
  QString department;
  QString group;            // "available", "busy", "others"
  bool groupStart = false;  // the first row of its group (it carries the group's heading)
  QString presence;         // the status's wire name; "" when none is known
  QString dot;              // the mark drawn: "available", "busy", "dnd", "away", "offline"
  bool onCall = false;
  QString note;
  bool starred = false;
  QString photo;                 // the photo's file address; "" while none is known
  bool mobileAvailable = false;  // available, not on a call, reachable on mobile
  QString statusEmoji;           // the avatar's badge; "" without an emoji and a note
  QString statusNote;            // the badge's tooltip: the emoji, a blank and the note
  bool operator==(const PersonRow&) const = default;
};

// The note a colleague's status shows: the emoji, a blank and the note, or the note alone; none
// for a note of blanks (whatever the emoji).
std::optional<QString> statusNote(const DirectoryPresence& presence);

// Lower-cased trimmed query in the lower-cased name, or in the extension or the mobile.
bool directoryEntryMatches(const DirectoryEntry& entry, const QString& query);
// The group of a colleague with this presence (none: not known).
QString presenceGroup(const DirectoryPresence* presence);
// The rows for these inputs (the whole rule of the list, without the model).
QList<PersonRow> peopleRows(const QList<DirectoryEntry>& entries, const DirectoryPresenceState& presence,
                            const FavouritesState& favourites, const QString& query,
                            const QHash<QString, CachedPhoto>& photos = {});

// What the rows are built from, besides the presence.
struct PeopleRowSources {
  const QList<DirectoryEntry>& entries;
  const QHash<QString, int>& entryIndex;  // each colleague's position in `entries`
  const FavouritesState& favourites;
  const QString& query;
  const QHash<QString, CachedPhoto>& photos;
};
// Each colleague's position in the directory (what orders a group).
QHash<QString, int> directoryPositions(const QList<DirectoryEntry>& entries);
// Brings `rows`, built by peopleRows() from `sources` and the presence `before`, to the presence
// `after` row by row: a colleague whose presence changed within a group changes in place, one
// whose group changed moves to its place in the new group (and the group headings follow).
// False when more than a few colleagues changed, or the rows are not what `before` gave: the
// caller then sets the whole list.
bool applyPresenceChange(platform::KeyedListModel<PersonRow>& rows, const PeopleRowSources& sources,
                         const DirectoryPresenceState& before, const DirectoryPresenceState& after);

// What the screen shows that outlives one instance of it (the home screen builds its sections
// anew when the window's layout changes): the search and the opened person. Per account.
struct PeopleScreenMemory {
  QString query;
  QString selectedId;
  QString segment = QStringLiteral("team");  // "team", "company" or "personal"
  bool operator==(const PeopleScreenMemory&) const = default;
};
extern const platform::StateProvider<PeopleScreenMemory> peopleScreenMemoryProvider;

// The opened colleague as the person page shows it: an empty userId when none is open (or the
// colleague left the directory). vipNumber is "" when no number of theirs can be a VIP.
struct PersonDetail {
  Q_GADGET
  Q_PROPERTY(QString userId MEMBER userId)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QString jobTitle MEMBER jobTitle)
  Q_PROPERTY(QString department MEMBER department)
  Q_PROPERTY(QString extension MEMBER extension)
  Q_PROPERTY(QString mobile MEMBER mobile)
  Q_PROPERTY(QString presence MEMBER presence)
  Q_PROPERTY(QString dot MEMBER dot)
  Q_PROPERTY(bool onCall MEMBER onCall)
  Q_PROPERTY(bool onMobile MEMBER onMobile)
  Q_PROPERTY(QString note MEMBER note)
  Q_PROPERTY(QString emoji MEMBER emoji)
  Q_PROPERTY(bool starred MEMBER starred)
  Q_PROPERTY(QString photo MEMBER photo)
  Q_PROPERTY(QString vipNumber MEMBER vipNumber)
  Q_PROPERTY(bool vip MEMBER vip)

 public:
  QString userId, name, jobTitle, department, extension, mobile, presence, dot;
  bool onCall = false;
  bool onMobile = false;
  QString note, emoji;
  bool starred = false;
  QString photo, vipNumber;
  bool vip = false;
  bool operator==(const PersonDetail&) const = default;
};

// A colleague's row for its quick actions (an empty userId outside the list).
struct ColleaguePick {
  Q_GADGET
  Q_PROPERTY(QString userId MEMBER userId)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QString extension MEMBER extension)
  Q_PROPERTY(bool starred MEMBER starred)

 public:
  QString userId, name, extension;
  bool starred = false;
  bool operator==(const ColleaguePick&) const = default;
};

class PeopleScreenState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(QString segment READ segment WRITE setSegment NOTIFY queryChanged)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool liveOff READ liveOff NOTIFY changed)
  Q_PROPERTY(bool presenceTruncated READ presenceTruncated NOTIFY changed)
  Q_PROPERTY(bool directoryIncomplete READ directoryIncomplete NOTIFY changed)
  Q_PROPERTY(QString favouritesErrorKey READ favouritesErrorKey NOTIFY changed)
  Q_PROPERTY(QString selectedId READ selectedId NOTIFY personChanged)
  Q_PROPERTY(tarn::contacts::PersonDetail person READ person NOTIFY personChanged)
  // The ring of the user's own status in force: "available", "away", "dnd"; "" while unknown.
  Q_PROPERTY(QString myPresence READ myPresence NOTIFY changed)
  // The book the tab's "new contact" action writes to: the company book while it is shown and
  // the user may manage it, else the user's own.
  Q_PROPERTY(QString newContactBook READ newContactBook NOTIFY queryChanged)

 public:
  explicit PeopleScreenState(QObject* parent = nullptr);
  ~PeopleScreenState() override;

  platform::KeyedListModel<PersonRow>& rows() { return *rows_; }
  QObject* rowsObject() { return rows_.get(); }
  QString query() const { return query_; }
  void setQuery(const QString& text);
  QString segment() const { return segment_; }
  void setSegment(const QString& segment);
  int count() const { return rows_->size(); }
  bool loading() const { return directory_.loading && directory_.entries.isEmpty(); }
  QString errorKey() const { return directory_.entries.isEmpty() ? directory_.error : QString(); }
  bool liveOff() const { return !presence_.live; }
  bool presenceTruncated() const { return presence_.snapshotTruncated; }
  bool directoryIncomplete() const { return !directory_.loading && !directory_.complete; }
  QString favouritesErrorKey() const { return favourites_.errorKey; }
  QString selectedId() const { return selectedId_; }
  QString myPresence() const { return myPresence_; }
  QString newContactBook() const {
    return segment_ == u"company" && canManagePhonebook_ ? QStringLiteral("company") : QStringLiteral("personal");
  }
  PersonDetail person() const;

  // The screen is shown: follow the providers.
  Q_INVOKABLE void start();
  Q_INVOKABLE void openPerson(const QString& userId);
  Q_INVOKABLE void closePerson();
  // Stars or unstars; false when the list of favourites is full.
  Q_INVOKABLE bool toggleStar(const QString& userId);
  // Reloads the directory and the presence snapshot.
  Q_INVOKABLE void reload();
  // The list pulled down: the directory and the presence read again, then refreshed() with
  // whether the directory could be read (the rows stay as they are meanwhile).
  Q_INVOKABLE void refresh();
  // The key of the row at `row` ("" outside the list), for keyboard opening.
  Q_INVOKABLE QString userIdAt(int row) const;
  // The row at `row`, for its quick actions.
  Q_INVOKABLE tarn::contacts::ColleaguePick colleagueAt(int row) const;
  // The opened person's number (mobile, else extension) in or out of the VIP callers.
  Q_INVOKABLE void toggleVip();
  // A row or page showing this person wants the photo.
  Q_INVOKABLE void ensurePhoto(const QString& userId);

 signals:
  void changed();
  void queryChanged();
  void personChanged();
  // Someone else (a person link elsewhere in the app) asked for this colleague to be shown.
  void personRequested(const QString& userId);
  void refreshed(bool ok);

 private:
  void rebuild();
  void presenceChanged(const DirectoryPresenceState& next);
  void remember();
  // The colleagues read again when their last load is a minute old or more (while shown).
  void refreshIfStale();

  std::unique_ptr<platform::KeyedListModel<PersonRow>> rows_;
  bool started_ = false;
  bool canManagePhonebook_ = false;
  QString query_;
  QString segment_ = QStringLiteral("team");
  platform::Subscription lifecycle_;
  QString selectedId_;
  ColleagueDirectoryState directory_;
  QHash<QString, int> entryIndex_;
  bool rowsCurrent_ = false;  // the rows are peopleRows() of the members below
  DirectoryPresenceState presence_;
  FavouritesState favourites_;
  QHash<QString, CachedPhoto> photos_;
  QString myPresence_;
  VipCallersState vip_;
};

}  // namespace tarn::contacts
