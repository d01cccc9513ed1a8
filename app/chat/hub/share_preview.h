#pragma once
// SharePreview: what the desktop shared, as the share screen shows it (state.preview in QML): a
// tile for each file with its kind and size, the files that cannot be read (named, then left
// out of the send) and how many the host dropped. A tile is marked when its file failed or was
// too large in the last send.
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"
#include "app/registry/incoming_share.h"

#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarn::chat::hub {

class ShareSheetState;

struct SharePreviewTile {
  QString key;  // the file's index
  QString path;
  QString name;
  QString kind;   // attachmentKindOf
  QString glyph;  // "image", "video", "audio" or "file"
  QString sizeText;
  bool readable = true;
  bool problem = false;  // failed or refused as too large in the last send
  bool operator==(const SharePreviewTile&) const = default;
};

// The tiles of a share: kind, glyph, size read from the file (none when it cannot be read).
QList<SharePreviewTile> sharePreviewTiles(const shell::IncomingShare& share, const QSet<int>& problems,
                                          const QLocale& locale);

class SharePreview : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* tiles READ tilesObject CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(int dropped READ dropped NOTIFY changed)
  Q_PROPERTY(QString unreadableNames READ unreadableNames NOTIFY changed)

 public:
  explicit SharePreview(ShareSheetState& sheet);

  QObject* tilesObject() { return &tiles_; }
  const platform::KeyedListModel<SharePreviewTile>& tileList() const { return tiles_; }
  int count() const { return int(tiles_.items().size()); }
  int dropped() const;
  QStringList unreadable() const;
  QString unreadableNames() const { return unreadable().join(QStringLiteral(", ")); }
  // Whether a file of the share can be read (there is something to send besides the message).
  bool anyReadable() const;

  // The tiles of the sheet's share and its last outcomes.
  void rebuild();
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  ShareSheetState& sheet_;
  platform::KeyedListModel<SharePreviewTile> tiles_;
};

}  // namespace tarn::chat::hub
