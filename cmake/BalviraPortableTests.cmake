# Which test sources a Windows build can compile: those that reach no POSIX-only header,
# directly or through the test headers and fixtures they include. On Linux every one is kept.

set(_BALVIRA_POSIX_INCLUDE
    "#include <(unistd|fcntl|termios|poll|netdb|signal|spawn|dlfcn|langinfo|pty|(asm|sys|arpa|netinet|cups|systemd)/[a-z_]+)\\.h>")

# Sets `out` to TRUE when `arquivo`, a test header it includes, or the fixture source beside
# such a header reaches a POSIX-only header. Results are kept per file (global property).
function(_balvira_needs_posix arquivo out)
  get_property(_visto GLOBAL PROPERTY _balvira_posix_${arquivo} SET)
  if(_visto)
    get_property(_r GLOBAL PROPERTY _balvira_posix_${arquivo})
    set(${out} ${_r} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY _balvira_posix_${arquivo} FALSE)  # breaks include cycles
  set(_r FALSE)
  get_filename_component(_pasta ${arquivo} DIRECTORY)
  file(STRINGS ${arquivo} _includes REGEX "^#include ")
  foreach(_linha IN LISTS _includes)
    if(_linha MATCHES "${_BALVIRA_POSIX_INCLUDE}" OR _linha MATCHES "_posix\\.h\"")
      set(_r TRUE)
    elseif(_linha MATCHES "#include \"([^\"]+)\\.h\"")
      foreach(_base ${_pasta}/${CMAKE_MATCH_1} ${PROJECT_SOURCE_DIR}/tests/${CMAKE_MATCH_1})
        foreach(_candidato ${_base}.h ${_base}.cpp)
          if(NOT _r AND EXISTS ${_candidato} AND NOT _candidato STREQUAL arquivo)
            _balvira_needs_posix(${_candidato} _r)
          endif()
        endforeach()
      endforeach()
    endif()
    if(_r)
      break()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY _balvira_posix_${arquivo} ${_r})
  set(${out} ${_r} PARENT_SCOPE)
endfunction()

# Keeps in the list `var` the test sources this platform can build: none of the other
# platform's (*_posix_test.cpp, *_win32_test.cpp), and on Windows none that reach POSIX.
function(balvira_keep_buildable_tests var)
  balvira_platform_filter(${var})
  if(NOT WIN32)
    set(${var} ${${var}} PARENT_SCOPE)
    return()
  endif()
  set(_mantidos "")
  foreach(_arquivo IN LISTS ${var})
    _balvira_needs_posix(${_arquivo} _posix)
    if(NOT _posix)
      list(APPEND _mantidos ${_arquivo})
    endif()
  endforeach()
  set(${var} ${_mantidos} PARENT_SCOPE)
endfunction()
