/*
 * Works out the menu of a contact row and performs two of its actions, calling and starring; the
 * others are only listed here. contactQuickActions is a plain function of the contact and two
 * flags, and actionsFor feeds it the current star and the watched smsLines_, then turns the result
 * into maps for QML. start() sets up the watches behind smsLines_ and revision_. A star ends in
 * one starResult signal if the object still exists by then.
 */
#include "app/contacts/contact_quick_actions.h"

#include "app/call/phone/call_placer.h"
#include "app/chat/public/hub_sources.h"
#include "app/core/directory/favourites.h"
#include "app/core/history/call_record.h"
#include "app/platform/async/detach.h"

#include <QtCore/QVariantMap>

namespace tarn::contacts {

namespace {

// Always a voice call. The frame owns the placer, so the call goes on if the menu's object is
// destroyed meanwhile.
QCoro::Task<void> dialOn(std::shared_ptr<recents::CallPlacer> placer, QString number) {
  QCoro::Task<void> dialling = placer->dial(std::move(number), false);
  co_await std::move(dialling);
}

}  // namespace

// The order of the appends is the order of the menu. A company contact with phone "204" and
// company lines gets call, message, open, favourite, block; a device contact with a blank phone
// gets only open.
QList<ContactQuickAction> contactQuickActions(const QString& book, const QString& id, const QString& phone,
                                              bool starred, bool smsLines) {
  const QString number = phone.trimmed();
  QList<ContactQuickAction> out;
  if (!number.isEmpty())
    out.append({QStringLiteral("call"), QStringLiteral("app.people.call"), QStringLiteral("contact-quick-call-") + id});
  if (!number.isEmpty() && smsLines)
    out.append({QStringLiteral("message"), QStringLiteral("app.people.message"),
                QStringLiteral("contact-quick-message-") + id});
  out.append(
      {QStringLiteral("open"), QStringLiteral("app.people.open_person"), QStringLiteral("contact-quick-open-") + id});
  if (book != u"device")
    out.append({QStringLiteral("favourite"),
                starred ? QStringLiteral("app.nav.unfavourite") : QStringLiteral("app.nav.favourite"),
                QStringLiteral("contact-quick-fav-") + id});
  if (!number.isEmpty())
    out.append({QStringLiteral("block"), QStringLiteral("app.blocklist.block_number"),
                QStringLiteral("contact-quick-block-") + id});
  return out;
}

ContactQuickActions::ContactQuickActions(QObject* parent) : platform::ViewModel(parent) {}

ContactQuickActions::~ContactQuickActions() { *alive_ = false; }

void ContactQuickActions::start() {
  if (started_) return;
  started_ = true;
  // No value yet counts as no company lines, so the message entry stays out until the provider
  // says true.
  watch(chat::hub::hubSmsNumbersAvailableProvider,
        [this](const std::optional<bool>& lines) { smsLines_ = lines.value_or(false); });
  watch(favouritesProvider, [this](const FavouritesState& s) {
    // Only a change of the starred contacts counts, not other changes of the favourites. The
    // revision test lets the first state through even when nothing is starred: it equals the empty
    // contacts_, yet must take revision_ from 0 to 1.
    if (s.contacts == contacts_ && revision_ > 0) return;
    contacts_ = s.contacts;
    ++revision_;
    emit changed();
  });
}

// Asks the provider at the time of the call rather than contacts_, so the answer does not depend
// on start().
bool ContactQuickActions::isStarred(const QString& contactId) {
  return container().read(favouritesProvider).isContact(contactId);
}

QVariantList ContactQuickActions::actionsFor(const QString& book, const QString& id, const QString& phone) {
  QVariantList out;
  for (const ContactQuickAction& a : contactQuickActions(book, id, phone, isStarred(id), smsLines_))
    out.append(QVariantMap{{QStringLiteral("action"), a.action},
                           {QStringLiteral("labelKey"), a.labelKey},
                           {QStringLiteral("key"), a.key}});
  return out;
}

void ContactQuickActions::call(const QString& phone) {
  // Contact numbers are typed by people: only one that passes the check is dialled.
  const std::optional<QString> target = recents::dialableTarget(phone.trimmed());
  // A number that fails the check is dropped without a signal.
  if (!target) return;
  platform::detach(dialOn(container().read(recents::callPlacerProvider), *target),
                   QStringLiteral("[contacts] contact call"));
}

void ContactQuickActions::toggleStar(const QString& contactId, const QString& name) {
  platform::detach(star(contactId, name), QStringLiteral("[contacts] contact star"));
}

// The strings are taken by value because the references given to toggleStar end before the server
// answers.
QCoro::Task<void> ContactQuickActions::star(QString contactId, QString name) {
  const std::shared_ptr<bool> alive = alive_;
  FavouritesNotifier& favourites = container().readNotifier(favouritesProvider);
  // Has to be read before the toggle, which changes this very state: afterwards it could no longer
  // tell whether the user starred or unstarred the contact.
  const bool wasStarred = container().read(favouritesProvider).isContact(contactId);
  QCoro::Task<bool> toggling = favourites.toggleContact(contactId);
  const bool ok = co_await std::move(toggling);
  // The signals below belong to this object, so a result that comes after its destruction is
  // dropped.
  if (!*alive) co_return;
  if (!ok)
    emit starResult(QStringLiteral("app.people.star_failed"), name, true);
  else
    emit starResult(wasStarred ? QStringLiteral("app.people.unstarred") : QStringLiteral("app.people.starred"), name,
                    false);
}

}  // namespace tarn::contacts
