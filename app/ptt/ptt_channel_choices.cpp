/*
 * Holds the auto-join choices in memory and writes changes to the store in the background. `load`
 * should finish before `autoJoinTarget` is asked, since the answer comes from memory alone.
 * Changes made while `load` is still reading matter too: a newer rejoin choice, or an account
 * change, wins over the stored one. Without a store the choices last as long as the object.
 */
#include "app/ptt/ptt_channel_choices.h"

#include "app/core/accounts/secure_store.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <algorithm>

namespace tarn::ptt {
namespace {

const QString kRejoinKey = QStringLiteral("velk.ptt.rejoin");
const QString kLeftDefaultKey = QStringLiteral("velk.ptt.left_default");

}  // namespace

PttChannelChoices::PttChannelChoices(core::SecureStore* store) : store_(store) {}

QCoro::Task<void> PttChannelChoices::load() {
  if (loaded_ || !store_) {
    loaded_ = true;
    co_return;
  }
  const platform::AliveGuard alive = lifetime_.guard();
  std::optional<QString> left, rejoin;
  // The lambda refers to locals of this frame, so its task has to be awaited here before they go
  // out of scope.
  QCoro::Task<bool> reading = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<std::optional<QString>> readingLeft = store_->read(kLeftDefaultKey);
        left = co_await std::move(readingLeft);
        QCoro::Task<std::optional<QString>> readingRejoin = store_->read(kRejoinKey);
        rejoin = co_await std::move(readingRejoin);
      },
      "ptt", "the stored channel choices were not read; none are used");
  (void)co_await std::move(reading);
  if (!alive) co_return;
  loaded_ = true;
  if (left) {
    // Text that isn't a JSON array adds nothing, and elements that aren't strings are skipped.
    const QJsonDocument doc = QJsonDocument::fromJson(left->toUtf8());
    if (doc.isArray())
      for (const QJsonValue& v : doc.array())
        if (v.isString()) leftDefault_.insert(v.toString());
  }
  // If "a" was stored and "b" was chosen during the read, "b" stays.
  if (!rejoinId_ && !storedRejoinDropped_ && rejoin && !rejoin->isEmpty()) rejoinId_ = rejoin;
}

void PttChannelChoices::rememberRejoin(std::optional<QString> id) {
  if (id == rejoinId_) return;
  rejoinId_ = id;
  if (store_) platform::detach(store_->write(kRejoinKey, id), QStringLiteral("ptt: storing the channel to rejoin"));
}

void PttChannelChoices::markLeftDefault(const QString& id, bool left) {
  if (leftDefault_.contains(id) == left) return;
  if (left)
    leftDefault_.insert(id);
  else
    leftDefault_.remove(id);
  // A set has no fixed order; sorting makes the same choices give the same text, so "b" and "a"
  // are stored as ["a","b"].
  QStringList sorted(leftDefault_.begin(), leftDefault_.end());
  sorted.sort();
  if (store_)
    platform::detach(
        store_->write(
            kLeftDefaultKey,
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(sorted)).toJson(QJsonDocument::Compact))),
        QStringLiteral("ptt: storing the default channels left"));
}

void PttChannelChoices::forgetRejoin() {
  // The choice is device-wide but was made for the account that left; another account may have
  // a channel of the same id, which it never joined by itself.
  if (!loaded_) storedRejoinDropped_ = true;
  if (rejoinId_) {
    rememberRejoin(std::nullopt);
  } else if (store_) {
    // With nothing in memory `rememberRejoin` would see no change and return, yet the store may
    // still hold an id that was not read, so it is cleared directly.
    platform::detach(store_->write(kRejoinKey, std::nullopt), QStringLiteral("ptt: forgetting the channel to rejoin"));
  }
}

// Looks at neither `enabled` nor the channels left by hand. With a disabled default channel alone
// in the list this is true, while `autoJoinTarget` gives none.
bool PttChannelChoices::hasCandidate(const QList<PttChannelInfo>& channels) const {
  return std::any_of(channels.begin(), channels.end(),
                     [&](const PttChannelInfo& c) { return c.isDefault || (rejoinId_ && c.id == *rejoinId_); });
}

std::optional<QString> PttChannelChoices::autoJoinTarget(const QList<PttChannelInfo>& channels) const {
  // A channel to rejoin that is disabled or absent from the list doesn't end the search; the
  // defaults are tried next, in list order.
  if (rejoinId_)
    for (const PttChannelInfo& c : channels)
      if (c.id == *rejoinId_ && c.enabled) return c.id;
  for (const PttChannelInfo& c : channels)
    if (c.isDefault && c.enabled && !leftDefault_.contains(c.id)) return c.id;
  return std::nullopt;
}

}  // namespace tarn::ptt
