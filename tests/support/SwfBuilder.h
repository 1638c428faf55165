#pragma once

#include <QByteArray>
#include <QColor>
#include <QRect>

#include "support/RecordingHttpServer.h"

// Writes the smallest Flash movies the tests need: an uncompressed ("FWS")
// one-frame movie of a stage colour and one filled rectangle, a few dozen
// bytes long.
namespace swf {

// `stage` and `rectangle` in pixels (1 px = 20 twips).
QByteArray rectangleMovie(QSize stage, QColor background, QRect rectangle, QColor fill);

// The same movie as the test server's reply, with the Flash content type.
RecordingHttpServer::Reply rectangleMovieReply(QSize stage, QColor background, QRect rectangle, QColor fill);

}  // namespace swf
