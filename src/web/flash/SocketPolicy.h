#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A host's socket policy: which pages' movies may open sockets to which of
// its ports. Flash asked for it with "<policy-file-request/>" and a zero
// byte, on port 843 first (the master policy) and then on the target port
// itself; the answer is a <cross-domain-policy> document ended by a zero
// byte or by the connection closing. QtCore only.
class SocketPolicy {
 public:
  // What the master policy says of policies served on other ports
  // (its <site-control permitted-cross-domain-policies="...">).
  enum class Meta {
    Unset,       // no site-control: as "master-only" (Flash 10 on)
    None,        // no policy of the host counts, this one neither
    MasterOnly,  // only the master policy counts; unknown values read as this
    All,         // policies on other ports count too
  };

  // No policy: nothing was served, or nothing readable. Allows nobody.
  SocketPolicy() = default;
  // Reads an answer up to its first zero byte. Anything that is not a
  // well-formed <cross-domain-policy> document, or that has a malformed
  // to-ports anywhere, allows nobody.
  static SocketPolicy parse(const QByteArray& answer);

  // Whether a movie of a page on `pageHost` may connect to `port`.
  bool allows(const QString& pageHost, int port) const;

  // Whether the answer was a policy document (one that may still allow nobody).
  bool isPolicy() const { return m_error.isEmpty(); }
  // Why it allows nobody ("" when it was read).
  QString error() const { return m_error; }
  Meta meta() const { return m_meta; }
  // Served on 843, whether a policy on the target port may still allow a
  // connection that this one does not. No master policy at all forbids
  // nothing; "all" is the only value that lets other ports speak.
  bool letsOtherPortsDecide() const { return !isPolicy() || m_meta == Meta::All; }

  // What a client sends to ask for the policy, zero byte included.
  static QByteArray request() { return QByteArrayLiteral("<policy-file-request/>\0"); }
  static constexpr int kMasterPort = 843;

 private:
  struct Range {
    int first = 0, last = 0;
  };
  struct Entry {
    QString domain;
    QList<Range> ports;
  };
  QList<Entry> m_entries;
  Meta m_meta = Meta::Unset;
  QString m_error = QStringLiteral("no policy");
};
