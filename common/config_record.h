// common/config_record.h: the 168-byte configuration record that the setup
// utility writes and the game reads, with one definition of its layout for
// both programs: the setup's loading and writing, and the game's reading.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t kConfigRecordBytes = 168;
constexpr std::size_t kConfigTextWidth = 40;
constexpr const char* kDefaultConfigFileName = "JACKPOTR.CFG";
constexpr std::int16_t kConfigVersion = 25;

// Values the setup puts in place of a zero ("not set") COM field.
constexpr std::uint16_t kDefaultCom3Base = 0x3E8;
constexpr std::uint16_t kDefaultCom3Irq = 4;
constexpr std::uint16_t kDefaultCom4Base = 0x2E8;
constexpr std::uint16_t kDefaultCom4Irq = 3;

// A text field: CP437 bytes, left-aligned, blank-padded, no terminator.
using ConfigText = std::array<char, kConfigTextWidth>;

struct ConfigRecord {
  std::int16_t version = 0;
  std::array<std::uint8_t, 30> reserved1{};
  ConfigText bbsName{};
  ConfigText ansiBulletinPath{};
  ConfigText asciiBulletinPath{};
  std::array<std::uint8_t, 8> reserved2{};
  std::uint16_t com3Base = 0;
  std::uint16_t com3Irq = 0;
  std::uint16_t com4Base = 0;
  std::uint16_t com4Irq = 0;
};

// The record in the first bytes given; bytes missing from a short input
// count as zero, bytes beyond the 168th are ignored.
ConfigRecord ParseConfigRecord(std::string_view bytes);
// Exactly 168 bytes, little-endian.
std::string SerializeConfigRecord(const ConfigRecord& record);

// Copies text into the field from the left, blank-filled, cut at the width.
void StoreConfigText(ConfigText& field, std::string_view text);
// The field's bytes as a text, all 40 of them.
std::string ConfigTextBytes(const ConfigText& field);
// The field with trailing blanks (0x20 only) removed; zero bytes stay.
std::string TrimConfigText(const ConfigText& field);

// ---- The setup utility's side ----

// Zero record, record 1 of the file over it when the file exists (a short
// file fills only its start), version 25, the COM defaults for zero values,
// and a bulletin path of 40 zero bytes turned into blanks. Throws
// host::DosError when the file exists but cannot be read.
ConfigRecord LoadConfigForSetup(std::string_view path);
// Writes the record as record 1 at offset 0: the file is created if missing
// and never truncated, so bytes beyond the 168th stay as they were. Throws
// host::DosError on failure.
void WriteConfigFile(std::string_view path, const ConfigRecord& record);

// ---- The game's side ----

struct GameConfig {
  bool found = false;     // the file is there and holds the whole record
  std::string errorText;  // when not found: the message for the error log
  std::string bbsName;
  std::string ansiBulletinPath;
  std::string asciiBulletinPath;
  std::uint16_t com3Base = 0;
  std::uint16_t com3Irq = 0;
  std::uint16_t com4Base = 0;
  std::uint16_t com4Irq = 0;
};

// A text field as the game uses it: up to the first zero byte, without
// trailing blanks.
std::string GameConfigText(const ConfigText& field);
// Reads record 1 of the file at path for the game: the three texts
// (GameConfigText; a blank field is the empty text) and the four COM numbers
// as they stand (no defaults); the version is not read. A missing file, or
// one too short to hold the fields (fewer than 168 bytes), gives found =
// false and the error text ("not found", "is damaged") naming the path, the
// date and the time. A file that exists but cannot be opened or
// read throws host::DosError for the error trap.
GameConfig ReadGameConfig(std::string_view path);
