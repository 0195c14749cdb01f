// common/config_record.cpp: the configuration record's bytes and files.
#include "common/config_record.h"

#include <algorithm>
#include <type_traits>

#include "host/clock.h"
#include "host/files.h"
#include "pc/pc.h"

namespace {

// The layout, written once: every field with its offset, in file order.
// Parsing and serializing both walk this list.
template <typename Record, typename Visitor>
void ForEachField(Record& r, Visitor&& visit) {
  visit(0, r.version);
  visit(2, r.reserved1);
  visit(32, r.bbsName);
  visit(72, r.ansiBulletinPath);
  visit(112, r.asciiBulletinPath);
  visit(152, r.reserved2);
  visit(160, r.com3Base);
  visit(162, r.com3Irq);
  visit(164, r.com4Base);
  visit(166, r.com4Irq);
}

struct Reader {
  const std::string& bytes;  // exactly kConfigRecordBytes long

  std::uint8_t At(std::size_t offset) const { return static_cast<std::uint8_t>(bytes[offset]); }

  template <typename Integer>
  requires std::is_integral_v<Integer>
  void operator()(std::size_t offset, Integer& value) const {
    value = static_cast<Integer>(At(offset) | (At(offset + 1) << 8));
  }
  template <typename Byte, std::size_t N>
  void operator()(std::size_t offset, std::array<Byte, N>& field) const {
    for (std::size_t i = 0; i < N; ++i) field[i] = static_cast<Byte>(At(offset + i));
  }
};

struct Writer {
  std::string& bytes;

  template <typename Integer>
  requires std::is_integral_v<Integer>
  void operator()(std::size_t offset, const Integer& value) const {
    const auto bits = static_cast<std::uint16_t>(value);
    bytes[offset] = static_cast<char>(bits & 0xFF);
    bytes[offset + 1] = static_cast<char>(bits >> 8);
  }
  template <typename Byte, std::size_t N>
  void operator()(std::size_t offset, const std::array<Byte, N>& field) const {
    for (std::size_t i = 0; i < N; ++i) bytes[offset + i] = static_cast<char>(field[i]);
  }
};

bool AllZero(const ConfigText& field) {
  return std::all_of(field.begin(), field.end(), [](char c) { return c == '\0'; });
}

// Record 1 of the file: up to 168 bytes from offset 0. Read as a drop file
// is (a regular file, through a link only when it is this user's or root's),
// so that a FIFO holds no one up and what a dry run shows or a log line
// quotes never comes from another user's file.
std::string ReadRecordOne(std::string_view path) {
  host::File file = host::OpenRegularFileOrOwnLink(path);
  std::string bytes(kConfigRecordBytes, '\0');
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  file.Close();
  return bytes;
}

}  // namespace

ConfigRecord ParseConfigRecord(std::string_view bytes) {
  std::string record(bytes.substr(0, std::min(bytes.size(), kConfigRecordBytes)));
  record.resize(kConfigRecordBytes, '\0');
  ConfigRecord parsed;
  ForEachField(parsed, Reader{record});
  return parsed;
}

std::string SerializeConfigRecord(const ConfigRecord& record) {
  std::string bytes(kConfigRecordBytes, '\0');
  ForEachField(record, Writer{bytes});
  return bytes;
}

void StoreConfigText(ConfigText& field, std::string_view text) {
  field.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
}

std::string ConfigTextBytes(const ConfigText& field) {
  return std::string(field.begin(), field.end());
}

std::string TrimConfigText(const ConfigText& field) {
  std::string text = ConfigTextBytes(field);
  text.erase(text.find_last_not_of(' ') + 1);  // npos + 1 == 0 for all blanks
  return text;
}

std::string GameConfigText(const ConfigText& field) {
  std::string text = ConfigTextBytes(field);
  text.erase(std::min(text.find('\0'), text.size()));  // a zero byte ends the text
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

ConfigRecord LoadConfigForSetup(std::string_view path) {
  ConfigRecord record =
      pc::FileExists(path) ? ParseConfigRecord(ReadRecordOne(path)) : ConfigRecord{};
  record.version = kConfigVersion;
  if (record.com3Base == 0) record.com3Base = kDefaultCom3Base;
  if (record.com4Base == 0) record.com4Base = kDefaultCom4Base;
  if (record.com3Irq == 0) record.com3Irq = kDefaultCom3Irq;
  if (record.com4Irq == 0) record.com4Irq = kDefaultCom4Irq;
  if (AllZero(record.ansiBulletinPath)) record.ansiBulletinPath.fill(' ');
  if (AllZero(record.asciiBulletinPath)) record.asciiBulletinPath.fill(' ');
  return record;
}

void WriteConfigFile(std::string_view path, const ConfigRecord& record) {
  // ReadWrite creates a missing file and leaves an existing one's length alone.
  host::File file = host::File::Open(path, host::Access::ReadWrite, host::Sharing::Compatibility);
  host::ShareWithGroup(file, false);  // every node's user reads it, whatever the umask
  file.Write(SerializeConfigRecord(record));
  file.Close();
}

GameConfig ReadGameConfig(std::string_view path) {
  GameConfig config;
  auto fail = [&](const char* what) {
    config.errorText = "Error: Configuration file '" + std::string(path) + "' " + what + " on " +
                       host::DateText() + " at " + host::TimeText();
    return config;
  };
  std::string bytes;
  try {
    bytes = ReadRecordOne(path);
  } catch (const host::NotARegularFile& e) {
    return fail(("is not a regular file (" + e.kind() + ")").c_str());
  } catch (const host::DosError& e) {
    if (e.number() != host::kFileNotFound && e.number() != host::kPathNotFound) throw;
    return fail("not found");
  }
  const ConfigRecord record = ParseConfigRecord(bytes);
  // Only a file too short to hold the fields (cut off by a full disk) is
  // damaged. The version is not read: records that older setups wrote with
  // another version, or none, still run; a blank BBS name is its empty text.
  if (bytes.size() < kConfigRecordBytes) return fail("is damaged");
  config.found = true;
  config.bbsName = GameConfigText(record.bbsName);
  config.ansiBulletinPath = GameConfigText(record.ansiBulletinPath);
  config.asciiBulletinPath = GameConfigText(record.asciiBulletinPath);
  config.com3Base = record.com3Base;
  config.com3Irq = record.com3Irq;
  config.com4Base = record.com4Base;
  config.com4Irq = record.com4Irq;
  return config;
}
