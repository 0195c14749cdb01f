// watch/main.cpp: jpwatch's entry point.
#include <string>

#include "watch/watch.h"

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return RunWatch(tail);
}
