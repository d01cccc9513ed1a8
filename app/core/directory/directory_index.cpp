/*
 * Builds the lookup tables from the fetched colleague rows and gives every account epoch an empty
 * index to start with. Extensions pass through normaliseAddress, so a caller's address has to pass
 * through it too before a lookup.
 */
#include "app/core/directory/directory_index.h"

#include "app/core/accounts/account_providers.h"

namespace tarn::contacts {

// For example " sip:201@host;x=1 " gives "201", and text that starts with "@" gives an empty
// string.
QString normaliseAddress(const QString& address) {
  QString text = address.trimmed();
  for (QLatin1String scheme : {QLatin1String("sips:"), QLatin1String("sip:"), QLatin1String("tel:")})
    if (text.startsWith(scheme, Qt::CaseInsensitive)) text.remove(0, scheme.size());
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text[i] == u'@' || text[i] == u';') return text.left(i);
  return text;
}

DirectoryIndex DirectoryIndex::fromEntries(const QList<DirectoryEntry>& entries) {
  DirectoryIndex index;
  for (const DirectoryEntry& e : entries) {
    const QString number = normaliseAddress(e.extension);
    index.avatars.insert(e.userId, e.hasAvatar);
    index.byNumber.insert(number, e.userId);
    index.names.insert(e.userId, e.name);
    QStringList numbers{number};
    // The mobile is added as written and gets no entry in byNumber, which holds extensions only.
    if (e.mobile && !e.mobile->isEmpty()) numbers.append(*e.mobile);
    index.numbers.insert(e.userId, numbers);
  }
  return index;
}

DirectoryIndex DirectoryIndexNotifier::build(platform::Ref& ref) {
  ref.watch(core::accountEpochProvider);
  return {};
}

const platform::NotifierProvider<DirectoryIndexNotifier> directoryIndexProvider(
    QStringLiteral("directoryIndexProvider"));

}  // namespace tarn::contacts
