// host/telnet.cpp: libtelnet behind a small codec.
#include "host/telnet.h"

#include <libtelnet.h>

#include <new>

namespace host {
namespace {

const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},  // we echo; the client must not
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},     // character at a time
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},  // screens use all 256 codes
    {-1, 0, 0},
};

}  // namespace

TelnetCodec::TelnetCodec() {
  telnet_ = telnet_init(kOptions, &TelnetCodec::OnEvent, 0, this);
  if (telnet_ == nullptr) throw std::bad_alloc();
}

TelnetCodec::~TelnetCodec() { telnet_free(telnet_); }

void TelnetCodec::Receive(std::string_view wire, std::string& data, std::string& reply) {
  data_ = &data;
  wire_ = &reply;
  telnet_recv(telnet_, wire.data(), wire.size());
  data_ = wire_ = nullptr;
}

void TelnetCodec::Send(std::string_view data, std::string& wire) {
  wire_ = &wire;
  telnet_send(telnet_, data.data(), data.size());
  wire_ = nullptr;
}

void TelnetCodec::OnEvent(telnet_t* telnet, telnet_event_t* event, void* user) {
  auto* self = static_cast<TelnetCodec*>(user);
  switch (event->type) {
    case TELNET_EV_DATA:
      if (self->data_ != nullptr) self->data_->append(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND:
      if (self->wire_ != nullptr) self->wire_->append(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_IAC:
      if (event->iac.cmd == TELNET_EC && self->data_ != nullptr) {
        self->data_->push_back('\b');  // Erase Character is the caller's backspace
      } else if (event->iac.cmd == TELNET_AYT) {
        static const char kHere[] = "\r\n[Yes]\r\n";
        telnet_send(telnet, kHere, sizeof kHere - 1);
      }
      break;
    case TELNET_EV_ERROR:
    case TELNET_EV_WARNING:
      ++self->protocol_errors_;
      break;
    default:  // negotiation is answered inside libtelnet; the rest is not ours
      break;
  }
}

}  // namespace host
