#pragma once
// Video work before a picked video is sent, done by GStreamer on the files the user picked:
// pictures spread over a video (the trim bar's strip; the first of them is the poster of a
// strip tile) and cutting a part of a video into a new MP4 (H.264, AAC when it has sound).
// Both read only local files and write only the target the caller names (its private
// temporary folder); the sources are the user's own files.
// Threading: called on the event loop; GStreamer decodes and encodes on its own threads and
// its messages come back to the event loop, so nothing here blocks.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat::media {

// `count` pictures at 0, 1/count, 2/count, … of the video, each fitted into maxSide × maxSide;
// empty when the file is no video GStreamer can read within 10 s per picture.
QCoro::Task<QList<QImage>> videoFrames(QString path, int count = 8, int maxSide = 160);
// Cuts [startMs, endMs) of `source` into `target` (an MP4 whose time starts at 0): the target,
// or none when the source cannot be read, the range is empty or encoding fails (a partial target
// is removed).
QCoro::Task<std::optional<QString>> trimVideo(QString source, QString target, qint64 startMs, qint64 endMs);

}  // namespace tarn::chat::media
