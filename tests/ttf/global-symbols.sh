#!/bin/sh
# global-symbols.sh OBJECT SYMBOL [sanitized]: OBJECT defines SYMBOL and no
# other symbol that the linker could take from it for the rest of the
# program (a global, weak or unique one), and has no code that runs when the
# program starts (a sanitized build registers its globals there).
set -u
symbols=$(nm -C --defined-only --extern-only "$1") || exit 1
printf '%s\n' "$symbols"
others=$(printf '%s\n' "$symbols" | grep -v " T $2(" | grep -v '^$')
if [ -n "$others" ]; then
  echo "$1 shares more than $2 with the program:" >&2
  printf '%s\n' "$others" >&2
  exit 1
fi
printf '%s\n' "$symbols" | grep -q " T $2(" || { echo "$1 does not define $2" >&2; exit 1; }
if [ "${3:-}" != sanitized ] && objdump -h "$1" | grep -Eq '\.(init_array|ctors|preinit_array)'; then
  echo "$1 has code that runs when the program starts:" >&2
  objdump -h "$1" | grep -E '\.(init_array|ctors|preinit_array)' >&2
  exit 1
fi
