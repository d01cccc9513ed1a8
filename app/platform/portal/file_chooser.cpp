/*
 * Asks the portal's SaveFile for a place to save and turns the answer into one SaveChoice.
 * Response 1 becomes cancelled, other non-zero codes become failed, and 0 counts as chosen only
 * when the first returned URI is a local file. Nothing is written here; the URL is all the caller
 * gets.
 */
#include "app/platform/portal/file_chooser.h"

#include "app/platform/portal/portal_request.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>

namespace tarn::platform::portal {

namespace {
const QString kFileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
}  // namespace

bool fileChooserOffered() { return portalOffers(kFileChooser); }

QCoro::Task<SaveChoice> chooseSaveFile(QDBusConnection bus, QString title, QString currentName, QString folder) {
  QVariantMap options{{QStringLiteral("modal"), true}, {QStringLiteral("current_name"), currentName}};
  // The portal takes the folder as bytes ending in a zero byte.
  if (!folder.isEmpty()) options.insert(QStringLiteral("current_folder"), QFile::encodeName(folder).append('\0'));
  auto request = std::make_unique<PortalRequest>(bus, kFileChooser);
  QCoro::Task<PortalAnswer> asking = request->ask(QStringLiteral("SaveFile"), {QString(), title}, options);
  const PortalAnswer answer = co_await std::move(asking);
  if (answer.response == 1) co_return SaveChoice{SaveOutcome::cancelled, {}, {}};
  if (answer.response != 0)
    co_return SaveChoice{
        // A Response signal carries a code but no text, so code 2 reads "the portal answered 2"; a
        // failed call brings its own error.
        SaveOutcome::failed,
        {},
        answer.error.isEmpty() ? QStringLiteral("the portal answered %1").arg(answer.response) : answer.error};
  const QStringList uris = answer.results.value(QStringLiteral("uris")).toStringList();
  // No URI at all gives an empty QUrl, which is not a local file, so one test covers both cases.
  const QUrl file = uris.isEmpty() ? QUrl() : QUrl(uris.first());
  if (!file.isLocalFile()) co_return SaveChoice{SaveOutcome::failed, {}, QStringLiteral("no local file was chosen")};
  co_return SaveChoice{SaveOutcome::chosen, file, {}};
}

}  // namespace tarn::platform::portal
