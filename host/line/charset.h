// host/line/charset.h: the character set the caller's terminal shows, as the door
// hands it to the line: from BBSDEV.DRP's line 12, JACKPOTR_CHARSET or the
// terminal's answer, each read from its text once where it comes in.
#pragma once

namespace host {

// Auto: ask the terminal (Channel::SettleCharset); CP437 until it answers.
enum class Charset { Cp437, Utf8, Auto };

// The name the sysop reads (jpwatch's list, jackpotr --check): "UTF-8" or
// "CP437", which an unsettled line sends meanwhile.
constexpr const char* CharsetName(Charset charset) { return charset == Charset::Utf8 ? "UTF-8" : "CP437"; }

}  // namespace host
