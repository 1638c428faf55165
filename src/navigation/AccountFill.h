#pragma once

#include <QString>

// Typing a stored account into the login form of the page on display.
class AccountFill {
 public:
  // The walk covers at most this many elements: the last index is a 16-bit
  // number, so elements past index 32767 are left alone.
  static constexpr int kMaxElements = 32768;

  // A slot is set up when its account reads as a decimal number other than 0.
  // An empty or non-numeric account counts as not set up.
  static bool isConfigured(const QString& account);

  // The script's results besides a number of fields filled.
  static constexpr int kNoDocument = -1;
  static constexpr int kNotQqPage = -2;

  // The domain whose pages (itself and every subdomain) hold QQ's login
  // forms: as a browser binds a stored login to its site, no other page is filled.
  static QString loginDomain();

  // Script for the top document: on a page of the login domain, every INPUT
  // (tag name upper-cased) of type "text" named "u" gets the account, every
  // one of type "password" named "p" the password, with the page's input and
  // change events fired as if typed. Frames are other documents and are not
  // visited; nothing is submitted and the focus stays. The script's result is
  // the number of fields filled, kNoDocument, or kNotQqPage (nothing filled).
  static QString script(const QString& account, const QString& password);
  // The one line that says why nothing was filled on the page at `url`.
  static QString notQqPageMessage(const QString& url);
};
