/*
 * Builds a one-frame movie byte by byte. BitWriter packs fields most significant bit first. Its
 * align pads the current byte with zero bits before each byte-sized field, so bit fields and whole
 * bytes can follow each other. tag puts the record header in front of a record body.
 * rectangleMovie builds the background, shape and placement records, then the stage rectangle and
 * frame fields, and finally puts the signature, version and total length in front. Multi-byte
 * integers are written low byte first.
 */
#include "support/SwfBuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace swf {
namespace {

class BitWriter {
 public:
  void bits(uint32_t value, int count) {
    // bits(5, 3) appends the bits 1, 0, 1; a byte is flushed after its eighth bit.
    for (int i = count - 1; i >= 0; --i) {
      m_current = uint8_t(m_current << 1 | ((value >> i) & 1));
      if (++m_used == 8) flush();
    }
  }
  // The two's-complement value is cut to count bits: signedBits(-1, 3) writes 111.
  void signedBits(int32_t value, int count) { bits(uint32_t(value) & ((1u << count) - 1), count); }
  void align() {
    if (m_used > 0) bits(0, 8 - m_used);
  }
  void u8(uint8_t v) {
    align();
    m_out.append(char(v));
  }
  void u16(uint16_t v) {
    u8(uint8_t(v & 0xFF));
    u8(uint8_t(v >> 8));
  }
  void rgb(QColor c) {
    u8(uint8_t(c.red()));
    u8(uint8_t(c.green()));
    u8(uint8_t(c.blue()));
  }
  // RECT: Nbits, then Xmin, Xmax, Ymin, Ymax as signed fields.
  void rect(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax) {
    const int n = std::max({signedWidth(xMin), signedWidth(xMax), signedWidth(yMin), signedWidth(yMax)});
    // The field width is stored in 5 bits, ahead of the four values that use it.
    bits(uint32_t(n), 5);
    for (int32_t v : {xMin, xMax, yMin, yMax}) signedBits(v, n);
    align();
  }
  static int signedWidth(int32_t v) {
    int n = 1;
    while (v < -(1 << (n - 1)) || v >= (1 << (n - 1))) ++n;
    return n;
  }
  QByteArray take() {
    align();
    return m_out;
  }

 private:
  void flush() {
    m_out.append(char(m_current));
    m_current = 0;
    m_used = 0;
  }
  QByteArray m_out;
  uint8_t m_current = 0;
  int m_used = 0;
};

QByteArray tag(int code, const QByteArray& body) {
  BitWriter w;
  // Sizes up to 62 fit in the low 6 bits: code 9 with a 3-byte body gives the word 579, written as
  // bytes 0x43, 0x02.
  if (body.size() < 63) {
    w.u16(uint16_t(code << 6 | body.size()));
  } else {
    // All six low bits set mark that a 32-bit length follows.
    w.u16(uint16_t(code << 6 | 0x3F));
    const auto n = uint32_t(body.size());
    w.u16(uint16_t(n & 0xFFFF));
    w.u16(uint16_t(n >> 16));
  }
  return w.take() + body;
}

void straightEdge(BitWriter& w, int32_t dx, int32_t dy) {
  w.bits(1, 1);  // edge record
  w.bits(1, 1);  // straight
  // The width is at least 2 and is stored minus 2 in 4 bits.
  const int n = std::max({BitWriter::signedWidth(dx), BitWriter::signedWidth(dy), 2});
  w.bits(uint32_t(n - 2), 4);
  // A line with both deltas nonzero stores both. A horizontal or vertical line stores one flag and
  // one delta.
  if (dx != 0 && dy != 0) {
    w.bits(1, 1);
    w.signedBits(dx, n);
    w.signedBits(dy, n);
  } else {
    w.bits(0, 1);
    w.bits(dx == 0 ? 1 : 0, 1);  // vertical line?
    w.signedBits(dx == 0 ? dy : dx, n);
  }
}

}  // namespace

QByteArray rectangleMovie(QSize stage, QColor background, QRect rectangle, QColor fill) {
  constexpr int twips = 20;
  BitWriter bg;
  bg.rgb(background);

  // A rectangle at (10, 10), 5 pixels wide, gives x0 = 200 and w = 100 twips.
  const int x0 = rectangle.left() * twips, y0 = rectangle.top() * twips;
  const int w = rectangle.width() * twips, h = rectangle.height() * twips;
  BitWriter shape;
  shape.u16(1);  // character id
  shape.rect(x0, x0 + w, y0, y0 + h);
  shape.u8(1);  // one fill style: solid
  shape.u8(0x00);
  shape.rgb(fill);
  shape.u8(0);     // no line styles
  shape.bits(1, 4);  // fill style index bits
  shape.bits(0, 4);  // line style index bits
  // Style change: fill style 1, move to the corner.
  shape.bits(0, 1);
  shape.bits(0b00101, 5);  // new styles 0, line 0, fill1 1, fill0 0, move 1
  // The move fields share one width, wide enough for the larger of x0 and y0.
  const int moveBits = std::max(BitWriter::signedWidth(x0), BitWriter::signedWidth(y0));
  shape.bits(uint32_t(moveBits), 5);
  shape.signedBits(x0, moveBits);
  shape.signedBits(y0, moveBits);
  shape.bits(1, 1);  // fill style 1 = the first style
  // The four edges end where the move put the pen, which closes the outline.
  straightEdge(shape, w, 0);
  straightEdge(shape, 0, h);
  straightEdge(shape, -w, 0);
  straightEdge(shape, 0, -h);
  shape.bits(0, 6);  // end of shape

  BitWriter place;
  place.u8(0x02);  // has character
  place.u16(1);    // depth
  place.u16(1);    // character id

  const QByteArray tags = tag(9, bg.take()) + tag(2, shape.take()) + tag(26, place.take()) + tag(1, {}) + tag(0, {});

  BitWriter header;
  header.rect(0, stage.width() * twips, 0, stage.height() * twips);
  // 12 << 8 is 12.0 with eight fraction bits.
  header.u16(12 << 8);  // 12 frames a second, 8.8 fixed point
  header.u16(1);        // one frame
  const QByteArray rest = header.take() + tags;
  BitWriter head;
  head.u8('F');
  head.u8('W');
  head.u8('S');
  head.u8(6);  // version
  // The length covers the whole file: the 8 bytes of signature, version and length, plus the rest.
  const auto length = uint32_t(8 + rest.size());
  head.u16(uint16_t(length & 0xFFFF));
  head.u16(uint16_t(length >> 16));
  return head.take() + rest;
}

RecordingHttpServer::Reply rectangleMovieReply(QSize stage, QColor background, QRect rectangle, QColor fill) {
  RecordingHttpServer::Reply reply;
  reply.contentType = "application/x-shockwave-flash";
  reply.body = rectangleMovie(stage, background, rectangle, fill);
  return reply;
}

}  // namespace swf
