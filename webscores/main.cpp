// webscores/main.cpp: the entry point of jpscores.
#include <string>
#include <vector>

#include "host/files.h"
#include "webscores/webscores.h"

int main(int argc, char** argv) {
  host::WritesFailPastSizeLimit();
  return RunJpscores(std::vector<std::string>(argv + 1, argv + argc));
}
