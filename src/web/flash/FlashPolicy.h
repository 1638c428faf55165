#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A host's Flash policy file (its /crossdomain.xml): the hosts whose movies
// may read from it. Flash asked it before a movie's load from another host;
// the program asks it the same way. QtCore only.
class FlashPolicy {
 public:
  // No policy: the host's file is missing or unreadable. Allows nobody.
  FlashPolicy() = default;
  // Reads a policy file's text. Anything that is not a well-formed
  // <cross-domain-policy> document allows nobody, as in Flash.
  static FlashPolicy parse(const QByteArray& xml);
  // Reads a host's answer for its policy file as Flash did: only a file
  // served as text or XML counts, and the host's meta-policy, from the
  // X-Permitted-Cross-Domain-Policies header (`permittedPolicies`) or the
  // file's <site-control>, is honoured: "none" (the host permits no
  // policy), "none-this-response" (this answer is none), "by-content-type"
  // (only a file served as text/x-cross-domain-policy). An unknown
  // meta-policy counts as "none".
  static FlashPolicy fromResponse(const QByteArray& body, const QByteArray& contentType, const QByteArray& permittedPolicies);

  // Whether a movie of `requesterHost` may read from the policy's host.
  // `targetSecure`: the policy came over https; then, unless an entry says
  // secure="false", only movies of https pages are allowed.
  bool allows(const QString& requesterHost, bool requesterSecure, bool targetSecure) const;

  // Why the file allows nobody ("" when it was read).
  QString error() const { return m_error; }

  // Whether `host` matches an allow-access-from domain pattern: "*", a
  // name, or "*.name" (which takes the name itself and every host below it).
  static bool domainMatches(const QString& pattern, const QString& host);

 private:
  struct Entry {
    QString domain;
    bool secure = true;
  };
  static FlashPolicy refused(const QString& why);
  QList<Entry> m_entries;
  QByteArray m_metaPolicy;  // the file's <site-control>, lower case
  QString m_error = QStringLiteral("no policy file");
};
