// host/hardware/registers.cpp: the PC's lasting registers.
#include "host/hardware/registers.h"

namespace host {

Registers& registers() {
  static Registers state;
  return state;
}

}  // namespace host
