// webscores/main.cpp: the entry point of jpscores.
#include <string>
#include <vector>

#include "host/files.h"
#include "host/process.h"
#include "webscores/webscores.h"

int main(int argc, char** argv) {
  host::WritesFailPastSizeLimit();
  host::WriteStandardOutputAsBytes();  // the page and the JSON byte for byte
  return RunJpscores(std::vector<std::string>(argv + 1, argv + argc));
}
