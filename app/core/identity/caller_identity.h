#pragma once
// Who is calling: the name, detail line and picture shown for the other side of a call.
//
// lookupCallerIdentity asks, for a party with any digits, the personal then the company
// phonebook (3 s each; a failure or time-out counts as not found, and the first contact found
// ends the search), then the directory by the number's user part (the colleague's name and
// picture, the picture within 3 s), then the device's contacts; buildCallerIdentity makes the
// result of what was found. Every source may fail: the worst answer is built from the party
// alone.
//
// callerIdentityProvider's value is the lookup. Here it knows the party only; the app's entry
// point puts in the one that reads the phonebooks, the directory and the stored pictures.
// Threading: event loop only.

#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace tarn::core {

// The other side of a call as the call engine knows it.
struct CallParty {
  QString number;
  QString displayName;
  bool operator==(const CallParty&) const = default;
};

struct CallerIdentity {
  QString title;
  std::optional<QString> subtitle;
  std::optional<QByteArray> avatar;
  bool operator==(const CallerIdentity&) const = default;
};

// A phonebook contact found for a number.
struct BookMatch {
  QString name;
  QString detail;  // the contact's detail line (its company, say); "" for none
  bool operator==(const BookMatch&) const = default;
};

// What the sources gave for a party; "" or empty for nothing.
struct CallerFacts {
  std::optional<BookMatch> book;
  QString deviceName;
  QString directoryName;
  QByteArray avatar;
};

// Title: the party's display name, else the phonebook name, the directory name, the device
// contact's name, else the number (formatted). Subtitle: the phonebook detail line (when it is
// not the title) and the formatted number (when the title is not the number), joined by " · ".
CallerIdentity buildCallerIdentity(const CallParty& party, const CallerFacts& facts,
                                   const std::function<QString(const QString&)>& formatNumber = {});

inline constexpr std::chrono::milliseconds kCallerSourceLimit{3000};

struct CallerIdentitySources {
  using BookLookup = std::function<QCoro::Task<std::optional<BookMatch>>(QString number)>;
  BookLookup personalBook;
  BookLookup companyBook;
  // The colleague whose extension is this number's user part, and their name.
  std::function<std::optional<QString>(const QString& number)> directoryId;
  std::function<QString(const QString& userId)> directoryName;
  std::function<QCoro::Task<std::optional<QByteArray>>(QString userId)> avatarBytes;
  std::function<std::optional<QString>(const QString& number)> deviceContactName;
  std::function<QString(const QString&)> formatNumber;
  // How long each phone book and the picture may take.
  std::chrono::milliseconds sourceLimit = kCallerSourceLimit;
};

QCoro::Task<CallerIdentity> lookupCallerIdentity(CallerIdentitySources sources, CallParty party,
                                                 platform::TimerService& timers);

using CallerIdentityLookup = std::function<QCoro::Task<std::optional<CallerIdentity>>(CallParty party)>;

extern const platform::Provider<CallerIdentityLookup> callerIdentityProvider;

// The bound the app's lookup gives each source: kCallerSourceLimit.
extern const platform::Provider<std::chrono::milliseconds> callerSourceLimitProvider;

}  // namespace tarn::core
