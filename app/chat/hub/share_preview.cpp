/*
 * Turns the sheet's current share and its last outcomes into one tile per file, and answers from
 * those tiles which files cannot be read. The sheet holds the state: rebuild() reads it, replaces
 * the tiles and emits the sheet's changed signal, which comes back through redraw() as this
 * object's own. So rebuild() has to run after the sheet has stored a new share or new outcomes.
 */
#include "app/chat/hub/share_preview.h"

#include "app/chat/composer/composer_rules.h"
#include "app/chat/hub/share_sheet_state.h"

#include <QtCore/QFileInfo>

#include <algorithm>

namespace tarn::chat::hub {

namespace {

QString glyphOf(const QString& kind, const QString& mime) {
  // The kind is asked before the MIME type; audio is recognised by its MIME type alone, and
  // whatever is left is a plain file.
  if (kind == u"image") return QStringLiteral("image");
  if (kind == u"video" || mime.startsWith(u"video/")) return QStringLiteral("video");
  if (mime.startsWith(u"audio/")) return QStringLiteral("audio");
  return QStringLiteral("file");
}

}  // namespace

QList<SharePreviewTile> sharePreviewTiles(const shell::IncomingShare& share, const QSet<int>& problems,
                                          const QLocale& locale) {
  QList<SharePreviewTile> tiles;
  for (int i = 0; i < share.files.size(); ++i) {
    const shell::IncomingFile& f = share.files.at(i);
    const QFileInfo info(f.path);
    const bool readable = info.isFile() && info.isReadable();
    const qint64 size = readable ? info.size() : 0;
    const QString kind = attachmentKindOf(f.mime, f.name);
    // A size of 0 gives no text, which covers an unreadable file and also a readable one that is
    // empty.
    tiles.append({QString::number(i), f.path, f.name, kind, glyphOf(kind, f.mime),
                  size > 0 ? shortFileSize(size, locale) : QString(), readable, problems.contains(i)});
  }
  return tiles;
}

SharePreview::SharePreview(ShareSheetState& sheet)
    : QObject(&sheet),
      sheet_(sheet),
      tiles_(
          [](const SharePreviewTile& t) { return t.key; },
          {platform::listRole("tileKey", &SharePreviewTile::key), platform::listRole("path", &SharePreviewTile::path),
           platform::listRole("name", &SharePreviewTile::name), platform::listRole("kind", &SharePreviewTile::kind),
           platform::listRole("glyph", &SharePreviewTile::glyph),
           platform::listRole("sizeText", &SharePreviewTile::sizeText),
           platform::listRole("readable", &SharePreviewTile::readable),
           platform::listRole("problem", &SharePreviewTile::problem)}) {}

int SharePreview::dropped() const { return sheet_.incoming() ? sheet_.incoming()->dropped : 0; }

QStringList SharePreview::unreadable() const {
  QStringList names;
  for (const SharePreviewTile& t : tiles_.items())
    if (!t.readable) names.append(t.name);
  return names;
}

bool SharePreview::anyReadable() const {
  return std::any_of(tiles_.items().begin(), tiles_.items().end(),
                     [](const SharePreviewTile& t) { return t.readable; });
}

void SharePreview::rebuild() {
  QSet<int> problems;
  // The marks are merged over all targets: if file 1 failed for one target and file 2 was too
  // large for another, both tiles are marked.
  for (const ShareOutcome& o : sheet_.outcomes())
    if (o.selection) problems.unite(o.selection->failed).unite(o.selection->tooLarge);
  const std::optional<shell::IncomingShare>& incoming = sheet_.incoming();
  try {
    tiles_.setItems(incoming ? sharePreviewTiles(*incoming, problems, QLocale()) : QList<SharePreviewTile>());
  } catch (const platform::ListModelError&) {
  }
  emit sheet_.changed();
}

}  // namespace tarn::chat::hub
