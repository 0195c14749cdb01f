// league/signature.cpp: the HMAC-SHA256 line, through libgcrypt.
#include "league/signature.h"

#include <gcrypt.h>

#include <array>
#include <stdexcept>
#include <string>

#include "league/text_lines.h"

namespace {

constexpr std::string_view kLabel = "\"HMAC-SHA256\",\"";
constexpr std::size_t kMacBytes = 32;
constexpr std::size_t kHexDigits = 2 * kMacBytes;

[[noreturn]] void Fail(const char* what, gcry_error_t error) {
  throw std::runtime_error(std::string("libgcrypt: ") + what + ": " + gcry_strerror(error));
}

// One keyed HMAC-SHA256 over a body; the handle is closed on every path.
class Mac {
 public:
  Mac(std::string_view body, std::string_view key) {
    StartLibgcrypt();
    if (gcry_error_t e = gcry_mac_open(&handle_, GCRY_MAC_HMAC_SHA256, 0, nullptr)) Fail("HMAC-SHA256", e);
    if (gcry_error_t e = gcry_mac_setkey(handle_, key.data(), key.size())) Fail("the key", e);
    if (gcry_error_t e = gcry_mac_write(handle_, body.data(), body.size())) Fail("the body", e);
  }
  ~Mac() { gcry_mac_close(handle_); }
  Mac(const Mac&) = delete;
  Mac& operator=(const Mac&) = delete;

  std::array<unsigned char, kMacBytes> Read() {
    std::array<unsigned char, kMacBytes> mac{};
    std::size_t length = mac.size();
    if (gcry_error_t e = gcry_mac_read(handle_, mac.data(), &length)) Fail("reading the MAC", e);
    return mac;
  }
  // libgcrypt compares in constant time.
  bool Verify(const std::array<unsigned char, kMacBytes>& given) {
    return gcry_mac_verify(handle_, given.data(), given.size()) == 0;
  }

 private:
  gcry_mac_hd_t handle_ = nullptr;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A key lives only for one MAC or one hash, so secure memory (and its
// warnings) is not needed.
void StartLibgcrypt() {
  static const bool started = [] {
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
      if (!gcry_check_version(GCRYPT_VERSION))
        throw std::runtime_error(std::string("libgcrypt is older than ") + GCRYPT_VERSION);
      gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
      gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
    return true;
  }();
  (void)started;
}

void Sign(std::string& text, std::string_view key) {
  const auto mac = Mac(text, key).Read();
  static constexpr char kDigits[] = "0123456789abcdef";
  text += kLabel;
  for (unsigned char byte : mac) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  text += "\"\r\n";
}

std::string Signed(std::string body, std::string_view key) {
  body.reserve(body.size() + kLabel.size() + kHexDigits + 3);
  Sign(body, key);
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
  if (text.signatureHex.size() != kHexDigits) return false;
  std::array<unsigned char, kMacBytes> given{};
  for (std::size_t i = 0; i < given.size(); ++i) {
    const int high = HexValue(text.signatureHex[2 * i]);
    const int low = HexValue(text.signatureHex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    given[i] = static_cast<unsigned char>(high << 4 | low);
  }
  return Mac(text.body, key).Verify(given);
}
