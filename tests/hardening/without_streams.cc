// Runs a program with some of its standard streams closed, as a careless parent may start it:
// without_streams DIGITS PROGRAM ARGS..., where DIGITS names the descriptors to close ("12").
#include <unistd.h>

#include <cstdio>

int main(int argc, char* argv[]) {
  if (argc < 3) return 2;
  for (const char* digit = argv[1]; *digit != '\0'; ++digit) close(*digit - '0');
  execv(argv[2], argv + 2);
  return 4;
}
