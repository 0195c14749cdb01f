// league/signature.h: every league file ends in one line holding the
// HMAC-SHA256 of all bytes before it, keyed with the secret the board shares
// with the hub. Computed by libgcrypt; compared in constant time.
#pragma once
#include <string>
#include <string_view>

// libgcrypt set up for this process, once, before its first use (also the
// door server's secrets' hashes). Throws when the library is too old.
void StartLibgcrypt();

// The body followed by its signature line.
std::string Signed(std::string body, std::string_view key);
// The same in place: appends the signature line of all of text to it.
void Sign(std::string& text, std::string_view key);

struct SignedText {
  std::string_view body;      // everything before the signature line
  std::string signatureHex;   // the 64 hexadecimal digits of that line
};
// Splits a file into body and signature; throws LeagueFormatError when the
// last line is not a signature line.
SignedText SplitSigned(std::string_view text);
bool SignatureMatches(const SignedText& text, std::string_view key);
