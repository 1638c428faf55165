#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Which browser tab a request to the player's scheme came from. The engine
// names only the frame's origin, which a page with many frames chooses at
// will; the tab is what the Flash network shares its places by. Each page
// of the program gets a mark (PlayerPageMark puts it on the page's requests
// to the scheme, over anything the page wrote there); a mark is signed with
// this run's secret, so no page can claim another's or make new ones.
class PageMarks {
 public:
  PageMarks();

  // The header the mark travels in.
  static constexpr char kHeader[] = "X-Morvane-Page";

  // A new page's mark.
  QByteArray newMark();
  // The page a mark names; 0 for anything but a good mark.
  quint64 pageOf(const QByteArray& mark) const;
  // The share a request belongs to: "page <n>" for a page; requests
  // without one (a page outside the program's, a worker) share by their
  // frame's origin, "frame <origin>".
  static QString shareOf(quint64 page, const QString& origin);
  // Whether two secrets (marks, tokens) are the same, in a time that does not tell where they differ.
  static bool sameSecret(const QByteArray& a, const QByteArray& b);

 private:
  QByteArray signatureOf(const QByteArray& serial) const;

  QByteArray m_secret;
  quint64 m_next = 1;
};
