/*
 * Sorts shared items into files, web addresses and a count of dropped ones, then parks the result
 * in pendingShareProvider. Both builders pass URLs through addUrl and gather addresses in a list
 * that finish() turns into the share's text; offerShare publishes the share.
 */
#include "app/registry/incoming_share.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>

namespace tarn::shell {

const platform::StateProvider<std::optional<IncomingShare>> pendingShareProvider(
    QStringLiteral("pendingShareProvider"), [](platform::Ref&) { return std::optional<IncomingShare>(); });

namespace {

IncomingFile fileAt(const QString& absolutePath) {
  const QString clean = QDir::cleanPath(absolutePath);
  const QFileInfo info(clean);
  // By name first: the content is read only when the file is a readable regular one.
  static const QMimeDatabase mimes;
  // A missing or unreadable file still gets an entry, its type guessed from the extension alone.
  const QMimeType type = info.isFile() && info.isReadable()
                             ? mimes.mimeTypeForFile(info)
                             : mimes.mimeTypeForFile(clean, QMimeDatabase::MatchExtension);
  // The default type is what the database answers when it recognises nothing, so it is stored as
  // empty.
  const QString mime = type.isDefault() ? QString() : type.name();
  return {clean, info.fileName(), mime};
}

void addUrl(IncomingShare& share, const QUrl& url, QStringList& texts) {
  if (url.isLocalFile()) {
    share.files.append(fileAt(url.toLocalFile()));
    return;
  }
  const QString scheme = url.scheme().toLower();
  // An http address without a host is not taken as text and falls through to the dropped count.
  if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty()) {
    texts.append(url.toString(QUrl::FullyEncoded));
    return;
  }
  ++share.dropped;
}

void finish(IncomingShare& share, const QStringList& texts) {
  // With no address the text stays unset rather than empty; two addresses become two lines.
  if (!texts.isEmpty()) share.text = texts.join(u'\n');
}

}  // namespace

IncomingShare shareFromLocations(const QStringList& items, const QString& workingDir) {
  IncomingShare share;
  QStringList texts;
  for (const QString& item : items) {
    if (item.isEmpty()) continue;
    const QUrl url(item, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1) {  // "C:" style names are not on this system
      addUrl(share, url, texts);
      continue;
    }
    // A plain name has no scheme and ends up here: "notes.txt" with working directory "/home/u"
    // becomes "/home/u/notes.txt".
    share.files.append(fileAt(QDir::isAbsolutePath(item) ? item : QDir(workingDir).filePath(item)));
  }
  finish(share, texts);
  return share;
}

IncomingShare shareFromUrls(const QList<QUrl>& urls) {
  IncomingShare share;
  QStringList texts;
  for (const QUrl& url : urls) addUrl(share, url, texts);
  finish(share, texts);
  return share;
}

bool offerShare(platform::ProviderContainer& container, IncomingShare share) {
  if (share.isEmpty()) return false;  // nothing to send: a share of dropped items only is ignored
  static quint64 serial = 0;
  // The first share offered gets 1, so 0 marks one that was never offered. The new number makes a
  // repeated share compare unequal to the one before.
  share.serial = ++serial;
  container.readNotifier(pendingShareProvider).setState(std::move(share));
  return true;
}

}  // namespace tarn::shell
