/*
 * Keeps the signed-in user's header up to date and changes their photo. Every watched source leads
 * to update(), which reads all the sources again and emits changed() once. Photo changes go
 * through runAvatarAction, which lets one request run at a time, refreshes the photo cache
 * afterwards and leaves a notice key. The image helpers prepare a picture to fit the size limit
 * that useJpeg enforces.
 */
#include "app/contacts/me_header.h"

#include "app/contacts/my_status.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/directory/directory_index.h"
#include "app/core/directory/photo_cache.h"
#include "app/core/http/api_client.h"
#include "app/core/state/me_profile_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QBuffer>

namespace tarn::contacts {

// Tries falling qualities first and halves the picture only when none fits: a width of 512 goes to
// 256, 128, 64 and 32. A null image gives empty bytes.
QByteArray encodeAvatarJpeg(const QImage& source) {
  QImage image = source.convertToFormat(QImage::Format_RGB888);
  const auto encode = [](const QImage& img, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", quality);
    return out;
  };
  while (!image.isNull()) {
    for (const int quality : {88, 75, 60, 45, 30}) {
      QByteArray jpeg = encode(image, quality);
      if (!jpeg.isEmpty() && jpeg.size() <= kMaxAvatarBytes) return jpeg;
    }
    // The last resort at 32 pixels or less is returned without a size check, which ends the loop;
    // useJpeg checks the size again.
    if (image.width() <= 32) return encode(image, 10);
    // The height is kept at 1 or more, since a very wide picture would otherwise shrink to no
    // height and become null.
    image = image.scaled(image.width() / 2, std::max(1, image.height() / 2), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
  }
  return {};
}

// Cuts the largest square from the middle, then scales it: 400 by 300 gives an edge of 300, taken
// from x 50 and y 0.
QImage centreSquare(const QImage& image, int side) {
  if (image.isNull()) return {};
  const int edge = std::min(image.width(), image.height());
  const QImage square = image.copy((image.width() - edge) / 2, (image.height() - edge) / 2, edge, edge);
  return square.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Text without a scheme, such as "pbx.example", parses as a path with no host, so it is returned
// trimmed instead.
QString serverHostOf(const QString& serverUrl) {
  const QUrl url(serverUrl.trimmed(), QUrl::StrictMode);
  return url.isValid() && !url.host().isEmpty() ? url.host() : serverUrl.trimmed();
}

namespace {

core::ApiPath avatarPath(const QString& userId) {
  return core::ApiPath(QStringLiteral("users")).id(userId).seg("avatar");
}

}  // namespace

QCoro::Task<void> uploadMyAvatar(std::shared_ptr<core::ApiClient> api, QString userId, QByteArray jpeg) {
  core::RestGroup group(api->httpClient(), api->baseUrl());
  platform::RequestOptions request =
      group.compose(QStringLiteral("PUT"), avatarPath(userId), {}, platform::RequestBody::bytes(jpeg),
                    {{QStringLiteral("Content-Type"), QStringLiteral("image/jpeg")}});
  QCoro::Task<platform::Response> sending = group.send(std::move(request));
  (void)co_await std::move(sending);
}

QCoro::Task<void> removeMyAvatar(std::shared_ptr<core::ApiClient> api, QString userId) {
  core::RestGroup group(api->httpClient(), api->baseUrl());
  QCoro::Task<platform::Response> sending = group.send(group.compose(QStringLiteral("DELETE"), avatarPath(userId)));
  (void)co_await std::move(sending);
}

MyProfileHeaderState::MyProfileHeaderState(QObject* parent) : platform::ViewModel(parent) {}

// A photo request can outlast this object. It shares this flag and reads it before it touches the
// object again.
MyProfileHeaderState::~MyProfileHeaderState() { *alive_ = false; }

// The callbacks ignore the value they are given, because the fields depend on several sources
// together.
void MyProfileHeaderState::start() {
  watch(types::meProfileProvider, [this](const std::optional<core::MeProfile>&) { update(); });
  watch(directoryIndexProvider, [this](const DirectoryIndex&) { update(); });
  watch(core::accountListProvider, [this](const core::AccountList&) { update(); });
  watch(myPresenceProvider, [this](const QString&) { update(); });
  watch(profilePhotoCacheProvider, [this](const QHash<QString, CachedPhoto>&) { update(); });
  watch(auth::authStateProvider, [this](const auth::AuthState&) { update(); });
}

void MyProfileHeaderState::update() {
  platform::ProviderContainer& c = container();
  const std::optional<core::MeProfile> me = c.read(types::meProfileProvider);
  const auth::AuthState authState = c.read(auth::authStateProvider);
  const QString id = me ? me->userId : QString();
  const DirectoryIndex index = c.read(directoryIndexProvider);
  const QString login = std::holds_alternative<auth::AuthSignedIn>(authState)
                            ? std::get<auth::AuthSignedIn>(authState).loginName
                            : QString();
  userId_ = id;
  // The profile's own name stands in until the directory has the user, so no place shows
  // the login's initials while another shows the name's.
  const QString profileName = me && me->displayName ? me->displayName->trimmed() : QString();
  // The directory's name comes first, then the profile's, then the login name; an empty profile
  // name counts as missing.
  name_ = index.names.value(id, profileName.isEmpty() ? login : profileName);
  // The name is still coming while the profile has not been read, unless only the device is
  // provisioned (no profile will come).
  nameLoading_ = index.names.contains(id) || auth::isProvisionedOnly(authState) ? false : id.isEmpty();
  const core::AccountList accounts = c.read(core::accountListProvider);
  // Cleared first, so that nothing of an earlier account remains when no account is active or the
  // active id is not in the list.
  extension_.clear();
  server_.clear();
  for (const core::SavedAccount& a : accounts.accounts)
    if (accounts.active && a.id == *accounts.active) {
      extension_ = a.extension;
      server_ = a.serverUrl.isEmpty() ? QString() : serverHostOf(a.serverUrl);
    }
  presence_ = c.read(myPresenceProvider);
  // The read below takes what the cache holds at this moment; a photo that arrives later comes in
  // through the watch on the cache.
  if (!id.isEmpty()) c.readNotifier(profilePhotoCacheProvider).ensure(id);
  photo_ = id.isEmpty() ? QString() : c.read(profilePhotoCacheProvider).value(id).url;
  emit changed();
}

// Does nothing while another change runs or before the user's id is known. busy_ is set before the
// request starts, so a second tap cannot send another.
void MyProfileHeaderState::runAvatarAction(
    std::function<QCoro::Task<void>(std::shared_ptr<core::ApiClient>, QString)> request, QString successKey) {
  if (busy_ || userId_.isEmpty()) return;
  busy_ = true;
  noticeKey_.clear();
  emit changed();
  // The coroutine gets its values as parameters, which are stored in its own frame. Captures would
  // live in this temporary lambda and be gone once it resumed.
  platform::detach(
      [](MyProfileHeaderState* self, std::shared_ptr<bool> alive, platform::ProviderContainer* c,
         std::function<QCoro::Task<void>(std::shared_ptr<core::ApiClient>, QString)> request, QString id,
         QString successKey) -> QCoro::Task<void> {
        QCoro::Task<bool> changing = platform::stepOrNote(
            [&]() -> QCoro::Task<void> {
              QCoro::Task<void> sending = request(c->read(core::apiClientProvider), id);
              co_await std::move(sending);
              // The refresh comes after the server has taken the change, so that the new photo is
              // fetched and not the old one. It belongs to the same step, so ok covers both.
              QCoro::Task<void> refreshing = c->readNotifier(profilePhotoCacheProvider).forceRefresh(id);
              co_await std::move(refreshing);
            },
            "contacts", "own photo not changed");
        const bool ok = co_await std::move(changing);
        // Up to here only the parameters are used; self may be gone by now, and then no notice is
        // set.
        if (!*alive) co_return;
        self->busy_ = false;
        self->noticeKey_ = ok ? successKey : QStringLiteral("app.avatar.failed");
        emit self->changed();
      }(this, alive_, &container(), std::move(request), userId_, std::move(successKey)),
      QStringLiteral("[contacts] own photo"));
}

// Empty or oversized data is turned down before any request, with the same notice as a failed
// upload. busy_ is not touched here.
void MyProfileHeaderState::useJpeg(const QByteArray& jpeg) {
  if (jpeg.isEmpty() || jpeg.size() > kMaxAvatarBytes) {
    noticeKey_ = QStringLiteral("app.avatar.failed");
    emit changed();
    return;
  }
  runAvatarAction([jpeg](std::shared_ptr<core::ApiClient> api,
                         QString id) { return uploadMyAvatar(std::move(api), std::move(id), jpeg); },
                  QStringLiteral("app.avatar.saved"));
}

void MyProfileHeaderState::removePhoto() {
  if (!hasPhoto()) return;
  runAvatarAction(
      [](std::shared_ptr<core::ApiClient> api, QString id) { return removeMyAvatar(std::move(api), std::move(id)); },
      QStringLiteral("app.avatar.removed"));
}

}  // namespace tarn::contacts
