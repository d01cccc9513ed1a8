#pragma once
// The favourites row at the top of the colleague list: a tile per favourite colleague with an
// extension (their presence mark; a tap opens them), per starred contact with a number (a tap
// opens the contact), in the favourites' order, then per number starred on the starred panel
// (named after the colleague with that extension, no mark; a tap dials it).
//
// contactByIdProvider(id): the company phonebook's contact with the id, else the personal
// book's, else none (never fails). Auto-disposed when no row watches it.
// Threading: event loop only.

#include "app/core/directory/colleague_directory.h"
#include "app/core/directory/colleague_presence.h"
#include "app/core/directory/favourites.h"
#include "app/core/directory/phonebook.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <map>
#include <memory>
#include <optional>

namespace tarn::contacts {

struct FavouriteTile {
  QString tileKey;  // "colleague-", "contact-" or "number-" followed by the id
  QString kind;     // "colleague", "contact" or "number"
  QString id;
  QString label;
  QString number;
  QString dot;   // the colleague's presence mark; "" for a contact or a number
  QString book;  // the contact's book name; "" for a colleague
  bool operator==(const FavouriteTile&) const = default;
};

// The tiles for these inputs: colleagues without an extension, and contacts not read yet or
// without a number, have none. A starred number that is also a favourite colleague's extension
// gives a second tile.
QList<FavouriteTile> favouriteTiles(const QList<DirectoryEntry>& directory, const DirectoryPresenceState& presence,
                                    const FavouritesState& favourites, const QHash<QString, BookContact>& contacts,
                                    const QStringList& starredNumbers = {});

extern const platform::Family<QString, platform::FutureProvider<std::optional<BookContact>>> contactByIdProvider;

// Colleagues' presence marks by the digits of their extension (a later colleague with the same
// digits wins; an extension without digits gives none).
QHash<QString, QString> extensionPresenceDots(const QList<DirectoryEntry>& directory,
                                              const DirectoryPresenceState& presence);
// The mark of the colleague whose extension's digits are those of the first of the numbers that
// has one; "" when none matches.
QString numbersPresenceDot(const QStringList& numbers, const QHash<QString, QString>& dots);

// What a stored contact's page shows beside the contact itself: the presence mark of the
// colleague whose extension the contact's number is, and the VIP switch of its first number.
class ContactExtrasState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QStringList numbers READ numbers WRITE setNumbers NOTIFY changed)
  Q_PROPERTY(QString dot READ dot NOTIFY changed)
  // The first number as a VIP caller's number; "" when it cannot be one or the list is not read.
  Q_PROPERTY(QString vipNumber READ vipNumber NOTIFY changed)
  Q_PROPERTY(bool vip READ vip NOTIFY changed)
  // Bumped when the marks by extension change (for rows that ask dotOf).
  Q_PROPERTY(int revision READ revision NOTIFY changed)
  // The SMS feature's new-text sheet while the user has company lines to text from, else "".
  Q_PROPERTY(QString smsSheet READ smsSheet NOTIFY changed)

 public:
  explicit ContactExtrasState(QObject* parent = nullptr);
  ~ContactExtrasState() override;
  QStringList numbers() const { return numbers_; }
  void setNumbers(const QStringList& numbers);
  QString dot() const { return numbersPresenceDot(numbers_, dots_); }
  QString vipNumber() const;
  bool vip() const;
  int revision() const { return revision_; }
  QString smsSheet() const;
  // The mark for a list row's numbers (the same rule as the page's).
  Q_INVOKABLE QString dotOf(const QString& phone, const QString& mobile) const;
  Q_INVOKABLE void start();
  Q_INVOKABLE void toggleVip();

 signals:
  void changed();

 private:
  void rebuildDots();
  bool started_ = false;
  bool smsLines_ = false;
  QStringList numbers_;
  QList<DirectoryEntry> directory_;
  DirectoryPresenceState presence_;
  QHash<QString, QString> dots_;
  QStringList vipCallers_;
  bool vipLoaded_ = false;
  int revision_ = 0;
};

class FavouritesRowState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* tiles READ tilesObject CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)

 public:
  explicit FavouritesRowState(QObject* parent = nullptr);
  ~FavouritesRowState() override;

  QObject* tilesObject() { return tiles_.get(); }
  platform::KeyedListModel<FavouriteTile>& tiles() { return *tiles_; }
  int count() const { return tiles_->size(); }
  Q_INVOKABLE void start();

 signals:
  void changed();

 private:
  void followContacts();
  void rebuild();

  bool started_ = false;
  QList<DirectoryEntry> directory_;
  DirectoryPresenceState presence_;
  FavouritesState favourites_;
  QHash<QString, BookContact> contacts_;
  QStringList starredNumbers_;
  std::map<QString, platform::Subscription> contactWatches_;
  std::unique_ptr<platform::KeyedListModel<FavouriteTile>> tiles_;
};

}  // namespace tarn::contacts
