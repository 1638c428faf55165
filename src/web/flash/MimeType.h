#pragma once

#include <QByteArray>

// Content types as a page may hand them to the program for a request, and
// as a server names them in an answer. QtCore only.
namespace mime_type {

// The longest type a request of ours carries; movies send short ones
// ("application/x-amf", "application/x-www-form-urlencoded").
constexpr int kMaxLength = 200;

// Whether `type` is a plain MIME type: "type/subtype" of token characters,
// optionally followed by "; name=value" parameters (token or quoted
// string), printable ASCII only and at most kMaxLength long. Anything else
// (line breaks, NUL, a second header smuggled behind the first) is refused.
bool isPlain(const QByteArray& type);

// "type/subtype" of a Content-Type value, lower case, without parameters
// and blanks; empty when there is none.
QByteArray essence(const QByteArray& contentType);

}  // namespace mime_type
