// host/line/charset.h: the character set the caller's terminal shows, as the door
// hands it to the line: from BBSDEV.DRP's line 12, JACKPOTR_CHARSET or the
// terminal's answer, each read from its text once where it comes in.
//
// How the charset works:
//
// The game sends CP437 and reads CP437; the line translates. `host/line/cp437.cpp` is the one place
// that knows UTF-8 (the local display's Unicode and the caller's UTF-8 both come from its table). A
// channel whose charset is UTF-8 sends each byte above 127 as its character's UTF-8 and decodes the
// caller's UTF-8 back to CP437, dropping what CP437 lacks and anything malformed; controls and
// escape sequences pass untouched. `JACKPOTR_CHARSET=auto` (the default on `stdio` and `socket:N`)
// is settled once at start-up, before the first screen and only for a caller whose drop file asked
// for ANSI (`Channel::SettleCharset`): a two-byte character and a cursor-position request, whose
// answer the channel takes out of the input, keeping what the caller typed meanwhile. Stored files
// and the local screen stay CP437. The charset crosses from the door to the line as a
// `host::Charset` (host/line/charset.h), read from its text once where that comes in: BBSDEV.DRP's
// line 12 by its reader, `JACKPOTR_CHARSET` by `SettingsFromEnvironment`; the question's answer is
// one too. It becomes text again only where the sysop reads it (`CharsetName`: jpwatch's list,
// `--check`).
#pragma once

namespace host {

// Auto: ask the terminal (Channel::SettleCharset); CP437 until it answers.
enum class Charset { Cp437, Utf8, Auto };

// The name the sysop reads (jpwatch's list, jackpotr --check): "UTF-8" or
// "CP437", which an unsettled line sends meanwhile.
constexpr const char* CharsetName(Charset charset) { return charset == Charset::Utf8 ? "UTF-8" : "CP437"; }

}  // namespace host
