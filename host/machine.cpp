// host/machine.cpp: the PC's lasting registers.
#include "host/machine.h"

namespace host {

MachineState& machine() {
  static MachineState state;
  return state;
}

}  // namespace host
