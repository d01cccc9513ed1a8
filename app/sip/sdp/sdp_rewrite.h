#pragma once
// Every change the client makes to SDP text and every question it asks of it. Pure text
// functions without state; a line that matches no rule passes through unchanged, and nothing
// here throws on SDP it does not understand.
//
// Local offers and answers go through mungeLocalDescription before they are installed; remote
// ones through sanitizeRemoteDescription. The line-based rewrites keep the input's line-end
// style and its final line end (markSlides always writes "\r\n").

#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace tarn::sip {

struct SessionDescription {
  QString sdp;
  QString type;  // "offer", "answer", "pranswer", "rollback"
  bool operator==(const SessionDescription&) const = default;
};

SessionDescription mungeLocalDescription(const SessionDescription& description, bool screenSharing);
QString preferAudioCodecs(const QString& sdp);
QString opusParameters(const QString& parameters);
QString preferVideoCodecs(const QString& sdp);
QString markSlides(const QString& sdp, bool screenSharing);

QString sanitizeRemoteDescription(const QString& sdp);
QString dropOrphanRtx(const QString& sdp);
QString dropBundleCollisions(const QString& sdp);

// One media section, from its m-line to just before the next: rejected, bundle-only or with a
// gathered candidate.
bool isSectionReady(const QString& section);

bool hasSlidesVideo(const std::optional<QString>& sdp);  // the remote shares a screen
bool sendsVideo(const std::optional<QString>& sdp);      // the remote sends video
QString withoutVideoSections(const QString& sdp);
bool isHeldByRemote(const QString& sdp);
// False when every audio section in use offers only formats the engine has no codec for (it
// has Opus and PCMU): RFC 3264 6 then refuses the offer rather than answer it.
bool offersUsableAudio(const QString& sdp);
QSet<QString> activeVideoMids(const QString& sdp);
QSet<QString> slidesVideoMids(const QString& sdp);
QMap<QString, QString> videoParticipants(const QString& sdp);  // mid -> participant id

}  // namespace tarn::sip
