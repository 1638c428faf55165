#pragma once

#include <QByteArray>
#include <QWebEngineUrlRequestInterceptor>

// One page's interceptor: puts the page's mark (PageMarks) on each of its
// requests to the player's network routes, from every frame of the page,
// in place of anything the page's script wrote under that name.
class PlayerPageMark : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
 public:
  PlayerPageMark(QByteArray mark, QObject* parent);
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  QByteArray m_mark;
};
