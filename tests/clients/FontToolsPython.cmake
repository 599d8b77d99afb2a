# The Python that has fontTools, which makes the test fonts. It comes from
# the distribution's python3-fonttools, which an interpreter found earlier on
# the PATH (pyenv, a virtualenv) may not see; the system's own is then used.
include_guard(GLOBAL)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(NOT PELLORIN_FONTTOOLS_PYTHON)
  foreach(python ${Python3_EXECUTABLE} /usr/bin/python3)
    execute_process(COMMAND ${python} -c "import fontTools" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      set(PELLORIN_FONTTOOLS_PYTHON ${python} CACHE FILEPATH "A Python 3 that can import fontTools")
      break()
    endif()
  endforeach()
endif()
if(NOT PELLORIN_FONTTOOLS_PYTHON)
  message(FATAL_ERROR "No Python 3 here imports fontTools: scripts/install-deps installs python3-fonttools")
endif()
