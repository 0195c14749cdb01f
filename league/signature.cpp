// league/signature.cpp: the HMAC-SHA256 line, through libsodium.
#include "league/signature.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

#include "league/text_lines.h"

namespace {

constexpr std::string_view kLabel = "\"HMAC-SHA256\",\"";
constexpr std::size_t kHexDigits = 2 * crypto_auth_hmacsha256_BYTES;

std::array<unsigned char, crypto_auth_hmacsha256_BYTES> Mac(std::string_view body, std::string_view key) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(body.data()), body.size());
  std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
  crypto_auth_hmacsha256_final(&state, mac.data());
  sodium_memzero(&state, sizeof state);
  return mac;
}

}  // namespace

std::string Signed(std::string body, std::string_view key) {
  const auto mac = Mac(body, key);
  char hex[kHexDigits + 1];
  sodium_bin2hex(hex, sizeof hex, mac.data(), mac.size());
  body += kLabel;
  body += hex;
  body += "\"\r\n";
  return body;
}

SignedText SplitSigned(std::string_view text) {
  const std::size_t line_length = kLabel.size() + kHexDigits + 3;
  if (text.size() < line_length || text.substr(text.size() - 3) != "\"\r\n" ||
      text.substr(text.size() - line_length, kLabel.size()) != kLabel)
    throw LeagueFormatError("no signature line at the end");
  const std::size_t body_length = text.size() - line_length;
  if (body_length == 1 || (body_length >= 2 && text.substr(body_length - 2, 2) != "\r\n"))
    throw LeagueFormatError("no signature line at the end");
  std::string hex(text.substr(body_length + kLabel.size(), kHexDigits));
  for (char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) throw LeagueFormatError("the signature is not hexadecimal");
  return SignedText{text.substr(0, body_length), std::move(hex)};
}

bool SignatureMatches(const SignedText& text, std::string_view key) {
  const auto mac = Mac(text.body, key);
  std::array<unsigned char, crypto_auth_hmacsha256_BYTES> given{};
  std::size_t length = 0;
  if (sodium_hex2bin(given.data(), given.size(), text.signatureHex.data(), text.signatureHex.size(), nullptr,
                     &length, nullptr) != 0 ||
      length != given.size())
    return false;
  return sodium_memcmp(mac.data(), given.data(), mac.size()) == 0;
}
