// `pellorin`: the dialog program. It takes no arguments of its own.
#include "ConverterApp.h"

// The one application object, built before main as the framework expects.
CConverterApp theApp;

int main(int argc, char** argv) {
  return AfxWinMain(argc, argv);
}
