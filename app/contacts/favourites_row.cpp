#include "app/contacts/favourites_row.h"

#include "app/chat/public/hub_sources.h"

#include "app/contacts/people_screen_state.h"
#include "app/contacts/vip_callers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/history/starred.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/outcome.h"
#include "app/registry/feature_registry.h"

#include <QtCore/QSet>

#include <algorithm>

namespace tarn::contacts {

QList<FavouriteTile> favouriteTiles(const QList<DirectoryEntry>& directory, const DirectoryPresenceState& presence,
                                    const FavouritesState& favourites, const QHash<QString, BookContact>& contacts,
                                    const QStringList& starredNumbers) {
  QHash<QString, const DirectoryEntry*> byId;
  for (const DirectoryEntry& e : directory) byId.insert(e.userId, &e);
  QList<FavouriteTile> out;
  QSet<QString> seen;
  const auto add = [&](FavouriteTile tile) {
    // A repeated id in the list gives one tile (the row is keyed by it).
    if (seen.contains(tile.tileKey)) return;
    seen.insert(tile.tileKey);
    out.append(std::move(tile));
  };
  for (const QString& id : favourites.colleagues) {
    const DirectoryEntry* e = byId.value(id);
    if (!e || e->extension.trimmed().isEmpty()) continue;
    const DirectoryPresence* p = presence.presence.find(id);
    add({QStringLiteral("colleague-") + id, QStringLiteral("colleague"), id, e->name, e->extension, presenceDot(p),
         QString()});
  }
  for (const FavouriteItem& item : favourites.contacts) {
    const auto c = contacts.constFind(item.id);
    if (c == contacts.constEnd()) continue;
    const QStringList numbers = contactNumbers(*c);
    if (numbers.isEmpty()) continue;
    add({QStringLiteral("contact-") + item.id, QStringLiteral("contact"), item.id, c->shownName(), numbers.first(),
         QString(), bookName(c->book)});
  }
  for (const QString& number : starredNumbers) {
    const auto owner = std::find_if(directory.begin(), directory.end(),
                                    [&number](const DirectoryEntry& e) { return e.extension == number; });
    const QString label = owner != directory.end() && !owner->name.isEmpty() ? owner->name : number;
    add({QStringLiteral("number-") + number, QStringLiteral("number"), number, label, number, QString(), QString()});
  }
  return out;
}

const platform::Family<QString, platform::FutureProvider<std::optional<BookContact>>> contactByIdProvider(
    QStringLiteral("contactByIdProvider"),
    [](const QString& id) {
      return [id](platform::Ref& ref) -> QCoro::Task<std::optional<BookContact>> {
        const bool userSession = ref.watch(platform::select(
            auth::authStateProvider, [](const auth::AuthState& s) { return auth::hasUserSession(s); }));
        if (!userSession || id.isEmpty()) co_return std::nullopt;
        std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
        if (!api) co_return std::nullopt;
        for (const ContactBook book : {ContactBook::company, ContactBook::personal}) {
          QCoro::Task<std::optional<BookContact>> reading =
              platform::valueOr([&] { return getContact(api, book, id); }, std::optional<BookContact>(), "contacts",
                                "starred contact not in this book");
          std::optional<BookContact> found = co_await std::move(reading);
          if (found) co_return found;
        }
        co_return std::nullopt;
      };
    },
    platform::Retention::autoDispose);

QHash<QString, QString> extensionPresenceDots(const QList<DirectoryEntry>& directory,
                                              const DirectoryPresenceState& presence) {
  QHash<QString, QString> out;
  for (const DirectoryEntry& e : directory) {
    const QString digits = numberDigits(e.extension);
    if (digits.isEmpty()) continue;
    out.insert(digits, presenceDot(presence.presence.find(e.userId)));
  }
  return out;
}

QString numbersPresenceDot(const QStringList& numbers, const QHash<QString, QString>& dots) {
  for (const QString& n : numbers) {
    const QString digits = numberDigits(n);
    if (!digits.isEmpty() && dots.contains(digits)) return dots.value(digits);
  }
  return {};
}

ContactExtrasState::ContactExtrasState(QObject* parent) : platform::ViewModel(parent) {}

ContactExtrasState::~ContactExtrasState() { releaseSubscriptions(); }

void ContactExtrasState::setNumbers(const QStringList& numbers) {
  if (numbers == numbers_) return;
  numbers_ = numbers;
  emit changed();
}

void ContactExtrasState::start() {
  if (started_) return;
  started_ = true;
  watch(colleagueDirectoryProvider, [this](const ColleagueDirectoryState& s) {
    directory_ = s.entries;
    rebuildDots();
  });
  watch(directoryPresenceProvider, [this](const DirectoryPresenceState& s) {
    presence_ = s;
    rebuildDots();
  });
  watch(vipCallersProvider, [this](const VipCallersState& v) {
    vipLoaded_ = v.loaded;
    vipCallers_ = v.callers;
    emit changed();
  });
  watch(chat::hub::hubSmsNumbersAvailableProvider, [this](const std::optional<bool>& lines) {
    smsLines_ = lines.value_or(false);
    emit changed();
  });
}

QString ContactExtrasState::smsSheet() const {
  return smsLines_ ? shell::FeatureRegistry::instance().sheet(QStringLiteral("new-sms")) : QString();
}

void ContactExtrasState::rebuildDots() {
  QHash<QString, QString> next = extensionPresenceDots(directory_, presence_);
  if (next == dots_) return;
  dots_ = std::move(next);
  ++revision_;
  emit changed();
}

QString ContactExtrasState::dotOf(const QString& phone, const QString& mobile) const {
  return numbersPresenceDot({phone, mobile}, dots_);
}

QString ContactExtrasState::vipNumber() const {
  if (!vipLoaded_ || numbers_.isEmpty()) return {};
  return recents::normaliseVipNumber(numbers_.first()).value_or(QString());
}

bool ContactExtrasState::vip() const {
  const QString n = vipNumber();
  return !n.isEmpty() && vipCallers_.contains(n);
}

void ContactExtrasState::toggleVip() {
  const QString number = vipNumber();
  if (started_ && !number.isEmpty()) toggleVipCaller(container(), number);
}

FavouritesRowState::FavouritesRowState(QObject* parent)
    : platform::ViewModel(parent),
      tiles_(std::make_unique<platform::KeyedListModel<FavouriteTile>>(
          [](const FavouriteTile& t) { return t.tileKey; },
          std::vector<platform::ListRole<FavouriteTile>>{
              platform::listRole("tileKey", &FavouriteTile::tileKey), platform::listRole("kind", &FavouriteTile::kind),
              platform::listRole("itemId", &FavouriteTile::id), platform::listRole("label", &FavouriteTile::label),
              platform::listRole("number", &FavouriteTile::number), platform::listRole("dot", &FavouriteTile::dot),
              platform::listRole("book", &FavouriteTile::book)})) {}

FavouritesRowState::~FavouritesRowState() = default;

void FavouritesRowState::start() {
  if (started_) return;
  started_ = true;
  watch(colleagueDirectoryProvider, [this](const ColleagueDirectoryState& s) {
    directory_ = s.entries;
    rebuild();
  });
  watch(directoryPresenceProvider, [this](const DirectoryPresenceState& s) {
    presence_ = s;
    rebuild();
  });
  watch(favouritesProvider, [this](const FavouritesState& s) {
    favourites_ = s;
    followContacts();
    rebuild();
  });
  // The numbers starred on the starred panel; while its state cannot be read there are none.
  watch(recents::starredProvider, [this](const platform::AsyncValue<recents::StarredState>& v) {
    const QStringList numbers = v.hasValue() ? v.value().favourites : QStringList();
    if (numbers == starredNumbers_) return;
    starredNumbers_ = numbers;
    rebuild();
  });
}

void FavouritesRowState::followContacts() {
  QSet<QString> wanted;
  for (const FavouriteItem& item : favourites_.contacts) wanted.insert(item.id);
  for (auto it = contactWatches_.begin(); it != contactWatches_.end();) {
    if (wanted.contains(it->first)) {
      ++it;
      continue;
    }
    contacts_.remove(it->first);
    it = contactWatches_.erase(it);
  }
  for (const QString& id : wanted) {
    if (contactWatches_.count(id)) continue;
    contactWatches_.emplace(id, container().listen(
                                    contactByIdProvider(id),
                                    [this, id](const platform::AsyncValue<std::optional<BookContact>>& v) {
                                      if (v.hasValue() && v.value())
                                        contacts_.insert(id, *v.value());
                                      else
                                        contacts_.remove(id);
                                      rebuild();
                                    },
                                    platform::ListenOptions{true}));
  }
}

void FavouritesRowState::rebuild() {
  tiles_->setItems(favouriteTiles(directory_, presence_, favourites_, contacts_, starredNumbers_));
  emit changed();
}

}  // namespace tarn::contacts
