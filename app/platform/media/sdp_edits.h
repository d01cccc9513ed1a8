#pragma once
// Edits of SDP texts that the peer connection makes between the texts exchanged with the peer
// and those webrtcbin is given or writes. Pure text functions; any thread.

#include "app/platform/media/rtc_types.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::platform::media {

// Media sections of an SDP text, without the session part.
QStringList mediaSections(const QString& sdp);

// The direction of one media section: its attribute, inactive when rejected (port 0).
std::optional<Direction> directionOfSection(const QString& section);

// Payload numbers of a codec ("telephone-event") in an SDP text.
quint64 payloadsOf(const QString& sdp, const QString& codec, bool high);

// The telephone-event payload at the clock rate (48 kHz beside Opus, 8 kHz beside PCMU).
std::optional<int> eventPayload(const QString& sdp, int clockRate = 48000);

// Adds telephone-event with the given payload to every audio section that has Opus (48 kHz),
// or only PCMU (8 kHz).
QString withTelephoneEvent(const QString& sdp, std::optional<int> opusEventPt, std::optional<int> pcmuEventPt = {});

// Sets the direction attribute of media section `index` (0-based), keeping line ends.
QString withSectionDirection(const QString& sdp, int index, Direction d);

// RFC 8839 5.1: a description that carries its candidates names the default one in each section's
// c= and m= lines (a relayed candidate before a server reflexive one before a host one, component
// 1 over UDP). Peers that do no ICE send there; 0.0.0.0 there reads as hold to older ones.
QString withDefaultCandidates(const QString& sdp);

// The payload number of Opus in one media section.
std::optional<int> opusPayload(const QString& section);

// Media section `index` with payload numbers `from` and `to` swapped (m= formats, rtpmap, fmtp,
// rtcp-fb), line ends kept.
QString withPayloadsSwapped(const QString& sdp, int index, int from, int to);

// Media section `index` offering payload `from` a second time as `to` (its rtpmap and fmtp
// copied), where `to` is free in that section; else the two swapped.
QString withPayloadAlias(const QString& sdp, int index, int from, int to);

// Media section `index` without payload `pt` (its m= format, rtpmap, fmtp and rtcp-fb lines).
QString withoutPayload(const QString& sdp, int index, int pt);

// PCMU among the formats of one media section: its static number 0 or an rtpmap naming it.
bool offersPcmu(const QString& section);

// An offer as webrtcbin is given it: webrtcbin turns Opus parameters into caps fields and takes
// no offer whose fields differ from its encoder's, but those that describe only what the offerer
// sends (sprop-stereo, sprop-maxcapturerate) bind nobody else (RFC 7587 7.1).
QString withoutSenderOpusParameters(const QString& sdp);

// webrtcbin wants a DTLS fingerprint and ICE credentials in every section, a rejected one (port
// 0) included, where RFC 3264 6 asks for nothing but the m-line: those webrtcbin is given borrow
// the lines of the description's first section that has them (or of `donor`'s).
QString withFilledRejectedSections(const QString& sdp, const QString& donor = {});

// RFC 3264 6: a stream the offer rejects (port 0) is rejected in the answer too; webrtcbin answers
// it as a live one.
QString withOfferedRejections(const QString& answer, const QString& offer);

// webrtcbin rejects a section it cannot take by copying the offer's section with port 0: the
// offerer's ICE credentials, fingerprint and setup then look like ours. A rejected section says
// only what RFC 3264 6 asks: port 0, the formats, and its mid. `audio` tells whether any audio
// section of the answer is still accepted.
QString withOwnRejections(const QString& answer, bool& audio);

// The direction as the other end sees it.
Direction reversed(Direction d);

// What both directions allow.
Direction intersect(Direction a, Direction b);

}  // namespace tarn::platform::media
